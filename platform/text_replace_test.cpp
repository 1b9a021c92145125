#include "platform/text_replace.h"

#include <gtest/gtest.h>

namespace orvek::platform {
namespace {

TEST(TextReplaceTest, ReplacesLeftToRightAndNeverInsideWhatWasPutIn)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* want;
    } cases[] = {
        {"a/b/c", "/", "\\", "a\\b\\c"},
        {"aaa", "aa", "b", "ba"},
        {"ab", "a", "aa", "aab"},        // the new "a"s are not searched again
        {"x  y", " ", "  ", "x    y"},
        {"abc", "", "z", "abc"},         // nothing to look for: nothing changes
        {"", "a", "b", ""},
        {"abc", "abc", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(replacedAll(c.text, c.from, c.to), c.want);
    }
}

} // namespace
} // namespace orvek::platform
