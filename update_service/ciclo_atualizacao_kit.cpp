// The real service program's stage collaborator: see ciclo_atualizacao_kit.h.
//
// Every stage is wired: the application log and its mail (TRoboLog, with
// ExtraTextoLogEmail), the updater hand-over (TAtualizarVersaoAPP with the
// version-check client), the data module (configuration, connection with table
// creation, connection parameters, station stamps with the machine identity,
// cadsys, installation rows, disconnect), the product updates
// (TAtualizaVeltraPDV), the back-office server folder (TVeltraUtil), the
// station report (TEnviarEstacao), the packages (TOrvek_UpdatePacote) and
// executable versions.
#include "update_service/ciclo_atualizacao_kit.h"

#include <stdexcept>

#include "foundation/enumerado_geral.h"
#include "foundation/maquina_util.h"
#include "foundation/robo_log.h"
#include "foundation/service_versao_sistema.h"
#include "foundation/verifica_processo.h"
#include "foundation/veltra_util.h"
#include "foundation/versionamento_sistema.h"
#include "platform/process_launcher.h"
#include "platform/win_path.h"
#include "update_service/atualiza_veltra_pdv.h"
#include "update_service/enviar_estacao.h"
#include "update_service/orvek_update_pacote.h"
#include "update_service/texto_ciclo.h"

namespace {

TAtualizarVersaoAPP::Dependencias DependenciasEntrega(const std::function<void(bool)>* const& pRelatar)
{
    TAtualizarVersaoAPP::Dependencias d;
    d.Agora = [] { return orvek::platform::nowDateTime(); };
    d.ArquivoExiste = [](const std::string& pArquivo) { return orvek::platform::fileExists(pArquivo); };
    d.ProcessoExiste = [](const std::string& pExe) { return TVerificaProcesso::ExistePrograma(pExe); };
    d.VersaoPropria = [] { return TVersionamentoSistema::VersaoEXE(""); };
    d.ExisteAtualizacao = [](const std::string& pSistema, const std::string& pVersao) {
        return TServiceVersaoSistema::ExisteAtualizacao(pSistema, pVersao);
    };
    // The updater runs in the kit's folder, as it would on Windows.
    d.IniciarDesanexado = [](const std::string& pExe, const std::vector<std::string>& pArgs, const std::string& pPasta) {
        std::vector<std::string> argv = {pExe};
        argv.insert(argv.end(), pArgs.begin(), pArgs.end());
        const auto pasta = orvek::platform::toNativePath(pPasta);
        if (!pasta)
            return "pasta de trabalho inválida: " + pPasta;
        auto iniciado = orvek::platform::startDetachedIn(argv, pasta->string());
        return iniciado ? std::string() : iniciado.status().message();
    };
    d.RelatarStatus = [&pRelatar](bool pEnviarEmail) {
        if (pRelatar && *pRelatar)
            (*pRelatar)(pEnviarEmail);
    };
    return d;
}

} // namespace

// FAtualizarVersao is initialised before FRelatarStatus, which is declared after it. That works
// because only a reference to the member is taken here and its value is not read; the member's own
// initialiser then sets it to null.
TCicloAtualizacaoKit::TCicloAtualizacaoKit() : FAtualizarVersao(DependenciasEntrega(FRelatarStatus))
{
    // The identity is supplied as a function, so the machine data is fetched when the module asks
    // for it and not in this constructor.
    FDMDados.SetFonteIdentidade([] {
        const TMaquinaDados& m = TMaquinaUtil::Dados();
        // Filled by position, so the order here must follow the field order of TIdentidadeEstacao.
        return TIdentidadeEstacao{m.Estacao, m.Dominio, m.Usuario, m.Iplocal, m.SerialHD, m.WinVersao};
    });
    FDMDados.SetFonteVersao([] { return TVersionamentoSistema::VersaoEXE(""); });
}

void TCicloAtualizacaoKit::GerarLogErro(const std::string& pMsg, bool pEnviarEmail)
{
    TRoboLog::GerarLogErro(pMsg, pEnviarEmail ? TTipoLog::tmEnvioEmail : TTipoLog::tmNormal);
}

// The text lives in a variable outside this class and is replaced, not extended.
void TCicloAtualizacaoKit::DefinirExtraTextoLogEmail(const std::string& pTexto) { ExtraTextoLogEmail = pTexto; }

void TCicloAtualizacaoKit::AtualizarVersaoAPP(const std::function<void(bool)>& pRelatarStatus)
{
    // Keeps the address, not a copy, so the pointer is valid only until this call returns.
    FRelatarStatus = &pRelatarStatus;
    // Clears the pointer on every way out, including an exception from the hand-over. A plain
    // assignment after the call would be skipped then, leaving FRelatarStatus pointing at a
    // function that may no longer exist.
    struct Limpar {
        const std::function<void(bool)>*& ref;
        ~Limpar() { ref = nullptr; }
    } limpar{FRelatarStatus};
    FAtualizarVersao.AtualizarVersaoAPP();
}

TConfiguracaoDM TCicloAtualizacaoKit::ConfigurarDM(const std::string& pServidorIni)
{
    FDMDados.FServidorIni = pServidorIni;
    // The connection pointer refers to the module's own member, so it must not be used after this
    // object is gone. The select texts are copied into the result.
    return {&FDMDados.FDConx, FDMDados.FSqlAtualizacao, FDMDados.FSqlPacote};
}

std::string TCicloAtualizacaoKit::Conectar() { return FDMDados.Conectar(); }

std::vector<std::string> TCicloAtualizacaoKit::ParametrosConexao()
{
    std::vector<std::string> linhas;
    // Splits the module's single parameter text into the lines the interface returns.
    TextoCiclo::DefinirTexto(linhas, FDMDados.ParametrosSemSenha());
    return linhas;
}

void TCicloAtualizacaoKit::GravarEstacaoBD(orvek::platform::DateTime pDtIni, orvek::platform::DateTime pDtFin)
{
    FDMDados.GravarEstacaoBD(pDtIni, pDtFin);
}

std::string TCicloAtualizacaoKit::BuscarCNPJPrincipal() { return FDMDados.LerCNPJPrincipal(); }

bool TCicloAtualizacaoKit::AtualizarPDV(const std::string& pCNPJ, const std::string& pPastaPacote, std::string& pExe,
                                        std::string& pVersao, orvek::platform::DateTime& pData)
{
    // A new object per call, so no member state carries over from one update to the next.
    return TAtualizaVeltraPDV().AtualizarPDV(pCNPJ, pPastaPacote, pExe, pVersao, pData);
}

bool TCicloAtualizacaoKit::AtualizarVeltra(const std::string& pCNPJ, std::string& pExe, std::string& pVersao,
                                           orvek::platform::DateTime& pData)
{
    return TAtualizaVeltraPDV().AtualizarVeltra(pCNPJ, pExe, pVersao, pData);
}

std::string TCicloAtualizacaoKit::PastaServerVeltra()
{
    return TVeltraUtil::PastaServer(TAtualizaVeltraPDV::kPastaBaseVeltra, TAppEmUso::tmVeltra);
}

// The helper's return value is dropped because the interface has none; the caller sees the outcome
// in pVersao and pData.
void TCicloAtualizacaoKit::RetornarVersaoDataExe(const std::string& pExe, std::string& pVersao,
                                                 orvek::platform::DateTime& pData)
{
    (void)TVersionamentoSistema::RetornarVersaoDataExe(pExe, pVersao, pData);
}

std::string TCicloAtualizacaoKit::GravarAtualizacaoBD(const TDadosAtualizacao& pRegistro)
{
    // Filled by position: the first four values are all strings, so a swapped pair could compile
    // and store the wrong columns.
    return FDMDados.GravarAtualizacaoBD(
        {pRegistro.descricao, pRegistro.arquivo, pRegistro.destino, pRegistro.arq_versao, pRegistro.dt_arquivo});
}

void TCicloAtualizacaoKit::EnviarEstacao(const TDadosEnvioEstacao& pDados)
{
    TEnviarEstacao(pDados).enviar();
}

std::vector<std::string> TCicloAtualizacaoKit::AtualizaPacotes() { return TOrvek_UpdatePacote::ExecutarEtapa(); }

void TCicloAtualizacaoKit::Desconectar() { FDMDados.Desconectar(); }
