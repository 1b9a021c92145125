// TOrvekUtil: the directory-search test and dated log-file names.
#pragma once

#include <string>

#include "platform/date_time.h"

namespace TOrvekUtil {

// True when a directory search for pFileName (Windows-form or native; '*' and
// '?' in its last component) finds at least one entry of any kind, folders and
// hidden entries included. An existing folder gives true. Never raises.
bool FileExistNetwork(const std::string& pFileName);

// A new dated log-file name: pPath + yyyy\mm\ (pPath ends with its separator;
// nothing is inserted after it), then, when pAlias is not empty, pAlias as a
// sub-folder, then the local time as "yyyymmddhhnnsszzz" + ".log". The folder
// is created with its missing parents; the file is not. For 15/03/2024
// 08:05:09.123 and no alias: pPath + "2024\03\20240315080509123.log". A native
// pPath (starting with '/') gets '/' separators. Raises
// std::filesystem::filesystem_error when the folder cannot be created.
std::string GetNomeArqLog(const std::string& pPath, const std::string& pAlias);

// As GetNomeArqLog, at the given moment.
std::string GetNomeArqLogEm(const std::string& pPath, const std::string& pAlias, orvek::platform::DateTime pMomento);

} // namespace TOrvekUtil
