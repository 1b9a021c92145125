// Tests of the named-to-positional parameter rewrite.
#include "platform/sql_params.h"

#include <gtest/gtest.h>

namespace {
using orvek::platform::PlaceholderStyle;
using orvek::platform::toPositionalSql;

// Checks the rewrite by comparing both the resulting SQL and the ordered name list with literal
// expectations. The first test runs a table of texts in the dollar style, covering markers that
// must change and colons that must stay; the second repeats a name in the question mark style.
TEST(SqlParamsTest, RewritesOnlyRealMarkers)
{
    // To cover another case, add a row: a label, the input, the expected dollar-style SQL and the
    // expected names in order of first use. An empty list means that no marker may be found.
    struct Row {
        const char* name;
        const char* in;
        const char* pg;
        std::vector<std::string> names;
    } rows[] = {
        {"simple", "select * from t WHERE serialhd = :serialhd", "select * from t WHERE serialhd = $1", {"serialhd"}},
        {"repeated name, any case", "a = :x or b = :X and c = :y", "a = $1 or b = $1 and c = $2", {"x", "y"}},
        {"cast", "select '1'::int, :v::text", "select '1'::int, $1::text", {"v"}},
        {"quoted text", "select ':no', 'it''s :no', :yes", "select ':no', 'it''s :no', $1", {"yes"}},
        {"quoted name", "select \":no\" from t", "select \":no\" from t", {}},
        {"dollar body", "DO $$ BEGIN x := :no; END $$; select :yes", "DO $$ BEGIN x := :no; END $$; select $1", {"yes"}},
        {"tagged dollar body", "select $f$ :no $f$, :yes", "select $f$ :no $f$, $1", {"yes"}},
        {"positional dollar stays", "select $1, :a", "select $1, $1", {"a"}},
        {"comments", "select 1 -- :no\n, :a /* :no */", "select 1 -- :no\n, $1 /* :no */", {"a"}},
        {"glued to operator", "column_name   =:coluna", "column_name   =$1", {"coluna"}},
        {"colon without name", "select ': ' , 1 : 2", "select ': ' , 1 : 2", {}},
    };
    for (const Row& row : rows) {
        // Adds the row's label to a failure message, since all rows share the same two checks.
        SCOPED_TRACE(row.name);
        auto out = toPositionalSql(row.in, PlaceholderStyle::kDollar);
        EXPECT_EQ(out.sql, row.pg);
        EXPECT_EQ(out.names, row.names);
    }
}

TEST(SqlParamsTest, SqliteStyleNumbersQuestionMarks)
{
    // The second :a must reuse position 1, so three markers yield only two names.
    auto out = toPositionalSql("insert into t values (:a, :b, :a)", PlaceholderStyle::kQuestion);
    EXPECT_EQ(out.sql, "insert into t values (?1, ?2, ?1)");
    EXPECT_EQ(out.names, (std::vector<std::string>{"a", "b"}));
}

} // namespace
