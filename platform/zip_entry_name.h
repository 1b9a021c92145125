// The check every ZIP entry name passes before anything is unpacked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace orvek::platform {

struct ZipEntryPath {
    std::vector<std::string> components; // relative, never "", "." or ".."
    bool isDirectory = false;             // the name ends with a separator
};

// Splits an entry name at "/" and "\" (archives made on Windows use both) and
// refuses, with a message naming the entry, what could leave the target
// folder: an absolute path, a drive letter, a UNC prefix or a ".." component.
// "." and empty components are dropped; a name of nothing but those gives no
// components (the entry is then passed over). Does no IO.
Result<ZipEntryPath> checkZipEntryName(std::string_view name);

// The name an entry's raw bytes stand for, as UTF-8. With general-purpose
// bit 11 set they are UTF-8 (nullopt when they are not). Otherwise an Info-ZIP
// Unicode Path field (`unicodePath`, the data of extra field 0x7075) of
// version 1 whose CRC-32 is that of the raw name gives the name; else bytes
// that read as UTF-8 are kept and any others are taken as code page 437, as
// DOS and Windows tools wrote them. Does no IO.
std::optional<std::string> decodeZipEntryName(std::string_view raw, bool isUtf8, std::string_view unicodePath);

// True when the entry's external attributes mark a symbolic link (a Unix mode
// of type link, or the Windows reparse-point attribute).
bool isZipLinkEntry(std::uint8_t opsys, std::uint32_t externalAttributes);

} // namespace orvek::platform
