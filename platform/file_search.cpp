// Directory search: see file_search.h.
#include "platform/file_search.h"

#include <filesystem>
#include <string>

#include "platform/win_path.h"

namespace orvek::platform {
namespace {

char foldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

} // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*")
        return true;
    // Iterative matcher with one back-track point for the last '*'.
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || foldAscii(pattern[p]) == foldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool directorySearchFindsAny(std::string_view pattern)
{
    const size_t cut = pattern.find_last_of("\\/");
    const std::string_view last = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
    if (!hasWildcard(last))
        return !last.empty() && pathExists(pattern);
    if (cut == std::string_view::npos)
        return false;   // a relative pattern is never searched in the current folder
    const std::string_view folder = pattern.substr(0, cut + 1);
    if (hasWildcard(folder))
        return false;
    const auto native = toNativePath(folder);
    if (!native)
        return false;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(*native, ec), end; !ec && it != end; it.increment(ec)) {
        if (matchesWildcard(last, it->path().filename().string()))
            return true;
    }
    return false;
}

} // namespace orvek::platform
