// The update service object: start, tick and the update cycle's walk. The
// stage steps are in etapas_ciclo.cpp.
#include "update_service/orvek_sistemas_update_service.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "foundation/orvek_pg_veltra.h"
#include "foundation/orvek_update_config.h"
#include "foundation/orvek_util_implantacao.h"
#include "platform/connection_params.h"
#include "platform/win_path.h"
#include "update_service/atualiza_veltra_pdv.h"
#include "update_service/copia_por_troca.h"
#include "update_service/orvek_update_pacote.h"
#include "update_service/texto_ciclo.h"

using orvek::platform::DateTime;
namespace fs = std::filesystem;

TOrvekSistemasUpdateService::TOrvekSistemasUpdateService(orvek::platform::EventLoop& pLoop, ICicloAtualizacao& pCiclo,
                                                         std::function<DateTime()> pAgora)
    : FTimer1(pLoop), FCiclo(pCiclo), FAgora(std::move(pAgora))
{
    FTimer1.setInterval(orvek::platform::Millis(kIntervaloInicialMs));
    FTimer1.setOnTimer([this] { Timer1Timer(); });
}

namespace {

// What the cycle's stages read from the deployment settings.
const std::vector<TOrvekUtil::TConfiguracaoExigida> kConfiguracoesExigidas = {
    {"ApiAtualizacao", "Url", TOrvekUtil::TFormatoConfiguracao::fcEndereco},
    {"ApiAtualizacao", "Usuario"},
    {"ApiAtualizacao", "Senha"},
    {"ApiAtualizacao", "TokenEstacao"},
    {"Download", "Url", TOrvekUtil::TFormatoConfiguracao::fcEndereco},
    {"Conectividade", "Host"},
    {"EmailLog", "Host"},
    {"EmailLog", "Prefixo"},
    {"EmailLog", "Dominio"},
    {"EmailLog", "Senha"},
    {"EmailLog", "Destinatario"},
    {"Seguranca", "ChavePublica", TOrvekUtil::TFormatoConfiguracao::fcArquivoOpcional},
    {"Seguranca", "ArquivoCA", TOrvekUtil::TFormatoConfiguracao::fcArquivoOpcional},
};

// The scrambled values the cycle restores: the CNPJ of the settings file and,
// with PostgreSQL, the user and password of SERVIDOR.INI. One text for each
// that does not restore to what it must be (a key other than the one they
// were scrambled with). A SERVIDOR.INI that is missing is the connection's
// own error, said by the cycle.
std::vector<std::string> ConferirEmbaralhados(const TOrvek_UpdateConfig& pConfig)
{
    std::vector<std::string> problemas;
    if (auto cnpj = pConfig.CNPJConferido(); !cnpj)
        problemas.push_back(cnpj.status().message());
    if (pConfig.Banco() != 1 && !pConfig.ServidorIni().empty() && orvek::platform::fileExists(pConfig.ServidorIni())) {
        try {
            (void)TOrvekPGVeltra::LerCredenciais(pConfig.ServidorIni());
        } catch (const std::exception& e) {
            problemas.push_back(e.what());
        }
    }
    return problemas;
}

} // namespace

std::string TOrvekSistemasUpdateService::MotivoFalhaPartida() const
{
    std::string texto;
    for (const std::string& linha : TOrvek_UpdateConfig::GetInstance().MsgErro)
        if (!linha.empty())
            texto += (texto.empty() ? "" : "\n") + linha;   // the host shows a line a problem
    return texto;
}

void TOrvekSistemasUpdateService::Etapa(const char* pNome) { TOrvek_UpdateConfig::GetInstance().SetLocalProc(pNome); }

void TOrvekSistemasUpdateService::Relatar(bool pEnviarEmail) { FCiclo.GerarLogErro(MontarLog(), pEnviarEmail); }

void TOrvekSistemasUpdateService::ReportarErro(const std::string& pTag, const std::string& pMensagem)
{
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    config.SetLocalProc(pTag + config.LocalProc());
    TextoCiclo::DefinirTexto(config.MsgErro, pMensagem);
    Relatar(true);
}

std::string TOrvekSistemasUpdateService::MontarLog() const
{
    const TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    std::vector<std::string> linhas = {
        "Timer Tempo: " + std::to_string(FTimer1.interval().count() / 60000) + "min",
        std::string("Timer Status: ") + (FTimer1.enabled() ? "On" : "Off"),
        "Path PDV: " + config.PathPDV(),
        "Path Veltra: " + config.PathVeltra(),
        "Path Atualiza: " + config.PastaAtualiza(),
        "ServidorIni: " + config.ServidorIni(),
    };
    if (!config.LocalProc().empty())
        linhas.push_back("Ponto Aproximado do Local: " + config.LocalProc());
    for (const std::string& linha : config.MsgErro)
        if (!linha.empty())
            linhas.push_back(linha);
    return TextoCiclo::JuntarLinhas(linhas);
}

bool TOrvekSistemasUpdateService::ServiceStart()
{
    FDataIni = FAgora();
    if (auto pasta = orvek::platform::toNativePath(kPastaLog)) {
        std::error_code ec;
        fs::create_directories(*pasta, ec); // a failure shows when the log is written
    }
    // The first use of the settings object creates it and reads the file.
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    config.SetLocalProc("Service Start");
    // Before anything else: a product or package swap that a kill or a power
    // loss interrupted is finished or undone, so no program is left half new.
    std::vector<std::string> trocas;
    for (const std::string& diario : {TCopiaPorTroca::Diario(TAtualizaVeltraPDV::kProdutoPDV),
                                      TCopiaPorTroca::Diario(TAtualizaVeltraPDV::kProdutoVeltra),
                                      TOrvek_UpdatePacote::DiarioTroca()}) {
        try {
            TCopiaPorTroca::Recuperar(diario);
        } catch (const std::exception& e) {
            trocas.push_back(e.what());
        }
    }
    // A station that could not run a cycle does not report a good start: what
    // is missing is said now, not in a log a minute later.
    std::vector<std::string> problemas = TOrvekUtil::VerificarImplantacao(kConfiguracoesExigidas, {kPastaKit, kPastaLog});
    if (problemas.empty())
        problemas = ConferirEmbaralhados(config);
    if (!problemas.empty()) {
        config.MsgErro = problemas;
        Relatar(false);
        return false;
    }
    try {
        ConfigurarDM();
    } catch (const std::exception& e) {
        // The framework would log a failing start handler and not start the
        // service; the report says why.
        TextoCiclo::DefinirTexto(config.MsgErro, e.what());
        Relatar(true);
        return false;
    }
    // A swap that could not be put right is mailed; its stage tries again.
    TextoCiclo::DefinirTexto(config.MsgErro, TextoCiclo::JuntarLinhas(trocas));
    Relatar(!trocas.empty());
    // The interval is still 60000 ms: the first cycle comes a minute from now.
    FTimer1.setEnabled(true);
    return true;
}

void TOrvekSistemasUpdateService::Timer1Timer()
{
    FTimer1.setEnabled(false);
    struct Religar {
        orvek::platform::Timer& timer;
        ~Religar() { timer.setEnabled(true); }
    } religar{FTimer1};
    try {
        Executar();
    } catch (...) {
        // Executar catches everything itself; the timer comes back regardless.
    }
}

void TOrvekSistemasUpdateService::Executar()
{
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    try {
        Etapa("Atualizar Versão APP");
        FCiclo.AtualizarVersaoAPP([this](bool pEnviarEmail) { Relatar(pEnviarEmail); });

        std::exception_ptr escapou;
        try {
            Etapa("Ler Configuração");
            LerConfiguracao();
            const long long intervalo = static_cast<long long>(config.Tempo()) * 60000;
            if (intervalo != FTimer1.interval().count())
                FTimer1.setInterval(orvek::platform::Millis(intervalo));

            Etapa("Conectar ao Banco de dados");
            TextoCiclo::DefinirTexto(config.MsgErro, FCiclo.Conectar());
            // From here on every log mail carries the connection, never its password.
            orvek::platform::ConnectionParams parametros;
            std::vector<std::string> semSenha;
            for (const std::string& linha : FCiclo.ParametrosConexao()) {
                const std::string nome = linha.substr(0, linha.find('='));
                if (!orvek::platform::equalsIgnoringCase(TextoCiclo::Aparar(nome), "Password"))
                    semSenha.push_back(linha);
            }
            FCiclo.DefinirExtraTextoLogEmail(TextoCiclo::JuntarLinhas(semSenha));

            if (config.MsgErro.empty()) {
                Etapa("Grava Início Estação BD");
                GravarEstacao(FAgora(), 0);
                Etapa("Buscar CNPJ Princial");
                BuscaCNPJ_Princial();
                Etapa("Atualiza PDV");
                AtualizaPDV();
                Etapa("Atualiza Veltra");
                AtualizaVeltra();
                Etapa("Enviar Estação");
                EnviarEstacao();
                Etapa("Atualiza Pacotes");
                AtualizaPacotes();
            } else {
                // LocalProc still names the connection and MsgErro holds why.
                RegistrarFalhaConexao();
                Relatar(true);
            }
        } catch (...) {
            escapou = std::current_exception();
        }
        // The closing steps run however the protected section was left.
        Etapa("Grava Fim Estação BD");
        GravarEstacao(0, FAgora());
        Etapa("Fechando conexão com Banco de Dados");
        FCiclo.Desconectar();
        if (escapou)
            std::rethrow_exception(escapou);
    } catch (const std::exception& e) {
        ReportarErro("[Executar][ERRO] ", e.what());
    } catch (...) {
        ReportarErro("[Executar][ERRO] ", "erro desconhecido");
    }
}

void TOrvekSistemasUpdateService::RegistrarFalhaConexao()
{
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    if (config.Banco() == 0) {
        config.SetFalhaPG(config.FalhaPG() + 1);
        if (config.FalhaPG() > 48)
            config.SetBanco(1);
    } else if (config.Banco() == 1) {
        config.SetFalhaSQLite(config.FalhaSQLite() + 1);
        if (config.FalhaSQLite() > 76) {
            // Set aside what may be a broken local database. With no Config.db
            // there is nothing to keep: the copy is skipped, the counters are
            // still saved.
            if (orvek::platform::fileExists(kConfigDb))
                TextoCiclo::CopiarSubstituindo(kConfigDb, kConfigLog);
            config.SetFalhaPG(0);
        }
        if (config.FalhaPG() > 0)
            config.SetBanco(0);
    } else {
        return; // no known database: nothing counted, nothing saved
    }
    (void)config.GravarIni(); // on failure MsgErro holds the write error, which the report shows
}
