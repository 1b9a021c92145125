// TManipularArquivos: creating, renaming and naming folders; the standard folders.
#pragma once

#include <cstdint>
#include <string>

namespace TManipularArquivos {

// Creates the folder with its missing parents: up to pTentativas passes (below
// 1 counts as 1) while it does not exist, each followed by a 300 ms pause.
// True when the folder then exists; false on any failure. Never throws.
bool CriarPasta(const std::string& pPathPasta, int32_t pTentativas);

// Renames the folder POld to PNova (which must not exist). True only when POld
// no longer exists and PNova does, as a folder. Never throws.
bool RenomearPasta(const std::string& POld, const std::string& PNova);

// aPasta trimmed, with a backslash appended when the last character is not one
// ("" gives "\"). Text only, no IO.
std::string InsereBarraPasta(const std::string& aPasta);

// pPath trimmed (a backslash added when missing and not empty) + today's
// "yyyy\mm\dd\"; creates that folder with its parents (a failure is not
// reported) and returns it.
std::string CriarSubPastaData(const std::string& pPath);

// CriarSubPastaData(pPath) + the current local date-time as 17 digits
// (yyyymmddhhnnsszzz) + pAlias + ".log".
std::string NomeArqLog(const std::string& pPath, const std::string& pAlias);

// The temporary folder, Windows-form with its trailing backslash:
// "C:\Windows\Temp\" (below ORVEK_ROOT), created when missing.
std::string GetPastaTemp();

// The system folder, Windows-form without trailing backslash: "C:\Windows\System32".
std::string GetPastaWin32();

} // namespace TManipularArquivos
