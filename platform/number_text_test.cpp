// Tests of whole numbers read from text.
#include "platform/number_text.h"

#include <gtest/gtest.h>

namespace orvek::platform {
namespace {

TEST(NumberTextTest, ReadsAsTheDelphiRunTimeDoes)
{
    struct Row {
        const char* in;
        std::optional<int32_t> out;
    } rows[] = {
        {"30", 30},          {"  45", 45},      {"-7", -7},       {"+8", 8},
        {"$1F", 31},         {"0x10", 16},      {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},             {"2147483648", std::nullopt},
        {"", std::nullopt},  {"abc", std::nullopt}, {"12a", std::nullopt},
        {"1 ", std::nullopt}, {"-", std::nullopt}, {"$", std::nullopt}, {"1.5", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(tryStrToInt(row.in), row.out);
    }
    EXPECT_EQ(tryStrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(tryStrToInt64("9223372036854775808"), std::nullopt);
}

} // namespace
} // namespace orvek::platform
