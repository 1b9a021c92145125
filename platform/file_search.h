// A directory search in the Windows manner: wildcards in the last component.
#pragma once

#include <string_view>

namespace orvek::platform {

// True when `name` matches the Windows wildcard `pattern` ('*' any run of
// characters, '?' one character, "*.*" everything), ignoring ASCII case.
// Does no IO.
bool matchesWildcard(std::string_view pattern, std::string_view name);

// True when a search for the Windows-form (or native) `pattern` finds at least
// one entry of any kind (file, folder, hidden): without wildcards, whether the
// path exists; with wildcards in its last component, whether an entry of its
// folder matches. Wildcards in a folder component find nothing. Reads one
// directory; never fails.
bool directorySearchFindsAny(std::string_view pattern);

} // namespace orvek::platform
