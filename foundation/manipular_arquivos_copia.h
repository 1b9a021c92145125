// TManipularArquivos: copying a file over one that may be in use, renaming and
// deleting with retries.
#pragma once

#include <cstdint>
#include <string>

// What CopiarArquivo does first when the destination file already exists.
enum class TModoCopia { mDefault, mDelete, mDeleteForced, mRename, mRenameForced };

namespace TManipularArquivos {

// The mode's own name ("mDefault" ... "mRenameForced"); "" for another value.
std::string NomeModoCopia(TModoCopia pModo);

// The old copy of a file: its extension replaced by ".old" (prog.exe -> prog.old;
// a name without extension gets ".old" appended). Text only, no IO.
std::string NomeArquivoOld(const std::string& pNomeFile);

// The stamped copy: the extension replaced by "-" + the whole seconds from
// 1970-01-01 00:00:00 to the current LOCAL date-time + ".old"
// (prog.exe at 12/11/2021 09:15:30 local time -> prog-1636708530.old).
std::string NomeArquivoOldCarimbado(const std::string& pNomeFile);

// Copies pOrigem to pDestino (Windows-form or native paths). When pDestino
// exists the mode first deletes it, moves it to a backup name, or fails (see
// the modes in manipular_arquivos_copia.cpp); then the folder of pDestino is
// created and the file copied without overwriting. True, or throws
// std::runtime_error with "Opção: " + the mode's name + CR LF + the reason.
// A mode value outside the five does nothing and returns true. Source and
// destination naming one file (any spelling) throw before anything is touched.
// A read-only destination is not deleted (mDelete fails; the forced modes move
// it aside). Blocks (up to about 5 s per deletion that keeps failing).
bool CopiarArquivo(const std::string& pOrigem, const std::string& pDestino, TModoCopia pModo);

// CopiarArquivo for every plain file of the folder pOrigem (not its sub-folders)
// into pDestino; both must end with a backslash (the name is appended as is).
// Throws "[CopiarArquivosPasta] Erro no Get_ListaPasta: " + pOrigem when the
// listing fails, and the first copy's exception (the rest are not copied).
bool CopiarArquivosPasta(const std::string& pOrigem, const std::string& pDestino, TModoCopia pModo);

// Deletes pNovoNomeFile when it exists (one attempt, outcome ignored) and moves
// pNomeFile to that name. True when the new name then exists and the old one
// does not. Two names of one file (case aside) are left alone (false). Never throws.
bool Renomear(const std::string& pNomeFile, const std::string& pNovoNomeFile);

// Deletes a file, up to pTentativas attempts (below 1 counts as 1) with a pause
// of pSleep ms after each failed one. True when the file no longer exists
// (at once when it never did). Never throws.
bool ApagarArquivo(const std::string& pNomeFile, int32_t pTentativas, int32_t pSleep);

// Deletes the files of mPasta (backslash added when missing) that the mask
// mExtensao lists (Get_ListaPasta), one attempt each; false at the first one
// that cannot be deleted (the rest stay) or when the mask is blank; true
// otherwise (also when nothing was listed). Never throws.
bool ApagarArqExt(const std::string& mPasta, const std::string& mExtensao);

// Deletes the folder sPath (trimmed; one trailing backslash dropped) with all
// its content, silently. False when it is no folder, when it is the root of
// the file system or of the mapped drives, or when the deletion fails. hHandle
// is the owner window of the Windows call and is not used here. Never throws.
bool LimpaArvorePasta(std::intptr_t hHandle, const std::string& sPath);

} // namespace TManipularArquivos
