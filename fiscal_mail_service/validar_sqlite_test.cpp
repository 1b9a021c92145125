// Tests of the schema upkeep of Transmissoes.db on real SQLite files built at
// the versions the fiscal library has shipped.
#include "fiscal_mail_service/validar_sqlite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <stdexcept>

#include "fiscal_mail_service/transmissoes_fixture.h"

namespace {

using orvek::platform::DatabaseConnection;
using Colunas = std::vector<std::string>;

// Compared as a whole vector, so a rebuild must keep the order of the columns as well as their
// names.
const Colunas kNotas19 = {"ID_REQUISICAO", "chave",          "tpEmis",   "tpAmb",      "serie_certificado",
                          "csc_token",     "id_token",       "versao_qrcode", "copia_xml", "copia_xml_orig",
                          "obs",           "xml",            "xml_orig", "estacao",    "userwindows",
                          "ip_estacao",    "data_operacao",  "cstat",    "xmotivo"};
// The last four are the columns that rows from version 10 lack and that the upkeep has to fill.
const Colunas kEmails16 = {"guid",      "data",      "usuario_smtp",  "host_smtp",     "senha",  "ssl",
                           "tls",       "auto_seguro", "porta",       "EmailEnvio",    "NomeEnvio",
                           "EmailResposta", "SituacaoEnvio", "SyncBD", "Assunto",      "Tentativas"};
// The whole set of tables: an equal list also proves that no working copy of a rebuild stayed
// behind.
const Colunas kTabelas = {"Emails", "Emails_Anexos", "Emails_Body", "Emails_Copia", "Emails_Destinos", "Notas",
                          "VersaoBD"};

// GoogleTest makes a new fixture object for each test, so every test has its own b. The upkeep
// works through b.servico, and the tests look at the result through the helpers of b.
class ValidarSQLiteTest : public ::testing::Test {
protected:
    TValidarSQLite novo()
    {
        // The written return type matters: a lambda without it would deduce DatabaseConnection by
        // value, not the b.servico whose state rodar() checks. The captured this ties the
        // validator to the fixture's lifetime.
        return TValidarSQLite([this]() -> DatabaseConnection& { return b.servico; });
    }
    // One run of the upkeep; "" or the message it raised.
    std::string rodar(TValidarSQLite& v)
    {
        // A rebuild that fails does not end up here: ValidarBancoDLL still answers True and only
        // Processamento tells. Tests of failed rebuilds therefore keep their own validator and
        // read its lines after this returns "".
        try {
            EXPECT_TRUE(v.ValidarBancoDLL());
        } catch (const std::exception& e) {
            EXPECT_FALSE(b.servico.connected());
            return e.what();
        }
        EXPECT_FALSE(b.servico.connected()); // closed at the end in every case
        return "";
    }
    std::string rodar()
    {
        // The validator and its Processamento are gone on return, so this form suits tests that
        // need just the raised message.
        TValidarSQLite v = novo();
        return rodar(v);
    }
    void esperarVersao23()
    {
        EXPECT_EQ(b.versao(), 23);
        EXPECT_EQ(b.tabelas(), kTabelas);
        EXPECT_EQ(b.colunas("Notas"), kNotas19);
        EXPECT_EQ(b.colunas("Emails"), kEmails16);
        // Here the number of columns is compared, not their names; the streamed t names the table
        // in a failure.
        for (const char* t : {"Emails_Destinos", "Emails_Anexos", "Emails_Body", "Emails_Copia"})
            EXPECT_EQ(b.colunas(t).size(), 3u) << t;
    }

    transmissoes_fixture::BancoTransmissoes b;
};

TEST_F(ValidarSQLiteTest, AnAbsentDatabaseIsBuiltToVersion23InOneRun)
{
    ASSERT_FALSE(std::filesystem::exists(b.arquivo()));
    EXPECT_EQ(rodar(), "");
    esperarVersao23();
    EXPECT_EQ(b.colunas("Emails_Destinos"), (Colunas{"id", "guid_email", "email_destino"}));
    // The queue's defaults: a new row is queued ("G"), unsynchronised, untried.
    b.sql("INSERT INTO Emails (guid, usuario_smtp, host_smtp, senha) VALUES ('g1', 'u', 'h', 's')");
    // "G00" is SituacaoEnvio 'G', SyncBD 0 and Tentativas 0 joined. A NULL in one of them would
    // make the whole text NULL.
    EXPECT_EQ(b.texto("SELECT SituacaoEnvio || SyncBD || Tentativas FROM Emails"), "G00");

    // At 23 a run changes nothing.
    const std::string esquema = b.texto("SELECT group_concat(sql, ';') FROM sqlite_master");
    EXPECT_EQ(rodar(), "");
    EXPECT_EQ(b.texto("SELECT group_concat(sql, ';') FROM sqlite_master"), esquema);
    // The schema text would be equal even after a rebuild that lost the rows, so the row inserted
    // between the two runs is counted as well.
    EXPECT_EQ(b.numero("SELECT count(*) FROM Emails"), 1);
}

TEST_F(ValidarSQLiteTest, Version10GainsTheNewEmailColumnsAndKeepsItsRows)
{
    b.versao10();
    // Row a has a value in each of the twelve old columns; row b has NULL wherever it can, to show
    // that both kinds come through.
    b.sql("INSERT INTO Emails (guid, data, usuario_smtp, host_smtp, senha, ssl, tls, auto_seguro, porta, EmailEnvio, "
          "NomeEnvio, EmailResposta) VALUES "
          "('a', '2024-05-01 08:00:00', 'user', 'smtp.x', 'ABCDEF', 1, 0, 1, 465, 'de@x.com', 'Loja', 'r@x.com'),"
          "('b', NULL, 'u2', 'h2', 'S2', NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    // In SQLite, || with a NULL gives NULL and group_concat skips NULLs, so this text holds row a
    // alone. Row b is covered by the count at the end of the test.
    const std::string antes = b.texto("SELECT group_concat(guid || data || usuario_smtp || host_smtp || senha || ssl || "
                                      "tls || auto_seguro || porta || EmailEnvio || NomeEnvio || EmailResposta) "
                                      "FROM Emails");
    EXPECT_EQ(rodar(), "");
    esperarVersao23();
    EXPECT_EQ(b.texto("SELECT group_concat(guid || data || usuario_smtp || host_smtp || senha || ssl || tls || "
                      "auto_seguro || porta || EmailEnvio || NomeEnvio || EmailResposta) FROM Emails"),
              antes);
    // Read "a:G0Envio NF-e0" as guid a, SituacaoEnvio G, SyncBD 0, Assunto "Envio NF-e",
    // Tentativas 0: rows older than these columns get the same values in them.
    EXPECT_EQ(b.texto("SELECT group_concat(guid || ':' || SituacaoEnvio || SyncBD || Assunto || Tentativas, ',') "
                      "FROM (SELECT * FROM Emails ORDER BY guid)"),
              "a:G0Envio NF-e0,b:G0Envio NF-e0");
    // The one match is row b: its NULLs must stay NULL and not turn into '' or 0.
    EXPECT_EQ(b.numero("SELECT count(*) FROM Emails WHERE data IS NULL AND porta IS NULL"), 1);
}

TEST_F(ValidarSQLiteTest, Version18RebuildsNotasWithEveryValueAndDropsALeftoverCopy)
{
    b.versao18();
    // The leftover table takes a name the upkeep must be able to clear. The Emails row has an
    // Assunto and a SituacaoEnvio other than the defaults, so a step that overwrote them would
    // show.
    b.sql("CREATE TABLE sqlitestudio_temp_table AS SELECT 1 AS resto;"
          "INSERT INTO Emails (guid, usuario_smtp, host_smtp, senha, Assunto, SituacaoEnvio) "
          "VALUES ('e', 'u', 'h', 's', 'Assunto próprio', 'E')");
    // quote() turns NULL into the text NULL and keeps 1 apart from '1', so a row with NULLs stays
    // in the comparison and a changed type is noticed. The inner ORDER BY keeps the text
    // independent of the order in which the rows were copied.
    const char* kNotas = "SELECT group_concat(quote(chave) || quote(tpEmis) || quote(tpAmb) || quote(cstat) || "
                         "quote(xmotivo) || quote(obs) || quote(xml) || quote(data_operacao) || quote(ip_estacao), "
                         "'|') FROM (SELECT * FROM Notas ORDER BY chave)";
    const std::string antes = b.texto(kNotas);
    TValidarSQLite v = novo();
    EXPECT_EQ(rodar(v), "");
    // Needed beside the "" above, since a rolled back rebuild also returns "".
    EXPECT_TRUE(v.Processamento().empty());
    esperarVersao23();
    EXPECT_EQ(b.texto(kNotas), antes);
    EXPECT_EQ(b.numero("SELECT count(*) FROM Notas WHERE ID_REQUISICAO IS NULL"), 2);
    EXPECT_EQ(b.texto("SELECT Assunto || SituacaoEnvio || Tentativas FROM Emails"), "Assunto próprioE0");
}

TEST_F(ValidarSQLiteTest, FilesThatAreNoDatabaseRaiseAndStayAsTheyWere)
{
    // The contents are std::string with a given length because the second text has NUL bytes
    // inside: 15 characters, a NUL and 4 more bytes make 20. Built from a plain char pointer it
    // would stop at 15.
    struct Row {
        const char* name;
        std::string contents;
    } rows[] = {
        {"garbage", std::string(4096, '\x5a')},
        {"truncated database", std::string("SQLite format 3\0\x10\x00\x01\x01", 20)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            // The inner block closes the stream, so the bytes are on disk before the upkeep opens
            // the file; trunc removes what the row before left.
            std::ofstream out(b.arquivo(), std::ios::binary | std::ios::trunc);
            out << row.contents;
        }
        EXPECT_NE(rodar(), "");
        EXPECT_EQ(orvek::testing::readFile(b.arquivo()), row.contents);
    }
}

TEST_F(ValidarSQLiteTest, AMissingNotasIsCreatedAgainAndTheNextRunReplaysTheSteps)
{
    ASSERT_EQ(rodar(), "");
    b.sql("DROP TABLE Notas");
    EXPECT_EQ(rodar(), "");
    // Creating Notas again puts the version back from 23 to 1, with the table in its 18-column
    // form. The second run then goes from 1 to 23 over mail tables that already have their current
    // form.
    EXPECT_EQ(b.versao(), 1);
    EXPECT_EQ(b.colunas("Notas").size(), 18u);
    EXPECT_EQ(rodar(), "");
    esperarVersao23();
}

TEST_F(ValidarSQLiteTest, AVersionTableWithoutARowGetsOneAndTheStepsDoNotRepeat)
{
    b.versao18();
    b.sql("DELETE FROM VersaoBD");
    EXPECT_EQ(rodar(), "");
    // Exactly one row: the version is inserted once and not again by each later step.
    EXPECT_EQ(b.numero("SELECT count(*) FROM VersaoBD"), 1);
    esperarVersao23();
}

TEST_F(ValidarSQLiteTest, StoredVersionsOfAnyShape)
{
    // valor is pasted into the UPDATE as SQL, so the text row brings its own quotes. 4294967296 is
    // 2 to the power 32, whose low 32 bits are 0: cut to an int it would look like version 0 and
    // the steps would run, giving 19 columns instead of 18.
    struct Row {
        const char* name;
        const char* valor;
        bool raises;
        size_t colunasNotas; // 18: nothing ran; 19: the steps ran
    } rows[] = {
        {"null", "NULL", false, 19},
        {"negative", "-7", false, 19},
        {"beyond 32 bits, not wrapped to 0", "4294967296", false, 18},
        {"text", "'vinte e três'", true, 18},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one database file, so these tables go before versao10() sets up the old
        // state again.
        b.sql("DROP TABLE IF EXISTS VersaoBD; DROP TABLE IF EXISTS Notas; DROP TABLE IF EXISTS Emails;");
        b.versao10();
        b.sql(std::string("UPDATE VersaoBD SET versao = ") + row.valor);
        EXPECT_EQ(rodar() != "", row.raises);
        // For the text row, 18 shows that the error comes before Notas is changed.
        EXPECT_EQ(b.colunas("Notas").size(), row.colunasNotas);
    }
}

TEST_F(ValidarSQLiteTest, AnErrorInAStepRaisesAndKeepsWhatTheStepsBeforeDid)
{
    // Version 15 claims the Emails tables exist; without them step 16 fails,
    // after step 1 has made Notas again.
    b.sql("CREATE TABLE VersaoBD (versao INTEGER); INSERT INTO VersaoBD VALUES (15);");
    // One check for two things: if nothing was raised, rodar() gives "" and find answers npos too.
    EXPECT_NE(rodar().find("Emails"), std::string::npos);
    // The 1 written by step 1 outlives the later error, so the steps are not one transaction and
    // the stored version can go down from 15.
    EXPECT_EQ(b.versao(), 1);
    EXPECT_EQ(b.colunas("Notas").size(), 18u);
}

TEST_F(ValidarSQLiteTest, ARefusedNotasRebuildKeepsTheTableAndIsTriedAgainAtTheNextRun)
{
    b.versao18();
    // The extra column is filled from tpEmis, so each row has a value of its own to look for
    // afterwards: P1 and P9.
    b.sql("ALTER TABLE Notas ADD COLUMN protocolo VARCHAR(20); UPDATE Notas SET protocolo = 'P' || tpEmis;");
    TValidarSQLite v = novo();
    EXPECT_EQ(rodar(v), "");
    ASSERT_EQ(v.Processamento().size(), 1u);
    EXPECT_NE(v.Processamento()[0].find("Ao Verificar BD a tabela Notas tem a coluna \"protocolo\""),
              std::string::npos)
        << v.Processamento()[0];
    // Notas with all its rows and no copy; the later steps did their work but
    // wrote no version at or above 19.
    EXPECT_EQ(b.colunas("Notas").size(), 19u);
    // The 19 columns counted above are the old 18 plus protocolo, the same number as in the new
    // form; these values prove it is still the old table.
    EXPECT_EQ(b.texto("SELECT group_concat(protocolo) FROM (SELECT * FROM Notas ORDER BY chave)"), "P1,P9");
    EXPECT_EQ(b.tabelas(), kTabelas);
    EXPECT_EQ(b.colunas("Emails"), kEmails16);
    EXPECT_EQ(b.versao(), 18);

    // The next run refuses again, and leaves the mail tables, already in
    // their current form, where they are (a rebuild gives a table new pages).
    const char* kPaginas = "SELECT group_concat(name || rootpage) FROM sqlite_master WHERE type = 'table'";
    const std::string paginas = b.texto(kPaginas);
    TValidarSQLite outra = novo();
    EXPECT_EQ(rodar(outra), "");
    // A fresh validator starts with an empty list, so equality means this run added the same
    // single line again.
    EXPECT_EQ(outra.Processamento(), v.Processamento());
    EXPECT_EQ(b.texto(kPaginas), paginas);
    EXPECT_EQ(b.versao(), 18);

    // With the offending column gone, the held version 18 is enough for the next run to take up
    // the Notas rebuild; nothing else has to be reset.
    b.sql("ALTER TABLE Notas DROP COLUMN protocolo");
    EXPECT_EQ(rodar(), "");
    esperarVersao23();
    EXPECT_EQ(b.numero("SELECT count(*) FROM Notas"), 2);
}

TEST_F(ValidarSQLiteTest, AFailedEmailsRebuildRollsBackAndHoldsTheVersionBelowIt)
{
    // The two rows fail at different points: prioridade is refused because the new form has no
    // such column, while the NULL usuario_smtp, allowed by the old table, breaks NOT NULL when the
    // row is copied. linha is the text expected in the Processamento line.
    struct Row {
        const char* name;
        const char* emails; // the Emails table at version 20
        const char* linha;
    } rows[] = {
        {"a column the new form lacks",
         "CREATE TABLE Emails(guid varchar(40) PRIMARY KEY, usuario_smtp VARCHAR(60) NOT NULL, host_smtp "
         "VARCHAR(60) NOT NULL, senha VARCHAR(100) NOT NULL, EmailEnvio VARCHAR(200), SituacaoEnvio VARCHAR(1) "
         "DEFAULT 'G' NOT NULL, SyncBD BOOLEAN DEFAULT 0 NOT NULL, Assunto VARCHAR(100), Tentativas INTEGER NOT NULL "
         "DEFAULT 0, prioridade INTEGER);"
         "INSERT INTO Emails (guid, usuario_smtp, host_smtp, senha, prioridade) VALUES ('g', 'u', 'h', 's', 3);",
         "tem a coluna \"prioridade\""},
        {"a row the new form rejects",
         "CREATE TABLE Emails(guid varchar(40) PRIMARY KEY, usuario_smtp VARCHAR(60), host_smtp VARCHAR(60) NOT "
         "NULL, senha VARCHAR(100) NOT NULL, EmailEnvio VARCHAR(200), SituacaoEnvio VARCHAR(1) DEFAULT 'G' NOT "
         "NULL, SyncBD BOOLEAN DEFAULT 0 NOT NULL, Assunto VARCHAR(100), Tentativas INTEGER NOT NULL DEFAULT 0);"
         "INSERT INTO Emails (guid, usuario_smtp, host_smtp, senha) VALUES ('g', NULL, 'h', 's');",
         "NOT NULL"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        b.sql("DROP TABLE IF EXISTS Emails; DROP TABLE IF EXISTS VersaoBD; DROP TABLE IF EXISTS Notas;"
              "DROP TABLE IF EXISTS Emails_Destinos;");
        // Starts from a complete version 23, so that the old Emails table and the version set back
        // to 20 are the only differences the next run meets.
        ASSERT_EQ(rodar(), "");
        b.sql(std::string("DROP TABLE Emails; UPDATE VersaoBD SET versao = 20;") + row.emails);
        const std::string esquema = b.texto("SELECT sql FROM sqlite_master WHERE name = 'Emails'");
        TValidarSQLite v = novo();
        EXPECT_EQ(rodar(v), "");
        // A single line also shows that the rebuilds after the failed one reported nothing.
        ASSERT_EQ(v.Processamento().size(), 1u);
        EXPECT_NE(v.Processamento()[0].find(row.linha), std::string::npos) << v.Processamento()[0];
        EXPECT_EQ(b.texto("SELECT sql FROM sqlite_master WHERE name = 'Emails'"), esquema);
        EXPECT_EQ(b.numero("SELECT count(*) FROM Emails"), 1);
        EXPECT_EQ(b.tabelas(), kTabelas); // no New_Emails left behind
        // Steps 22 and 23 still rebuilt their tables, but the version stays.
        EXPECT_EQ(b.versao(), 20);
    }
}

TEST_F(ValidarSQLiteTest, TheClientLibraryCheckLooksInTheFolderOfItsOrigin)
{
    TValidarSQLite v = novo();
    EXPECT_FALSE(v.ValidarSQL_DLL(TOrigemBD::BD_OrvekDLL));
    ASSERT_EQ(v.Processamento().size(), 1u);
    // regex_match must cover the whole line, for example "01/05/2024 08:00:00:000 Não Foi Possível
    // encontrar sqlite3.dll", with a colon before the milliseconds.
    EXPECT_TRUE(std::regex_match(v.Processamento()[0],
                                 std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d:\d{3} Não Foi Possível encontrar sqlite3\.dll)")))
        << v.Processamento()[0];
    // One byte of content is enough, since the check asks whether the file is there and does not
    // load it.
    b.root.writeFile("C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\BD\\sqlite3.dll", "x");
    EXPECT_TRUE(v.ValidarSQL_DLL(TOrigemBD::BD_OrvekDLL));
    // The file in the fiscal library's folder does not count for the other origin.
    EXPECT_FALSE(v.ValidarSQL_DLL(TOrigemBD::BD_Checkout));
    b.root.writeFile("C:\\ORVEKSISTEMAS\\OrvekCheckout\\BD\\sqlite3.dll", "x");
    EXPECT_TRUE(v.ValidarSQL_DLL(TOrigemBD::BD_Checkout));
    // Two lines for the two False answers; the True ones add none.
    EXPECT_EQ(v.Processamento().size(), 2u);
}

} // namespace
