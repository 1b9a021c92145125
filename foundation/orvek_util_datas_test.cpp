// Tests of the numeric date-time stamp, date-time formatting and the whole-hour
// time-zone offset.
#include "foundation/orvek_util_datas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "testing/scoped_tz.h"

namespace {

using orvek::platform::DateTime;

// The parts must form a real date and time: the encoded result is dereferenced without a check.
DateTime quando(int ano, int mes, int dia, int h, int m, int s, int ms)
{
    return *orvek::platform::encodeDateTime({ano, mes, dia, h, m, s, ms});
}

using orvek::testing::ScopedTz;

TEST(OrvekUtilDatasTest, DataHoraNumericaModes)
{
    // One-digit parts make the zero padding visible in each place: month 1 becomes "01" and
    // millisecond 6 becomes "0006".
    const DateTime valor = quando(2024, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(DataHoraNumerica(0, valor), "202401020304050006");
    EXPECT_EQ(DataHoraNumerica(1, valor), "20240102");
    EXPECT_EQ(DataHoraNumerica(2, valor), "202401");
    // A mode outside 0 to 2 gives "0", but only after the value has passed the range check.
    EXPECT_EQ(DataHoraNumerica(7, valor), "0");
    EXPECT_EQ(DataHoraNumerica(0, quando(2024, 3, 15, 8, 5, 9, 123)), "202403150805090123");
    EXPECT_EQ(DataHoraNumerica(0, quando(2021, 11, 12, 9, 15, 30, 42)), "202111120915300042");
    // The year is padded too, 999 to "0999", and the four-digit milliseconds turn 999 into "0999".
    EXPECT_EQ(DataHoraNumerica(0, quando(999, 12, 31, 23, 59, 59, 999)), "099912312359590999");
    // Value 0 is midnight of 1899-12-30, the day from which date-times are counted.
    EXPECT_EQ(DataHoraNumerica(0, 0), "189912300000000000");
}

TEST(OrvekUtilDatasTest, DataHoraNumericaRaisesPlainErrorForUndecodableValues)
{
    // The first two are not finite, 3.0e6 lies above the upper limit 2958466 and -7.0e5 below the
    // lower one. The range check throws std::invalid_argument, which is no std::runtime_error, so
    // this passes only because the function rethrows.
    for (DateTime ruim : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 3.0e6,
                          -7.0e5}) {
        SCOPED_TRACE(ruim);
        EXPECT_THROW(DataHoraNumerica(0, ruim), std::runtime_error);
    }
}

TEST(OrvekUtilDatasTest, FusoHorarioLocalInWholeHoursTowardZero)
{
    // POSIX TZ texts count hours west of Greenwich as positive, hence the opposite sign in the
    // results. The half hours show the truncation: -330 / -60 is 5 and 210 / -60 is -3, not -4.
    struct Caso {
        const char* tz;
        int32_t esperado;
    } casos[] = {
        {"BRT3", -3},                         // bias 180
        {"UTC0", 0},
        {"IST-5:30", 5},                      // bias -330
        {"NST3:30", -3},                      // bias 210
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1},    // daylight saving time ignored
        {"AMT4", -4},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.tz);
        ScopedTz tz(caso.tz);
        EXPECT_EQ(FusoHorarioLocal(), caso.esperado);
    }
}

} // namespace

// The kit's format settings, whatever the process locale.
TEST(OrvekUtilDatasTest, FormatarDataHoraUsesTheKitFormat)
{
    // In this format "nn" is the minutes, and "zzz" pads 7 to three digits, where DataHoraNumerica
    // uses four.
    EXPECT_EQ(FormatarDataHora("DD/MM/YYYY hh:nn:ss:zzz", quando(2024, 3, 15, 8, 5, 9, 7)), "15/03/2024 08:05:09:007");
    EXPECT_EQ(FormatarDataHora("yyyy-mm-dd", 0), "1899-12-30");
}
