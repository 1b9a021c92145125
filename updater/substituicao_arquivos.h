// TSubstituicaoArquivos: the updater's swap of staged files into place with
// backups, over the kit's journal-backed swap engine (TTrocaArquivos), with
// two things the updater needs on top of it:
//   - a stale backup found under a backup name is moved aside to a free
//     stamped name before the swap and deleted only once the run is kept
//     (Concluir), so every undo can bring it back;
//   - a completed run can still be undone (Desfazer), for new files the
//     service refuses to start with.
// A process killed at any moment leaves every file either in place or under
// its backup or staged name, and the engine's journal (pDiario) lets the next
// run (TTrocaArquivos::Recuperar) put each one back as its old or new version,
// with its backup.
// Every file operation goes through platform::fileOperations().
#pragma once

#include <string>
#include <vector>

struct TItemSubstituicao {
    std::string Novo;         // the staged file (Windows-form or native path); read, not moved
    std::string Destino;      // where it goes
    std::string Backup;       // the destination's backup name; must not be another item's
    std::string BackupAntigo; // a free name for the stale backup found at Backup; "" when there is none
};

class TSubstituicaoArquivos {
public:
    // pDiario: the swap's journal, in the destinations' folder. No IO.
    TSubstituicaoArquivos(std::vector<TItemSubstituicao> pItens, std::string pDiario);

    // Puts every new file in place, keeping each replaced file as its Backup.
    // True when all were done. On a failure, undoes what was done and returns
    // False; FErro then names the step and file at fault and any file that
    // could not be put back (FRestaurado is then False). Never raises. Blocks
    // for the copies, renames and syncs.
    bool Executar();

    // Undoes a run that Executar completed: each backup goes back over its
    // destination, new files are deleted, stale backups come back. True when
    // every file is as before the run; FErro otherwise. Never raises.
    bool Desfazer();

    // Keeps a completed run: deletes the stale backups moved aside (10 tries,
    // 500 ms apart); one that cannot be deleted stays under its stamped name.
    void Concluir();

    // The journal of the runs. No IO.
    const std::string& Diario() const { return FDiario; }

    std::string FErro;
    bool FRestaurado = true;  // the last undo put every file back

private:
    bool AfastarAntigos();
    bool DevolverAntigos();

    std::vector<TItemSubstituicao> FItens;
    std::string FDiario;
    std::vector<bool> FAfastado;   // the item's stale backup is under BackupAntigo
    std::vector<bool> FExistia;    // the item's destination existed before the run
    bool FFeito = false;           // Executar completed and was not undone
};
