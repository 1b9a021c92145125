// TCopiaPorTroca: puts an unpacked package's files over a program folder as
// the copy mode mRenameForced would (each replaced file kept as its ".old"
// backup), through the swap engine and its journal on disk, so that a failure
// or a kill never leaves the folder half old, half new.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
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

// The failure of an unpack: an archive refused (a name that leaves the
// folder, a link, shared data, not a ZIP ...) or data found damaged while it
// was written. Its text is DesCompactarAll's: "[DesCompactarAll] " + the
// archive + " -> " + the folder + ": " + the reason.
class EDescompactacao : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A package put over a program folder with each file written once: the plain
// files at the top level of the archive pZip (entries in sub-folders and
// hidden names are checked, never written) are unpacked straight to their
// staged names beside their targets pPasta + name (pPasta ends with "\"; it
// is created when missing) and swapped in as Mover does, each replaced file
// kept as its ".old" backup. pValidar is given every file name before
// anything is touched, and raises to refuse the package. pArquivos: the
// number of files the package holds at its top level (0: nothing is done).
// An archive refused, or damaged data found while it is unpacked, raises
// EDescompactacao (after the run is undone); a failure of the swap comes
// back as Copiar's does. Blocks.
std::optional<TFalha> Descompactar(const std::string& pDiario, const std::string& pZip, const std::string& pPasta,
                                   const std::string& pExecucao,
                                   const std::function<void(const std::string& pNome)>& pValidar,
                                   std::size_t& pArquivos);

} // namespace TCopiaPorTroca
