// ZIP entry name checks: see zip_entry_name.h.
#include "platform/zip_entry_name.h"

#include <zip.h>

namespace orvek::platform {

namespace {

Status refused(std::string_view name, const char* why)
{
    return Status::error("entrada \"" + std::string(name) + "\" recusada: " + why);
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

} // namespace

Result<ZipEntryPath> checkZipEntryName(std::string_view name)
{
    if (name.empty())
        return refused(name, "nome vazio");
    if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1]))
        return refused(name, "caminho de rede (UNC)");
    if (isSeparator(name[0]))
        return refused(name, "caminho absoluto");
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return refused(name, "letra de unidade");

    ZipEntryPath out;
    out.isDirectory = isSeparator(name.back());
    std::string current;
    auto flush = [&]() -> bool {
        if (current == "..")
            return false;
        if (!current.empty() && current != ".")
            out.components.push_back(current);
        current.clear();
        return true;
    };
    for (char c : name) {
        if (c == '\0')
            return refused(name, "caractere nulo no nome");
        if (isSeparator(c)) {
            if (!flush())
                return refused(name, "componente \"..\"");
        } else {
            current += c;
        }
    }
    if (!flush())
        return refused(name, "componente \"..\"");
    return out;
}

bool isZipLinkEntry(std::uint8_t opsys, std::uint32_t externalAttributes)
{
    constexpr std::uint32_t kTypeMask = 0170000, kTypeLink = 0120000;
    constexpr std::uint32_t kReparsePoint = 0x400;
    if (opsys == ZIP_OPSYS_UNIX || opsys == ZIP_OPSYS_MACINTOSH || opsys == ZIP_OPSYS_OS_X)
        return ((externalAttributes >> 16) & kTypeMask) == kTypeLink;
    if (opsys == ZIP_OPSYS_DOS || opsys == ZIP_OPSYS_WINDOWS_NTFS || opsys == ZIP_OPSYS_VFAT)
        return (externalAttributes & kReparsePoint) != 0;
    return false;
}

} // namespace orvek::platform
