// Copy modes, renaming and deletion with retries: see manipular_arquivos_copia.h.
#include "foundation/manipular_arquivos_copia.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "foundation/manipular_arquivos_lista.h"
#include "platform/date_time.h"
#include "platform/file_operations.h"
#include "platform/text_trim.h"
#include "platform/win_path.h"

namespace TManipularArquivos {
namespace fs = std::filesystem;
using orvek::platform::fileOperations;

namespace {

const std::string kCrLf = "\r\n";

std::optional<fs::path> nativo(const std::string& caminho) { return orvek::platform::toNativePath(caminho); }

bool existeArquivo(const std::string& caminho) { return orvek::platform::fileExists(caminho); }

// Delphi's ChangeFileExt on Windows-form text.
std::string trocarExtensao(const std::string& nome, const std::string& extensao)
{
    const std::size_t barra = nome.find_last_of("\\/:");
    const std::size_t ponto = nome.find_last_of('.');
    // A dot counts only after the last separator. "C:\bin\prog.exe" becomes "C:\bin\prog.old", but
    // in "C:\app.v2\prog" the dot belongs to the folder, so the extension is appended:
    // "C:\app.v2\prog.old".
    if (ponto != std::string::npos && (barra == std::string::npos || ponto > barra))
        return nome.substr(0, ponto) + extensao;
    return nome + extensao;
}

// The copy every mode ends with: no overwriting, and any failure gets one text.
void copiaBase(const std::string& pOrigem, const std::string& pDestino)
{
    const auto origem = nativo(pOrigem);
    const auto destino = nativo(pDestino);
    bool copiado = false;
    if (origem && destino) {
        (void)fileOperations().createDirectories(destino->parent_path());
        // The result of creating the parent folder is ignored because a folder that is still
        // missing makes this copy fail, and the copy's result is the one reported.
        copiado = fileOperations().copyFile(*origem, *destino).ok();
    }
    if (!copiado)
        throw std::runtime_error("Erro no Copiar Arquivo " + kCrLf + pDestino + kCrLf + "Já Existe no Destino");
}

} // namespace

std::string NomeModoCopia(TModoCopia pModo)
{
    switch (pModo) {
    case TModoCopia::mDefault: return "mDefault";
    case TModoCopia::mDelete: return "mDelete";
    case TModoCopia::mDeleteForced: return "mDeleteForced";
    case TModoCopia::mRename: return "mRename";
    case TModoCopia::mRenameForced: return "mRenameForced";
    }
    // Reached only by a value outside the enumeration. CopiarArquivo relies on the empty name to
    // recognise such a mode.
    return "";
}

std::string NomeArquivoOld(const std::string& pNomeFile) { return trocarExtensao(pNomeFile, ".old"); }

std::string NomeArquivoOldCarimbado(const std::string& pNomeFile)
{
    // Seconds since 1970 of the local wall clock read as if it were UTC.
    const double dias = orvek::platform::nowDateTime() - 25569.0;
    // 25569 is the day number of 1970-01-01 counted from 1899-12-30, so a clock of 25569.5 gives
    // 0.5 days, or 43200 seconds. The small addition keeps floor from losing a second when the
    // product lands just below a whole number.
    const long long segundos = static_cast<long long>(std::floor(dias * 86400.0 + 1e-6));
    return trocarExtensao(pNomeFile, "-" + std::to_string(segundos) + ".old");
}

// Runs in a fixed order: refuse a copy onto itself, note the destination's state, clear the
// destination as the mode demands, copy, then restore the permissions. The mode decides only how
// an existing destination is cleared, since the final copy never overwrites.
bool CopiarArquivo(const std::string& pOrigem, const std::string& pDestino, TModoCopia pModo)
{
    // A mode without a name returns true with nothing copied.
    if (NomeModoCopia(pModo).empty())
        return true;
    try {
        // One file under two names (case, "." or "..", a link): every mode
        // would first delete or move aside the very file it is to copy.
        const auto origem = nativo(pOrigem);
        const auto destino = nativo(pDestino);
        std::error_code ec;
        // A destination that does not exist yet makes equivalent report an error through ec and
        // return false, so an ordinary copy goes on.
        if (origem && destino && fs::equivalent(*origem, *destino, ec))
            throw std::runtime_error("Erro no Copiar Arquivo, Origem e Destino São o Mesmo Arquivo:" + kCrLf + pDestino);
        const bool existe = existeArquivo(pDestino);
        // The copy that replaces a file takes the replaced file's mode, so a
        // program stays executable whatever mode the new copy came with.
        std::optional<unsigned> modoAnterior;
        // Must be read before the switch, which deletes or moves the file that holds these
        // permissions. The mask 07777 keeps the set-id and sticky bits along with the usual nine.
        if (existe) {
            std::error_code ec;
            const auto st = std::filesystem::status(*nativo(pDestino), ec);
            if (!ec)
                modoAnterior = static_cast<unsigned>(st.permissions()) & 07777u;
        }
        switch (pModo) {
        case TModoCopia::mDefault:
            // Nothing is cleared, so an existing destination makes copiaBase throw.
            break;
        case TModoCopia::mDelete:
            // Ten attempts with a pause of 500 ms after each failed one: a destination that cannot
            // be deleted costs about 5 seconds before the error.
            if (existe && !ApagarArquivo(pDestino, 10, 500))
                throw std::runtime_error("Erro no Copiar Arquivo, Não Foi Possível Apagar Original :" + kCrLf + pOrigem);
            break;
        case TModoCopia::mDeleteForced:
            // A file in use cannot be deleted but may still be moved aside.
            if (existe && !ApagarArquivo(pDestino, 10, 500) && !Renomear(pDestino, NomeArquivoOldCarimbado(pDestino)))
                throw std::runtime_error("Erro no Renomear " + kCrLf + pDestino);
            break;
        case TModoCopia::mRename:
            if (existe) {
                const std::string old = NomeArquivoOld(pDestino);
                // Tested here because Renomear would delete an existing .old file to make room,
                // and this mode must preserve it.
                if (existeArquivo(old))
                    throw std::runtime_error("Erro ao Renomear Arquivo Old Já Existe:" + kCrLf + old);
                if (!Renomear(pDestino, old))
                    throw std::runtime_error("Erro ao Renomear Arquivo Já Existe:" + kCrLf + pDestino);
            }
            break;
        case TModoCopia::mRenameForced:
            if (existe) {
                const std::string old = NomeArquivoOld(pDestino);
                // Frees the .old name first, by deletion or, failing that, by moving it to a
                // stamped name such as prog-43200.old. Only then can the current destination take
                // that name.
                if (existeArquivo(old) && !ApagarArquivo(old, 10, 500) && !Renomear(old, NomeArquivoOldCarimbado(old)))
                    throw std::runtime_error("Erro no Renomear " + kCrLf + old);
                if (!Renomear(pDestino, old))
                    throw std::runtime_error("Erro no Renomear " + kCrLf + pDestino);
            }
            break;
        }
        copiaBase(pOrigem, pDestino);
        // Set only when a file was replaced; a copy to a new name keeps the mode copyFile gave it.
        if (modoAnterior)
            (void)fileOperations().setMode(*nativo(pDestino), *modoAnterior);
    } catch (const std::exception& e) {
        // Every failure above, including those of copiaBase, leaves through here with the mode's
        // name in front.
        throw std::runtime_error("Opção: " + NomeModoCopia(pModo) + kCrLf + e.what());
    }
    return true;
}

bool CopiarArquivosPasta(const std::string& pOrigem, const std::string& pDestino, TModoCopia pModo)
{
    std::vector<TArquivo> arquivos;
    if (!Get_ListaPasta(pOrigem, "*", arquivos))
        throw std::runtime_error("[CopiarArquivosPasta] Erro no Get_ListaPasta: " + pOrigem);
    // Names are joined to the folders without a separator, so both folder arguments must end with
    // one. The first failure throws and ends the loop, and files already copied stay.
    for (const TArquivo& arquivo : arquivos)
        CopiarArquivo(pOrigem + arquivo.Nome, pDestino + arquivo.Nome, pModo);
    return true;
}

bool Renomear(const std::string& pNomeFile, const std::string& pNovoNomeFile)
{
    try {
        const auto antigo = nativo(pNomeFile);
        const auto novo = nativo(pNovoNomeFile);
        if (!antigo || !novo)
            return false;
        std::error_code ec;
        // Deleting the "new" name of a file renamed onto itself would lose it.
        if (fs::equivalent(*antigo, *novo, ec))
            return false;
        // An existing file under the new name is replaced. The results of the removal and the move
        // are ignored, because the check at the end covers both.
        if (existeArquivo(pNovoNomeFile))
            (void)fileOperations().removeFile(*novo);
        (void)fileOperations().moveFile(*antigo, *novo);
        // Success is judged by what is on disk: the new name must exist and the old one must be
        // gone. If the new name could not be freed and the move failed, the old file is still
        // there and the answer is false.
        return existeArquivo(pNovoNomeFile) && !existeArquivo(pNomeFile);
    } catch (const std::exception&) {
        return false;
    }
}

bool ApagarArquivo(const std::string& pNomeFile, int32_t pTentativas, int32_t pSleep)
{
    try {
        // Zero or negative counts still give one attempt.
        const int32_t tentativas = pTentativas < 1 ? 1 : pTentativas;
        for (int32_t feitas = 1;; ++feitas) {
            // A file that is already absent counts as deleted, so callers need not test for it
            // first.
            if (!existeArquivo(pNomeFile))
                return true;
            if (const auto arquivo = nativo(pNomeFile))
                (void)fileOperations().removeFile(*arquivo);
            if (!existeArquivo(pNomeFile))
                return true;
            // The pause follows each failed attempt, the last included, so n attempts wait n times
            // pSleep before false is returned.
            if (pSleep > 0)
                fileOperations().pause(std::chrono::milliseconds(pSleep));
            if (feitas >= tentativas)
                return false;
        }
    } catch (const std::exception&) {
        return false;
    }
}

bool ApagarArqExt(const std::string& mPasta, const std::string& mExtensao)
{
    try {
        std::string pasta = orvek::platform::trimmed(mPasta);
        // A folder starting with a slash is taken as a native path and completed in the same
        // style; others get a backslash, so "C:\LOG" becomes "C:\LOG\". The file names below are
        // appended directly to it.
        const char separador = !pasta.empty() && pasta.front() == '/' ? '/' : '\\';
        if (pasta.empty() || (pasta.back() != '\\' && pasta.back() != '/'))
            pasta += separador;
        std::vector<TArquivo> arquivos;
        if (!Get_ListaPasta(pasta, mExtensao, arquivos))
            return false;
        for (const TArquivo& arquivo : arquivos) {
            const std::string nome = pasta + arquivo.Nome;
            // One attempt without a pause for each file. The first that cannot be deleted ends the
            // run with false and leaves the rest in place, while entries that are not existing
            // files are passed over.
            if (existeArquivo(nome) && !ApagarArquivo(nome, 1, 0))
                return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool LimpaArvorePasta(std::intptr_t /*hHandle*/, const std::string& sPath)
{
    try {
        std::string caminho = orvek::platform::trimmed(sPath);
        if (!orvek::platform::directoryExists(caminho))
            return false;
        if (!caminho.empty() && caminho.back() == '\\')
            caminho.pop_back();
        const auto pasta = nativo(caminho.empty() ? sPath : caminho);
        if (!pasta)
            return false;
        // Both paths are resolved first, so links and ".." cannot hide the target from the
        // comparison: "C:\x\.." resolves to the drive's own folder, whose parent is the root, and
        // is refused.
        const fs::path normal = fs::weakly_canonical(*pasta);
        const fs::path raiz = fs::weakly_canonical(orvek::platform::orvekRoot());
        // Never the whole file system, the mapped drives or a drive itself.
        if (normal == normal.root_path() || normal == raiz || normal.parent_path() == raiz)
            return false;
        return fileOperations().removeTree(*pasta).ok();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace TManipularArquivos
