// Tests of queries, parameters, typed reads, scripts and transactions on a real
// SQLite file and a real PostgreSQL database.
#include "platform/database_query.h"

#include <gtest/gtest.h>

#include <memory>

#include "testing/scoped_orvek_root.h"
#include "testing/scoped_pg_database.h"

namespace {
using namespace orvek::platform;

// Runs the same query, parameter, script and transaction tests once per engine, so both must
// behave alike through DatabaseQuery and DatabaseConnection. The fixture picks the engine from the
// test parameter, fills the connection's lines and creates an empty table t, which also opens the
// connection. Each test then works on that table, and expectations differ by engine only where the
// error text does.
enum class Engine { kSqlite, kPostgres };

class DatabaseQueryTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::kPostgres) {
            // Created only for the PostgreSQL runs, so the SQLite runs need no server.
            m_pg = std::make_unique<orvek::testing::ScopedPgDatabase>();
            ASSERT_TRUE(m_pg->ok()) << m_pg->error();
            m_con.params() = m_pg->params();
        } else {
            m_con.params().set("DriverID", "SQLite");
            m_con.params().set("Database", "C:\\ORVEKSISTEMAS\\Orvek_Update\\Config.db");
            m_root.writeFile("C:\\ORVEKSISTEMAS\\Orvek_Update\\leia.txt", "");
        }
        // The first statement connects, so the parameters must be complete by now. The column
        // types are ones both engines accept.
        m_con.executeScript("CREATE TABLE t (id INTEGER NOT NULL, nome VARCHAR(20), valor DOUBLE PRECISION, "
                            "quando TIMESTAMP, flag INTEGER, PRIMARY KEY(id))");
    }
    orvek::testing::ScopedOrvekRoot m_root;
    std::unique_ptr<orvek::testing::ScopedPgDatabase> m_pg;
    // Declared last and so destroyed first: the connection closes before the database and the
    // folder it uses are removed.
    DatabaseConnection m_con;
};

TEST_P(DatabaseQueryTest, BindsAndReadsEveryKind)
{
    // The milliseconds are part of the check, since they must survive both the binding and the
    // reading back.
    const DateTime when = *encodeDateTime({2026, 12, 21, 20, 5, 9, 250});
    DatabaseQuery q(m_con);
    q.setSql("INSERT INTO t (id, nome, valor, quando, flag) VALUES (:id, :nome, :valor, :quando, :flag)");
    q.setParam("id", 1);
    // Bound in upper case against ":nome" in the text, because names match ignoring case. The
    // quotes and accents must come back unchanged.
    q.setParam("NOME", "Ação 'x' = \"y\"");
    q.setParam("valor", DbValue(2.5));
    q.setParam("quando", Timestamp{when});
    q.setParamBool("flag", true);
    EXPECT_EQ(q.execute(), 1);
    q.setSql("INSERT INTO t (id) VALUES (:id)");
    // setSql() dropped the five earlier values, so this row binds only its id and the other
    // columns stay NULL.
    q.setParam("id", 2);
    EXPECT_EQ(q.execute(), 1);

    q.setSql("SELECT id, nome, valor, quando, flag FROM t WHERE id >= :min ORDER BY id");
    q.setParam("min", 1);
    q.open();
    ASSERT_EQ(q.recordCount(), 2u);
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 1);
    EXPECT_EQ(q.fieldByName("nome").asString(), "Ação 'x' = \"y\"");
    EXPECT_EQ(q.fieldByName("valor").asFloat(), 2.5);
    EXPECT_EQ(formatTimestamp(q.fieldByName("quando").asDateTime()), "2026-12-21 20:05:09.250");
    EXPECT_TRUE(q.fieldByName("flag").asBoolean());
    q.next();
    // A row of NULLs reads as empty, zero and false.
    EXPECT_TRUE(q.fieldByName("nome").isNull());
    EXPECT_EQ(q.fieldByName("nome").asString(), "");
    EXPECT_EQ(q.fieldByName("valor").asFloat(), 0.0);
    EXPECT_EQ(q.fieldByName("quando").asDateTime(), 0.0);
    EXPECT_FALSE(q.fieldByName("flag").asBoolean());
    q.next();
    EXPECT_TRUE(q.eof());
    // No current row: fields read as NULL; a field not selected is an error.
    EXPECT_EQ(q.fieldByName("nome").asString(), "");
    // The name is looked up before the end of the rows is considered, hence the throw even here.
    EXPECT_THROW(q.fieldByName("semcampo"), DatabaseError);
}

TEST_P(DatabaseQueryTest, ParameterValuesNeverBecomeSql)
{
    DatabaseQuery q(m_con);
    q.setSql("INSERT INTO t (id, nome) VALUES (1, :nome)");
    q.setParam("nome", "x'); DROP TABLE t;--");
    q.execute();
    q.setSql("SELECT nome FROM t WHERE nome = :nome");
    q.setParam("nome", "x'); DROP TABLE t;--");
    q.open();
    // One match proves that the whole text was stored and compared as data, and that the table
    // still exists.
    EXPECT_EQ(q.recordCount(), 1u);
}

TEST_P(DatabaseQueryTest, EngineErrorsPassUnchanged)
{
    DatabaseQuery q(m_con);
    q.setSql("SELEC 1");
    try {
        q.open();
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        // Only the start is compared, since an engine may add more after it, as PostgreSQL does
        // with the position of the error.
        const std::string expected =
            GetParam() == Engine::kSqlite ? "near \"SELEC\": syntax error" : "ERROR:  syntax error at or near \"SELEC\"";
        EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
    }
    q.setSql("SELECT :faltou");
    // No value was given for the name, so DatabaseConnection::execute() throws before the engine
    // runs anything.
    EXPECT_THROW(q.open(), DatabaseError);
    // The connection is still usable after errors.
    q.setSql("SELECT count(*) AS n FROM t");
    q.open();
    EXPECT_EQ(q.fieldByName("n").asInteger(), 0);
}

TEST_P(DatabaseQueryTest, ScriptsAndTransactions)
{
    m_con.executeScript("INSERT INTO t (id) VALUES (10); INSERT INTO t (id) VALUES (11);");
    {
        Transaction tx(m_con);
        m_con.execute("INSERT INTO t (id) VALUES (12)");
    } // rolled back
    {
        Transaction tx(m_con);
        m_con.execute("INSERT INTO t (id) VALUES (13)");
        tx.commit();
    }
    // A failing statement inside a script leaves what ran before it in a
    // transaction that the caller rolls back.
    m_con.startTransaction();
    // Id 10 is already there, so the second insert breaks the primary key after the first one ran.
    // SQLite keeps the transaction open with 14 in it, while PostgreSQL refuses further work until
    // the rollback; either way rollback() must clear it.
    EXPECT_THROW(m_con.executeScript("INSERT INTO t (id) VALUES (14); INSERT INTO t (id) VALUES (10);"),
                 DatabaseError);
    m_con.rollback();
    auto rows = m_con.execute("SELECT id FROM t ORDER BY id").rows;
    // Ids 10 and 11 come from the script and 13 from the committed transaction. 12 went with the
    // destructor's rollback and 14 with the explicit one.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(valueAsInt64(rows[0][0]), 10);
    EXPECT_EQ(valueAsInt64(rows[1][0]), 11);
    EXPECT_EQ(valueAsInt64(rows[2][0]), 13);
}

TEST_P(DatabaseQueryTest, ConnectsOnFirstUseThroughTheHook)
{
    // SetUp left the connection open, and the hook runs only when a connect really happens.
    m_con.disconnect();
    int calls = 0;
    m_con.setBeforeConnect([&](DatabaseConnection& c) {
        ++calls;
        c.params().set("Marcado", "1");
    });
    EXPECT_FALSE(m_con.connected());
    EXPECT_FALSE(m_con.ping());
    DatabaseQuery q(m_con);
    q.setSql("SELECT count(*) AS n FROM t");
    q.open();
    // Already connected, so the hook must not run a second time.
    q.open();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(m_con.ping());
    EXPECT_EQ(m_con.params().valueOr("Marcado"), "1");
    m_con.disconnect();
    // Reconnects by itself after the disconnect, which brings the hook count to two.
    q.open();
    EXPECT_EQ(calls, 2);
}

// The lambda names the runs after their engine instead of by index.
INSTANTIATE_TEST_SUITE_P(Engines, DatabaseQueryTest, ::testing::Values(Engine::kSqlite, Engine::kPostgres),
                         [](const auto& info) { return info.param == Engine::kSqlite ? "SQLite" : "PostgreSQL"; });

} // namespace
