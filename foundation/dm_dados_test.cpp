// Tests of the data module on a real Config.db and a real PostgreSQL database
// named by a SERVIDOR.INI with a scrambled login.
#include "foundation/dm_dados.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/maquina_util.h"
#include "foundation/orvek_data_set.h"
#include "foundation/orvek_util_criptografia.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_pg_database.h"

namespace {
using orvek::platform::DatabaseConnection;
using orvek::platform::formatTimestamp;
using orvek::platform::valueAsString;

// Runs the data module against real databases and checks the outcome through a second connection,
// so that what counts is what another program would see. DMDadosTest repeats its cases on SQLite
// and PostgreSQL with a fixed identity and version. DMDadosFailureTest covers settings that cannot
// connect, refused logins and the default sources. The fixtures release the settings singleton
// after each test, because it would otherwise carry values into the next.
enum class Engine { kSqlite, kPostgres };
constexpr const char* kServidorIni = "C:\\VELTRA\\SERVIDOR.INI";

// Members are destroyed in reverse order: both connections go before the PostgreSQL database and
// the file root they work on. That is why m_root and m_pg are declared first.
class DMDadosTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (pg()) {
            m_pg = std::make_unique<orvek::testing::ScopedPgDatabase>();
            // ASSERT leaves SetUp at once, so a server that cannot be used gives its own message
            // instead of a row of later failures.
            ASSERT_TRUE(m_pg->ok()) << m_pg->error();
            writeServidorIni(m_pg->password());
            m_dm.FServidorIni = kServidorIni;
            // The second connection gets its parameters directly and not through SERVIDOR.INI, so
            // it does not depend on the reader being tested.
            m_peer.params() = m_pg->params();
        } else {
            m_dm.FServidorIni = "SQLite";
            m_peer.params().set("DriverID", "SQLite");
            m_peer.params().set("Database", TDMDados::kConfigDb);
        }
        // The lambda reads m_id at each call, so a test could change the identity between two
        // stamps.
        m_dm.SetFonteIdentidade([this] { return m_id; });
        m_dm.SetFonteVersao([] { return std::string("3.0.0.1"); });
    }
    void TearDown() override { TOrvek_UpdateConfig::ReleaseInstance(); }

    bool pg() const { return GetParam() == Engine::kPostgres; }
    // Writes user and password scrambled, as the reader expects to find them. An empty port stands
    // for that of the test database.
    void writeServidorIni(const std::string& password, const std::string& port = "")
    {
        m_root.writeFile(kServidorIni, "[PGSQL]\r\nServer=" + m_pg->host() + "\r\nPort=" +
                                           (port.empty() ? m_pg->port() : port) + "\r\nDatabase=" + m_pg->database() +
                                           "\r\nUser=" + TOrvekUtil::Criptografia("C", m_pg->user()) +
                                           "\r\nPassword=" + TOrvekUtil::Criptografia("C", password) + "\r\n");
    }
    // A second program's view of the same database.
    std::vector<std::vector<std::string>> rows(const std::string& sql)
    {
        // Values are turned into text so that one expectation fits both engines; a null comes out
        // as "".
        std::vector<std::vector<std::string>> out;
        for (const auto& r : m_peer.execute(sql).rows) {
            out.emplace_back();
            for (const auto& v : r)
                out.back().push_back(valueAsString(v));
        }
        return out;
    }
    std::string estacao(const char* campo, const char* serial = "SER-1")
    {
        auto r = rows(std::string("SELECT ") + campo + " FROM orvekupdate_estacao WHERE serialhd = '" + serial +
                      "' ORDER BY id");
        // The marker tells a missing row apart from a null column, which reads as "".
        return r.empty() ? "<sem linha>" : r[0][0];
    }
    static orvek::platform::DateTime dt(int h, int m)
    {
        // The date is fixed and valid, so the result is dereferenced without a check.
        return *orvek::platform::encodeDateTime({2026, 12, 21, h, m, 0, 0});
    }

    orvek::testing::ScopedOrvekRoot m_root;
    std::unique_ptr<orvek::testing::ScopedPgDatabase> m_pg;
    TDMDados m_dm;
    DatabaseConnection m_peer;
    TIdentidadeEstacao m_id{"ESTACAO-1", "DOMINIO", "joao", "10.0.0.5", "SER-1", "Linux 6"};
};

TEST_P(DMDadosTest, ConnectCreatesTheThreeTablesOnceAndTouchesNothingElse)
{
    // This runs before the module connects, so Conectar finds one of its three tables already
    // there in an older shape.
    m_peer.executeScript("CREATE TABLE cadsys (cnpj_principal VARCHAR(14), numero_serie INTEGER);"
                         "INSERT INTO cadsys VALUES ('11222333000181', 7);"
                         // the kit's table, older, with a column of its own
                         "CREATE TABLE orvekupdate_estacao (id INTEGER NOT NULL, estacao VARCHAR(260), dominio "
                         "VARCHAR(260), usuario VARCHAR(260), iplocal VARCHAR(260), serialhd VARCHAR(260), winversao "
                         "VARCHAR(260), appversao VARCHAR(10), inicio_trabalho TIMESTAMP, fim_trabalho TIMESTAMP, "
                         "ultimo_trabalho TIMESTAMP, emuso VARCHAR(1), extra VARCHAR(5), PRIMARY KEY(id));");
    // A table of the same name in another schema must not count as the kit's; if it did, the one
    // in public would never be created.
    if (pg())
        m_peer.executeScript("CREATE SCHEMA outro; CREATE TABLE outro.orvekupdate_pacote (x INTEGER);"
                             "INSERT INTO outro.orvekupdate_pacote VALUES (42);");
    ASSERT_EQ(m_dm.Conectar(), "");
    EXPECT_TRUE(m_dm.MsgErro().empty());
    for (const char* t : {"orvekupdate_estacao", "orvekupdate_pacote", "orvekupdate_atualizacao"})
        EXPECT_TRUE(TOrvekDataSet::ExisteTabela(t, m_peer)) << t;
    if (!pg()) {
        // Created in order, with exactly the texts the kit owns.
        EXPECT_EQ(rows("SELECT name, sql FROM sqlite_master WHERE name LIKE 'orvekupdate_%' AND name <> "
                       "'orvekupdate_estacao' ORDER BY rowid"),
                  (std::vector<std::vector<std::string>>{
                      {"orvekupdate_pacote", TDMDados::SqlCriarTabela("orvekupdate_pacote", true)},
                      {"orvekupdate_atualizacao", TDMDados::SqlCriarTabela("orvekupdate_atualizacao", true)}}));
    } else {
        // The 42 shows that the table in the other schema was left alone; the length 7 below shows
        // that the new one in public has the kit's own column.
        EXPECT_EQ(rows("SELECT x FROM outro.orvekupdate_pacote"), (std::vector<std::vector<std::string>>{{"42"}}));
        EXPECT_EQ(rows("SELECT character_maximum_length FROM information_schema.columns WHERE table_schema = "
                       "'public' AND table_name = 'orvekupdate_atualizacao' AND column_name = 'arq_versao'"),
                  (std::vector<std::vector<std::string>>{{"7"}}));
    }
    // The older table keeps its own column and still takes stamps.
    EXPECT_TRUE(TOrvekDataSet::ExisteColuna("orvekupdate_estacao", "extra", m_peer));
    // The id is given because the older table does not generate one on PostgreSQL. With the row in
    // place the next stamp is an UPDATE, and it names only the module's columns, so extra
    // survives.
    m_peer.executeScript("INSERT INTO orvekupdate_estacao (id, serialhd, extra) VALUES (1, 'SER-1', 'meu')");
    m_dm.GravarEstacaoBD(0, 0);
    EXPECT_EQ(estacao("extra"), "meu");
    EXPECT_EQ(estacao("estacao"), "ESTACAO-1");
    EXPECT_EQ(rows("SELECT cnpj_principal, numero_serie FROM cadsys"),
              (std::vector<std::vector<std::string>>{{"11222333000181", "7"}}));
    EXPECT_EQ(m_dm.LerCNPJPrincipal(), "11222333000181");

    // A second check creates nothing.
    EXPECT_TRUE(m_dm.ValidarBanco());
    EXPECT_EQ(m_dm.Conectar(), "");
}

TEST_P(DMDadosTest, StationStamps)
{
    ASSERT_EQ(m_dm.Conectar(), "");
    m_dm.GravarEstacaoBD(0, 0); // registers the station
    EXPECT_EQ(rows("SELECT estacao, dominio, usuario, iplocal, serialhd, winversao, appversao, emuso FROM "
                   "orvekupdate_estacao"),
              (std::vector<std::vector<std::string>>{
                  {"ESTACAO-1", "DOMINIO", "joao", "10.0.0.5", "SER-1", "Linux 6", "3.0.0.1", "N"}}));
    // Neither date was given, so the insert leaves both columns out and they stay null.
    EXPECT_EQ(estacao("inicio_trabalho"), "");
    EXPECT_EQ(estacao("fim_trabalho"), "");

    // A start without an end: emuso becomes "S" and fim_trabalho is set to null.
    m_dm.GravarEstacaoBD(dt(10, 0), 0);
    EXPECT_EQ(estacao("emuso"), "S");
    EXPECT_EQ(estacao("fim_trabalho"), "");
    m_dm.GravarEstacaoBD(0, dt(10, 30));
    EXPECT_EQ(estacao("emuso"), "N");
    DatabaseConnection& c = m_dm.FDConx;
    // A separate query on the module's own connection reads the stamps back as date values, and
    // one fixed format then serves both engines.
    orvek::platform::DatabaseQuery q(c);
    q.setSql("SELECT inicio_trabalho, fim_trabalho, ultimo_trabalho FROM orvekupdate_estacao");
    q.open();
    EXPECT_EQ(formatTimestamp(q.fieldByName("inicio_trabalho").asDateTime()), "2026-12-21 10:00:00.000");
    EXPECT_EQ(formatTimestamp(q.fieldByName("fim_trabalho").asDateTime()), "2026-12-21 10:30:00.000");
    EXPECT_EQ(formatTimestamp(q.fieldByName("ultimo_trabalho").asDateTime()), "2026-12-21 10:30:00.000");
    // The next start clears the end of the last cycle, not the last work.
    m_dm.GravarEstacaoBD(dt(11, 0), 0);
    EXPECT_EQ(estacao("fim_trabalho"), "");
    EXPECT_NE(estacao("ultimo_trabalho"), "");
    // The lookup's WHERE clause is gone again and the query is closed, ready for its next user.
    EXPECT_EQ(m_dm.qyEstacoes.sql(), m_dm.FSqlEstacao);
    EXPECT_FALSE(m_dm.qyEstacoes.active());
}

TEST_P(DMDadosTest, OfTwoRowsOfOneDiskTheLowestIdIsStamped)
{
    ASSERT_EQ(m_dm.Conectar(), "");
    // The higher id is inserted first, so taking the row by insertion order would pick 7 and fail.
    // Row 5 has another serial and must stay as it is.
    m_peer.executeScript("INSERT INTO orvekupdate_estacao (id, estacao, serialhd, emuso) VALUES (7, 'segunda', 'SER-1', 'N');"
                         "INSERT INTO orvekupdate_estacao (id, estacao, serialhd, emuso) VALUES (3, 'primeira', 'SER-1', 'N');"
                         "INSERT INTO orvekupdate_estacao (id, estacao, serialhd, emuso) VALUES (5, 'outra', 'SER-2', 'N');");
    m_dm.GravarEstacaoBD(dt(9, 0), 0);
    EXPECT_EQ(rows("SELECT id, estacao, emuso FROM orvekupdate_estacao ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"3", "ESTACAO-1", "S"}, {"5", "outra", "N"}, {"7", "segunda", "N"}}));
}

TEST_P(DMDadosTest, InstallationRowsAndTooLongValues)
{
    ASSERT_EQ(m_dm.Conectar(), "");
    // The version has 7 characters but 8 bytes in UTF-8, so it passes only if the limit counts
    // characters.
    TRegistroAtualizacao r{"PDVORVEK", "PDV.exe", "C:\\PDV\\", "1.2.3.ç", dt(8, 15)};
    EXPECT_EQ(m_dm.GravarAtualizacaoBD(r), "");
    // Both values are one character over their limit, 8 for 7 and 61 for 60, which tests the edge
    // itself. The expected messages carry the whole value.
    struct Row {
        const char* name;
        TRegistroAtualizacao registro;
        std::string error;
    } rows_[] = {
        {"version of 8", {"VELTRA", "VELTRA.exe", "C:\\VELTRA\\", "1.2.3.45", 0},
         "Valor longo demais para a coluna arq_versao de orvekupdate_atualizacao (máximo 7 caracteres): '1.2.3.45'"},
        {"description of 61", {std::string(61, 'D'), "a.exe", "C:\\", "1", 0},
         "Valor longo demais para a coluna descricao de orvekupdate_atualizacao (máximo 60 caracteres): '" +
             std::string(61, 'D') + "'"},
    };
    for (const Row& row : rows_) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_dm.GravarAtualizacaoBD(row.registro), row.error);
    }
    // Just the first row is there: a refused value stops the call before anything is written.
    EXPECT_EQ(rows("SELECT estacao, serialhd, app_versao, descricao, arquivo, destino, arq_versao FROM "
                   "orvekupdate_atualizacao"),
              (std::vector<std::vector<std::string>>{
                  {"ESTACAO-1", "SER-1", "3.0.0.1", "PDVORVEK", "PDV.exe", "C:\\PDV\\", "1.2.3.ç"}}));
    EXPECT_EQ(m_dm.qyAtualizacao.sql(), m_dm.FSqlAtualizacao);
}

TEST_P(DMDadosTest, ATableThatCannotBeCreatedFailsTheConnect)
{
    // Something else of that name (not a table) stands in the way.
    m_peer.executeScript("CREATE VIEW orvekupdate_pacote AS SELECT 1 AS x");
    // A view does not pass as a table in the existence check, so the module tries its CREATE and
    // collides with the name.
    const std::string error = m_dm.Conectar();
    const std::string start =
        "Erro ao Validar Banco de Dados , Etapa " + TDMDados::SqlCriarTabela("orvekupdate_pacote", !pg()) + " ";
    // Only the start is compared, because the engine's own message follows it and differs between
    // the two. The next line makes sure that something does follow.
    EXPECT_EQ(error.substr(0, start.size()), start) << error;
    EXPECT_GT(error.size(), start.size());
    ASSERT_EQ(m_dm.MsgErro().size(), 1u);
    EXPECT_EQ(m_dm.MsgErro()[0], error);
    // The table before it was created, the one after it was left alone, and the view stays.
    EXPECT_TRUE(TOrvekDataSet::ExisteTabela("orvekupdate_estacao", m_peer));
    // The tables are handled in order and the loop ends at the failure, so this third one is never
    // tried.
    EXPECT_FALSE(TOrvekDataSet::ExisteTabela("orvekupdate_atualizacao", m_peer));
    EXPECT_EQ(rows("SELECT x FROM orvekupdate_pacote"), (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_P(DMDadosTest, ParametersForLogMailsCarryNoPassword)
{
    ASSERT_EQ(m_dm.Conectar(), "");
    const std::string text = m_dm.ParametrosSemSenha();
    EXPECT_EQ(text.find("Password"), std::string::npos);
    if (pg()) {
        // Comparing the whole text also fixes the order of the lines and the CR LF between them,
        // with none at the end.
        EXPECT_EQ(text, "Server=" + m_pg->host() + "\r\nUser_Name=" + m_pg->user() + "\r\nPort=" + m_pg->port() +
                            "\r\nDatabase=" + m_pg->database() + "\r\nDriverID=PG\r\nCharacterSet=UTF8");
        // A missing "Password" key is not enough: the value itself must not turn up under another
        // name either.
        EXPECT_EQ(text.find(m_pg->password()), std::string::npos);
    } else {
        EXPECT_EQ(text, "DriverID=SQLite\r\nDatabase=C:\\ORVEKSISTEMAS\\Orvek_Update\\Config.db\r\n"
                        "StringFormat=Unicode\r\nLockingMode=Normal");
    }
}

// The last argument names each run after its engine, so a failure shows which one it was.
// GoogleTest wants such names made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, DMDadosTest, ::testing::Values(Engine::kSqlite, Engine::kPostgres),
                         [](const auto& info) { return info.param == Engine::kSqlite ? "SQLite" : "PostgreSQL"; });

// Has no engine parameter and sets no identity or version source, so each test picks its engine
// and the module uses its defaults.
class DMDadosFailureTest : public ::testing::Test {
protected:
    void TearDown() override { TOrvek_UpdateConfig::ReleaseInstance(); }
    orvek::testing::ScopedOrvekRoot m_root;
    TDMDados m_dm;
};

TEST_F(DMDadosFailureTest, SettingsAndFilesThatDoNotConnect)
{
    m_dm.FServidorIni = "sqlite"; // only "SQLite" exactly is the local file
    EXPECT_EQ(m_dm.Conectar(), "Arquivo sqlite não encontrado, favor verificar.");

    TDMDados semIni; // no FServidorIni and no SERVIDOR.INI in the settings
    EXPECT_EQ(semIni.Conectar(), "Caminho do Servidor.Ini não informado, favor verificar.");
    TDMDados vazio;
    // Called directly, the check raises on the empty field. Through Conectar the settings are
    // asked first and a failure comes back as text, as above.
    EXPECT_THROW(vazio.ValidarBanco(), std::runtime_error);

    // SQLite notices a bad file when it first reads it, so the error may come from the table check
    // rather than from opening. Conectar has to return it in either case.
    m_root.writeFile(TDMDados::kConfigDb, std::string(4096, '\x7f'));
    TDMDados lixo;
    lixo.FServidorIni = "SQLite";
    EXPECT_EQ(lixo.Conectar(), "file is not a database");
    // The file must be the same byte for byte: a failed connect may not replace or repair it.
    EXPECT_EQ(orvek::testing::readFile(m_root.native(TDMDados::kConfigDb)), std::string(4096, '\x7f'));
}

TEST_F(DMDadosFailureTest, PostgresThatDoesNotAnswerOrRefusesTheLogin)
{
    orvek::testing::ScopedPgDatabase pg;
    ASSERT_TRUE(pg.ok()) << pg.error();
    // Rewrites the same SERVIDOR.INI with another port or password, while m_dm stays the same
    // object throughout.
    auto ini = [&](const std::string& port, const std::string& password) {
        m_root.writeFile(kServidorIni, "[PGSQL]\r\nServer=127.0.0.1\r\nPort=" + port + "\r\nDatabase=" + pg.database() +
                                           "\r\nUser=" + TOrvekUtil::Criptografia("C", pg.user()) +
                                           "\r\nPassword=" + TOrvekUtil::Criptografia("C", password) + "\r\n");
    };
    m_dm.FServidorIni = kServidorIni;
    ini(pg.port(), "errada");
    // Only the telling part of the server's message is compared, since the rest names the user and
    // the host.
    EXPECT_NE(m_dm.Conectar().find("password authentication failed"), std::string::npos);
    ini("1", pg.password()); // nothing listens on port 1
    EXPECT_NE(m_dm.Conectar().find("Connection refused"), std::string::npos);
    ini(pg.port(), pg.password()); // each connect reads the file again
    EXPECT_EQ(m_dm.Conectar(), "");
    EXPECT_EQ(m_dm.ParametrosSemSenha().find(pg.password()), std::string::npos);

    // A login with blanks, '=' and quotes, scrambled in the file, reaches the
    // server as it stands.
    const std::string odd = "a b='c' =d \\e";
    // The role is created with this password, so the connect below succeeds only if the text
    // survives the INI file, the unscrambling and the hand-over to the server unchanged.
    const std::string role = pg.createRole(odd);
    ASSERT_FALSE(role.empty()) << pg.error();
    m_root.writeFile(kServidorIni, "[PGSQL]\r\nServer=127.0.0.1\r\nPort=" + pg.port() + "\r\nDatabase=" +
                                       pg.database() + "\r\nUser=" + TOrvekUtil::Criptografia("C", role) +
                                       "\r\nPassword=" + TOrvekUtil::Criptografia("C", odd) + "\r\n");
    EXPECT_EQ(m_dm.Conectar(), "");
    EXPECT_EQ(m_dm.FDConx.params().valueOr("Password"), odd);
}

TEST_F(DMDadosFailureTest, TheStationIsThisComputerByDefault)
{
    m_root.setDeploy("Seguranca", "SerialHD", "abc12345");
    // Drops the machine data read earlier, so that the next use picks up the serial set above. The
    // call at the end does the same for the tests that follow.
    TMaquinaUtil::FreeMaquina();
    m_dm.FServidorIni = "SQLite";
    ASSERT_EQ(m_dm.Conectar(), "");
    m_dm.GravarEstacaoBD(0, 0);
    orvek::platform::DatabaseQuery q(m_dm.FDConx);
    q.setSql("SELECT serialhd, estacao FROM orvekupdate_estacao");
    q.open();
    // Set as "abc12345" and stored in upper case.
    EXPECT_EQ(q.fieldByName("serialhd").asString(), "ABC12345");
    EXPECT_EQ(q.fieldByName("estacao").asString(), TMaquinaUtil::Dados().Estacao);
    TMaquinaUtil::FreeMaquina();
}

TEST_F(DMDadosFailureTest, AnEmptyChoiceTakesTheSettings)
{
    TOrvek_UpdateConfig::GetInstance().SetServidorIni("SQLite");
    EXPECT_EQ(m_dm.Conectar(), "");
    // The choice from the settings is written back to the field, so the table check that follows
    // also sees SQLite.
    EXPECT_EQ(m_dm.FServidorIni, "SQLite");
    EXPECT_EQ(m_dm.FDConx.params().valueOr("Database"), TDMDados::kConfigDb);
}

} // namespace
