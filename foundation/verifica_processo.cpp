// TVerificaProcesso: see verifica_processo.h.
#include "foundation/verifica_processo.h"

#include <unistd.h>

#include <filesystem>

#include "platform/process_table.h"
#include "platform/text_case.h"
#include "platform/win_path.h"

namespace {

bool campoConfere(const std::string& campo, const std::string& nomeExe)
{
    if (campo.empty())
        return false;
    if (orvek::platform::equalsIgnoringCase(orvek::platform::fileNameOf(campo), nomeExe) ||
        orvek::platform::equalsIgnoringCase(campo, nomeExe))
        return true;
    // The kit names its programs by Windows-form paths; a running program
    // below ORVEK_ROOT has that form too.
    return campo.front() == '/' && orvek::platform::equalsIgnoringCase(orvek::platform::toWindowsPath(campo), nomeExe);
}

} // namespace

bool TVerificaProcesso::Existe(const std::string& nomeExe)
{
    if (nomeExe.empty())
        return false;
    bool achou = false;
    for (const auto& processo : orvek::platform::listProcesses()) {
        if (campoConfere(processo.image(), nomeExe))
            achou = true;   // the walk runs to the end, as the snapshot walk did
    }
    return achou;
}

bool TVerificaProcesso::ExistePrograma(const std::string& pCaminhoPrograma)
{
    const auto caminho = orvek::platform::toNativePath(pCaminhoPrograma);
    if (!caminho)
        return false;
    // The program's folder resolved as it exists (case and links), so the
    // image, which the kernel gives resolved, compares by its text.
    std::error_code ec;
    const std::filesystem::path pasta = std::filesystem::weakly_canonical(caminho->parent_path(), ec);
    const std::string alvo = ((ec ? caminho->parent_path() : pasta) / caminho->filename()).string();
    const long proprio = static_cast<long>(::geteuid());
    for (const auto& processo : orvek::platform::listProcesses())
        if (processo.exePath == alvo && (processo.uid == 0 || processo.uid == proprio))
            return true;
    return false;
}
