// Tests of the nesting count run before a JSON text is parsed.
#include "platform/json_nesting.h"

#include <gtest/gtest.h>

#include <string>

namespace orvek::platform {
namespace {

// Each row gives a text and whether it stays within the default bound of 64 levels. The rows cover
// both sides of the bound, brackets that must not count because they stand in strings, and
// malformed texts, which are judged by depth alone.
TEST(JsonNestingTest, CountsOpenLevelsOutsideStrings)
{
    const std::string fundo64 = std::string(64, '[') + std::string(64, ']');
    const std::string fundo65 = std::string(65, '[') + std::string(65, ']');
    // The two objects count as well, so the scan stops at the 63rd "[" and never reaches the end
    // of the text.
    const std::string enorme = "{\"error\":{\"code\":" + std::string(300000, '[');   // truncated, too
    // Ten thousand elements, yet never more than 3 levels open at once: a count that did not go
    // down at closers would refuse it.
    std::string siblings = "[";
    for (int i = 0; i < 10000; ++i)
        siblings += "[{}],";
    siblings += "[]]";
    struct Row {
        const char* name;
        std::string text;
        bool within;
    } rows[] = {
        {"flat object", R"({"a":1,"b":[1,2,{"c":null}]})", true},
        {"64 levels", fundo64, true},
        {"65 levels", fundo65, false},
        {"many siblings at one level", siblings, true},
        {"brackets inside a string", "[\"" + std::string(1000, '[') + "\"]", true},
        {"escaped quote keeps the string open", "[\"\\\"" + std::string(1000, '{') + "\"]", true},
        {"escaped backslash closes the string", "[\"\\\\\"" + std::string(100, '{') + "]", false},
        {"stray closers do not make room", std::string(100, ']') + fundo65, false},
        {"deep error code, truncated", enorme, false},
        {"empty", "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(jsonNestingWithin(row.text), row.within);
    }
}

} // namespace
} // namespace orvek::platform
