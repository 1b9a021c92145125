// Tests of TConexao on real SQLite files and a real PostgreSQL server (run
// under pg_virtualenv), each under a private ORVEK_ROOT and a fresh singleton.
#include "fiscal_mail_service/conexao.h"

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fiscal_mail_service/embaralhado_fixo_teste.h"
#include "fiscal_mail_service/erro_restauracao.h"
#include "foundation/orvek_util_criptografia.h"
#include "testing/refused_port.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_pg_database.h"

namespace fs = std::filesystem;
using orvek::testing::ScopedOrvekRoot;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The same folder text as ConexaoServico::kPastaTrabalho, so the tests classify what the service
// classifies.
constexpr const char* kPastaKit = "C:\\ORVEKSISTEMAS\\Orvek_Update\\";
// Written without a closing backslash on purpose: PastaBibliotecas appends the missing separator,
// which is why the expected links read kPastaLibs + "\\sqlite3.dll".
constexpr const char* kPastaLibs = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL";
constexpr const char* kBanco = "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\BD\\Transmissoes.db";
// Must match the line built by ConfigurarBibliotecaCliente character for character, since the
// tests compare it with EXPECT_EQ.
constexpr const char* kLinhaSqlite =
    "Não foi possível localizar as bibliotecas necessárias para conexão com o banco de dados \"sqlite3.dll\".";

// Gives each test its own root and its own singleton. The state behind TConexao is process-wide
// and classified only once, so a test that left it alive would hand its folder, data and open
// connection to the next test in the same run.
class ConexaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root.native(kPastaLibs));
        // Without this the lookup would go to the folder of the test program itself. Here a client
        // library is present only after InstalarBiblioteca has written it.
        TConexao::DefinirPastaBibliotecas(kPastaLibs);
    }
    void TearDown() override
    {
        // Runs while root still exists, because members are destroyed after TearDown; the
        // connection is thus gone before the files under it.
        LiberarConexao();
        // The folder is a static outside EstadoConexao, so LiberarConexao does not reset it and it
        // has to be undone separately.
        TConexao::DefinirPastaBibliotecas("");
    }
    // The fiscal library's settings naming kBanco, its folder made.
    void PrepararBancoFiscal()
    {
        // Only the database path is set; the remaining connection data keep their defaults.
        root.writeFile("C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\Orvek_DLL.ini",
                       std::string("[BDSQLite]\r\nBanco=") + kBanco + "\r\n");
        // SQLite can create a missing database file but not the folders above it.
        fs::create_directories(root.native(kBanco).parent_path());
    }
    // The content does not matter: ConfigurarBibliotecaCliente only asks whether the file exists,
    // and nothing loads it.
    void InstalarBiblioteca(const char* nome) { root.writeFile(std::string(kPastaLibs) + "\\" + nome, "lib"); }

    ScopedOrvekRoot root;
};

TEST_F(ConexaoTest, OpensTheFiscalLibraryDatabaseAndRecordsItsClientLibrary)
{
    PrepararBancoFiscal();
    InstalarBiblioteca("sqlite3.dll");
    TConexao& conexao = TConexao::GetInstance(kPastaKit);
    auto& c = conexao.GetConexao();
    ASSERT_TRUE(c.connected()) << conexao.GetConexaoErros();
    EXPECT_EQ(conexao.GetConexaoErros(), "");
    EXPECT_EQ(conexao.GetLink(), std::string(kPastaLibs) + "\\sqlite3.dll");
    // The lines stand in the order in which AlimentarParametrosConexao sets them, after clearing
    // the old ones. Port=0 is the default number turned into text, as the settings file names no
    // port.
    EXPECT_THAT(c.params().lines(), ElementsAre("Server=", "User_Name=", "Password=", "Port=0",
                                                std::string("Database=") + kBanco, "DriverID=SQLite",
                                                "LockingMode=Normal", "NoFollow=True"));
    // SQLite puts off work on the file until it is needed, so a real write makes the existence
    // check below meaningful.
    c.executeScript("CREATE TABLE t(x)");
    c.disconnect();
    EXPECT_TRUE(fs::exists(root.native(kBanco)));
    // Closed by its user, the next request configures and connects again.
    EXPECT_TRUE(conexao.GetConexao().connected());
}

TEST_F(ConexaoTest, ADatabasePathThroughASymbolicLinkIsNotOpened)
{
    PrepararBancoFiscal();
    const fs::path banco = root.native(kBanco);
    const fs::path alvo = root.root() / "alvo";
    fs::create_directories(alvo);
    // Both rows lead to the same place, alvo/Transmissoes.db: the first through a link to a file
    // that does not exist yet, the second through a link in place of the folder. One check on that
    // path therefore serves both.
    const struct {
        const char* name;
        fs::path link, destino;
    } rows[] = {
        {"the file", banco, alvo / "Transmissoes.db"},
        {"its folder", banco.parent_path(), alvo},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Deletes links as links and does not follow them, so alvo survives the cleaning.
        fs::remove_all(banco.parent_path());
        fs::create_directories(banco.parent_path());
        // In the folder row this removes the empty folder just made, so that the link can take its
        // name. In the file row there is nothing to remove, which is no error.
        fs::remove(row.link);
        if (row.link == banco)
            fs::create_symlink(row.destino, row.link);
        else
            fs::create_directory_symlink(row.destino, row.link);
        // A new state for each row, so that neither the connection nor the lines of the row before
        // can satisfy the checks.
        LiberarConexao();
        TConexao& conexao = TConexao::GetInstance(kPastaKit);
        // The NoFollow parameter makes the connect fail, and GetConexao reports that as a line
        // instead of raising.
        EXPECT_FALSE(conexao.GetConexao().connected());
        EXPECT_NE(conexao.GetConexaoErros().find("link simbólico"), std::string::npos) << conexao.GetConexaoErros();
        EXPECT_FALSE(fs::exists(alvo / "Transmissoes.db")) << "nothing created where the link points";
        fs::remove(row.link);
    }
    LiberarConexao();
}

TEST_F(ConexaoTest, MissingClientLibraryIsALineThatASuccessfulConnectClears)
{
    PrepararBancoFiscal();
    TConexao& conexao = TConexao::GetInstance(kPastaKit);
    // The engine is linked into the program, so the connect succeeds without the library file. The
    // line about the missing file was added before the connect and is gone after it.
    EXPECT_TRUE(conexao.GetConexao().connected());
    EXPECT_EQ(conexao.GetConexaoErros(), "");
    // The path is recorded only when the file is found, and the successful connect does not fill
    // it in.
    EXPECT_EQ(conexao.GetLink(), "");
}

TEST_F(ConexaoTest, FailedConnectKeepsTheCheckAndLibraryLinesAndReturnsTheConnection)
{
    // No folder for the database: the engine cannot create the file.
    root.writeFile("C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\Orvek_DLL.ini",
                   "[BDSQLite]\r\nBanco=D:\\Falta\\Transmissoes.db\r\n");
    TConexao& conexao = TConexao::GetInstance(kPastaKit);
    auto& c = conexao.GetConexao();
    EXPECT_FALSE(c.connected());
    const std::vector<std::string> linhas = conexao.GetErros();
    // The path is not empty, so the check adds nothing: what remains is the library line and then
    // the connect's error.
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0], kLinhaSqlite);
    EXPECT_THAT(linhas[1], HasSubstr("unable to open"));
    EXPECT_EQ(conexao.GetConexaoErros(), linhas[0] + "\r\n" + linhas[1] + "\r\n");
    // A later statement connects again and raises then.
    EXPECT_THROW(c.execute("SELECT 1"), orvek::platform::DatabaseError);
}

TEST_F(ConexaoTest, ChecksOfTheConnectionData)
{
    TConexao& conexao = TConexao::GetInstance(kPastaKit);
    // A reference into the shared state. Changes made through it count at the next GetConexao,
    // which rewrites the parameters whenever the connection is not open.
    TConexaoBanco& dados = conexao.AplicUso().DadosConexao();

    dados.SetBanco("");
    conexao.GetConexao();
    std::vector<std::string> linhas = conexao.GetErros();
    ASSERT_EQ(linhas.size(), 3u); // the check, the library and the connect's own error
    EXPECT_EQ(linhas[0], "Database não localizado.");
    EXPECT_EQ(linhas[1], kLinhaSqlite);

    // Everything filled but the compatible version; the port is closed, so
    // the connect fails too and the lines stay.
    dados.SetDriverID("PG");
    dados.SetHost("127.0.0.1");
    // Not zero, so the port check stays silent.
    dados.SetPorta(1);
    dados.SetBanco("loja");
    dados.SetUser("u");
    dados.SetPassword("senha-secreta");
    dados.SetVersaoVeltraCompativel("0");
    conexao.GetConexao();
    linhas = conexao.GetErros();
    // Still three, not six: ValidarParametrosConexao assigns over MsgErros, so the lines of the
    // attempt before are dropped.
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[0], "VersaoVeltraCompativel não localizado ou igual (0) a zero.");
    EXPECT_EQ(linhas[1],
              "Não foi possível localizar as bibliotecas necessárias para conexão com o banco de dados \"libpq.dll\".");
    EXPECT_THAT(conexao.GetConexaoErros(), Not(HasSubstr("senha-secreta")));

    // Assigns into the shared object and so blanks the data that the next attempt reads.
    dados = TConexaoBanco();
    dados.SetDriverID("PG");
    dados.SetVersaoVeltraCompativel("0"); // what the reader gives for a missing key
    conexao.GetConexao();
    linhas = conexao.GetErros();
    // A lower bound, because the library line and the connect's own error come after the six check
    // lines and are not the subject here.
    ASSERT_GE(linhas.size(), 6u);
    EXPECT_THAT(std::vector<std::string>(linhas.begin(), linhas.begin() + 6),
                ElementsAre("Server não localizado.", "Database não localizado.", "Password não localizado.",
                            "User não localizado.", "Porta não localizado.",
                            "VersaoVeltraCompativel não localizado ou igual (0) a zero."));
}

TEST_F(ConexaoTest, ALoginThatDoesNotRestoreIsNeverSentAndItsReasonsOutliveTheChecks)
{
    orvek::testing::RefusedPort porta;
    // Present so that no library line joins the four lines counted below.
    InstalarBiblioteca("libpq.dll");
    root.writeFile("C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI",
                   "[PGSQL]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(porta.port()) +
                       "\r\nDatabase=loja\r\nUser=" + EmbaralhadoFixo("gerente") +
                       "\r\nPassword=" + EmbaralhadoFixo("s3nha") + "\r\nVersaoVeltraCompativel=12\r\n");
    // Has to come before GetInstance, which reads and restores the login once, while classifying.
    root.setAnotherScramblerKey();
    TConexao& conexao = TConexao::GetInstance("C:\\REZ7\\VELTRA\\PROGRAMS\\");
    // The second round shows that the refusal is repeated and that the lines are replaced, not
    // piled up: four again, not eight.
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        SCOPED_TRACE(tentativa);
        try {
            conexao.GetConexao();
            FAIL() << "connected with a login restored under another key";
        } catch (const TErroRestauracao& e) {
            EXPECT_THAT(e.what(), HasSubstr("[PGSQL] User não restaura um texto legível"));
            // The leading "; " is the separator GetConexao puts between reasons, so this also
            // proves that both stand in one message.
            EXPECT_THAT(e.what(), HasSubstr("; \"C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI\": [PGSQL] Password não restaura"));
        }
        // The reasons come first, before the lines of the check they explain.
        const std::vector<std::string> linhas = conexao.GetErros();
        // Two restore reasons, then two check lines, because the login is held as empty. Host,
        // port, database and version are filled and add none, and no connect ran that could add a
        // fifth.
        ASSERT_EQ(linhas.size(), 4u);
        EXPECT_THAT(linhas[0], HasSubstr("[PGSQL] User não restaura"));
        EXPECT_THAT(linhas[1], HasSubstr("[PGSQL] Password não restaura"));
        EXPECT_EQ(linhas[2], "Password não localizado.");
        EXPECT_EQ(linhas[3], "User não localizado.");
    }
}

TEST_F(ConexaoTest, SqlServerAndUnknownDriversGetNoCheckAndAClearConnectError)
{
    TConexao& conexao = TConexao::GetInstance(kPastaKit);
    conexao.AplicUso().DadosConexao().SetDriverID("MSSQL");
    EXPECT_FALSE(conexao.GetConexao().connected());
    const std::vector<std::string> linhas = conexao.GetErros();
    // ValidarParametrosConexao has branches for SQLite and PostgreSQL only, so the first line is
    // already the library's.
    ASSERT_EQ(linhas.size(), 2u);
    // No file name is chosen for this driver, hence the empty quotes.
    EXPECT_EQ(linhas[0], "Não foi possível localizar as bibliotecas necessárias para conexão com o banco de dados \"\".");
    EXPECT_THAT(linhas[1], HasSubstr("Microsoft SQL Server"));
    EXPECT_EQ(conexao.GetLink(), "");
    // The trial connection gets the RecusarSqlServer hook of its own, so the refusal holds there
    // too.
    EXPECT_THAT(conexao.TestarParametrosConexao("srv", "u", "p", "1433", "db", "MSSQL"),
                HasSubstr("Microsoft SQL Server"));
}

TEST_F(ConexaoTest, GarbageDatabaseFileFailsTheConnect)
{
    PrepararBancoFiscal();
    // Long enough to be a full page, but without the signature that starts every SQLite file.
    root.writeFile(kBanco, std::string(4096, '\x7f') + "isto não é um banco");
    TConexao& conexao = TConexao::GetInstance(kPastaKit);
    EXPECT_FALSE(conexao.GetConexao().connected());
    // The last line is the connect's; the line about the missing sqlite3.dll stands before it.
    EXPECT_THAT(conexao.GetErros().back(), HasSubstr("not a database"));
}

TEST_F(ConexaoTest, TheFirstFolderHoldsForTheProcessAndAnOpenConnectionIsLeftAlone)
{
    PrepararBancoFiscal();
    TConexao& primeira = TConexao::GetInstance(kPastaKit);
    TConexao& segunda = TConexao::GetInstance("C:\\REZ7\\VELTRA\\PROGRAMS\\");
    EXPECT_EQ(&primeira, &segunda);
    EXPECT_EQ(segunda.AplicUso().AppUso(), TAppEmUso::tmOrvekDLL);
    auto& c = primeira.GetConexao();
    ASSERT_TRUE(c.connected());
    // Marker lines: an attempt to configure again would overwrite them.
    primeira.AplicUso().MsgErros() = {"", "linha"};
    EXPECT_EQ(&primeira.GetConexao(), &c);
    EXPECT_THAT(primeira.GetErros(), ElementsAre("linha")); // untouched, empty lines skipped
    // Here the empty line is kept as a bare CR LF, while GetErros drops it.
    EXPECT_EQ(primeira.GetConexaoErros(), "\r\nlinha\r\n");

    // Freed, the state starts afresh from the next folder.
    LiberarConexao();
    // primeira, segunda and c refer to the freed state and must not be used from here on.
    EXPECT_EQ(TConexao::GetInstance("C:\\REZ7\\VELTRA\\PROGRAMS\\").AplicUso().AppUso(), TAppEmUso::tmVeltra);
}

TEST_F(ConexaoTest, TestarParametrosConexaoUsesAConnectionOfItsOwn)
{
    PrepararBancoFiscal();
    TConexao& conexao = TConexao::GetInstance(kPastaKit);
    EXPECT_EQ(conexao.TestarParametrosConexao("", "", "", "0", kBanco, "SQLite"), "");
    EXPECT_THAT(conexao.TestarParametrosConexao("", "", "", "0", "", "SQLite"), HasSubstr("SQLite"));
    EXPECT_FALSE(conexao.GetConexao().params().empty());
}

// The back-office kind reaches PostgreSQL with the server settings' scrambled
// login; a wrong password fails without the password in any line.
TEST_F(ConexaoTest, BackOfficeConnectsToPostgreSql)
{
    orvek::testing::ScopedPgDatabase pg;
    ASSERT_TRUE(pg.ok()) << pg.error();
    const std::string usuario = pg.createRole("senha-do-papel");
    ASSERT_FALSE(usuario.empty()) << pg.error();
    InstalarBiblioteca("libpq.dll");
    // Rewrites the whole settings file with the given password, scrambled as the classification
    // expects it; the rest stays the same.
    const auto servidorIni = [&](const std::string& senha) {
        root.writeFile("C:\\REZ7\\VELTRA\\PROGRAMS\\SERVIDOR.INI",
                       "[PGSQL]\r\nServer=" + pg.host() + "\r\nPort=" + pg.port() + "\r\nDatabase=" + pg.database() +
                           "\r\nUser=" + TOrvekUtil::Criptografia("C", usuario) +
                           "\r\nPassword=" + TOrvekUtil::Criptografia("C", senha) +
                           "\r\nVersaoVeltraCompativel=12\r\n");
    };
    servidorIni("senha-do-papel");
    TConexao& conexao = TConexao::GetInstance("C:\\REZ7\\VELTRA\\PROGRAMS\\");
    auto& c = conexao.GetConexao();
    ASSERT_TRUE(c.connected()) << conexao.GetConexaoErros();
    EXPECT_EQ(conexao.GetLink(), std::string(kPastaLibs) + "\\libpq.dll");
    // The cast makes the server answer with an eight-byte integer, to match the int64_t
    // alternative.
    EXPECT_EQ(std::get<int64_t>(c.execute("SELECT 1::bigint").rows.at(0).at(0)), 1);
    // The settings are read once per state, so the changed password below would go unnoticed
    // without this.
    LiberarConexao();

    servidorIni("senha-errada-123");
    TConexao& errada = TConexao::GetInstance("C:\\REZ7\\VELTRA\\PROGRAMS\\");
    EXPECT_FALSE(errada.GetConexao().connected());
    // The role name in the text shows that the server itself refused the login.
    EXPECT_THAT(errada.GetConexaoErros(), HasSubstr(usuario));
    EXPECT_THAT(errada.GetConexaoErros(), Not(HasSubstr("senha-errada-123")));
}

} // namespace
