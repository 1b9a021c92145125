// The opener of the program's help file: see abridor_ajuda.h.
#include "updater/abridor_ajuda.h"

#include <utility>

#include "platform/text_case.h"

namespace {

// A static inside a function is built at the first call, whatever order the program's other
// statics are built in.
TAbridorAjuda& Abridor()
{
    static TAbridorAjuda abridor;
    return abridor;
}

} // namespace

TAbridorAjuda DefinirAbridorAjuda(TAbridorAjuda pAbridor)
{
    // The swap leaves the previous opener in the parameter, which is then returned.
    std::swap(Abridor(), pAbridor);
    return pAbridor;
}

const TAbridorAjuda& AbridorAjuda() { return Abridor(); }

std::string FragmentoPaginaAjuda(const std::filesystem::path& pArquivo, int pPagina)
{
    if (pPagina < 1 || orvek::platform::asciiLower(pArquivo.extension().string()) != ".pdf")
        return {};
    return "page=" + std::to_string(pPagina);
}
