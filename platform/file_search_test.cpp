// Tests of the Windows-style wildcard match.
#include "platform/file_search.h"

#include <gtest/gtest.h>

namespace orvek::platform {
namespace {

TEST(FileSearchTest, MatchesWindowsWildcardsIgnoringAsciiCase)
{
    struct Row {
        const char* pattern;
        const char* name;
        bool match;
    } rows[] = {
        {"*.zip", "Pacote.ZIP", true},   {"*.zip", "Pacote.zip.old", false}, {"*.*", "SemExtensao", true},
        {"*", ".oculto", true},          {"a?c", "abc", true},               {"a?c", "ac", false},
        {"*a*b*", "xxaYYbZZ", true},     {"*a*b", "ab_a", false},            {"Ç*", "ç.txt", false},
        {"Pacote.zip", "pacote.zip", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " ~ " + row.name);
        EXPECT_EQ(matchesWildcard(row.pattern, row.name), row.match);
    }
}

} // namespace
} // namespace orvek::platform
