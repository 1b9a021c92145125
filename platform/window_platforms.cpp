// The window platforms a Qt program tries: see window_platforms.h.
#include "platform/window_platforms.h"

#include <algorithm>

namespace orvek::platform {

std::string windowPlatformsToTry(const std::string& named, const std::string& display,
                                 const std::string& waylandDisplay)
{
    std::string list = named;
    if (list.empty()) {
        if (!waylandDisplay.empty())
            list = "wayland";
        if (!display.empty())
            list += list.empty() ? "xcb" : ";xcb";
    }
    // kNoDisplayPlatform once, last, unless the list names it already.
    bool hasIt = false;
    for (size_t from = 0; from <= list.size();) {
        const size_t end = std::min(list.find(';', from), list.size());
        const std::string entry = list.substr(from, end - from);
        hasIt = hasIt || entry.substr(0, entry.find(':')) == kNoDisplayPlatform;
        from = end + 1;
    }
    if (!hasIt)
        list += list.empty() ? std::string(kNoDisplayPlatform) : ";" + std::string(kNoDisplayPlatform);
    return list;
}

bool asksForNoDisplay(const std::string& named)
{
    const std::string first = named.substr(0, named.find(';'));
    return first.substr(0, first.find(':')) == kNoDisplayPlatform;
}

} // namespace orvek::platform
