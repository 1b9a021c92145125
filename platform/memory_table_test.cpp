// Tests of the in-memory record set: record states and the conversion of
// written values to their field's kind.
#include "platform/memory_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
using namespace orvek::platform;

// Drives a three-field table through its record states and checks the conversions apart from it.
// The first test follows one table from empty to a single stored row, so its steps depend on their
// order; the second checks a refused write, and the last runs a list of inputs straight through
// convertToKind, where a row either gives the expected value or must throw.
MemoryTable itens()
{
    return MemoryTable("itens", {{"ID", FieldKind::kInteger}, {"Nome", FieldKind::kString}, {"Preco", FieldKind::kCurrency}});
}

TEST(MemoryTableTest, AppendEditPostAndCancel)
{
    MemoryTable t = itens();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(isNull(t.value("nome")));   // no record: NULL
    EXPECT_THROW(t.edit(), DatabaseError);
    EXPECT_THROW(t.setValue(0, DbValue(int64_t{1})), DatabaseError);   // browse state

    t.append();
    EXPECT_EQ(t.state(), RecordState::kInsert);
    // Here and in the next line the case differs from the declared "ID" and "Nome", and the fields
    // must still be found.
    t.setValue("id", DbValue(int64_t{1}));
    t.setValue("NOME", DbValue(std::string("caneta")));
    t.post();
    t.append();
    t.setValue(0, DbValue(int64_t{2}));
    // The second record is dropped before any post, so the count stays at one.
    t.cancel();
    EXPECT_EQ(t.recordCount(), 1u);

    t.first();
    t.edit();
    t.setValue(1, DbValue(std::string("lapis")));
    // During an edit, reads come from the pending record and not from the stored row.
    EXPECT_EQ(valueAsString(t.value(1)), "lapis");
    t.cancel();
    EXPECT_EQ(valueAsString(t.value(1)), "caneta");   // the cancelled edit left the row as it was

    t.edit();
    t.setValue(1, DbValue(std::string("lapis")));
    t.post();
    EXPECT_EQ(valueAsString(t.value("Nome")), "lapis");
    EXPECT_THROW(t.value("nada"), DatabaseError);
    EXPECT_THROW(t.value(3), DatabaseError);

    t.setKey();
    EXPECT_EQ(t.state(), RecordState::kSetKey);
    t.setValue(0, DbValue(int64_t{9}));
    t.post();   // a search record is never stored
    EXPECT_EQ(t.recordCount(), 1u);
}

TEST(MemoryTableTest, AFailedWriteLeavesTheRecordAsItWas)
{
    MemoryTable t = itens();
    t.append();
    t.setValue(0, DbValue(int64_t{7}));
    // The text does not convert to an integer, and the throw comes before the field is assigned,
    // so 7 stays.
    EXPECT_THROW(t.setValue(0, DbValue(std::string("sete"))), DatabaseError);
    EXPECT_EQ(valueAsInt64(t.value(0)), 7);
}

TEST(MemoryTableTest, ValuesTakeTheKindOfTheirField)
{
    struct Row {
        const char* name;
        FieldKind kind;
        DbValue in;
        DbValue out;   // monostate with fits=false: must be refused
        bool fits;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 2147483648 is 2^31, one past the largest 32-bit integer. 2.5 gives 3, so halves do not go to
    // the even neighbour. Noon on 1899-12-31 is 1.5 because day zero is midnight on 1899-12-30.
    const Row rows[] = {
        {"text from a number", FieldKind::kString, DbValue(int64_t{42}), DbValue(std::string("42")), true},
        {"integer from text", FieldKind::kInteger, DbValue(std::string("-12")), DbValue(int64_t{-12}), true},
        {"integer from a double rounds", FieldKind::kInteger, DbValue(2.5), DbValue(int64_t{3}), true},
        {"integer past 32 bits", FieldKind::kInteger, DbValue(int64_t{2147483648}), DbValue{}, false},
        {"integer from a huge double", FieldKind::kLargeInt, DbValue(1e300), DbValue{}, false},
        {"integer from NaN", FieldKind::kInteger, DbValue(nan), DbValue{}, false},
        {"small integer past 16 bits", FieldKind::kSmallInt, DbValue(int64_t{40000}), DbValue{}, false},
        {"integer from words", FieldKind::kInteger, DbValue(std::string("doze")), DbValue{}, false},
        {"boolean from 'S'", FieldKind::kBoolean, DbValue(std::string("S")), DbValue(int64_t{1}), true},
        // 1.23456 * 10000 = 12345.6, rounded to 12346, so four decimals: 1.2346
        {"currency keeps four decimals", FieldKind::kCurrency, DbValue(1.23456), DbValue(1.2346), true},
        {"currency from NaN", FieldKind::kBcd, DbValue(nan), DbValue{}, false},
        {"date-time from text", FieldKind::kDateTime, DbValue(std::string("1899-12-31 12:00:00")), DbValue(Timestamp{1.5}), true},
        {"date-time from garbage", FieldKind::kDate, DbValue(std::string("ontem")), DbValue{}, false},
        {"NULL stays NULL", FieldKind::kInteger, DbValue{}, DbValue{}, true},
        {"blob kept", FieldKind::kBlob, DbValue(std::string("\x01\x02", 2)), DbValue(std::string("\x01\x02", 2)), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.fits) {
            EXPECT_THROW(convertToKind(row.kind, row.in), DatabaseError);
            continue;
        }
        const DbValue got = convertToKind(row.kind, row.in);
        if (auto* d = std::get_if<double>(&row.out)) {
            // Fatal, because std::get in the next line would throw if another alternative were
            // held.
            ASSERT_TRUE(std::holds_alternative<double>(got));
            // Compared with a tolerance, as 1.2346 has no exact binary form.
            EXPECT_NEAR(std::get<double>(got), *d, 1e-9);
        } else {
            // Variants are equal only when they hold the same alternative, so the type is checked
            // too: a double 1.0 would not match the int64_t 1 expected for a boolean.
            EXPECT_EQ(got, row.out);
        }
    }
}

} // namespace
