// TCopiaPorTroca: puts an unpacked package's files over a program folder as
// the copy mode mRenameForced would (each replaced file kept as its ".old"
// backup), through the swap engine and its journal on disk, so that a failure
// or a kill never leaves the folder half old, half new.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TCopiaPorTroca {

// The journal of one stage's swaps: the kit's folder
// (C:\ORVEKSISTEMAS\Orvek_Update\) + "Troca_" + pNome + ".diario". No IO.
std::string Diario(const std::string& pNome);

// Finishes or undoes the swap that a killed run left in pDiario (nothing when
// there is none). Raises std::runtime_error with the reason when it cannot,
// so that the stage goes no further.
void Recuperar(const std::string& pDiario);

struct TFalha {
    std::string Origem, Alvo; // the file whose step failed ("" when none was)
    std::string Mensagem;     // "Opção: mRenameForced" + CR LF + the mode's message, then the reason
};

// Copies each (source, target) of pArquivos, in order, keeping a replaced
// target as NomeArquivoOld(target) (or the next free "-<n>" name when an
// earlier file of the run took it), an older backup of that name being
// deleted (or, when it cannot be, kept under its stamped name). None on
// success. On a failure every target is put back first, and the message ends
// with CR LF + "Arquivos desta " + pExecucao + " restaurados dos backups .old"
// (or with the files that could not be, which the next Recuperar finishes).
// Never raises.
std::optional<TFalha> Copiar(const std::string& pDiario,
                             const std::vector<std::pair<std::string, std::string>>& pArquivos,
                             const std::string& pExecucao);

// As Copiar, for sources the caller gives up: the files of an unpack folder
// made anew for the run and deleted after it. A source on its target's file
// system is moved to its staged name instead of copied (see
// TTrocaArquivos::AdicionarDescartavel), so after the run, success or not,
// the sources may be gone.
std::optional<TFalha> Mover(const std::string& pDiario,
                            const std::vector<std::pair<std::string, std::string>>& pArquivos,
                            const std::string& pExecucao);

} // namespace TCopiaPorTroca
