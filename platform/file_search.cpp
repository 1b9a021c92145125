// Directory search: see file_search.h.
#include "platform/file_search.h"

#include <filesystem>
#include <string>

#include "platform/file_mask.h"
#include "platform/win_path.h"

namespace orvek::platform {
namespace {

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

} // namespace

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
        if (matchesWindowsMask(it->path().filename().string(), last))
            return true;
    }
    return false;
}

} // namespace orvek::platform
