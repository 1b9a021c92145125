// How deep a JSON text nests, found before it is parsed: a parser and the
// copies and dumps after it recurse once a level, so a text nested a few
// hundred thousand levels deep must be refused as text.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvek::platform {

// The nesting every JSON the kit reads stays within: the API's entities use
// three or four levels.
inline constexpr std::size_t kMaxJsonDepth = 64;

// True when no "[" or "{" of the text (outside its strings) opens more than
// maxDepth levels. Only counts: a malformed text within the bound is left to
// the parser to refuse. Does no IO.
inline bool jsonNestingWithin(std::string_view text, std::size_t maxDepth = kMaxJsonDepth)
{
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

} // namespace orvek::platform
