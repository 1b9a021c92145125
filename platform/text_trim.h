// Trimming as the Delphi run-time's Trim does it: every leading and trailing
// byte with a code of 32 or less goes. Those bytes are the same codes in UTF-8,
// so trimming bytes never cuts a character. Does no IO.
#pragma once

#include <string>
#include <string_view>

namespace orvek::platform {

inline std::string_view trimmedView(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
}

inline std::string trimmed(std::string_view text) { return std::string(trimmedView(text)); }

} // namespace orvek::platform
