// The check every ZIP entry name passes before anything is unpacked.
#pragma once

#include <cstdint>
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

// True when the entry's external attributes mark a symbolic link (a Unix mode
// of type link, or the Windows reparse-point attribute).
bool isZipLinkEntry(std::uint8_t opsys, std::uint32_t externalAttributes);

} // namespace orvek::platform
