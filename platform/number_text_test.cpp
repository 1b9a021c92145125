// Tests of numbers read from and written to text.
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/scoped_comma_locale.h"

namespace orvek::platform {
namespace {

// Checks the number readers and the writer against tables of text and expected values, with
// nullopt as the expected result for refused text. The floating-point test runs wholly under a
// comma locale, so any dependence on the process locale would show as a wrong result.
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
    // The 64-bit edge: the largest value fits, and one more is refused although its digits fit the
    // negative accumulator.
    EXPECT_EQ(tryStrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(tryStrToInt64("9223372036854775808"), std::nullopt);
}

TEST(NumberTextTest, FloatsReadAndWriteWithAPointUnderACommaLocale)
{
    testing::ScopedCommaLocale brasil;
    // Stops when the locale could not be set, because the rows below would then pass without
    // proving independence from it.
    ASSERT_TRUE(brasil.active()) << brasil.why();
    struct Row {
        const char* in;
        std::optional<double> out;
    } rows[] = {
        {"1.5", 1.5},        {"-2.25", -2.25},     {"+3", 3.0},          {".5", 0.5},
        {"1e3", 1000.0},     {"1,5", std::nullopt}, {"", std::nullopt},   {"+", std::nullopt},
        {"--1", std::nullopt}, {"+-1", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
        {"1e", std::nullopt}, {"0x10", std::nullopt}, {"1e999", std::nullopt}, {"1.5abc", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(tryStrToFloat(row.in), row.out);
    }
    // A long run of valid digits must end as out of range, not as infinity.
    EXPECT_EQ(tryStrToFloat(std::string(100000, '9')), std::nullopt);
    EXPECT_EQ(floatToText(1.5), "1.5");
    EXPECT_EQ(floatToText(-0.1), "-0.1");
    // An exponent of 20 is beyond the 15 digits of precision, so the scientific form is chosen.
    EXPECT_EQ(floatToText(1e20), "1e+20");
    EXPECT_EQ(floatToText(1.0 / 3.0), "0.333333333333333");   // 15 significant digits, as %.15g
}

} // namespace
} // namespace orvek::platform
