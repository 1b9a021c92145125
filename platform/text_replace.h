// Replacing every occurrence of a text, as the run-time's StringReplace with
// rfReplaceAll does: left to right, never inside what was put in. Does no IO.
#pragma once

#include <string>
#include <string_view>

namespace orvek::platform {

// `text` with every `from` replaced by `to`; an empty `from` changes nothing.
inline std::string replacedAll(std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return std::string(text);
    std::string out;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(from, start)) != std::string_view::npos; start = found + from.size()) {
        out.append(text, start, found - start);
        out.append(to);
    }
    out.append(text, start, std::string_view::npos);
    return out;
}

} // namespace orvek::platform
