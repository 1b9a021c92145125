// TSubstituicaoArquivos: swaps staged files into place with backups, and puts
// everything back when any step fails.
//
// Each item is one staged file, its destination, the destination's backup
// name and, when a stale backup sits under that name, the name it is moved
// aside to. The steps of one item, in order:
//   1. a stale backup is moved aside (never deleted before the whole run is
//      kept, so a roll-back can bring it back);
//   2. the destination, when it exists, is copied to the backup name, and the
//      staged file takes the destination's mode (archives carry no modes);
//   3. the staged file is renamed over the destination in one step.
// The destination therefore always exists, old or new, and a new destination
// always has its backup: a process killed at any moment leaves no file
// missing. Every file operation goes through platform::fileOperations().
#pragma once

#include <string>
#include <vector>

struct TItemSubstituicao {
    std::string Novo;         // the staged file (Windows-form or native path)
    std::string Destino;      // where it goes
    std::string Backup;       // the destination's backup name; must not be another item's
    std::string BackupAntigo; // a free name for the stale backup found at Backup; "" when there is none
};

class TSubstituicaoArquivos {
public:
    explicit TSubstituicaoArquivos(std::vector<TItemSubstituicao> pItens);

    // Runs the steps of every item in order. True when all were done. On the
    // first failure, undoes what was done in reverse order and returns False;
    // FErro then names the step and file at fault and any file that could not
    // be put back (FRestaurado is then False). Never raises. Blocks for the
    // file operations.
    bool Executar();

    // Undoes a run that Executar completed (the new files were refused, for
    // instance because the service does not start with them), in reverse order.
    // True when every file is back as it was. Never raises.
    bool Desfazer();

    // Keeps a completed run: deletes the stale backups moved aside (10 tries,
    // 500 ms apart); one that cannot be deleted stays under its new name.
    void Concluir();

    std::string FErro;
    bool FRestaurado = true;  // the last undo put every file back

private:
    struct TFeito {
        bool Afastado = false;   // step 1 done
        bool Copiado = false;    // step 2 done (the destination existed)
        bool Trocado = false;    // step 3 done
    };
    bool Desfazer(size_t pQuantos);

    std::vector<TItemSubstituicao> FItens;
    std::vector<TFeito> FFeitos;
};
