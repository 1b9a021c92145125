// Tests of the record copies between queries on a real SQLite file and tables
// kept in memory.
#include "foundation/orvek_data_set.h"

#include <gtest/gtest.h>

#include "testing/scoped_orvek_root.h"

namespace {
using orvek::platform::DatabaseConnection;
using orvek::platform::DatabaseQuery;
using orvek::platform::DbValue;
using orvek::platform::FieldKind;
using orvek::platform::RecordState;
using orvek::platform::valueAsInt64;
using orvek::platform::valueAsString;
using TTabela = TOrvekDataSet::TTabelaMemoria;

// Checks the record copies of TOrvekDataSet against rows read from a SQLite file. SetUp builds a
// table of two rows before each test, query() hands out an open select on it, and each test
// supplies its own in-memory tables. The tests pin how fields are paired, which states a copy
// accepts and what is left in the table after a failure.
class OrvekDataSetMemoriaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SQLite creates a missing database file but not a missing folder, so a file is written
        // into DADOS before the database is opened there.
        m_root.writeFile("C:\\DADOS\\leia.txt", "");
        m_con.params().set("DriverID", "SQLite");
        m_con.params().set("Database", "C:\\DADOS\\teste.db");
        // The second quantity is above 2147483647, the 32-bit limit; SQLite stores it without
        // trouble, and only a kInteger field refuses it.
        m_con.executeScript("CREATE TABLE itens (id INTEGER, nome VARCHAR(40), qtd INTEGER);"
                            "INSERT INTO itens VALUES (1, 'caneta', 5);"
                            "INSERT INTO itens VALUES (2, 'lapis', 3000000000);");
    }
    DatabaseQuery query(const std::string& sql)
    {
        DatabaseQuery q(m_con);
        q.setSql(sql);
        q.open();
        return q;
    }

    // Declared before the connection, so it is destroyed after it and the database file's root
    // outlives its user.
    orvek::testing::ScopedOrvekRoot m_root;
    DatabaseConnection m_con;
};

TEST_F(OrvekDataSetMemoriaTest, StateGivesUpdateOnlyForEdit)
{
    EXPECT_EQ(TOrvekDataSet::StateDataToTipoComando(RecordState::kEdit), TTipoComando::tcUpdate);
    // Browse and key search count as inserts too, not just kInsert.
    for (RecordState s : {RecordState::kBrowse, RecordState::kInsert, RecordState::kSetKey})
        EXPECT_EQ(TOrvekDataSet::StateDataToTipoComando(s), TTipoComando::tcInserir);
}

TEST_F(OrvekDataSetMemoriaTest, DataSetCopiesFieldsWhoseNamesMatchByPosition)
{
    DatabaseQuery q = query("SELECT id, nome, qtd FROM itens WHERE id = 1");
    // "Nome" matches at position 1; position 2 is named otherwise and stays NULL.
    TTabela t("mem", {{"ID", FieldKind::kLargeInt}, {"Nome", FieldKind::kString}, {"quantidade", FieldKind::kLargeInt}});
    EXPECT_TRUE(TOrvekDataSet::TrazerDadosDataSet(q, t));
    ASSERT_EQ(t.recordCount(), 1u);
    // Moves to the copied record before its values are read.
    t.first();
    EXPECT_EQ(valueAsInt64(t.value(0)), 1);
    EXPECT_EQ(valueAsString(t.value(1)), "caneta");
    EXPECT_TRUE(orvek::platform::isNull(t.value(2)));
}

TEST_F(OrvekDataSetMemoriaTest, DataSetStopsAtAValueThatDoesNotFitAndKeepsTheRecordsBefore)
{
    DatabaseQuery q = query("SELECT id, nome, qtd FROM itens ORDER BY id");
    // The same names as the query but 32-bit numbers, so every field pairs up and only the second
    // row's quantity fails.
    TTabela t("mem", {{"id", FieldKind::kInteger}, {"nome", FieldKind::kString}, {"qtd", FieldKind::kInteger}});
    EXPECT_THROW(TOrvekDataSet::TrazerDadosDataSet(q, t), std::exception);   // 3000000000 in 32 bits
    // The first row was already posted; the second was cancelled, which also brings the table back
    // to browse state.
    EXPECT_EQ(t.recordCount(), 1u);
    EXPECT_EQ(t.state(), RecordState::kBrowse);
}

TEST_F(OrvekDataSetMemoriaTest, FDQueryCopiesMatchingFieldsButNeverTheId)
{
    TTabela origem("origem", {{"id", FieldKind::kInteger}, {"nome", FieldKind::kString}, {"qtd", FieldKind::kInteger}});
    origem.append();
    // A value the destination could only hold if the ID had been copied.
    origem.setValue(0, DbValue(int64_t{99}));
    origem.setValue(1, DbValue(std::string("borracha")));
    origem.setValue(2, DbValue(int64_t{4}));
    origem.post();
    TTabela destino("destino", {{"ID", FieldKind::kInteger}, {"NOME", FieldKind::kString}, {"outro", FieldKind::kInteger}});
    EXPECT_THROW(TOrvekDataSet::TrazerDadosFDQuery(destino, origem), std::exception);   // not in edit
    // The same call that has just failed works once a record is open.
    destino.append();
    TOrvekDataSet::TrazerDadosFDQuery(destino, origem);
    EXPECT_TRUE(orvek::platform::isNull(destino.value(0)));
    EXPECT_EQ(valueAsString(destino.value(1)), "borracha");
    EXPECT_TRUE(orvek::platform::isNull(destino.value(2)));
}

TEST_F(OrvekDataSetMemoriaTest, CopiarRegistroTabelaNeedsEditAndCancelsOnFailure)
{
    DatabaseQuery q = query("SELECT id, nome FROM itens WHERE id = 2");
    // Neither field name matches the query's, yet both get values: this copy goes by position
    // only.
    TTabela t("mem", {{"codigo", FieldKind::kInteger}, {"descricao", FieldKind::kString}});
    try {
        TOrvekDataSet::CopiarRegistroTabela(q, t);
        // FAIL returns from the test instead of throwing, so the handler below can't hide it.
        FAIL() << "a table in browse state took the record";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Tabela de Destino não está em Edição.");
    }
    t.append();
    EXPECT_TRUE(TOrvekDataSet::CopiarRegistroTabela(q, t));
    EXPECT_EQ(valueAsInt64(t.value(0)), 2);
    EXPECT_EQ(valueAsString(t.value(1)), "lapis");
    // The copy leaves the record open, so the test posts it; the edit below needs a stored record.
    t.post();

    // More query fields than the table has: the edit is cancelled.
    DatabaseQuery largo = query("SELECT id, nome, qtd FROM itens WHERE id = 1");
    t.first();
    t.edit();
    try {
        // The first two values fit, and "lapis" is overwritten with "caneta" before the third
        // field, at index 2, fails.
        TOrvekDataSet::CopiarRegistroTabela(largo, t);
        FAIL() << "a copy past the table's last field succeeded";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Não Foi Possível Copiar os Registros.");
    }
    EXPECT_EQ(t.state(), RecordState::kBrowse);
    // The old name is back, which shows that cancel undid the fields already copied and not just
    // the failing one.
    EXPECT_EQ(valueAsString(t.value(1)), "lapis");
}

TEST_F(OrvekDataSetMemoriaTest, AcertaTypeCamposReportsTheFirstFieldThatFails)
{
    TTabela t("clientes", {{"nome", FieldKind::kString}, {"preco", FieldKind::kCurrency}});
    t.append();
    t.setValue(0, DbValue(std::string("a")));
    t.setValue(1, DbValue(2.5));
    t.post();
    std::vector<std::string> lista;
    t.first();
    // Browse state: the first write back fails and names the table and field.
    EXPECT_FALSE(TOrvekDataSet::AcertaTypeCampos(t, lista));
    // Only one entry although the table has two fields: the routine stops at the first failure.
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_NE(lista[0].find(" clientes Field nome"), std::string::npos) << lista[0];
    lista.clear();
    // With the record in edit the same write back succeeds for both fields and the list stays
    // empty.
    t.edit();
    EXPECT_TRUE(TOrvekDataSet::AcertaTypeCampos(t, lista));
    EXPECT_TRUE(lista.empty());
}

} // namespace
