// The steps of the update cycle's stages: each catches and reports its own
// failures under its tag (the package stage and the local-network branch of the
// back-office stage catch none).
#include <cmath>
#include <exception>
#include <stdexcept>

#include "foundation/orvek_update_config.h"
#include "platform/win_path.h"
#include "update_service/orvek_sistemas_update_service.h"
#include "update_service/texto_ciclo.h"

using orvek::platform::DateTime;

namespace {

std::string Mensagem(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "erro desconhecido";
    }
}

// The CNPJ the product stages and the station report use. A stored CNPJ that
// cannot be restored, or restores to no valid CNPJ/CPF (another scrambler
// key), raises the error that names the setting at fault instead of passing
// on a blank or garbage CNPJ.
std::string CNPJRestaurado(const TOrvek_UpdateConfig& pConfig)
{
    auto cnpj = pConfig.CNPJConferido();
    if (!cnpj)
        throw std::runtime_error("CNPJ não restaurado: " + cnpj.status().message());
    return *cnpj;
}

} // namespace

void TOrvekSistemasUpdateService::LerConfiguracao()
{
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    try {
        (void)config.LerIni(); // a False result: the cycle goes on with the held values
        ConfigurarDM();
    } catch (...) {
        Relatar(true); // LocalProc and MsgErro as they stand
    }
}

void TOrvekSistemasUpdateService::ConfigurarDM()
{
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    const TConfiguracaoDM dm = FCiclo.ConfigurarDM(config.Banco() == 1 ? "SQLite" : config.ServidorIni());
    config.SetCon(dm.Con);
    config.SetSqlAtualizacao(dm.SqlAtualizacao);
    config.SetSqlPacote(dm.SqlPacote);
}

void TOrvekSistemasUpdateService::GravarEstacao(DateTime pDtIni, DateTime pDtFin)
{
    try {
        FCiclo.GravarEstacaoBD(pDtIni, pDtFin);
    } catch (...) {
        TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
        TextoCiclo::DefinirTexto(config.MsgErro, Mensagem(std::current_exception()));
        Relatar(false);
    }
}

void TOrvekSistemasUpdateService::BuscaCNPJ_Princial()
{
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    if (config.Banco() == 1)
        return; // SQLite: the CNPJ stays as the settings file gives it
    try {
        const std::string cnpj = FCiclo.BuscarCNPJPrincipal();
        if (!config.SetCNPJ(cnpj))
            throw std::runtime_error(TextoCiclo::JuntarLinhas(config.MsgErro));
    } catch (...) {
        const std::string mensagem = Mensagem(std::current_exception());
        (void)config.SetCNPJ("");
        ReportarErro("[BuscaCNPJ_Princial][ERRO] ", mensagem);
    }
}

void TOrvekSistemasUpdateService::AtualizaPDV()
{
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    if (config.PathPDV().empty())
        return;
    try {
        std::string exe = config.PathPDV();
        if (FCiclo.AtualizarPDV(CNPJRestaurado(config), config.PastaAtualiza() + "PDVORVEK\\", exe, config.versao_pdv,
                                config.dt_pdv))
            GravarAtualizacaoBD("PDVORVEK", exe, config.versao_pdv, config.dt_pdv);
    } catch (...) {
        ReportarErro("[AtualizaPDV][ERRO] ", Mensagem(std::current_exception()));
    }
}

void TOrvekSistemasUpdateService::AtualizaVeltra()
{
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    if (config.PathVeltra().empty())
        return;
    if (config.Origem() != 0) {
        // Local network: only read what the server holds; nothing is caught here.
        const std::string exe = FCiclo.PastaServerVeltra() + "ATUALIZA\\VELTRA.exe";
        if (orvek::platform::fileExists(exe))
            FCiclo.RetornarVersaoDataExe(exe, config.versao_veltra, config.dt_veltra);
        return;
    }
    try {
        std::string exe;
        if (FCiclo.AtualizarVeltra(CNPJRestaurado(config), exe, config.versao_veltra, config.dt_veltra))
            GravarAtualizacaoBD("VELTRA", exe, config.versao_veltra, config.dt_veltra);
    } catch (...) {
        ReportarErro("[AtualizaVeltra][ERRO] ", Mensagem(std::current_exception()));
    }
}

void TOrvekSistemasUpdateService::EnviarEstacao()
{
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    std::string cnpj;
    try {
        cnpj = CNPJRestaurado(config);
    } catch (...) {
        ReportarErro("[EnviarEstacao][ERRO] ", Mensagem(std::current_exception()));
        return;
    }
    // At most one report per calendar day, and none while no CNPJ is known.
    if (cnpj.empty() || !(std::floor(FAgora()) > config.DtEstacao()))
        return;
    try {
        TDadosEnvioEstacao dados;
        dados.empresa_cnpj = cnpj;
        dados.versao_veltra = config.versao_veltra;
        dados.dt_veltra = config.dt_veltra;
        dados.versao_pdv = config.versao_pdv;
        dados.dt_pdv = config.dt_pdv;
        dados.config_ini = TextoCiclo::LerTextoArquivo(config.ConfigIni());
        dados.config_origem = config.Origem();
        dados.config_banco = config.Banco();
        dados.config_veltra = config.PathVeltra();
        dados.config_pdv = config.PathPDV();
        dados.config_tempo = config.Tempo();
        dados.config_servidor_ini = config.ServidorIni();
        dados.config_pasta_atualiza = config.PastaAtualiza();
        dados.dt_iniciado = FDataIni;
        FCiclo.EnviarEstacao(dados);
        EstacaoGravaEnviado();
    } catch (...) {
        ReportarErro("[EnviarEstacao][ERRO] ", Mensagem(std::current_exception()));
    }
}

void TOrvekSistemasUpdateService::EstacaoGravaEnviado()
{
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    config.SetDtEstacao(std::floor(FAgora()));
    if (!config.GravarIni()) {
        // The next cycle re-reads the file and sends the report again.
        config.SetLocalProc(config.LocalProc() + " [Error] EstacaoGravaEnviado: " +
                            TextoCiclo::JuntarLinhas(config.MsgErro));
        Relatar(true);
    }
}

void TOrvekSistemasUpdateService::AtualizaPacotes()
{
    // Whatever the package stage raises ends the cycle through Executar.
    const std::vector<std::string> erros = FCiclo.AtualizaPacotes();
    if (erros.empty())
        return;
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    config.SetLocalProc("[AtualizaPacotes][ERRO] " + config.LocalProc());
    config.MsgErro = erros;
    Relatar(true);
}

void TOrvekSistemasUpdateService::GravarAtualizacaoBD(const std::string& pDescricao, const std::string& pExe,
                                                      const std::string& pVersao, DateTime pData)
{
    // A failure to open the query passes to the calling stage.
    const std::string erro = FCiclo.GravarAtualizacaoBD(
        {pDescricao, TextoCiclo::NomeArquivo(pExe), TextoCiclo::PastaArquivo(pExe), pVersao, pData});
    if (erro.empty())
        return;
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    config.SetLocalProc(config.LocalProc() + " [ERRO] Ao Gravar Registro de Atualizacao no Banco de dados (" +
                        pDescricao + ")");
    TextoCiclo::DefinirTexto(config.MsgErro, erro);
    Relatar(true);
}
