// TVerificaProcesso: see verifica_processo.h.
#include "foundation/verifica_processo.h"

#include "platform/process_table.h"
#include "platform/win_path.h"

namespace {

bool igualIgnorandoCaixaAscii(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

bool campoConfere(const std::string& campo, const std::string& nomeExe)
{
    if (campo.empty())
        return false;
    if (igualIgnorandoCaixaAscii(orvek::platform::fileNameOf(campo), nomeExe) ||
        igualIgnorandoCaixaAscii(campo, nomeExe))
        return true;
    // The kit names its programs by Windows-form paths; a running program
    // below ORVEK_ROOT has that form too.
    return campo.front() == '/' && igualIgnorandoCaixaAscii(orvek::platform::toWindowsPath(campo), nomeExe);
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
