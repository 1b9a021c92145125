// Tests of the typed reads and the time-stamp text of database values.
#include "platform/database_value.h"

#include <gtest/gtest.h>

#include "testing/scoped_comma_locale.h"

namespace {
using namespace orvek::platform;

// Checks how database values read as plain C++ types and how time stamps turn into text and back.
// The typed reads are tried on NULL, on text that converts and on text that does not, and the
// floating-point reads are repeated under a comma-decimal locale. The time-stamp cases build a
// date with encodeDateTime, format it, then parse several spellings of the same moment.
TEST(DatabaseValueTest, NullReadsAsEmptyZeroFalse)
{
    const DbValue null;
    EXPECT_EQ(valueAsString(null), "");
    EXPECT_EQ(valueAsInt64(null), 0);
    EXPECT_EQ(valueAsDouble(null), 0.0);
    EXPECT_FALSE(valueAsBool(null));
    EXPECT_EQ(valueAsDateTime(null), 0.0);
}

TEST(DatabaseValueTest, TextConvertsOrNamesTheValue)
{
    EXPECT_EQ(valueAsInt64(DbValue(std::string("42"))), 42);
    EXPECT_EQ(valueAsDouble(DbValue(std::string("1.5"))), 1.5);
    EXPECT_TRUE(valueAsBool(DbValue(std::string("t"))));
    EXPECT_TRUE(valueAsBool(DbValue(std::string("S"))));
    EXPECT_FALSE(valueAsBool(DbValue(std::string("N"))));
    // The caught error must quote the rejected text, so a bad cell can be traced. Without a throw,
    // FAIL ends the test.
    try {
        (void)valueAsInt64(DbValue(std::string("12a")));
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("'12a'"), std::string::npos) << e.what();
    }
}

TEST(DatabaseValueTest, FloatsIgnoreTheProcessLocale)
{
    orvek::testing::ScopedCommaLocale brasil;
    // Under a point-decimal locale the checks below would prove nothing, so the test stops here.
    ASSERT_TRUE(brasil.active()) << brasil.why();
    EXPECT_EQ(valueAsDouble(DbValue(std::string("1.5"))), 1.5);
    EXPECT_EQ(valueAsDouble(DbValue(std::string(" 2,25 "))), 2.25);
    EXPECT_EQ(valueAsString(DbValue(1.5)), "1.5");
    EXPECT_THROW((void)valueAsDouble(DbValue(std::string("1.5.1"))), DatabaseError);
}

TEST(DatabaseValueTest, TimestampTextRoundTrips)
{
    const DateTime t = *encodeDateTime({2026, 12, 21, 20, 5, 9, 123});
    EXPECT_EQ(formatTimestamp(t), "2026-12-21 20:05:09.123");
    struct Row {
        const char* text;
        bool ok;
    } rows[] = {{"2026-12-21 20:05:09.123", true}, {"2026-12-21T20:05:09.123456", true},
                {"2026-12-21 20:05:09.123+00", true}, {"2026-12-21", true},
                {"2026-13-01", false}, {"21/12/2026", false}, {"2026-12-21 20", false}, {"", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        DateTime out = -1;
        EXPECT_EQ(parseTimestamp(row.text, out), row.ok);
        // The bare date is left out because it parses to midnight and cannot give 20:05:09.123.
        if (row.ok && std::string(row.text).size() > 10) {
            EXPECT_EQ(formatTimestamp(out), "2026-12-21 20:05:09.123");
        }
    }
}

} // namespace
