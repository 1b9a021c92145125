// A directory search in the Windows manner: wildcards in the last component.
#pragma once

#include <string_view>

namespace orvek::platform {

// True when a search for the Windows-form (or native) `pattern` finds at least
// one entry of any kind (file, folder, hidden): without wildcards, whether the
// path exists; with wildcards in its last component, whether an entry of its
// folder matches (as matchesWindowsMask of file_mask.h). Wildcards in a folder component find nothing. Reads one
// directory; never fails.
bool directorySearchFindsAny(std::string_view pattern);

} // namespace orvek::platform
