// Tests of reading the back-office SERVIDOR.INI into connection parameters.
#include "foundation/orvek_pg_veltra.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "foundation/orvek_util_criptografia.h"
#include "platform/deploy_settings.h"
#include "platform/text_codec.h"
#include "testing/scoped_orvek_root.h"

namespace {

// Checks the loader from the outside: each test writes an INI under a temporary root, calls it
// through a helper that turns exceptions into text, and compares the resulting parameters or the
// message. Logins are scrambled at run time with the same routine the loader reverses, so the
// files hold no fixed scrambled text.
constexpr const char* kIni = "C:\\VELTRA\\SERVIDOR.INI";

// Returns the exception's message, or "" when loading succeeded, so one string comparison covers
// both outcomes.
std::string carregar(orvek::platform::DatabaseConnection& c, const std::string& path)
{
    try {
        TOrvekPGVeltra::CarregaServidorIni(c, path);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class OrvekPGVeltraTest : public ::testing::Test {
protected:
    // Produces the stored form of a login value; the loader undoes it with mode "D".
    std::string C(const std::string& s) { return TOrvekUtil::Criptografia("C", s); }
    orvek::testing::ScopedOrvekRoot m_root;
};

TEST_F(OrvekPGVeltraTest, FillsTheLinesInOrderWithTheLoginRestored)
{
    // Port is left out on purpose, so the expected "Port=5432" below comes from the loader's
    // default. The password carries spaces, '=' and quotes to show that they survive the round
    // trip.
    m_root.writeFile(kIni, "[Servidor]\r\nPath=C:\\VELTRA\\\r\n[PGSQL]\r\nServer=192.0.2.7\r\nDatabase=veltra\r\nUser=" +
                               C("orvek") + "\r\nPassword=" + C("s3nh@ = 'x'") + "\r\n");
    orvek::platform::DatabaseConnection c;
    // A leftover parameter that must be gone afterwards, which proves the list is replaced and not
    // merged.
    c.params().set("Antiga", "sai");
    ASSERT_EQ(carregar(c, kIni), "");
    EXPECT_EQ(c.params().lines(),
              (std::vector<std::string>{"Server=192.0.2.7", "User_Name=orvek", "Password=s3nh@ = 'x'", "Port=5432",
                                        "Database=veltra", "DriverID=PG", "CharacterSet=UTF8"}));
    // The file is only read.
    EXPECT_NE(orvek::testing::readFile(m_root.native(kIni)).find("[Servidor]\r\nPath=C:\\VELTRA\\\r\n"),
              std::string::npos);
}

TEST_F(OrvekPGVeltraTest, BadFilesAndValues)
{
    // Same ending as the loader builds, with the path and the closing parenthesis.
    const std::string fim = std::string(kIni) + "), ajuste antes de continuar.";
    const std::string user = C("u"), pass = C("p");
    // Checks run in the order Server, Port, Database, User, Password and stop at the first bad
    // value. The row without a [PGSQL] section therefore reports Server although the other values
    // are missing too, and every later row fills in whatever is checked before its own target.
    struct Row {
        const char* name;
        std::string path;
        std::string contents; // "-": no file
        std::string error;
    } rows[] = {
        {"empty path", "", "-", "Caminho do Servidor.Ini não informado, favor verificar."},
        {"blank path", "   ", "-", "Caminho do Servidor.Ini não informado, favor verificar."},
        {"missing file", "C:\\VELTRA\\NAO.INI", "-", "Arquivo C:\\VELTRA\\NAO.INI não encontrado, favor verificar."},
        {"no PGSQL section", kIni, "[Servidor]\r\nPath=C:\\\r\n", "Server inválido no arquivo (" + fim},
        {"blank server", kIni, "[PGSQL]\r\nServer=   \r\nDatabase=d\r\nUser=" + user + "\r\nPassword=" + pass,
         "Server inválido no arquivo (" + fim},
        {"quotes only", kIni, "[PGSQL]\r\nServer=\"\"\r\nDatabase=d\r\nUser=" + user + "\r\nPassword=" + pass,
         "Server inválido no arquivo (" + fim},
        {"empty port", kIni, "[PGSQL]\r\nServer=s\r\nPort=\r\nDatabase=d\r\nUser=" + user + "\r\nPassword=" + pass,
         "Port inválida no arquivo (" + fim},
        {"no database", kIni, "[PGSQL]\r\nServer=s\r\nUser=" + user + "\r\nPassword=" + pass,
         "Database inválida no arquivo (" + fim},
        {"no user", kIni, "[PGSQL]\r\nServer=s\r\nDatabase=d\r\nPassword=" + pass, "User inválido no arquivo (" + fim},
        {"no password", kIni, "[PGSQL]\r\nServer=s\r\nDatabase=d\r\nUser=" + user, "Pass inválido no arquivo (" + fim},
        {"password not scrambled", kIni, "[PGSQL]\r\nServer=s\r\nDatabase=d\r\nUser=" + user + "\r\nPassword=",
         "Pass inválido no arquivo (" + fim},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The marker row for a missing file uses a path that no other row writes, so files left by
        // earlier rows cannot satisfy it.
        if (row.contents != "-")
            m_root.writeFile(row.path, row.contents);
        orvek::platform::DatabaseConnection c;
        // A successful load would turn this into "PG", so finding "SQLite" afterwards shows the
        // failure came before the parameters were cleared.
        c.params().set("DriverID", "SQLite");
        EXPECT_EQ(carregar(c, row.path), row.error);
        EXPECT_EQ(c.params().valueOr("DriverID"), "SQLite"); // unchanged on failure
    }
}

TEST_F(OrvekPGVeltraTest, AKeyThatCannotBeUsedIsSaidNotTakenForABadLogin)
{
    // A correct file, scrambled while the key could be read.
    m_root.writeFile(kIni, "[PGSQL]\r\nServer=s\r\nDatabase=d\r\nUser=" + C("u") + "\r\nPassword=" + C("p") + "\r\n");
    const std::filesystem::path implantacao = m_root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Deploy.ini");
    struct Row {
        const char* name;
        std::function<void()> breakKey;
        std::string why;
    } rows[] = {
        {"malformed key", [&] { m_root.setDeploy("Seguranca", "Chave", "curta"); }, "[Seguranca] Chave deve ter 68"},
        {"deployment file that cannot be read",
         [&] {
             std::filesystem::remove(implantacao);
             std::filesystem::create_directory(implantacao);
         },
         "não pode ser lido pelo usuário"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.breakKey();
        orvek::platform::DatabaseConnection c;
        const std::string erro = carregar(c, kIni);
        EXPECT_EQ(erro.rfind("\"" + std::string(kIni) + "\": [PGSQL] User não pode ser restaurado: ", 0), 0u) << erro;
        EXPECT_NE(erro.find(row.why), std::string::npos) << erro;
    }
}

TEST_F(OrvekPGVeltraTest, ALoginThatDoesNotRestoreUnderTheKeyIsRefusedAndNeverSet)
{
    // Scrambled with a fixed start so that what another key makes of it is fixed too.
    const std::u16string chave = TOrvekUtil::ChaveCriptografia().valueOr(u"");
    auto embaralhar = [&](const char16_t* texto) {
        return orvek::platform::utf16ToUtf8(TOrvekUtil::EmbaralharComChave(texto, chave, 0));
    };
    const std::string onde = "\"" + std::string(kIni) + "\": [PGSQL] ";
    const struct {
        const char* name;
        std::string user;
        std::string password;
        bool outraChave;
        std::vector<std::string> errors;
    } rows[] = {
        {"another key: both named", embaralhar(u"orvek"), embaralhar(u"s3nh@-do-banco"), true,
         {onde + "User não restaura um texto legível: a chave [Seguranca] Chave de ",
          "; " + onde + "Password não restaura um texto legível"}},
        // 0x4A xor the key's first code is 1, a control character.
        {"a value that is no scrambled text", embaralhar(u"orvek"), "00004A", false,
         {onde + "Password não restaura um texto legível"}},
    };
    const std::string chaveCerta = orvek::platform::DeploySettings::required("Seguranca", "Chave").valueOr("");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_root.setDeploy("Seguranca", "Chave", chaveCerta);
        m_root.writeFile(kIni, "[PGSQL]\r\nServer=s\r\nDatabase=d\r\nUser=" + row.user + "\r\nPassword=" +
                                   row.password + "\r\n");
        if (row.outraChave)
            m_root.setAnotherScramblerKey();
        orvek::platform::DatabaseConnection c;
        c.params().set("DriverID", "SQLite");
        const std::string erro = carregar(c, kIni);
        for (const std::string& error : row.errors)
            EXPECT_NE(erro.find(error), std::string::npos) << erro;
        EXPECT_EQ(c.params().lines(), std::vector<std::string>{"DriverID=SQLite"});
    }
}

TEST_F(OrvekPGVeltraTest, OddValuesStayOneValueEach)
{
    // '=' and quotes inside values: the INI reader takes everything after the
    // first '=' and strips one pair of enclosing quotes.
    m_root.writeFile(kIni, "[PGSQL]\r\nServer=host=evil dbname=x\r\nPort='6543'\r\nDatabase=\"a b\"\r\nUser=" +
                               C("u") + "\r\nPassword=" + C("p") + "\r\n");
    // The Server text looks like two settings, but it has to arrive whole as one value and add no
    // parameter of its own.
    orvek::platform::DatabaseConnection c;
    ASSERT_EQ(carregar(c, kIni), "");
    EXPECT_EQ(c.params().valueOr("Server"), "host=evil dbname=x");
    EXPECT_EQ(c.params().valueOr("Port"), "6543");
    EXPECT_EQ(c.params().valueOr("Database"), "a b");
}

} // namespace
