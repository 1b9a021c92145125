// ASCII case mapping as the kit's case-blind rules use it: only the letters a
// to z change, so UTF-8 text keeps every other byte. Does no IO.
#pragma once

#include <string>

namespace orvek::platform {

// The text with a to z upper-cased.
inline std::string asciiUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace orvek::platform
