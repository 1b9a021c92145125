// TFrmAtualizador: see frm_atualizador.h.
#include "updater/frm_atualizador.h"

#include <exception>

#include "foundation/manipular_servicos.h"
#include "foundation/orvek_update_config.h"
#include "foundation/orvek_update_util.h"
#include "foundation/orvek_util_criptografia.h"
#include "foundation/robo_log.h"
#include "platform/date_time.h"
#include "platform/ini_file.h"
#include "platform/win_path.h"
#include "updater/atualizador_automatico.h"
#include "updater/atualizador_versao.h"

namespace {

// Runs the updater in one of two ways, chosen by the number of arguments. Without arguments
// FormCreate tries the self-update and, when that reports false, retires the old service, moves
// the legacy paths to the new settings and starts the two services, in that order. With arguments
// it has AceitarLinhaComando restore and check the words and hands them to TAtualizadorAutomatico.
// The steps share no members: they work on the service manager, the ini file and the program
// files. Errors of the self-update and of the two service starts are logged here with mail and do
// not stop the run.
void LogarComEmail(const std::string& pTexto) { TRoboLog::GerarLogErro(pTexto, TTipoLog::tmEnvioEmail); }

// Takes each upper-case "\PROGRAMS" out of a folder: "C:\X\PROGRAMS\PROGRAMS" becomes "C:\X". A
// folder without it comes back unchanged.
std::string SemPrograms(std::string pPasta)
{
    constexpr std::string_view kPrograms = "\\PROGRAMS";
    // After the erase, i stands on the text that followed the match, so searching again from i
    // also finds a second match directly behind the first.
    for (size_t i = pPasta.find(kPrograms); i != std::string::npos; i = pPasta.find(kPrograms, i))
        pPasta.erase(i, kPrograms.size());
    return pPasta;
}

} // namespace

std::optional<TLinhaComando> TFrmAtualizador::AceitarLinhaComando(const std::vector<std::string>& pArgumentos,
                                                                  const std::string& pHoje, std::string* pMotivo)
{
    auto recusar = [pMotivo](const std::string& pPorque) {
        if (pMotivo)
            *pMotivo = pPorque;
        return std::nullopt;
    };
    if (pArgumentos.size() < 5)
        return recusar(std::to_string(pArgumentos.size()) + " palavra(s), são precisas cinco");
    // Word 1 first: nothing else is restored for a command line of another day.
    if (pArgumentos[0].empty() || TOrvekUtil::Criptografia("D", pArgumentos[0]) != pHoje)
        return recusar("a primeira palavra não é a data de hoje embaralhada");
    TLinhaComando linha{TOrvekUtil::Criptografia("D", pArgumentos[1]), TOrvekUtil::Criptografia("D", pArgumentos[2]),
                        TOrvekUtil::Criptografia("D", pArgumentos[3]), TOrvekUtil::Criptografia("D", pArgumentos[4])};
    // An empty value scrambles to an empty word, which a command line of blank-
    // separated words cannot carry: the line is short, and nothing is done.
    for (const std::string* palavra : {&linha.NomeSistema, &linha.VersaoApp, &linha.NomeServico, &linha.ExeServico})
        if (palavra->empty())
            return recusar("uma das cinco palavras está vazia");
    // Only the kit's own system name is ever asked about.
    if (linha.NomeSistema != "Orvek_Update" && linha.NomeSistema != "Orvek_Update13")
        return recusar("a segunda palavra não é Orvek_Update nem Orvek_Update13");
    return linha;
}

int TFrmAtualizador::FormCreate(const std::vector<std::string>& pArgumentos, const std::string& pPrograma)
{
    if (pArgumentos.empty()) {
        bool falhou = false;
        if (AtualizaVersaoAPP(pPrograma, &falhou))
            return kSaidaOk;   // the restarted updater runs the rest
        RemoverServicoAntigo();
        MigrarCaminhosIni();
        InstalaIniciaService();
        InstalaIniciaDLLFila();
        return falhou ? kSaidaFalha : kSaidaOk;
    }
    std::string motivo;
    const auto linha =
        AceitarLinhaComando(pArgumentos, orvek::platform::dateToStr(orvek::platform::nowDateTime()), &motivo);
    if (!linha) {
        TRoboLog::GerarLogErro("[Orvek_Update] Linha de comando recusada, nada foi feito: " + motivo,
                               TTipoLog::tmNormal);
        // Nothing is done for it; but a service handed over stopped runs again.
        TAtualizadorAutomatico::RetomarServico();
        return kSaidaOk;
    }
    TAtualizadorAutomatico atualizador(linha->NomeSistema, linha->VersaoApp, linha->NomeServico, linha->ExeServico);
    (void)atualizador.AtualizarVersao();
    return atualizador.FFalhou ? kSaidaFalha : kSaidaOk;
}

bool TFrmAtualizador::AtualizaVersaoAPP(const std::string& pPrograma, bool* pFalhou)
{
    try {
        // The service's program name (not its service name) makes its backup.
        return TAtualizadorVersao::AtualizarVersao(pPrograma, "OrvekUpdateService", kServico, "Orvek_Update.zip",
                                                   false, pFalhou);
    } catch (const std::exception& e) {
        LogarComEmail(std::string("[AtualizaVersaoAPP][Erro]: ") + e.what());
        if (pFalhou)
            *pFalhou = true;
    }
    return false;
}

void TFrmAtualizador::RemoverServicoAntigo()
{
    // The file test comes first, so the service manager is not asked when the old program is gone.
    if (!orvek::platform::fileExists(kExeServicoAntigo) ||
        TManipularServicos::StatusServico(kServicoAntigo) == TStatusServico::mNaoInstalado)
        return;
    TStatusServico status = TStatusServico::mErroDesconhecido;
    // Each round acts on the status read before its wait. A service read as running and then as
    // stopped takes two rounds and one stop request; a status that is neither just uses up a
    // round. Five rounds bound the wait.
    for (int passo = 0; passo < 5; ++passo) {
        status = TManipularServicos::StatusServico(kServicoAntigo);
        TManipularServicos::Esperar(200);
        if (status == TStatusServico::mExecutando)
            (void)TManipularServicos::Servico(TAcao::mParar, kServicoAntigo, kExeServicoAntigo, 0, true);
        else if (status == TStatusServico::mParado)
            break;
    }
    // Only a service last read as stopped is uninstalled.
    if (status == TStatusServico::mParado)
        (void)TManipularServicos::Servico(TAcao::mDesinstalar, kServicoAntigo, kExeServicoAntigo, 0, true);
    else if (status == TStatusServico::mExecutando)
        LogarComEmail("[InstalaIniciaServico]: Não foi possível para o serviço velho");
}

void TFrmAtualizador::MigrarCaminhosIni()
{
    const std::string ini = TOrvek_UpdateConfig::kConfigIni;
    const auto arquivo = orvek::platform::toNativePath(ini);
    // The path must be known to be valid before *arquivo is used below.
    if (!arquivo || !orvek::platform::fileExists(ini))
        return;
    const std::string work = orvek::platform::iniReadString(*arquivo, "Path", "Work", "");
    const std::string pdv = orvek::platform::iniReadString(*arquivo, "Path", "PDVORVEK", "");
    if (work.empty() && pdv.empty())
        return;
    TOrvek_UpdateConfig& config = TOrvek_UpdateConfig::GetInstance();
    // One filled new path is enough to leave both alone, so a configured installation is never
    // overwritten by legacy values.
    if (!config.PathVeltra().empty() || !config.PathPDV().empty())
        return;
    if (!work.empty())
        config.SetPathVeltra(SemPrograms(work));
    if (!pdv.empty())
        config.SetPathPDV(SemPrograms(pdv));
    // The legacy keys go only once their values are safe in the new keys.
    if (!config.GravarIni()) {
        std::string erro;
        for (const auto& linha : config.MsgErro)
            erro += (erro.empty() ? "" : " ") + linha;
        LogarComEmail("[MigrarCaminhosIni][Erro]: " + erro);
        return;
    }
    // The keys are deleted independently: a failure on the first is logged and the second is still
    // tried.
    for (const char* chave : {"Work", "PDVORVEK"})
        if (auto status = orvek::platform::iniDeleteKey(*arquivo, "Path", chave); !status)
            LogarComEmail("[MigrarCaminhosIni][Erro]: " + status.message());
    TManipularServicos::Esperar(200);
}

void TFrmAtualizador::InstalaIniciaService()
{
    try {
        if (orvek::platform::fileExists(kExeServico))
            TOrvekUpdateUtil::IniciaServico(kExeServico, kServico);
    } catch (const std::exception& e) {
        LogarComEmail(std::string("[InstalaIniciaService]") + e.what());
    }
}

// Has its own try, apart from InstalaIniciaService, so that trouble with one service does not keep
// the other from starting.
void TFrmAtualizador::InstalaIniciaDLLFila()
{
    try {
        TOrvekUpdateUtil::IniciaServico(kExeServicoFila, kServicoFila);
    } catch (const std::exception& e) {
        LogarComEmail(std::string("[InstalaIniciaDLLFila]") + e.what());
    }
}
