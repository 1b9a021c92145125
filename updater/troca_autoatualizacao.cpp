// TrocarArquivosAutoatualizacao over the kit's swap engine (TTrocaArquivos).
#include "updater/troca_autoatualizacao.h"

#include <filesystem>

#include "foundation/troca_arquivos.h"

namespace {

namespace fs = std::filesystem;

} // namespace

std::string TrocarArquivosAutoatualizacao(const std::vector<TParTroca>& pPares, const std::string& pDiario)
{
    // Folders the archive brings are made first, and removed again when the
    // swap is undone.
    std::vector<fs::path> criadas;
    auto removerCriadas = [&] {
        for (auto it = criadas.rbegin(); it != criadas.rend(); ++it) {
            std::error_code ec;
            fs::remove(*it, ec);   // only an empty folder goes
        }
    };
    for (const auto& par : pPares) {
        std::vector<fs::path> faltam;
        std::error_code ec;
        for (fs::path p = fs::path(par.Destino).parent_path(); !p.empty() && !fs::exists(p, ec); p = p.parent_path())
            faltam.push_back(p);
        for (auto it = faltam.rbegin(); it != faltam.rend(); ++it) {
            if (!fs::create_directory(*it, ec) && ec) {
                removerCriadas();
                return "não foi possível criar a pasta \"" + it->string() + "\": " + ec.message();
            }
            criadas.push_back(*it);
        }
    }
    TTrocaArquivos troca(pDiario);
    for (const auto& par : pPares)
        troca.AdicionarDescartavel(par.Novo, par.Destino, fs::path(par.Destino).replace_extension(".old").string());
    const std::string erro = troca.Executar();
    if (!erro.empty() && troca.Falha().Restaurado)
        removerCriadas();
    return erro;
}
