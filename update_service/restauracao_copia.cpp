// The ledger that puts a product update's files back: see restauracao_copia.h.
#include "update_service/restauracao_copia.h"

#include <stdexcept>

#include "foundation/manipular_arquivos_copia.h"
#include "platform/win_path.h"

namespace {

// Windows names ignore case (the mapped file system resolves them that way too).
bool MesmoNome(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = char(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// A free name beside the backup pOld ("a.old" -> "a-restaurar1.old").
std::string NomePrivado(const std::string& pOld)
{
    const std::string base = pOld.size() > 4 ? pOld.substr(0, pOld.size() - 4) : pOld;
    for (int k = 1;; ++k) {
        const std::string nome = base + "-restaurar" + std::to_string(k) + ".old";
        if (!orvek::platform::pathExists(nome))
            return nome;
    }
}

} // namespace

void TRestauracaoCopia::Antes(const std::string& pDestino)
{
    TItem item;
    item.Destino = pDestino;
    item.Existia = orvek::platform::fileExists(pDestino);
    if (item.Existia) {
        item.Backup = TManipularArquivos::NomeArquivoOld(pDestino);
        for (TItem& anterior : FItens) {
            if (!MesmoNome(anterior.Backup, item.Backup))
                continue;
            // The copy onto pDestino would delete the earlier file's backup.
            const std::string privado = NomePrivado(anterior.Backup);
            if (!TManipularArquivos::Renomear(anterior.Backup, privado))
                throw std::runtime_error("[baixarAtualizar] Erro ao preservar o backup " + anterior.Backup +
                                         " de " + anterior.Destino);
            anterior.Backup = privado;
            FPrivados.push_back(privado);
        }
    }
    FItens.push_back(item);
}

void TRestauracaoCopia::Copiado(const std::string& pDestino)
{
    if (!FItens.empty() && FItens.back().Destino == pDestino)
        FItens.back().Copiado = true;
}

std::vector<std::string> TRestauracaoCopia::Restaurar()
{
    std::vector<std::string> falhas;
    for (auto it = FItens.rbegin(); it != FItens.rend(); ++it) {
        const TItem& item = *it;
        bool ok = true;
        try {
            if (item.Copiado) {
                if (item.Existia)
                    ok = TManipularArquivos::Renomear(item.Backup, item.Destino); // replaces the new file
                else
                    ok = TManipularArquivos::ApagarArquivo(item.Destino, 1, 0);
            } else if (item.Existia && !orvek::platform::fileExists(item.Destino)) {
                // The failed copy had already moved the file to its backup.
                ok = orvek::platform::fileExists(item.Backup) &&
                     TManipularArquivos::Renomear(item.Backup, item.Destino);
            }
            // A failed copy onto a file that is still there never replaced it.
        } catch (...) {
            ok = false;
        }
        if (!ok)
            falhas.push_back(item.Destino);
    }
    FItens.clear();
    FPrivados.clear();
    return falhas;
}

std::string TRestauracaoCopia::RestaurarComMensagem(std::string pErro, const std::string& pExecucao)
{
    const std::vector<std::string> falhas = Restaurar();
    if (falhas.empty())
        return pErro + "\r\nArquivos desta " + pExecucao + " restaurados dos backups .old";
    pErro += "\r\nNão foi possível restaurar dos backups .old:";
    for (const std::string& f : falhas)
        pErro += "\r\n" + f;
    return pErro;
}

void TRestauracaoCopia::Concluir()
{
    for (const std::string& privado : FPrivados)
        (void)TManipularArquivos::ApagarArquivo(privado, 1, 0);
    FPrivados.clear();
    FItens.clear();
}
