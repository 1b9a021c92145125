// Tests of the SQL helpers on a real SQLite file and a real PostgreSQL database.
#include "foundation/orvek_data_set.h"

#include <gtest/gtest.h>

#include <memory>

#include "testing/scoped_comma_locale.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_pg_database.h"

namespace {
using orvek::platform::DatabaseConnection;
using orvek::platform::DatabaseQuery;

// Runs the TOrvekDataSet helpers against real engines, with each OrvekDataSetTest case run once on
// SQLite and once on PostgreSQL. SetUp connects to the engine named by the parameter and fills the
// same three rows on both, so expected ids and counts hold for either. Where the engines differ, a
// test branches on pg(). The OrvekDataSetOtherTest cases need no database: they cover an unknown
// driver, GUIDs and the conversion of filter values.
enum class Engine { kSqlite, kPostgres };

// The fixture's rows are the base of the expected numbers: ids 1, 2 and 3 with quantities 5, 10
// and 20.
class OrvekDataSetTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (pg()) {
            m_pg = std::make_unique<orvek::testing::ScopedPgDatabase>();
            // A fatal failure in SetUp makes GoogleTest skip the test body, so an unavailable
            // server shows up as its own error and not as a string of failed queries.
            ASSERT_TRUE(m_pg->ok()) << m_pg->error();
            m_con.params() = m_pg->params();
        } else {
            m_root.writeFile("C:\\DADOS\\leia.txt", "");
            m_con.params().set("DriverID", "SQLite");
            m_con.params().set("Database", "C:\\DADOS\\teste.db");
        }
        // Written in SQL both engines accept, so one script serves the two.
        m_con.executeScript("CREATE TABLE itens (id INTEGER NOT NULL, nome VARCHAR(40), qtd INTEGER, PRIMARY KEY(id));"
                            "INSERT INTO itens VALUES (1, 'caneta azul', 5);"
                            "INSERT INTO itens VALUES (2, 'caneta preta', 10);"
                            "INSERT INTO itens VALUES (3, 'lapis', 20);");
    }
    bool pg() const { return GetParam() == Engine::kPostgres; }
    // The default condition is true for every row and counts the whole table.
    int64_t count(const std::string& where = "1=1")
    {
        return orvek::platform::valueAsInt64(m_con.execute("SELECT count(*) FROM itens WHERE " + where).rows[0][0]);
    }
    // Opens the query itself, so it must be handed over with its SQL complete and not yet open.
    // The order of the result is the order of the rows.
    std::vector<int64_t> ids(DatabaseQuery& q)
    {
        std::vector<int64_t> out;
        q.open();
        for (; !q.eof(); q.next())
            out.push_back(q.fieldByName("id").asLargeInt());
        return out;
    }

    orvek::testing::ScopedOrvekRoot m_root;
    // Declared before m_con, so the connection is destroyed first and the temporary database after
    // it. Stays null on SQLite.
    std::unique_ptr<orvek::testing::ScopedPgDatabase> m_pg;
    DatabaseConnection m_con;
};

TEST_P(OrvekDataSetTest, TablesAndColumns)
{
    EXPECT_TRUE(TOrvekDataSet::ExisteTabela("itens", m_con));
    EXPECT_FALSE(TOrvekDataSet::ExisteTabela("nada", m_con));
    EXPECT_TRUE(TOrvekDataSet::ExisteColuna("itens", "nome", m_con));
    EXPECT_FALSE(TOrvekDataSet::ExisteColuna("itens", "nomee", m_con));
    // SQLite's path refuses this at the name check; PostgreSQL binds it as a value that equals no
    // column name.
    EXPECT_FALSE(TOrvekDataSet::ExisteColuna("itens", "nome FROM itens; --", m_con));

    EXPECT_FALSE(TOrvekDataSet::NovaColuna("itens", "preco", "", m_con)); // no type: nothing runs
    // Confirms that the refused call left the table as it was.
    EXPECT_FALSE(TOrvekDataSet::ExisteColuna("itens", "preco", m_con));
    EXPECT_TRUE(TOrvekDataSet::NovaColuna("itens", "preco", "INTEGER", m_con));
    EXPECT_TRUE(TOrvekDataSet::ExisteColuna("itens", "preco", m_con));
    EXPECT_FALSE(TOrvekDataSet::NovaColuna("itens", "preco", "INTEGER", m_con)); // exists already
    EXPECT_TRUE(TOrvekDataSet::ExcluirColuna("itens", "preco", m_con));
    EXPECT_FALSE(TOrvekDataSet::ExcluirColuna("itens", "preco", m_con));
    // The column is gone by now, so this returns before any ALTER text is run; that is why it
    // gives the same answer on SQLite, which lacks the syntax.
    EXPECT_FALSE(TOrvekDataSet::AlterarColuna("itens", "preco", "BIGINT", m_con));

    EXPECT_FALSE(TOrvekDataSet::ExcluirTabela("nada", m_con));
    m_con.executeScript("CREATE TABLE descartavel (x INTEGER)");
    EXPECT_TRUE(TOrvekDataSet::ExcluirTabela("descartavel", m_con));
    EXPECT_FALSE(TOrvekDataSet::ExisteTabela("descartavel", m_con));
    EXPECT_EQ(count(), 3); // the other table is untouched
}

TEST_P(OrvekDataSetTest, NamesThatAreNotIdentifiersNeverReachSql)
{
    // One dot is accepted, as "public.itens" below shows, but "a.b.c" has two. The list also
    // covers a leading digit, the empty name, a quote and letters outside ASCII.
    const char* bad[] = {"itens; DROP TABLE itens", "itens--", "", "1abc", "a.b.c", "nome\"x", "ação"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(TOrvekDataSet::NomeSqlValido(name));
        // Each bad name is tried as a column here and as a table on the next line, because either
        // would be pasted into the ALTER.
        EXPECT_THROW(TOrvekDataSet::NovaColuna("itens", name, "INTEGER", m_con), std::runtime_error);
        EXPECT_THROW(TOrvekDataSet::NovaColuna(name, "x", "INTEGER", m_con), std::runtime_error);
        EXPECT_THROW(TOrvekDataSet::ExcluirRegistro(name, "id", 1, m_con), std::runtime_error);
        EXPECT_THROW(TOrvekDataSet::ExcluirRegistro("itens", name, "1", m_con), std::runtime_error);
        EXPECT_THROW(TOrvekDataSet::ProximoIDCampo(name, "id", m_con), std::runtime_error);
        EXPECT_THROW(TOrvekDataSet::ExcluirTabela(name, m_con), std::runtime_error);
    }
    EXPECT_TRUE(TOrvekDataSet::NomeSqlValido("public.itens"));
    EXPECT_TRUE(TOrvekDataSet::NomeSqlValido("_x9"));
    // The loop above already requires this call to throw; the block pins the exact message, with
    // the refused name in quotes.
    try {
        TOrvekDataSet::ExcluirTabela("itens; DROP TABLE itens", m_con);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Nome inválido para o banco de dados: 'itens; DROP TABLE itens'");
    }
    // All three rows are still there, so none of the refused names ran as SQL.
    EXPECT_EQ(count(), 3);
}

TEST_P(OrvekDataSetTest, RowsIdsAndScripts)
{
    // One above the highest id, 3.
    EXPECT_EQ(TOrvekDataSet::ProximoIDCampo("itens", "id", m_con), 4);
    // Only the row with quantity 5 passes the condition; its id is 1, so the next is 2.
    EXPECT_EQ(TOrvekDataSet::ProximoIDCampo("itens", "id", m_con, "qtd < 10"), 2);
    // No row passes, and numbering starts at 1.
    EXPECT_EQ(TOrvekDataSet::ProximoIDCampo("itens", "id", m_con, "qtd < 0"), 1);
    // The value is a parameter: a quote in it is just a character.
    EXPECT_TRUE(TOrvekDataSet::ExcluirRegistro("itens", "nome", "lapis' OR '1'='1", m_con));
    // Nothing matched the text, yet the call above returned true: its result doesn't say that a
    // row was deleted.
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(TOrvekDataSet::ExcluirRegistro("itens", "nome", "lapis", m_con));
    EXPECT_TRUE(TOrvekDataSet::ExcluirRegistro("itens", "id", int64_t{1}, m_con));
    // Rows 3 and 1 are gone, which leaves only "caneta preta".
    EXPECT_EQ(count(), 1);
    // Two statements in one text; the check on the second table shows that the script didn't stop
    // after the first.
    EXPECT_TRUE(TOrvekDataSet::RodarScript("CREATE TABLE a (x INTEGER); CREATE TABLE b (y INTEGER);", m_con));
    EXPECT_TRUE(TOrvekDataSet::ExisteTabela("b", m_con));
    // Engine errors come back as plain errors with the engine's message.
    try {
        // Fails because the script above has already created this table.
        TOrvekDataSet::RodarScript("CREATE TABLE a (x INTEGER)", m_con);
        FAIL() << "no error";
    } catch (const orvek::platform::DatabaseError&) {
        // This handler stands before the general one, which would otherwise also take a
        // DatabaseError if that derives from runtime_error.
        FAIL() << "the engine's own error kind leaked";
    } catch (const std::runtime_error& e) {
        // Only the words that both engines' messages share are compared.
        EXPECT_NE(std::string(e.what()).find("already exists"), std::string::npos) << e.what();
    }
    std::unique_ptr<DatabaseQuery> q;
    // The query is handed back through the smart pointer, which was empty before the call.
    EXPECT_TRUE(TOrvekDataSet::CriarQry(q, m_con, true));
    ASSERT_TRUE(q);
    TOrvekDataSet::FreeAndNilQuery(q);
    EXPECT_FALSE(q);
    TOrvekDataSet::FreeAndNilQuery(q); // nothing for none
    // Starts with text in it to show that a successful Ping empties the message.
    std::string msg = "antes";
    EXPECT_TRUE(TOrvekDataSet::Ping(m_con, msg));
    EXPECT_EQ(msg, "");
}

TEST_P(OrvekDataSetTest, Filters)
{
    // One case: its label, the filters to apply and the ids expected in ascending order.
    struct Row {
        const char* name;
        std::vector<TFiltros> filtros;
        std::vector<int64_t> ids;
    };
    // Builds one filter; the value kind is text unless a case names another.
    auto f = [](const char* campo, const char* valor, TFlagFiltro flag, TTipoValorCampo tipo = TTipoValorCampo::mString) {
        TFiltros x;
        x.Setcampo(campo);
        x.SetValor(valor);
        x.SetFlagFiltro(flag);
        x.SetTipoValor(tipo);
        return x;
    };
    using F = TFlagFiltro;
    using T = TTipoValorCampo;
    // Expected ids follow from the fixture's rows. With two filters both must hold: "caneta" at
    // the start gives 1 and 2, a quantity of at least 10 gives 2 and 3, so only 2 is left. The
    // null checks carry the value "x" because a filter with an empty value is skipped, even for
    // mISNull. The list "1, 3" shows that a space after the comma is accepted.
    const Row rows[] = {
        {"no filters", {}, {1, 2, 3}},
        {"empty value adds nothing", {f("nome", "", F::mExato), f("qtd", "", F::mISNull)}, {1, 2, 3}},
        {"exact", {f("nome", "lapis", F::mExato)}, {3}},
        {"like start", {f("nome", "caneta", F::mLikeInicio)}, {1, 2}},
        {"like end", {f("nome", "preta", F::mLikeFim)}, {2}},
        {"like both", {f("nome", "net", F::mLikeAmbos)}, {1, 2}},
        {"like is not exact", {f("nome", "net", F::mExato)}, {}},
        {"two columns, own values", {f("nome", "caneta", F::mLikeInicio), f("qtd", "10", F::mMaiorIgualQue, T::mInteiro)}, {2}},
        {"less than", {f("qtd", "10", F::mMenorQue, T::mInteiro)}, {1}},
        {"less or equal", {f("qtd", "10", F::mMenorIguaQue, T::mInt64)}, {1, 2}},
        {"greater", {f("qtd", "5", F::mMaiorQue, T::mSmallInt)}, {2, 3}},
        {"text compares too", {f("nome", "caneta preta", F::mMaiorIgualQue)}, {2, 3}},
        {"in list", {f("id", "1, 3", F::mContem, T::mInteiro)}, {1, 3}},
        {"not in list", {f("id", "1,3", F::mNaoContem, T::mInteiro)}, {2}},
        {"is null", {f("nome", "x", F::mISNull)}, {}},
        {"is not null", {f("nome", "x", F::mISNotNull)}, {1, 2, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh query for each case, since GerarFiltros adds to the SQL it is given.
        DatabaseQuery q(m_con);
        // The condition that is true for every row gives the filters a WHERE to extend, and with
        // no filters the text is still valid SQL.
        q.setSql("SELECT id FROM itens WHERE 1=1");
        ASSERT_TRUE(TOrvekDataSet::GerarFiltros(q, row.filtros));
        // Added after the filters, because ORDER BY has to follow the WHERE; without it the engine
        // could return the ids in another order and the comparison would fail.
        q.addSqlLine("ORDER BY id");
        EXPECT_EQ(ids(q), row.ids) << q.sql();
    }
    DatabaseQuery q(m_con);
    q.setSql("SELECT id FROM itens WHERE 1=1");
    // "dez" is no integer, so the call returns false instead of raising.
    EXPECT_FALSE(TOrvekDataSet::GerarFiltros(q, {f("qtd", "dez", F::mExato, T::mInteiro)}));
    // Here the value is fine and the field name is refused.
    EXPECT_FALSE(TOrvekDataSet::GerarFiltros(q, {f("qtd) or (1=1", "1", F::mExato, T::mInteiro)}));
    // Both refusals left the SQL as it was, with no half-written condition.
    EXPECT_EQ(q.sql(), "SELECT id FROM itens WHERE 1=1");
}

TEST_P(OrvekDataSetTest, PostgresCatalogRoutines)
{
    // The SQLite run ends inside this branch; everything after it needs PostgreSQL's catalogs.
    if (!pg()) {
        // PostgreSQL-only checks raise on SQLite; the column check answers "no" elsewhere.
        EXPECT_THROW(TOrvekDataSet::ExisteIndex("itens", "ix", m_con), std::runtime_error);
        EXPECT_THROW(TOrvekDataSet::ExisteProcedure("f", m_con), std::runtime_error);
        EXPECT_THROW(TOrvekDataSet::ExisteForeinKey("fk", m_con), std::runtime_error);
        // The column exists this time, so the ALTER really runs and SQLite rejects its syntax.
        EXPECT_THROW(TOrvekDataSet::AlterarColuna("itens", "qtd", "BIGINT", m_con), std::runtime_error);
        return;
    }
    // Gives the checks below something to find, and also a view, a sequence and a table in another
    // schema that ExisteTabela must not report.
    m_con.executeScript("CREATE SEQUENCE seq_itens; CREATE INDEX ix_nome ON itens (nome);"
                        "CREATE FUNCTION f_um() RETURNS integer AS 'SELECT 1' LANGUAGE sql;"
                        "CREATE TABLE filhos (id INTEGER, pai INTEGER CONSTRAINT fk_pai REFERENCES itens(id));"
                        "CREATE SCHEMA outro; CREATE TABLE outro.so_la (x INTEGER); CREATE VIEW vitens AS SELECT id, nome FROM itens;");
    // A new PostgreSQL sequence starts at 1 and steps by 1, so two calls give 1 and then 2.
    EXPECT_EQ(TOrvekDataSet::NovoID("seq_itens", m_con), 1);
    EXPECT_EQ(TOrvekDataSet::NovoID("seq_itens", m_con), 2);
    EXPECT_TRUE(TOrvekDataSet::ExisteIndex("itens", "ix_nome", m_con));
    EXPECT_TRUE(TOrvekDataSet::ExcluirIndex("itens", "ix_nome", m_con));
    // Looks again, because ExcluirIndex returns true for a missing index as well and its result
    // alone proves no drop.
    EXPECT_FALSE(TOrvekDataSet::ExisteIndex("itens", "ix_nome", m_con));
    EXPECT_TRUE(TOrvekDataSet::ExcluirIndex("itens", "ix_nome", m_con)); // missing: True
    EXPECT_TRUE(TOrvekDataSet::ExisteProcedure("f_um", m_con));
    EXPECT_FALSE(TOrvekDataSet::ExisteProcedure("f_dois", m_con));
    EXPECT_TRUE(TOrvekDataSet::ExisteForeinKey("fk_pai", m_con));
    // The quotes stay part of a bound value; pasted into the text they would make the condition
    // true.
    EXPECT_FALSE(TOrvekDataSet::ExisteForeinKey("fk_' OR ''='", m_con));
    // Only tables of schema public count.
    EXPECT_FALSE(TOrvekDataSet::ExisteTabela("so_la", m_con));
    EXPECT_FALSE(TOrvekDataSet::ExisteTabela("vitens", m_con));
    EXPECT_FALSE(TOrvekDataSet::ExisteTabela("seq_itens", m_con));

    // From the declaration VARCHAR(40).
    EXPECT_EQ(TOrvekDataSet::ColunaTamanho("itens", "nome", m_con), 40);
    EXPECT_EQ(TOrvekDataSet::ColunaTamanho("itens", "qtd", m_con), 0); // no length
    EXPECT_EQ(TOrvekDataSet::ColunaTamanho("itens", "nada", m_con), 0);
    // The primary key column is declared NOT NULL; nome has no such mark.
    EXPECT_TRUE(TOrvekDataSet::ColunaEstaNotNULL("itens", "id", m_con));
    EXPECT_FALSE(TOrvekDataSet::ColunaEstaNotNULL("itens", "nome", m_con));
    // The catalog's spelling for a column declared VARCHAR. The part "varying" alone fails as an
    // exact search and passes with tmLike.
    EXPECT_TRUE(TOrvekDataSet::ColunaDoTipo("itens", "nome", "character varying", m_con, TModeBusca::tmExato));
    EXPECT_FALSE(TOrvekDataSet::ColunaDoTipo("itens", "nome", "varying", m_con, TModeBusca::tmExato));
    EXPECT_TRUE(TOrvekDataSet::ColunaDoTipo("itens", "nome", "varying", m_con, TModeBusca::tmLike));
    EXPECT_FALSE(TOrvekDataSet::ColunaDoTipo("itens", "nome", "integer", m_con, TModeBusca::tmLike));
    // A missing column ends the call before the type is compared.
    EXPECT_FALSE(TOrvekDataSet::ColunaDoTipo("itens", "nada", "integer", m_con, TModeBusca::tmLike));
    EXPECT_TRUE(TOrvekDataSet::AlterarColuna("itens", "qtd", "BIGINT", m_con));
    // The type is read back from the catalog, so this checks the change itself and not only the
    // returned true.
    EXPECT_TRUE(TOrvekDataSet::ColunaDoTipo("itens", "qtd", "bigint", m_con, TModeBusca::tmExato));

    // The whole text is compared, spaces included, so a change to the wording of the block must be
    // made here too.
    const std::string sql = TOrvekDataSet::SQLNovaColunaSeNaoExistir("itens", "obs", "VARCHAR(10)");
    EXPECT_EQ(sql, "DO $$ BEGIN IF NOT EXISTS (SELECT column_name FROM information_schema.columns WHERE "
                   "table_schema='public' AND table_name='itens' AND column_name='obs') THEN ALTER TABLE itens ADD "
                   "COLUMN obs VARCHAR(10); END IF; END $$");
    // The block has semicolons between its $$ marks, so RodarScript must not split it there; cut
    // apart it would be invalid SQL.
    TOrvekDataSet::RodarScript(sql, m_con);
    TOrvekDataSet::RodarScript(sql, m_con); // the second run adds nothing
    EXPECT_TRUE(TOrvekDataSet::ExisteColuna("itens", "obs", m_con));
}

// The function turns the parameter into the test's suffix, so a report names the engine and not an
// index. GoogleTest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Engines, OrvekDataSetTest, ::testing::Values(Engine::kSqlite, Engine::kPostgres),
                         [](const auto& info) { return info.param == Engine::kSqlite ? "SQLite" : "PostgreSQL"; });

TEST(OrvekDataSetOtherTest, UnknownDriverAndGuid)
{
    DatabaseConnection c;
    // No database is set: the driver id alone decides the next two answers, a raise for the table
    // and false for the column.
    c.params().set("DriverID", "MSSQL");
    EXPECT_THROW(TOrvekDataSet::ExisteTabela("t", c), std::runtime_error);
    EXPECT_FALSE(TOrvekDataSet::ExisteColuna("t", "c", c));
    std::string msg;
    // Ping reports failure through its result and the message, not by raising, and the text names
    // the driver.
    EXPECT_FALSE(TOrvekDataSet::Ping(c, msg));
    EXPECT_NE(msg.find("MSSQL"), std::string::npos);

    const std::string g = TOrvekDataSet::GetGUID();
    // 32 hexadecimal digits, 4 hyphens and 2 braces make 38.
    ASSERT_EQ(g.size(), 38u);
    EXPECT_EQ(g.front(), '{');
    EXPECT_EQ(g.back(), '}');
    // Letters must be upper case; a lower-case digit would be found here.
    EXPECT_EQ(g.find_first_not_of("{}-0123456789ABCDEF"), std::string::npos) << g;
    // A second call must give another value.
    EXPECT_NE(g, TOrvekDataSet::GetGUID());
}

TEST(OrvekDataSetOtherTest, FilterOperatorsAndValues)
{
    using F = TFlagFiltro;
    using T = TTipoValorCampo;
    using orvek::platform::DbValue;
    // One case: the flag, the operator text it yields with its spaces, and the value expected for
    // the input "ab". Only the three like flags add a percent sign, on the side that may vary:
    // mLikeInicio gives "ab%".
    struct Row {
        F flag;
        const char* op;
        DbValue texto;
    } rows[] = {
        {F::mExato, " = ", std::string("ab")},          {F::mLikeInicio, " like ", std::string("ab%")},
        {F::mLikeFim, " like ", std::string("%ab")},    {F::mLikeAmbos, " like ", std::string("%ab%")},
        {F::mMenorQue, " < ", std::string("ab")},       {F::mMenorIguaQue, " <= ", std::string("ab")},
        {F::mMaiorQue, " > ", std::string("ab")},       {F::mMaiorIgualQue, " >= ", std::string("ab")},
        {F::mContem, " in ", std::string("ab")},        {F::mNaoContem, " not in ", std::string("ab")},
        {F::mISNull, " IS NULL ", std::string("ab")},   {F::mISNotNull, " IS NOT NULL ", std::string("ab")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.op);
        EXPECT_EQ(TRetornoOperadorFiltro::OperadorToString(row.flag), row.op);
        EXPECT_EQ(TRetornoOperadorFiltro::FlagOperadorLike(row.flag, "ab", T::mString), row.texto);
        // Other kinds convert whatever the flag.
        EXPECT_EQ(TRetornoOperadorFiltro::FlagOperadorLike(row.flag, "12", T::mInteiro), DbValue(int64_t{12}));
    }
    // A comma is read as the decimal separator, so "1,5" is 1.5.
    EXPECT_EQ(TRetornoOperadorFiltro::FlagOperadorLike(F::mExato, "1,5", T::mFloat), DbValue(1.5));
    {
        // A desktop session's locale must not change what a filter reads.
        orvek::testing::ScopedCommaLocale brasil;
        // Without this check a machine lacking the locale would run the lines below under the
        // ordinary one and prove nothing.
        ASSERT_TRUE(brasil.active()) << brasil.why();
        // Under a comma locale the C library's number parsing would stop at the point and give 1;
        // both spellings must still give 1.5.
        EXPECT_EQ(TRetornoOperadorFiltro::FlagOperadorLike(F::mExato, "1.5", T::mFloat), DbValue(1.5));
        EXPECT_EQ(TRetornoOperadorFiltro::FlagOperadorLike(F::mExato, "1,5", T::mFloat), DbValue(1.5));
        // Leading space is refused, although the C library's parsing functions would skip it.
        EXPECT_THROW(TRetornoOperadorFiltro::FlagOperadorLike(F::mExato, " 1.5", T::mFloat), std::runtime_error);
    }
    // A boolean is passed on as an integer, here 1.
    EXPECT_EQ(TRetornoOperadorFiltro::FlagOperadorLike(F::mExato, "True", T::mBoolean), DbValue(int64_t{1}));
    EXPECT_EQ(TRetornoOperadorFiltro::FlagOperadorLike(F::mExato, "9000000000", T::mInt64),
              DbValue(int64_t{9000000000}));
    // The largest 16-bit value is 32767, so 40000 must raise and not wrap to a negative number.
    EXPECT_THROW(TRetornoOperadorFiltro::FlagOperadorLike(F::mExato, "40000", T::mSmallInt), std::runtime_error);
    // The same digits fit mInt64 above but exceed 2147483647, the limit of 32 bits.
    EXPECT_THROW(TRetornoOperadorFiltro::FlagOperadorLike(F::mExato, "9000000000", T::mInteiro), std::runtime_error);
    // A word that is no boolean raises instead of counting as false.
    EXPECT_THROW(TRetornoOperadorFiltro::FlagOperadorLike(F::mExato, "talvez", T::mBoolean), std::runtime_error);
}

} // namespace
