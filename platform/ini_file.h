// INI files read and written key by key, with the Windows profile routines' rules.
#pragma once

#include <filesystem>
#include <functional>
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

// A [section] key named for a read of several keys at once.
struct IniKey {
    std::string section;
    std::string key;
};

// The values of `keys`, in order (nullopt for each missing one), from one read
// of the file: a consistent view even while another program writes it.
std::vector<std::optional<std::string>> iniReadValues(const std::filesystem::path& file,
                                                      const std::vector<IniKey>& keys);

// Names of the sections, in file order, first spelling of each.
std::vector<std::string> iniSectionNames(const std::filesystem::path& file);

// Names of the keys of the first section called `section`, in file order.
std::vector<std::string> iniKeyNames(const std::filesystem::path& file, std::string_view section);

// Who may read a file after a write.
enum class IniFileMode {
    kKeep,     // an existing file keeps its mode; a new one is 0644
    kPrivate,  // 0600 after every write, new or not: the file holds secrets
};

// Sets [section] key = value. Fails (file untouched) when the folder is missing or
// not writable, when section, key or value hold a line break or NUL, or when a
// character of them cannot be written in the file's encoding as it is (a CP1252
// file cannot hold "Ł"); the message then names the section and key.
Status iniWriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                      std::string_view value);

// One [section] key = value, or, with `remove`, every line of [section] key
// taken out (the value is then not looked at).
struct IniEntry {
    std::string section;
    std::string key;
    std::string value;
    bool remove = false;
};

// Sets (or removes) every entry, in order, as iniWriteString and iniDeleteKey
// would one after the other, but in one rewrite of the file under its write
// lock: either all of them reach it or, on a failure (any entry as
// iniWriteString refuses it, an unwritable folder), none. An empty list
// rewrites the file as it is (with kPrivate, that makes it private).
Status iniWriteStrings(const std::filesystem::path& file, const std::vector<IniEntry>& entries,
                       IniFileMode mode = IniFileMode::kKeep);

// What a read-modify-write finds in the file under its write lock.
struct IniCurrent {
    bool exists = false;
    std::vector<std::optional<std::string>> values;  // of the keys asked, in order
};

// A read-modify-write: under the file's write lock, reads `keys` and hands
// them to `decide`, which returns the entries to write; they are written as
// iniWriteStrings writes them, in the same rewrite, so no other writer comes
// between the read and the write. `decide` runs once and must not touch the
// file.
Status iniUpdateStrings(const std::filesystem::path& file, const std::vector<IniKey>& keys,
                        const std::function<std::vector<IniEntry>(const IniCurrent&)>& decide,
                        IniFileMode mode = IniFileMode::kKeep);

// Removes every line of [section] key. A missing file, section or key is success.
Status iniDeleteKey(const std::filesystem::path& file, std::string_view section, std::string_view key);

// Removes the first section called `section` with all its lines.
Status iniDeleteSection(const std::filesystem::path& file, std::string_view section);

} // namespace orvek::platform
