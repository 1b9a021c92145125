// The updater's swap over the swap engine: see substituicao_arquivos.h.
#include "updater/substituicao_arquivos.h"

#include <exception>
#include <stdexcept>

#include "foundation/manipular_arquivos_copia.h"
#include "foundation/troca_arquivos.h"
#include "platform/file_operations.h"
#include "platform/win_path.h"

namespace {

using orvek::platform::fileOperations;
using orvek::platform::Status;

// Raises when the path has no native form; Executar and Desfazer catch that and put the text in
// FErro.
std::filesystem::path Nativo(const std::string& pCaminho)
{
    auto nativo = orvek::platform::toNativePath(pCaminho);
    if (!nativo)
        throw std::runtime_error("caminho inválido: \"" + pCaminho + "\"");
    return *nativo;
}

// Entries are joined with "; " and the first cause stays in front: "a" and then "b" give "a; b".
// An empty pMais changes nothing.
void Juntar(std::string& pErro, const std::string& pMais)
{
    if (!pMais.empty())
        pErro += (pErro.empty() ? "" : "; ") + pMais;
}

} // namespace

// FAfastado and FExistia stay empty until Executar sizes them to FItens; DevolverAntigos indexes
// FAfastado without a check, so it may run only after that.
TSubstituicaoArquivos::TSubstituicaoArquivos(std::vector<TItemSubstituicao> pItens, std::string pDiario)
    : FItens(std::move(pItens)), FDiario(std::move(pDiario))
{
}

// Frees the Backup names, so it has to run before the engine moves replaced files there. Stops at
// the first failure; the flags set so far tell DevolverAntigos which items to bring back.
bool TSubstituicaoArquivos::AfastarAntigos()
{
    for (size_t i = 0; i < FItens.size(); ++i) {
        if (FItens[i].BackupAntigo.empty())
            continue;
        const Status s = fileOperations().moveFile(Nativo(FItens[i].Backup), Nativo(FItens[i].BackupAntigo));
        if (!s.ok()) {
            Juntar(FErro, "[Afastar backup antigo] " + FItens[i].Backup + ": " + s.message());
            return false;
        }
        FAfastado[i] = true;
    }
    return true;
}

// Goes on past a failed move so that the other stale backups still return. A flag is cleared only
// on success, so a later call skips what is already back.
bool TSubstituicaoArquivos::DevolverAntigos()
{
    bool inteiro = true;
    for (size_t i = FItens.size(); i-- > 0;) {
        if (!FAfastado[i])
            continue;
        const Status s = fileOperations().moveFile(Nativo(FItens[i].BackupAntigo), Nativo(FItens[i].Backup));
        if (s.ok()) {
            FAfastado[i] = false;
        } else {
            inteiro = false;
            Juntar(FErro, "não restaurado " + FItens[i].Backup + ": " + s.message());
        }
    }
    return inteiro;
}

bool TSubstituicaoArquivos::Executar()
{
    FErro.clear();
    FRestaurado = true;
    FFeito = false;
    FAfastado.assign(FItens.size(), false);
    FExistia.assign(FItens.size(), false);
    try {
        if (FItens.empty()) {
            FFeito = true;
            return true;
        }
        // A journal left by an interrupted run is put right before anything else is touched.
        if (const std::string erro = TTrocaArquivos::Recuperar(FDiario); !erro.empty()) {
            // Nothing of this run has started yet, but the earlier run's files are still not put
            // right, hence False.
            FErro = "[Recuperar] " + erro;
            FRestaurado = false;
            return false;
        }
        TTrocaArquivos troca(FDiario);
        for (size_t i = 0; i < FItens.size(); ++i) {
            // Noted before the swap, because afterwards the destination exists either way;
            // Desfazer uses it to choose between restoring a backup and deleting a new file.
            FExistia[i] = orvek::platform::fileExists(FItens[i].Destino);
            troca.Adicionar(FItens[i].Novo, FItens[i].Destino, FExistia[i] ? FItens[i].Backup : "");
        }
        if (!AfastarAntigos()) {
            FRestaurado = DevolverAntigos();
            return false;
        }
        if (const std::string erro = troca.Executar(); !erro.empty()) {
            FErro = erro;
            FRestaurado = troca.Falha().Restaurado;
            // DevolverAntigos stands first in the && so that it runs even when the engine could
            // not restore everything.
            FRestaurado = DevolverAntigos() && FRestaurado;
            return false;
        }
        FFeito = true;
        return true;
    } catch (const std::exception& e) {
        Juntar(FErro, e.what());
        // The call is made for its moves only: after an exception the flag ends False whatever
        // they give.
        FRestaurado = DevolverAntigos() && false;
        return false;
    }
}

bool TSubstituicaoArquivos::Desfazer()
{
    FErro.clear();
    if (!FFeito)
        return FRestaurado = false;
    try {
        // Each backup is moved back over its destination through the engine,
        // so this undo is as safe against a kill as the run itself.
        TTrocaArquivos volta(FDiario);
        bool algum = false;
        for (size_t i = 0; i < FItens.size(); ++i)
            if (FExistia[i]) {
                // The backup itself serves as the staged file. Moving it also vacates the Backup
                // name, which DevolverAntigos needs below.
                volta.AdicionarPreparado(FItens[i].Backup, FItens[i].Destino, "");
                algum = true;
            }
        bool inteiro = true;
        if (algum) {
            if (const std::string erro = volta.Executar(); !erro.empty()) {
                Juntar(FErro, erro);
                FRestaurado = false;
                return false;
            }
        }
        // Items without an earlier file have no backup to return, so undoing them means deleting
        // what the run placed.
        for (size_t i = FItens.size(); i-- > 0;)
            if (!FExistia[i]) {
                const Status s = fileOperations().removeFile(Nativo(FItens[i].Destino));
                if (!s.ok()) {
                    inteiro = false;
                    Juntar(FErro, "não restaurado " + FItens[i].Destino + ": " + s.message());
                }
            }
        inteiro = DevolverAntigos() && inteiro;
        // A second Desfazer is then refused until Executar completes again.
        FFeito = false;
        return FRestaurado = inteiro;
    } catch (const std::exception& e) {
        Juntar(FErro, e.what());
        return FRestaurado = false;
    }
}

void TSubstituicaoArquivos::Concluir()
{
    // Call this last: once a stale backup is deleted, Desfazer cannot bring it back. The second
    // bound covers a call before Executar, when FAfastado is empty.
    for (size_t i = 0; i < FItens.size() && i < FAfastado.size(); ++i)
        if (FAfastado[i])
            (void)TManipularArquivos::ApagarArquivo(FItens[i].BackupAntigo, 10, 500);
}
