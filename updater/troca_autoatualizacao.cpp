// TrocarArquivosAutoatualizacao over the updater's swap with roll-back.
#include "updater/troca_autoatualizacao.h"

#include <filesystem>

#include "platform/text_case.h"
#include "updater/substituicao_arquivos.h"

namespace {

namespace fs = std::filesystem;

// A name is free when no item of this run has claimed it, in whatever letter case, and no file has
// it on disk. The claims must be checked apart because nothing has been moved yet.
bool Livre(const std::string& pNome, const std::vector<std::string>& pTomados)
{
    for (const std::string& t : pTomados)
        if (orvek::platform::equalsIgnoringCase(t, pNome))
            return false;
    std::error_code ec;
    return !fs::exists(pNome, ec);
}

// pBase with its extension replaced by ".old", or by "-<n>.old" until free.
std::string BackupLivre(const std::string& pBase, const std::vector<std::string>& pTomados, bool pSimplesServe)
{
    const std::string simples = fs::path(pBase).replace_extension(".old").string();
    if (pSimplesServe)
        return simples;
    // Cuts the four characters of ".old", so "kit/a.old" is tried as "kit/a-1.old", then
    // "kit/a-2.old".
    const std::string raiz = simples.substr(0, simples.size() - 4);
    for (int n = 1;; ++n)
        if (const std::string nome = raiz + "-" + std::to_string(n) + ".old"; Livre(nome, pTomados))
            return nome;
}

} // namespace

std::string TrocarArquivosAutoatualizacao(const std::vector<TParTroca>& pPares, const std::string&)
{
    std::vector<TItemSubstituicao> itens;
    // Backup names given out so far, for the whole run; without it two items could be planned onto
    // one name.
    std::vector<std::string> tomados;
    for (const auto& par : pPares) {
        TItemSubstituicao item;
        item.Novo = par.Novo;
        item.Destino = par.Destino;
        item.Backup = fs::path(par.Destino).replace_extension(".old").string();
        std::error_code ec;
        if (fs::exists(par.Destino, ec)) {
            const std::string simples = fs::path(par.Destino).replace_extension(".old").string();
            // Files differing only in extension share a plain backup name: after a.exe takes
            // a.old, a.dll gets a-1.old.
            bool tomado = false;
            for (const std::string& t : tomados)
                tomado = tomado || orvek::platform::equalsIgnoringCase(t, simples);
            item.Backup = BackupLivre(par.Destino, tomados, !tomado);
            tomados.push_back(item.Backup);
            // Only the plain name can be occupied here, since a numbered one was chosen free. An
            // old a.old is then to be moved to a-1.old, leaving a.old for the file replaced now.
            if (fs::exists(item.Backup, ec)) {
                item.BackupAntigo = BackupLivre(item.Backup, tomados, false);
                tomados.push_back(item.BackupAntigo);
            }
        }
        itens.push_back(std::move(item));
    }
    // Folders the archive brings are made first, and removed again when the
    // swap is undone.
    std::vector<fs::path> criadas;
    for (const auto& par : pPares) {
        std::vector<fs::path> faltam;
        std::error_code ec;
        // Climbs from the destination's folder to the first one that exists, collecting the
        // missing ones deepest first. With only "kit" present, "kit/a/b/x.txt" gives "kit/a/b",
        // "kit/a".
        for (fs::path p = fs::path(par.Destino).parent_path(); !p.empty() && !fs::exists(p, ec); p = p.parent_path())
            faltam.push_back(p);
        // Read backwards, so that each parent is made before its child.
        for (auto it = faltam.rbegin(); it != faltam.rend(); ++it) {
            if (!fs::create_directory(*it, ec) && ec)
                return "não foi possível criar a pasta \"" + it->string() + "\": " + ec.message();
            criadas.push_back(*it);
        }
    }
    TSubstituicaoArquivos troca(std::move(itens));
    if (!troca.Executar()) {
        // Deepest first, as a parent is empty only after its child is gone.
        for (auto it = criadas.rbegin(); it != criadas.rend(); ++it) {
            std::error_code ec;
            fs::remove(*it, ec);   // only an empty folder goes
        }
        return troca.FErro;
    }
    troca.Concluir();
    return {};
}
