// TManipularServicos: the install, uninstall, start and stop commands of a
// service, and its state as the kit sees it (TStatusServico).
//
// Every change goes through a command run as an argument vector, never a
// shell: the service program's own "/install" and "/uninstall" switches, and
// `orvek-sc start|stop NAME` where "net start" and "net stop" stood, called by
// the path this build installs it to (the build tree's own for programs run
// from the build tree; platform/kit_locations.h), whatever PATH holds. The service manager itself is only read.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The command to run; the declaration order is fixed.
enum class TAcao { mInstalar, mDesinstalar, mIniciar, mParar };

// A service's state as the kit sees it; the declaration order is fixed and the
// names are shown to people. mPausado is never produced: a paused service
// reads as mParado.
enum class TStatusServico { mErroDesconhecido, mNaoInstalado, mExecutando, mParado, mPausado };

// The declared name ("mParado", "mIniciar"); "" for a value outside the
// enumeration. Does no IO.
std::string NomeStatusServico(TStatusServico pStatus);
std::string NomeAcao(TAcao pAcao);
std::ostream& operator<<(std::ostream& os, TStatusServico pStatus);
std::ostream& operator<<(std::ostream& os, TAcao pAcao);

// The waits of service control, process-wide (tests shorten them).
struct TTemposServico {
    std::chrono::milliseconds LeituraEstado{300};  // the pause before every state read
    std::chrono::seconds EsperaServico{30};        // how long orvek-sc waits for a start or stop to finish
    std::chrono::seconds LimiteComando{90};        // the longest wait on one command; then it is killed
    // The sleeper of every pause of service control (empty: the thread sleeps).
    std::function<void(std::chrono::milliseconds)> Esperar;
};

class TManipularServicos {
public:
    // Runs one command and returns its exit code: 0 when the command did what
    // it was asked, another code when it refused (the program's own code); -1
    // when it could not be run (a service name that is not a plain name or
    // starts with '-', an executable path that is not absolute or not found,
    // the service manager's program missing, a
    // command that outlived TTemposServico::LimiteComando and was killed); -2 on an
    // exception. pNomeSvc is used by start and stop, pPathExe (the service
    // executable's full path, Windows-form or native) by install and uninstall,
    // pSilent (adds "/silent") only by install and uninstall; pJanela is kept
    // for the callers and has no meaning here. pErro (when given) receives why
    // a -1 or -2 came, naming the command. Never raises. Blocks until the
    // command ends (bounded as said).
    static int32_t Servico(TAcao pAcao, const std::string& pNomeSvc, const std::string& pPathExe, int32_t pJanela,
                           bool pSilent, std::string* pErro = nullptr);

    // Pauses TTemposServico::LeituraEstado, then reads the local service's raw
    // state (TServico) and maps it (MapearStatus). Never raises.
    static TStatusServico StatusServico(const std::string& pNomeServico);

    // -1 mNaoInstalado; 1 (stopped), 7 (paused), -2 (no service manager)
    // mParado; 4 (running), 3 and 6 (stop or pause pending: the process still
    // runs) mExecutando; 0, 2 and 5 (start or continue pending) and any other
    // code mErroDesconhecido. Does no IO.
    static TStatusServico MapearStatus(int32_t pCodigo);

    // The command as logs show it, in the form the Windows command interpreter
    // was given: "/C  <exe> /install[ /silent]", "/C  <exe> /uninstall[ /silent]",
    // "/c net start <name>", "/c net stop <name>". Does no IO.
    static std::string TextoComando(TAcao pAcao, const std::string& pNomeSvc, const std::string& pPathExe,
                                    bool pSilent);

    // The argument vector Servico runs for the same arguments. Does no IO.
    static std::vector<std::string> ArgumentosComando(TAcao pAcao, const std::string& pNomeSvc,
                                                      const std::string& pPathExe, bool pSilent);

    // A pause of pMs milliseconds through TTemposServico::Esperar.
    static void Esperar(int32_t pMs);

    static TTemposServico Tempos();
    // Sets the waits; returns the ones they replace.
    static TTemposServico DefinirTempos(TTemposServico pTempos);
};
