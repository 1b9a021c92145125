// TManipularArquivos: packing and unpacking ZIP archives.
#pragma once

#include <string>
#include <vector>

namespace TManipularArquivos {

// Creates the archive aZipNome anew (a file of that name is replaced) with every
// path of aFiles that names an existing file, each under its bare file name,
// deflated; missing files are skipped. True, or throws std::runtime_error.
bool CompactarArquivo(const std::vector<std::string>& aFiles, const std::string& aZipNome);

// Creates pPastaDestino with its parents and unpacks every entry of pZipNome
// below it, keeping the entries' sub-folders; files of the same name are
// replaced, other files of the folder stay. Entries are all checked first: one
// that could leave the folder (absolute path, drive letter, UNC prefix, "..")
// or is a link refuses the whole archive before anything is written. A failure
// leaves no partly written file. True, or throws std::runtime_error whose
// message names the archive and the entry or file at fault. Blocks.
bool DesCompactarAll(const std::string& pZipNome, const std::string& pPastaDestino);

// As DesCompactarAll, into the folder part of aArquivoDestino, or, when
// aCriarSubdirs is true, into aArquivoDestino itself taken as a folder.
bool DesCompactarArquivo(const std::string& aZipNome, const std::string& aArquivoDestino, bool aCriarSubdirs);

} // namespace TManipularArquivos
