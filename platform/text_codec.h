// Text encodings met in the maker's files: UTF-8 inside, CP1252 and UTF-16LE read.
#pragma once

#include <string>
#include <string_view>

namespace orvek::platform {

enum class TextEncoding {
    kUtf8,       // no byte-order mark
    kUtf8Bom,
    kCp1252,     // what Windows programs write as "ANSI"
    kUtf16LeBom,
};

struct DecodedText {
    std::string text; // UTF-8
    TextEncoding encoding = TextEncoding::kUtf8;
};

// Decodes file bytes: a UTF-16LE or UTF-8 byte-order mark decides; otherwise
// valid UTF-8 is UTF-8 and anything else is CP1252. Never fails: bytes that no
// encoding explains become U+FFFD. Does no IO.
DecodedText decodeText(std::string_view bytes);

// Encodes UTF-8 text for a file in `encoding`. Characters CP1252 cannot hold
// become '?'.
std::string encodeText(std::string_view utf8, TextEncoding encoding);

// True when encodeText(utf8, encoding) keeps every character: the text is
// well-formed UTF-8 and, for CP1252, holds only characters that code page has.
bool canEncodeText(std::string_view utf8, TextEncoding encoding);

// UTF-8 <-> UTF-16 code units, for rules that count UTF-16 codes.
// Invalid UTF-8 sequences become U+FFFD; lone surrogates are kept as they are.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// True when `bytes` is well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

} // namespace orvek::platform
