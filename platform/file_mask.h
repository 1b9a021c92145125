// Windows file-name masks ("*.log", "prog?.exe") as FindFirstFile applies them.
#pragma once

#include <string_view>

namespace orvek::platform {

// True when the file name `name` (UTF-8, no folder) matches the mask the way a
// Windows folder search does: case is ignored (ASCII and Latin-1 letters);
// "*" matches any run of characters; "?" matches one character, or none at a
// point or at the end; a "*" just before a point stops at the name's last
// point; a point before "*", "?" or the end also matches the end of a name
// without one, so "*.*" matches every name and "*." the names without a point.
// An empty mask matches nothing. Does no IO.
bool matchesWindowsMask(std::string_view name, std::string_view mask);

} // namespace orvek::platform
