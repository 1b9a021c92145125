// TrocarArquivosAutoatualizacao: the self-update's swap of the kit's files,
// all or nothing.
#pragma once

#include <string>
#include <vector>

struct TParTroca {
    std::string Novo;     // the new file (native path; read, not moved)
    std::string Destino;  // where it goes; the file there now is kept as its ".old" backup
};

// Puts every new file in place, each replaced file kept under its name with
// ".old" for extension (a backup name taken in this run, or by a file the run
// must keep, gets "-<n>" before ".old"). On any failure every step done is
// undone, so the folder is as before, and the error comes back, naming the
// file at fault; "" on success. pDiario is the journal of the run in the
// destinations' folder. Never raises. Blocks for the copies and renames.
std::string TrocarArquivosAutoatualizacao(const std::vector<TParTroca>& pPares, const std::string& pDiario);
