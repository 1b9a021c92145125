// Text encodings: see text_codec.h.
#include "platform/text_codec.h"

#include <array>
#include <cstdint>
#include <optional>

namespace orvek::platform {
namespace {

// CP1252 bytes 0x80..0x9F; 0 marks the five bytes CP1252 leaves undefined
// (Windows maps them to the C1 control with the same number).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Picks the length from the size of cp, putting the top bits in the lead byte and six in each
// following one: U+20AC becomes E2 82 AC. It does not reject surrogates, which utf16ToUtf8 relies
// on for lone ones.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Reads one code point at `i`; returns false (and advances one byte) on a bad sequence.
bool nextUtf8(std::string_view s, size_t& i, char32_t& cp)
{
    // Needs i < s.size(). The cast matters where char is signed: bytes from 0x80 up would
    // otherwise be negative and fail the range tests.
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len = 0;
    // The smallest code point that needs this length; anything lower was written with too many
    // bytes.
    char32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        // A continuation byte with no lead, or 0xF8 and above, cannot start a sequence.
        ++i;
        return false;
    }
    // The text ends inside the sequence. Only the lead byte is skipped, so the bytes after it are
    // examined again on their own.
    if (i + len > s.size()) {
        ++i;
        return false;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // Stepping over the lead alone keeps what follows: in C3 41 the C3 is bad and the 41 is
        // then read as "A".
        if ((b & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms (C0 AF would give 0x2F, below 0x80), values past the Unicode limit
    // and surrogates. cp then holds an unusable value, so callers must replace or ignore it.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += len;
    return true;
}

} // namespace

// Stops at the first bad sequence; an empty text is valid.
bool isValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    char32_t cp;
    while (i < bytes.size())
        if (!nextUtf8(bytes, i, cp))
            return false;
    return true;
}

// The order of the tests matters. The marks come first, and CP1252 last because it accepts every
// byte, so testing it earlier would hide valid UTF-8.
DecodedText decodeText(std::string_view bytes)
{
    DecodedText out;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string units;
        // The low byte comes first: AC 20 gives 0x20AC. The loop takes whole pairs only.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units += char16_t(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
        out.text = utf16ToUtf8(units);
        out.encoding = TextEncoding::kUtf16LeBom;
        return out;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        // The mark settles the encoding even if the rest is malformed. Going through UTF-16 and
        // back turns each bad sequence into U+FFFD, so the result is well-formed.
        out.text = utf16ToUtf8(utf8ToUtf16(bytes.substr(3)));
        out.encoding = TextEncoding::kUtf8Bom;
        return out;
    }
    if (isValidUtf8(bytes)) {
        out.text = std::string(bytes);
        out.encoding = TextEncoding::kUtf8;
        return out;
    }
    out.encoding = TextEncoding::kCp1252;
    out.text.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        char32_t cp = b;
        // Byte 0x80 becomes U+20AC through the table. Bytes outside 0x80..0x9F, and those marked
        // 0, keep their own number as code point.
        if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0)
            cp = kCp1252High[b - 0x80];
        appendUtf8(out.text, cp);
    }
    return out;
}

namespace {

// The CP1252 byte of a code point, or nullopt when the code page lacks it.
std::optional<char> cp1252Byte(char32_t cp)
{
    // In these ranges the CP1252 byte equals the code point.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return char(cp);
    // Reverse search of the table: U+20AC is found at index 0 and gives byte 0x80. Skipping the 0
    // entries keeps the marker from counting as a character.
    for (size_t k = 0; k < kCp1252High.size(); ++k)
        if (kCp1252High[k] != 0 && kCp1252High[k] == cp)
            return char(0x80 + k);
    // The five bytes CP1252 leaves undefined read as the C1 controls of the
    // same value, so those controls go back to their bytes.
    if (cp >= 0x80 && cp <= 0x9F && kCp1252High[cp - 0x80] == 0)
        return char(cp);
    return std::nullopt;
}

} // namespace

// The UTF-8 forms copy the input unchecked; the other two decode it, so malformed input is
// replaced there. Ask canEncodeText first when loss matters.
std::string encodeText(std::string_view utf8, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::kUtf8:
        return std::string(utf8);
    case TextEncoding::kUtf8Bom:
        return "\xEF\xBB\xBF" + std::string(utf8);
    case TextEncoding::kUtf16LeBom: {
        std::string out = "\xFF\xFE";
        for (char16_t u : utf8ToUtf16(utf8)) {
            out += char(u & 0xFF);
            out += char(u >> 8);
        }
        return out;
    }
    case TextEncoding::kCp1252: {
        std::string out;
        size_t i = 0;
        char32_t cp;
        while (i < utf8.size()) {
            // nextUtf8 has already advanced one byte, so the loop still moves on after a bad
            // sequence.
            if (!nextUtf8(utf8, i, cp)) {
                out += '?';
                continue;
            }
            out += cp1252Byte(cp).value_or('?');
        }
        return out;
    }
    }
    // Reached only with a value that is none of the enumerators.
    return std::string(utf8);
}

bool canEncodeText(std::string_view utf8, TextEncoding encoding)
{
    size_t i = 0;
    char32_t cp;
    while (i < utf8.size()) {
        if (!nextUtf8(utf8, i, cp))
            return false;
        // Uses the same lookup as encodeText, so the two agree on what fits. The Unicode encodings
        // need only well-formed input.
        if (encoding == TextEncoding::kCp1252 && !cp1252Byte(cp))
            return false;
    }
    return true;
}

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // Enough for any input: one to three bytes give one unit, and four bytes give two.
    out.reserve(utf8.size());
    size_t i = 0;
    char32_t cp;
    while (i < utf8.size()) {
        // Overwrites whatever the failed read left in cp.
        if (!nextUtf8(utf8, i, cp))
            cp = 0xFFFD;
        if (cp >= 0x10000) {
            // Splits the 20 bits left after the subtraction into two halves: U+1F600 leaves
            // 0xF600, giving D83D and DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // Joins a high surrogate only with a low one directly after it. D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = U+1F600, and the extra increment skips the low half.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, cp); // a lone surrogate is written as its own three bytes
    }
    return out;
}

} // namespace orvek::platform
