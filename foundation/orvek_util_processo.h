// TOrvekUtil: starting programs and ending processes by name.
#pragma once

#include <cstdint>
#include <string>

namespace TOrvekUtil {

// Starts the trimmed command line aCommando (Windows quoting rules; the first
// argument a Windows-form path, a native path, or a name searched on PATH) as
// a new process, never through a shell, and blocks until it ends. Gives no
// exit code. Raises std::system_error with the system's text for the error
// when the process cannot be started (an empty command line included).
void ExecuteAndWait(const std::string& aCommando);

// What ExecuteShell returns.
inline constexpr int32_t kShellIniciado = -1;           // the program was started
inline constexpr int32_t kShellErroPlataforma = -2;     // an unexpected error of the platform
inline constexpr int32_t kShellArquivoNaoEncontrado = 2;
inline constexpr int32_t kShellAcessoNegado = 5;
inline constexpr int32_t kShellSemAssociacao = 31;      // nothing knows how to open the file
inline constexpr int32_t kShellFalhou = 0;              // any other failed start

// Opens pNomeExe (Windows-form or native path, or a name on PATH) with the
// parameters pParametro (Windows quoting rules; "" for none) and returns at
// once, without waiting: an executable runs itself; a .bat, .cmd or .sh file
// runs as "/bin/sh file parameters..."; any other file or a folder goes to
// xdg-open when it is installed. The program runs detached (its own session,
// standard input from /dev/null) in the caller's current folder and outlives
// the caller. pJanela and pHandle (window mode and owner) have no meaning here.
// Returns kShellIniciado when it started, a failure code above when it could
// not be started, kShellErroPlataforma when the platform failed unexpectedly.
// Never raises.
int32_t ExecuteShell(const std::string& pNomeExe, const std::string& pParametro, int32_t pJanela, uint32_t pHandle);

// Ends (SIGKILL) every running process whose executable file name (of its
// first argument or of its exe link) equals ExeFileName, ignoring ASCII case;
// a name holding a folder matches nothing. The calling process, when it
// matches, is ended last, after every other match. Returns 1 when the last
// termination attempt succeeded, 0 when it failed or nothing matched.
int32_t FinalizarProcesso(const std::string& ExeFileName);

} // namespace TOrvekUtil
