// TextoCiclo: the small text and file routines the update cycle uses (string
// list text as Delphi's TStrings.Text, Windows file-name parts, the forced copy
// that sets Config.db aside).
#pragma once

#include <string>
#include <vector>

namespace TextoCiclo {

// Replaces the list with the lines of pTexto, split at CR LF, LF or CR; a
// final line break adds no empty line and "" gives no lines. Does no IO.
void DefinirTexto(std::vector<std::string>& pLista, const std::string& pTexto);

// The lines joined by CR LF, none after the last. Does no IO.
std::string JuntarLinhas(const std::vector<std::string>& pLinhas);

// Without leading and trailing blanks, tabs and other control bytes (as
// Trim does).
std::string Aparar(const std::string& pTexto);

// ExtractFileName / ExtractFilePath of a Windows path: the part after the
// last '\' (or ':'), and the part up to and including it.
std::string NomeArquivo(const std::string& pCaminho);
std::string PastaArquivo(const std::string& pCaminho);

// The file's lines (any encoding the kit reads) joined by CR LF; "" when it
// cannot be read.
std::string LerTextoArquivo(const std::string& pArquivoWindows);

// Copies pOrigem over pDestino (both Windows-form paths), replacing it: the
// copy goes to a temporary name in the destination folder and is renamed over
// it, so a failure leaves the old destination whole. Raises std::runtime_error
// naming both files on failure.
void CopiarSubstituindo(const std::string& pOrigem, const std::string& pDestino);

} // namespace TextoCiclo
