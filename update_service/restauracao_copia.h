// TRestauracaoCopia: the ledger of one product update's copies (mRenameForced,
// each replaced file kept as its ".old" backup), so that a copy that fails in
// the middle can put every file of the run back as it was.
#pragma once

#include <string>
#include <vector>

// Usage, per destination file: Antes(d); CopiarArquivo(..., d, mRenameForced);
// Copiado(d). On a failure: Restaurar(). When every copy went well: Concluir().
//
// Two files of one package can share a backup name (a.exe and a.dll both keep
// theirs as a.old, and the second copy deletes the first one's backup). Antes
// sees that coming and first moves the earlier backup to a private name beside
// it, so that Restaurar still has it; Concluir deletes those private copies,
// which leaves the folder as a run without this ledger would.
//
// Paths are Windows-form (or native) text. Not thread-safe; one per run.
class TRestauracaoCopia {
public:
    TRestauracaoCopia() = default;
    TRestauracaoCopia(const TRestauracaoCopia&) = delete;
    TRestauracaoCopia& operator=(const TRestauracaoCopia&) = delete;

    // Call before the copy onto pDestino: records whether it exists and which
    // file will hold its backup. Raises std::runtime_error, naming the file,
    // when an earlier backup of the same name cannot be moved aside (nothing
    // of pDestino has been touched then).
    void Antes(const std::string& pDestino);

    // Call after the copy onto the file of the last Antes succeeded.
    void Copiado(const std::string& pDestino);

    // Puts every file of the run back, the last one first: a copied file that
    // replaced another is replaced again by its backup, a new one is deleted,
    // and a file whose copy failed after it was moved to its backup gets it
    // back. Returns the destination files that could not be restored (empty:
    // all restored). Never raises.
    std::vector<std::string> Restaurar();

    // Restaurar, for the message of the failed run: pErro, then on a new line
    // "Arquivos desta <pExecucao> restaurados dos backups .old" or the files
    // that could not be restored. Never raises.
    std::string RestaurarComMensagem(std::string pErro, const std::string& pExecucao);

    // The run succeeded: deletes the private copies made by Antes. Never raises.
    void Concluir();

private:
    struct TItem {
        std::string Destino;
        bool Existia = false;    // the destination existed before the run
        bool Copiado = false;    // the new file is in place
        std::string Backup;      // where the file that stood there is now kept ("" for none)
    };

    std::vector<TItem> FItens;
    std::vector<std::string> FPrivados;
};
