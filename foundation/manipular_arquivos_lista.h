// TManipularArquivos: folder listings into TArquivo records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/arquivo.h"

namespace TManipularArquivos {

// Lists the plain files of Pasta (trimmed; a backslash added when missing and
// not empty) that the Windows mask Extensao matches ("*" counts as "*.*"; the
// mask ignores case, see platform/file_mask.h). Hidden files (names starting
// with a point) and folders are left out. A found file is kept when Extensao is
// "*.*" or when its extension with the point occurs in the Extensao text,
// compared with case (so "*.log" drops x.LOG). Appends one TArquivo per kept
// file, in name order (ignoring case), to ArqEncontrados (not cleared first). False for a blank
// mask, or when the search fails (what was added stays); a missing folder lists
// nothing and gives true. Reads the folder; never throws.
bool Get_ListaPasta(const std::string& Pasta, const std::string& Extensao, std::vector<TArquivo>& ArqEncontrados);

// The number of files Get_ListaPasta(Pasta, "*") lists; 0 on a failure.
int32_t Get_QuantidadeFilesPasta(const std::string& Pasta);

} // namespace TManipularArquivos
