// TOrvekUtil process routines: see orvek_util_processo.h.
#include "foundation/orvek_util_processo.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/process_launcher.h"
#include "platform/process_table.h"
#include "platform/text_case.h"
#include "platform/win_path.h"

namespace TOrvekUtil {
namespace {
namespace fs = std::filesystem;
using namespace orvek::platform;

// Text of blanks only gives "", and that early return also ensures that both positions used by
// substr exist.
std::string aparado(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Only the last extension counts, compared in upper case, so "roteiro.SH" is a script.
bool ehRoteiro(const fs::path& arquivo)
{
    const std::string ext = asciiUpper(arquivo.extension().string());
    return ext == ".BAT" || ext == ".CMD" || ext == ".SH";
}

// For a failed start only: sorts the system's error numbers into the codes ExecuteShell promises,
// with kShellFalhou for the rest.
int32_t codigoDeFalha(const Status& s)
{
    switch (s.code().value()) {
    case ENOENT:
    case ENOTDIR: return kShellArquivoNaoEncontrado;
    case EACCES:
    case EPERM: return kShellAcessoNegado;
    case ENOEXEC: return kShellSemAssociacao;
    default: return kShellFalhou;
    }
}

int32_t executarShell(const std::string& pNomeExe, const std::string& pParametro)
{
    const std::optional<std::string> alvo = resolveProgram(aparado(pNomeExe));
    if (!alvo)
        return kShellArquivoNaoEncontrado;
    const fs::path arquivo(*alvo);
    std::vector<std::string> argumentos = splitCommandLine(pParametro);
    std::vector<std::string> argv;
    std::error_code ec;
    // Scripts are tested before executables, so a .bat goes through /bin/sh whether or not it has
    // execute permission. The regular-file test keeps a folder named like a script out of this
    // branch.
    if (fs::is_regular_file(arquivo, ec) && ehRoteiro(arquivo)) {
        argv = {"/bin/sh", arquivo.string()};
    } else if (isExecutableFile(arquivo.string())) {
        argv = {arquivo.string()};
    } else {
        // Looked up beforehand so that a missing xdg-open is told as "no association" and not
        // confused with a missing file.
        if (!resolveProgram("xdg-open"))
            return kShellSemAssociacao;
        argv = {"xdg-open", arquivo.string()};
        argumentos.clear();   // xdg-open takes the file only
    }
    argv.insert(argv.end(), argumentos.begin(), argumentos.end());
    // Success means only that the program started; how it ends is not known here.
    const Result<int> iniciado = startDetached(argv);
    return iniciado ? kShellIniciado : codigoDeFalha(iniciado.status());
}

} // namespace

void ExecuteAndWait(const std::string& aCommando)
{
    const std::vector<std::string> argv = splitCommandLine(aparado(aCommando));
    // Also protects argv[0], which the error message below uses. A text of blanks is trimmed to
    // nothing and ends here.
    if (argv.empty())
        throw std::system_error(std::error_code(ENOENT, std::generic_category()), "linha de comando vazia");
    // Only a failed start is an error: the program's own exit code in fim is dropped, whatever it
    // is.
    const Result<int> fim = runAndWait(argv);
    if (!fim)
        throw std::system_error(fim.status().code(), "não foi possível iniciar \"" + argv[0] + "\"");
}

int32_t ExecuteShell(const std::string& pNomeExe, const std::string& pParametro, int32_t /*pJanela*/,
                     uint32_t /*pHandle*/)
{
    // Keeps the promise never to raise: standard exceptions from path handling or memory
    // allocation become kShellErroPlataforma.
    try {
        return executarShell(pNomeExe, pParametro);
    } catch (const std::exception&) {
        return kShellErroPlataforma;
    }
}

int32_t FinalizarProcesso(const std::string& ExeFileName)
{
    // Refused before the process list is read, so a full path cannot end a process by its last
    // part.
    if (ExeFileName.empty() || ExeFileName.find_first_of("/\\") != std::string::npos)
        return 0;
    const std::string alvo = asciiUpper(ExeFileName);
    const int proprio = currentProcessId();
    bool incluiProprio = false;
    int32_t resultado = 0;
    for (const ProcessEntry& p : listProcesses()) {
        if (asciiUpper(fileNameOf(p.image())) != alvo)
            continue;
        if (p.pid == proprio) {
            incluiProprio = true;   // ended last, or the others would live on
            continue;
        }
        // Each attempt replaces the result of the one before: if the first match fails and the
        // second succeeds, the answer is 1.
        resultado = terminateProcess(p.pid) ? 1 : 0;
    }
    // SIGKILL cannot be caught, so nothing after a successful call here would run. That is why the
    // other matches must be done by now.
    if (incluiProprio)
        resultado = terminateProcess(proprio) ? 1 : 0;
    return resultado;
}

} // namespace TOrvekUtil
