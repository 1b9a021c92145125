// ZIP entry name checks: see zip_entry_name.h.
#include "platform/zip_entry_name.h"

#include <zip.h>
#include <zlib.h>

namespace orvek::platform {

namespace {

// Turns the raw name bytes of a ZIP entry into UTF-8, splits a name into components that stay
// below the target folder, and tells link entries by their attributes. The three public functions
// keep no state and do not call one another; planExtraction calls checkZipEntryName first and
// isZipLinkEntry after it, before it resolves any path. Decoding leans on looksLikeUtf8 to choose
// between keeping the bytes and mapping them through the code page table. Failures come back as
// values: a Status that quotes the entry's name, or nullopt from the decoder.
Status refused(std::string_view name, const char* why)
{
    return Status::error("entrada \"" + std::string(name) + "\" recusada: " + why);
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// True when every byte is printable ASCII, a tab or a line end, or part of a
// sequence shaped as UTF-8 (a lead byte and its continuation bytes); a control
// byte therefore marks a name of another code page.
bool looksLikeUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = std::uint8_t(s[i]);
        if ((c >= 32 && c < 128) || c == '\r' || c == '\n' || c == '\t')
            continue;
        // The lead byte's high bits give the number of continuation bytes: 0xC3 & 0xE0 is 0xC0, so
        // one must follow. A lone continuation byte such as 0x80 matches no pattern, gets 0 and
        // fails.
        const std::size_t follow = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        // i + follow is the index of the sequence's last byte, so a name cut off inside a
        // character fails here, before s[i + k] could read past the end.
        if (follow == 0 || i + follow >= s.size())
            return false;
        for (std::size_t k = 1; k <= follow; ++k)
            if ((std::uint8_t(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += follow;
    }
    return true;
}

// Code page 437, with the graphic characters DOS showed for the control
// bytes; a NUL byte, which cannot stand in a name, reads as a space.
constexpr char16_t kCodePage437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640,
    0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193,
    0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026,
    0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033,
    0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040,
    0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D,
    0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A,
    0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC,
    0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4,
    0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF,
    0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C,
    0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584,
    0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398,
    0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7,
    0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::string fromCodePage437(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size() * 2);
    for (char byte : raw) {
        // The cast keeps the index within 0 to 255 where char is signed; a byte such as 0x80 would
        // otherwise give a negative one.
        const char16_t c = kCodePage437[std::uint8_t(byte)];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // Five bits, then six: 0x00E9 gives 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            // Table values are 16 bits wide, so three bytes are the longest form needed: 0x2502
            // gives E2 94 82.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

Result<ZipEntryPath> checkZipEntryName(std::string_view name)
{
    // Comes first because name[0] and name.back() below need at least one character.
    if (name.empty())
        return refused(name, "nome vazio");
    // Tested before the single separator, which would match too and give the less exact message.
    if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1]))
        return refused(name, "caminho de rede (UNC)");
    if (isSeparator(name[0]))
        return refused(name, "caminho absoluto");
    // No separator is needed after the colon: on Windows "C:x" also leaves the target, being
    // relative to that drive's current folder.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return refused(name, "letra de unidade");

    ZipEntryPath out;
    out.isDirectory = isSeparator(name.back());
    std::string current;
    // Ends the component gathered so far; false means it was "..". For "a//./b/" the calls keep
    // "a", drop an empty part and ".", keep "b", and drop the empty part after the last separator.
    auto flush = [&]() -> bool {
        if (current == "..")
            return false;
        if (!current.empty() && current != ".")
            out.components.push_back(current);
        current.clear();
        return true;
    };
    for (char c : name) {
        // Paths are later passed on through c_str(), which would end at the NUL and name something
        // other than what was checked.
        if (c == '\0')
            return refused(name, "caractere nulo no nome");
        if (isSeparator(c)) {
            if (!flush())
                return refused(name, "componente \"..\"");
        } else {
            current += c;
        }
    }
    // The last component has no separator after it, so without this call "a/b" would lose "b" and
    // "a/.." would pass.
    if (!flush())
        return refused(name, "componente \"..\"");
    return out;
}

std::optional<std::string> decodeZipEntryName(std::string_view raw, bool isUtf8, std::string_view unicodePath)
{
    if (isUtf8 && !looksLikeUtf8(raw))
        return std::nullopt;
    // The field: a version byte, the CRC-32 of the raw name, the name in UTF-8.
    if (unicodePath.size() > 5 && unicodePath[0] == 1) {
        // Little-endian: bytes 78 56 34 12 give 0x12345678. Each goes through uint8_t first, so
        // that a negative char does not spread its sign over the higher bits.
        const std::uint32_t crc = std::uint32_t(std::uint8_t(unicodePath[1])) |
                                  std::uint32_t(std::uint8_t(unicodePath[2])) << 8 |
                                  std::uint32_t(std::uint8_t(unicodePath[3])) << 16 |
                                  std::uint32_t(std::uint8_t(unicodePath[4])) << 24;
        const std::string_view unicode = unicodePath.substr(5);
        // The CRC ties the field to this raw name; if a tool renamed the entry and left the field
        // behind, they differ and the raw name is used. A match wins even when isUtf8 is set.
        if (crc32(0, reinterpret_cast<const Bytef*>(raw.data()), uInt(raw.size())) == crc && looksLikeUtf8(unicode))
            return std::string(unicode);
    }
    return isUtf8 || looksLikeUtf8(raw) ? std::string(raw) : fromCodePage437(raw);
}

bool isZipLinkEntry(std::uint8_t opsys, std::uint32_t externalAttributes)
{
    constexpr std::uint32_t kTypeMask = 0170000, kTypeLink = 0120000;
    constexpr std::uint32_t kReparsePoint = 0x400;
    // These systems keep the Unix mode in the upper 16 bits: 0xA1FF0000 gives 0120777, a link. The
    // type is masked and compared whole because a regular file, 0100000, shares a bit with
    // 0120000.
    if (opsys == ZIP_OPSYS_UNIX || opsys == ZIP_OPSYS_MACINTOSH || opsys == ZIP_OPSYS_OS_X)
        return ((externalAttributes >> 16) & kTypeMask) == kTypeLink;
    if (opsys == ZIP_OPSYS_DOS || opsys == ZIP_OPSYS_WINDOWS_NTFS || opsys == ZIP_OPSYS_VFAT)
        return (externalAttributes & kReparsePoint) != 0;
    return false;
}

} // namespace orvek::platform
