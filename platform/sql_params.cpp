// Named ":param" markers to positional ones: see sql_params.h.
#include "platform/sql_params.h"

#include "platform/connection_params.h"

namespace orvek::platform {
namespace {

// Rewrites a SQL text in one pass from left to right, copying it to the output and replacing each
// named marker by a numbered one. Each turn of the loop looks at the character at i, recognises
// the construct that starts there, and either copies it whole or emits a placeholder, always
// moving i forward. Constructs that may hide a colon are thus skipped before their content is
// looked at.
bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// Length of a dollar-quote tag ("$$" or "$tag$") at `pos`, or 0.
size_t dollarTag(std::string_view sql, size_t pos)
{
    size_t i = pos + 1;
    while (i < sql.size() && isNameChar(sql[i]))
        ++i;
    // "$$" gives 2 and "$f$" gives 3. "$1" has no closing '$' and "$1$" starts with a digit, so
    // both give 0 and positional markers are not taken for quotes.
    if (i < sql.size() && sql[i] == '$' && (i == pos + 1 || isNameStart(sql[pos + 1])))
        return i - pos + 1;
    return 0;
}

} // namespace

PositionalSql toPositionalSql(std::string_view sql, PlaceholderStyle style)
{
    PositionalSql out;
    out.sql.reserve(sql.size() + 8);
    size_t i = 0;
    // end is a position in sql, not a length, and must not lie before i. An unterminated quote or
    // comment passes sql.size(), which copies the rest unchanged.
    auto copyUntil = [&](size_t end) {
        out.sql.append(sql.substr(i, end - i));
        i = end;
    };
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == c) {
                    // In 'it''s' the pair is skipped as content, so only a single quote character
                    // ends the text.
                    if (j + 1 < sql.size() && sql[j + 1] == c) { // doubled quote
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            copyUntil(j < sql.size() ? j + 1 : sql.size());
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const size_t nl = sql.find('\n', i);
            copyUntil(nl == std::string_view::npos ? sql.size() : nl);
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            copyUntil(end == std::string_view::npos ? sql.size() : end + 2);
        } else if (c == '$' && dollarTag(sql, i) > 0) {
            const size_t len = dollarTag(sql, i);
            const std::string_view tag = sql.substr(i, len);
            const size_t end = sql.find(tag, i + len);
            copyUntil(end == std::string_view::npos ? sql.size() : end + len);
        } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
            // Both colons are consumed together. Taken singly, the second one in "1::int" would
            // make ":int" look like a parameter.
            copyUntil(i + 2);
        } else if (c == ':' && i + 1 < sql.size() && isNameStart(sql[i + 1])) {
            size_t j = i + 1;
            while (j < sql.size() && isNameChar(sql[j]))
                ++j;
            const std::string_view name = sql.substr(i + 1, j - i - 1);
            // For ":x, :X, :y" the indexes are 0, 0 and 1, giving positions 1, 1 and 2. names
            // keeps the spelling met first.
            size_t index = 0;
            while (index < out.names.size() && !equalsIgnoringCase(out.names[index], name))
                ++index;
            if (index == out.names.size())
                out.names.emplace_back(name);
            out.sql += style == PlaceholderStyle::kDollar ? '$' : '?';
            out.sql += std::to_string(index + 1);
            i = j;
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}

} // namespace orvek::platform
