// Service commands and the state mapping: see manipular_servicos.h.
#include "foundation/manipular_servicos.h"

#include <exception>
#include <mutex>
#include <thread>

#include "foundation/servico.h"
#include "platform/kit_locations.h"
#include "platform/process_launcher.h"
#include "platform/service_registry.h"

namespace {

// Builds and runs the commands that install, uninstall, start or stop a service, and reads its
// state. Servico checks the name or path, takes the argument vector from ArgumentosComando and
// runs it under a time limit, while TextoComando supplies only the readable form for error texts.
// StatusServico pauses, reads the raw code and passes it to MapearStatus. The waits come from one
// process-wide TTemposServico; Tempos and DefinirTempos reach it under this lock.
std::mutex& TemposLock()
{
    static std::mutex lock;
    return lock;
}

// Returns the shared object itself, so callers must hold TemposLock while they use the reference.
TTemposServico& TemposAtuais()
{
    static TTemposServico tempos;
    return tempos;
}

// The service program must be named by a full path: a bare name would be
// looked up on PATH and could run any program of that name.
bool CaminhoAbsoluto(const std::string& pPath)
{
    if (pPath.empty())
        return false;
    // rfind with start 0 can match only at the beginning, so this accepts native paths and UNC
    // prefixes such as "\\server".
    if (pPath.front() == '/' || pPath.rfind("\\\\", 0) == 0)
        return true;
    // The size test guards the three indexes; "C:\svc.exe" passes, while "C:svc.exe" has no
    // backslash at index 2 and fails.
    return pPath.size() >= 3 && pPath[1] == ':' && pPath[2] == '\\' &&
           ((pPath[0] >= 'A' && pPath[0] <= 'Z') || (pPath[0] >= 'a' && pPath[0] <= 'z'));
}

} // namespace

std::string NomeStatusServico(TStatusServico pStatus)
{
    switch (pStatus) {
    case TStatusServico::mErroDesconhecido: return "mErroDesconhecido";
    case TStatusServico::mNaoInstalado: return "mNaoInstalado";
    case TStatusServico::mExecutando: return "mExecutando";
    case TStatusServico::mParado: return "mParado";
    case TStatusServico::mPausado: return "mPausado";
    }
    // Reached when a number outside the enumeration was cast to it; operator<< relies on this
    // empty text.
    return "";
}

std::string NomeAcao(TAcao pAcao)
{
    switch (pAcao) {
    case TAcao::mInstalar: return "mInstalar";
    case TAcao::mDesinstalar: return "mDesinstalar";
    case TAcao::mIniciar: return "mIniciar";
    case TAcao::mParar: return "mParar";
    }
    return "";
}

std::ostream& operator<<(std::ostream& os, TStatusServico pStatus)
{
    const std::string nome = NomeStatusServico(pStatus);
    // A value without a name prints as its number, for example "?9".
    return os << (nome.empty() ? "?" + std::to_string(static_cast<int>(pStatus)) : nome);
}

std::ostream& operator<<(std::ostream& os, TAcao pAcao)
{
    const std::string nome = NomeAcao(pAcao);
    return os << (nome.empty() ? "?" + std::to_string(static_cast<int>(pAcao)) : nome);
}

TTemposServico TManipularServicos::Tempos()
{
    std::lock_guard<std::mutex> guard(TemposLock());
    // The return value is copied while the lock is held, so callers can use it freely afterwards.
    return TemposAtuais();
}

TTemposServico TManipularServicos::DefinirTempos(TTemposServico pTempos)
{
    std::lock_guard<std::mutex> guard(TemposLock());
    // After the swap pTempos holds the previous waits, which a caller can hand back later to
    // restore them.
    std::swap(TemposAtuais(), pTempos);
    return pTempos;
}

void TManipularServicos::Esperar(int32_t pMs)
{
    // Working on a copy leaves the lock free during the pause, so the sleeper may itself call
    // Tempos or DefinirTempos.
    const TTemposServico tempos = Tempos();
    // A negative time counts as zero, but the sleeper is still called.
    const std::chrono::milliseconds pausa(pMs < 0 ? 0 : pMs);
    if (tempos.Esperar)
        tempos.Esperar(pausa);
    else
        std::this_thread::sleep_for(pausa);
}

TStatusServico TManipularServicos::MapearStatus(int32_t pCodigo)
{
    switch (pCodigo) {
    case -1: return TStatusServico::mNaoInstalado;
    case -2:
    case 1:
    case 7: return TStatusServico::mParado;
    case 3:
    case 4:
    case 6: return TStatusServico::mExecutando;
    default: return TStatusServico::mErroDesconhecido;
    }
}

TStatusServico TManipularServicos::StatusServico(const std::string& pNomeServico)
{
    // The pause comes before the read, so a state change just requested has some time to show.
    Esperar(static_cast<int32_t>(Tempos().LeituraEstado.count()));
    return MapearStatus(TServico::fncGetStatusWinService(pNomeServico, ""));
}

std::string TManipularServicos::TextoComando(TAcao pAcao, const std::string& pNomeSvc, const std::string& pPathExe,
                                             bool pSilent)
{
    switch (pAcao) {
    case TAcao::mInstalar: return "/C  " + pPathExe + " /install" + (pSilent ? " /silent" : "");
    case TAcao::mDesinstalar: return "/C  " + pPathExe + " /uninstall" + (pSilent ? " /silent" : "");
    case TAcao::mIniciar: return "/c net start " + pNomeSvc;
    case TAcao::mParar: return "/c net stop " + pNomeSvc;
    }
    return "";
}

std::vector<std::string> TManipularServicos::ArgumentosComando(TAcao pAcao, const std::string& pNomeSvc,
                                                               const std::string& pPathExe, bool pSilent)
{
    const std::string espera = std::to_string(Tempos().EsperaServico.count());
    switch (pAcao) {
    case TAcao::mInstalar:
    case TAcao::mDesinstalar: {
        std::vector<std::string> args = {pPathExe, pAcao == TAcao::mInstalar ? "/install" : "/uninstall"};
        if (pSilent)
            args.push_back("/silent");
        return args;
    }
    case TAcao::mIniciar:
    case TAcao::mParar:
        return {orvek::platform::serviceControlProgram().string(), "--timeout", espera,
                pAcao == TAcao::mIniciar ? "start" : "stop", pNomeSvc};
    }
    return {};
}

int32_t TManipularServicos::Servico(TAcao pAcao, const std::string& pNomeSvc, const std::string& pPathExe,
                                    int32_t /*pJanela*/, bool pSilent, std::string* pErro)
{
    auto falha = [&](int32_t pCodigo, const std::string& pMotivo) {
        if (pErro)
            *pErro = "[Servico] " + TextoComando(pAcao, pNomeSvc, pPathExe, pSilent) + ": " + pMotivo;
        return pCodigo;
    };
    try {
        const bool porNome = pAcao == TAcao::mIniciar || pAcao == TAcao::mParar;
        // A leading '-' would read as an option of the control command.
        if (porNome && (!orvek::platform::ServiceRegistry::isValidName(pNomeSvc) || pNomeSvc.front() == '-'))
            return falha(-1, "nome de serviço inválido: \"" + pNomeSvc + "\"");
        if (!porNome && !CaminhoAbsoluto(pPathExe))
            return falha(-1, "o executável do serviço precisa de um caminho completo: \"" + pPathExe + "\"");
        const std::vector<std::string> args = ArgumentosComando(pAcao, pNomeSvc, pPathExe, pSilent);
        // The service manager is called by its path: one that is not there is
        // a stop or start that did not happen, never a silent no-op.
        if (porNome && !orvek::platform::isExecutableFile(args.front()))
            return falha(-1, "o gerenciador de serviços \"" + args.front() + "\" não foi encontrado");
        const auto limite = std::chrono::duration_cast<std::chrono::milliseconds>(Tempos().LimiteComando);
        const auto fim = orvek::platform::runAndWaitFor(args, limite);
        if (!fim)
            return falha(-1, fim.status().message());
        return *fim;
    } catch (const std::exception& e) {
        return falha(-2, e.what());
    }
}
