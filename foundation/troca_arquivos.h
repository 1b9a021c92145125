// TTrocaArquivos: puts a set of new files in place of old ones so that a
// failure, a kill or a power loss leaves every file either old or new, with
// its backup, never missing, and no temporary file behind.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// How a run goes (Executar):
//   1. Preparo. The journal is written (phase "preparo") naming every item and
//      every name the run will use. Then each new file is staged beside its
//      target under a hidden name (".<alvo>.<tag>.novo", one tag for the
//      run), complete, with the mode of the file it will replace: copied, or
//      renamed there for a source given by AdicionarDescartavel on the
//      target's file system; or, for an item given by AdicionarPreparado, the
//      caller's staged file takes that mode. Then each file system holding
//      them or the journal is synced once.
//   2. Troca. The journal's phase is set to "troca" in place and synced: from
//      here on the run can be undone from what is on disk. For each item, in
//      order: a backup name taken by an older file is moved to a hidden
//      discard name; the target is moved to its backup name (or, with no
//      backup asked, to a hidden private name); the staged file is moved onto
//      the target. Each step is one rename that does not replace anything.
//   3. Feito. The folders are synced and the phase set to "feito"; the
//      discarded older backups and the private names are deleted (an older
//      backup that cannot be deleted is renamed to its stamped name
//      "<name>-<seconds>.old" instead), then the journal.
// On any failure before "feito" every step done is undone, last first, so
// the folders are as before, and the error comes back as text. A stop asked
// of the process (platform/stop_request) counts as a failure, checked
// before each file is planned, staged and swapped.
//
// Recovery rule (Recuperar, for a journal left by a killed run): phase
// "preparo" or "troca" is rolled back, phase "feito" is rolled forward. Which
// steps of an item had happened is read from which of its names exist (every
// name is unique to the run and each step is one rename), so the journal is
// written once per run and then only its phase changes. A rollback that has
// put every rename back sets the phase to "preparo" before it deletes the
// staged files, so that a rollback killed then is not mistaken for a swap. A
// rollback puts the caller back before the run, so its follow-up work (a
// version stamp, an installation record) is done again by the next run; only
// a run that has swapped every file is finished. After a power loss this
// relies on the file system keeping the renames of one folder in order, as
// journaling file systems do, and on a write inside one disk sector (the
// phase) being whole or absent.
//
// Names. Every path is Windows-form (mapped with platform/win_path) or native.
// A backup name that is the target of another item, or the backup of an
// earlier item of the same run (a.exe and a.dll both asking for a.old), is
// replaced by the first free "<name>-<n><ext>" (a-1.old), so a run never
// overwrites a backup it made. Two items with one target are refused.
// Staged files are consumed: after Executar or Recuperar none of them exists,
// swapped in or deleted. Every file operation goes through
// platform::fileOperations(). A run holds each folder's name once and each
// file's bare names once (about a hundred bytes a file and its names), so its
// memory grows with the files, not with the length of their folder's path.
// Not thread-safe; one object per run.
// Where a failed run stopped, for callers whose messages name the step.
enum class TPassoTroca {
    tpNenhum,   // no failure
    tpPlano,    // a name refused before anything was touched
    tpPreparo,  // staging the new file of the item
    tpDescarte, // moving an older file off the item's backup name
    tpBackup,   // moving the item's target to its backup name
    tpTroca,    // moving the staged file onto the item's target
    tpDiario,   // writing the journal or syncing a folder
    tpParada    // a stop was asked of the process
};

struct TFalhaTroca {
    TPassoTroca Passo = TPassoTroca::tpNenhum;
    std::size_t Item = 0;   // index in the order added (steps of one item)
    bool Restaurado = true; // every target is as before the run
};

class TTrocaArquivos {
public:
    // pDiario: the journal file; its folder must exist. No IO.
    explicit TTrocaArquivos(std::string pDiario);
    ~TTrocaArquivos();
    TTrocaArquivos(const TTrocaArquivos&) = delete;
    TTrocaArquivos& operator=(const TTrocaArquivos&) = delete;

    // Room for pQuantos items (the caller of a large run knows how many). No IO.
    void Reservar(std::size_t pQuantos);

    // The new file pOrigem (any folder; read, not moved) goes to pAlvo, whose
    // folder must exist (the caller creates missing folders first); the
    // file pAlvo holds now, if any, is kept as pBackup ("" for no backup: it
    // is deleted once the run is done). The staged copy keeps pOrigem's
    // modification time. No IO.
    void Adicionar(const std::string& pOrigem, const std::string& pAlvo, const std::string& pBackup);

    // As Adicionar, for a source the caller gives up (a file of an unpack
    // folder it deletes after the run): when it lies on pAlvo's file system it
    // is renamed to the staged name instead of copied (keeping its time,
    // taking the mode of the file it replaces), so after Executar, success or
    // not, it may be gone. On another file system it is copied. A source given
    // to two items is copied for both. No IO.
    void AdicionarDescartavel(const std::string& pOrigem, const std::string& pAlvo, const std::string& pBackup);

    // As Adicionar, for a file the caller has already staged completely
    // (written and synced) in pAlvo's file system: it is moved, not copied.
    void AdicionarPreparado(const std::string& pPreparado, const std::string& pAlvo, const std::string& pBackup);

    // An item whose new file the caller writes during the run, straight to
    // its staged name, once the journal names it (see Executar(pGerar)):
    // nothing is written twice, and a kill while it is written is recovered
    // as any other staging. pFonte (any file of the kit's folders, e.g. the
    // archive the file comes from) is recorded as the item's source; one
    // source for many items is held once. No IO.
    void AdicionarGerado(const std::string& pFonte, const std::string& pAlvo, const std::string& pBackup);

    // What Executar(pGerar) tells its caller of the k-th item added by
    // AdicionarGerado: the native staged name to create (it does not exist)
    // and the mode to give it (0: no file is replaced; the caller's own).
    struct TNovoGerado {
        std::string Caminho;
        unsigned Modo;
    };
    using TNovos = std::function<TNovoGerado(std::size_t k)>;
    // Writes every generated item's file; "" or the error (the run is then
    // undone, the files written deleted).
    using TGerador = std::function<std::string(const TNovos& pNovos)>;

    // As Executar(), calling pGerar once in phase "preparo", after the other
    // items are staged, to write the generated items' files.
    std::string Executar(const TGerador& pGerar);

    // Runs the swap of every item added. First recovers a journal left at
    // pDiario by an earlier run (Recuperar). Returns "" on success, otherwise
    // the error (naming the file at fault; after a failed undo, also the files
    // not restored, whose journal is then kept for Recuperar). Never throws.
    // Blocks for the copies, renames and syncs.
    std::string Executar();

    // The backup name each item got (after the "-<n>" rule, spelled as the
    // caller spelled it), in the order added; "" where no backup was asked
    // or the target did not exist. Known after a successful Executar (all "" otherwise).
    std::vector<std::string> Backups() const;

    // Where the last Executar failed (Passo tpNenhum after a success).
    const TFalhaTroca& Falha() const { return FFalha; }

    // Finishes or undoes the run whose journal is pDiario (see the recovery
    // rule above) and deletes the journal. "" when there was nothing to do or
    // everything was put right; otherwise the error, and the journal stays so
    // that a later call tries again (calling it again is always safe). A
    // journal that cannot be read as one is renamed to pDiario + ".invalido"
    // and reported. Never throws.
    static std::string Recuperar(const std::string& pDiario);

private:
    struct TDados; // the run's names, items and plan (troca_arquivos.cpp)
    std::string FDiario;
    std::unique_ptr<TDados> FDados;
    TFalhaTroca FFalha;
};
