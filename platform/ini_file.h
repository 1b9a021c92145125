// INI files read and written key by key, with the Windows profile routines' rules.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace orvek::platform {

// Every call opens the file anew; nothing is cached, so two programs that share
// a file see each other's writes key by key.
//
// Reading: section and key names compare ignoring ASCII case; values are trimmed
// and one pair of enclosing quotes ("" or '') is removed; the first matching
// section and, within it, the first matching key win. Lines starting with ';'
// are comments. A read never creates a file; a missing or unreadable file reads
// as empty. Files may be UTF-8, CP1252 or UTF-16LE with a byte-order mark.
//
// Writing: a key that exists has its value replaced in place; a missing key is
// appended after the last entry of its section; a missing section is appended at
// the end of the file. Every other line is kept byte for byte, and the file keeps
// its encoding, line ends and mode. A new file is UTF-8 with CRLF line ends. The
// file is created when missing, its folder is not. The new contents go to a
// temporary file that is renamed over the old one, so readers never see a torn
// file. Each write holds an exclusive lock on "<file>.lock" (created beside the
// file, kept there) from its read to its rename, so writers in several
// processes never lose each other's keys; a write waits at most about 10 s
// for the lock and fails naming the lock file.

// The value of [section] key, or nullopt when the file, section or key is missing.
std::optional<std::string> iniReadValue(const std::filesystem::path& file, std::string_view section,
                                        std::string_view key);

// As iniReadValue, with `defaultValue` for a missing key.
std::string iniReadString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                          std::string_view defaultValue);

// Names of the sections, in file order, first spelling of each.
std::vector<std::string> iniSectionNames(const std::filesystem::path& file);

// Names of the keys of the first section called `section`, in file order.
std::vector<std::string> iniKeyNames(const std::filesystem::path& file, std::string_view section);

// Sets [section] key = value. Fails (file untouched) when the folder is missing or
// not writable, or when section, key or value hold a line break or NUL.
Status iniWriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                      std::string_view value);

// One [section] key = value.
struct IniEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Sets every entry, in order, as iniWriteString would one after the other,
// but in one rewrite of the file: either all of them reach it or, on a
// failure (any entry as iniWriteString refuses it, an unwritable folder), none.
Status iniWriteStrings(const std::filesystem::path& file, const std::vector<IniEntry>& entries);

// Removes every line of [section] key. A missing file, section or key is success.
Status iniDeleteKey(const std::filesystem::path& file, std::string_view section, std::string_view key);

// Removes the first section called `section` with all its lines.
Status iniDeleteSection(const std::filesystem::path& file, std::string_view section);

} // namespace orvek::platform
