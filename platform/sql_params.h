// Named ":param" markers of a SQL text turned into an engine's positional ones.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvek::platform {

enum class PlaceholderStyle {
    kDollar,   // PostgreSQL: $1, $2 ...
    kQuestion, // SQLite: ?1, ?2 ...
};

struct PositionalSql {
    std::string sql;
    // names[i] is bound at position i + 1; a name used twice has one position.
    std::vector<std::string> names;
};

// Finds ":name" (name: a letter or '_', then letters, digits, '_') outside quoted
// texts ('...', "..."), dollar-quoted bodies ($$...$$, $tag$...$tag$) and
// comments, and not after another ':' (the "::" cast). Names compare ignoring
// ASCII case, as the query's parameter names do. Does no IO.
PositionalSql toPositionalSql(std::string_view sql, PlaceholderStyle style);

} // namespace orvek::platform
