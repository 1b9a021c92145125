// TrocarArquivosAutoatualizacao: the self-update's swap of the kit's files,
// all or nothing.
#pragma once

#include <string>
#include <vector>

struct TParTroca {
    std::string Novo;     // the new file (native path); given up: renamed away on the destination's file system
    std::string Destino;  // where it goes; the file there now is kept as its ".old" backup
};

// Puts every new file in place through the swap engine's journal pDiario (in
// the destinations' folder; the new files should lie beside it, so each is
// staged by a rename and a kill leaves a journal the engine can recover), each replaced file kept under its name with
// ".old" for extension (an older backup of that name is discarded; a name
// taken twice in the run gets "-<n>" before ".old"); missing folders are made.
// On any failure every step done is undone, so the folder is as before, and
// the error comes back, naming the file at fault; "" on success. A run killed
// midway is put right by the next call. Never raises. Blocks for the copies,
// renames and syncs.
std::string TrocarArquivosAutoatualizacao(const std::vector<TParTroca>& pPares, const std::string& pDiario);
