// Tests of the Delphi-model date-times and the Brazilian formats.
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include "testing/scoped_tz.h"

namespace orvek::platform {
namespace {

// Checks the day-count date model from encoding through formatting and parsing to local clock
// times. Expected values are mostly built with this helper, which goes through encodeDateTime, so
// the fixed serial numbers in the first test anchor the rest. The helper throws on an impossible
// date, so a mistake in an expected value fails the test instead of passing as zero.
DateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0, int z = 0)
{
    return encodeDateTime({y, m, d, h, n, s, z}).value();
}

TEST(DateTimeTest, EncodesDaysSinceTheDelphiEpoch)
{
    EXPECT_EQ(at(1899, 12, 30), 0.0);
    EXPECT_EQ(at(1900, 1, 1), 2.0);
    // 2024-03-15 is 45366 days after 1899-12-30 (as Excel-style serials count it).
    EXPECT_EQ(at(2024, 3, 15), 45366.0);
    EXPECT_DOUBLE_EQ(at(2024, 3, 15, 12), 45366.5);
    // The time fields are left at their zero defaults, so the calendar check alone decides. 2024
    // has a 29 February and 2023 does not.
    EXPECT_FALSE(encodeDateTime({2024, 2, 30}).has_value());
    EXPECT_FALSE(encodeDateTime({2023, 2, 29}).has_value());
    EXPECT_TRUE(encodeDateTime({2024, 2, 29}).has_value());

    // The last millisecond of a year shows a rounding slip most plainly: one step up would change
    // every field.
    const DateParts p = decodeDateTime(at(2024, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(p.year, 2024);
    EXPECT_EQ(p.month, 12);
    EXPECT_EQ(p.day, 31);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.minute, 59);
    EXPECT_EQ(p.second, 59);
    EXPECT_EQ(p.millisecond, 999);
}

TEST(DateTimeTest, FormatsLikeFormatDateTime)
{
    const DateTime v = at(2024, 3, 5, 7, 8, 9, 45);
    struct Row {
        const char* format;
        const char* out;
    } rows[] = {
        {"dd/mm/yyyy", "05/03/2024"},
        {"d/m/yy", "5/3/24"},
        {"yyyymmddhhnnsszzz", "20240305070809045"},
        {"ss:zzzz", "09:045"}, // a longer run of z is still three digits
        {"hh:mm", "07:08"}, // "m" after an hour is minutes
        {"hh:nn:ss", "07:08:09"},
        {"'Dia' dd", "Dia 05"},
        {"dddd, d 'de' mmmm", "terça-feira, 5 de março"},
        {"ddd mmm", "ter mar"},
        {"c", "05/03/2024 07:08:09"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(formatDateTime(row.format, v), row.out);
    }
    // The zero date prints as a real date, not as blank text.
    EXPECT_EQ(dateToStr(0), "30/12/1899");
    EXPECT_EQ(dateTimeToStr(at(2024, 3, 5)), "05/03/2024");
}

TEST(DateTimeTest, ParsesBrazilianDates)
{
    struct Row {
        const char* in;
        std::optional<DateTime> out;
    } rows[] = {
        {"30/12/1899", 0.0},
        {"15/03/2024", 45366.0},
        {" 15/03/2024 ", 45366.0},
        {"5/3/2024", at(2024, 3, 5)},
        {"31/02/2024", std::nullopt},
        {"2024-03-15", std::nullopt},
        {"15/03/2024 10:00", std::nullopt}, // a date alone has no time
        {"", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(tryStrToDate(row.in), row.out);
    }
    // Exact comparison holds because both sides come out of encodeDateTime with the same parts.
    EXPECT_EQ(tryStrToDateTime("15/03/2024 10:30:15"), at(2024, 3, 15, 10, 30, 15));
    EXPECT_EQ(tryStrToDateTime("15/03/2024 10:30"), at(2024, 3, 15, 10, 30));
    // The shape is right, so the refusal comes from the hour range.
    EXPECT_EQ(tryStrToDateTime("15/03/2024 25:30"), std::nullopt);
}

TEST(DateTimeTest, ConvertsLocalTimePoints)
{
    // Both conversions use the process time zone, so the expected hour holds only under this one.
    const orvek::testing::ScopedTz tz("America/Sao_Paulo");
    // 2024-03-15 12:00:00 UTC is 09:00 in Sao Paulo (UTC-3, no daylight saving).
    const auto tp = std::chrono::sys_days{std::chrono::year{2024} / 3 / 15} + std::chrono::hours{12};
    EXPECT_DOUBLE_EQ(fromTimePoint(tp), at(2024, 3, 15, 9));
    EXPECT_EQ(toTimePoint(at(2024, 3, 15, 9)), tp);
}

// localTimeToTime reads local fields as mktime does, in zones with summer
// time too, through their clock changes: the moment's local reading gives the
// fields back (in an hour the change repeats either moment does), and a local
// time the clocks skipped is placed as mktime places it.
TEST(DateTimeTest, LocalFieldsGiveTheMomentMktimeGives)
{
    auto mesmos = [](const std::tm& a, const std::tm& b) {
        return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
               a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
    };
    for (const char* zona : {"UTC", "America/Sao_Paulo", "Europe/Berlin", "Australia/Lord_Howe"}) {
        SCOPED_TRACE(zona);
        const orvek::testing::ScopedTz tz(zona);
        int diferentes = 0;
        // 2017 and 2018, every 97 minutes and 13 seconds.
        for (std::time_t t = 1483228800; t < 1546300800; t += 97 * 60 + 13) {
            std::tm campos{};
            ASSERT_TRUE(localtime_r(&t, &campos));
            std::tm copia = campos;
            copia.tm_isdst = -1;
            const std::time_t porMktime = std::mktime(&copia);
            const std::time_t lido = localTimeToTime(campos);
            std::tm volta{};
            ASSERT_TRUE(localtime_r(&lido, &volta));
            ASSERT_TRUE(mesmos(volta, campos)) << t;
            diferentes += lido != porMktime;
        }
        EXPECT_LE(diferentes, 4) << "only in the hours the clocks repeat";
        // 2018-03-25 02:30 did not exist in Berlin (nor 2018-11-04 00:30 in Sao Paulo).
        for (const std::tm pulado : {std::tm{0, 30, 2, 25, 2, 118, 0, 0, 0, 0, nullptr},
                                     std::tm{0, 30, 0, 4, 10, 118, 0, 0, 0, 0, nullptr}}) {
            std::tm copia = pulado;
            copia.tm_isdst = -1;
            EXPECT_EQ(localTimeToTime(pulado), std::mktime(&copia));
        }
    }
}

} // namespace
} // namespace orvek::platform
