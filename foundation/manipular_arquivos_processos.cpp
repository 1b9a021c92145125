// Running-program, window and client-library checks: see manipular_arquivos_processos.h.
#include "foundation/manipular_arquivos_processos.h"

#include "platform/file_operations.h"
#include "platform/process_table.h"
#include "platform/win_path.h"

namespace TManipularArquivos {

namespace {

// Looks for a running program by its file name and puts libpq.dll into a program's bin folder. The
// name search goes through mesmoNome, which ignores the case of ASCII letters only and lets an
// empty name match nothing. A std::exception in either check becomes false, so callers can't tell
// it from a plain negative answer.
bool mesmoNome(const std::string& a, const std::string& b)
{
    if (a.size() != b.size() || a.empty())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Adding 32 turns an ASCII capital into its small letter: 'A' is 65, 'a' is 97.
        if (x >= 'A' && x <= 'Z')
            x = char(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = char(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

bool VerficarSeAplicaticoEstarRodandoPeloNomeDoExecutavel(const std::string& Nome)
{
    try {
        for (const auto& processo : orvek::platform::listProcesses())
            if (mesmoNome(orvek::platform::fileNameOf(processo.image()), Nome))
                return true;
    } catch (const std::exception&) {
    }
    return false;
}

bool MostrarAppExecutado(const std::string& /*AppName*/) { return false; }

bool VerificarDLL_PastaBIN(const std::string& pPastaEXE)
{
    try {
        auto& ops = orvek::platform::fileOperations();
        // The folder is made before the library is looked for, so it can remain even when the
        // result is false.
        if (const auto bin = orvek::platform::toNativePath(pPastaEXE + "bin"))
            (void)ops.createDirectories(*bin);
        const std::string destino = pPastaEXE + "bin\\libpq.dll";
        // A library already in bin is kept as it is, without comparing it to the one beside the
        // program.
        if (orvek::platform::fileExists(destino))
            return true;
        const auto origem = orvek::platform::toNativePath(pPastaEXE + "libpq.dll");
        const auto alvo = orvek::platform::toNativePath(destino);
        return origem && alvo && ops.copyFile(*origem, *alvo).ok();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace TManipularArquivos
