// Control characters of outside text shown as "\xHH", so the text can go into
// a log line, a report or a message without starting a line of its own.
#pragma once

#include <string>
#include <string_view>

namespace orvek::platform {

// The text with every byte below 32 and 127 (CR, LF, NUL, ESC...) written as
// "\x" and two upper-case hexadecimal digits; the tab stays when keepTab.
// Every other byte (UTF-8 included) stays. Does no IO.
inline std::string escapeControls(std::string_view text, bool keepTab = false)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 32 && !(keepTab && c == '\t')) || u == 127) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace orvek::platform
