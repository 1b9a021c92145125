// Tests of connecting: the parameter lines, bad files, bad servers and logins.
#include "platform/database_connection.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "testing/scoped_orvek_root.h"
#include "testing/scoped_pg_database.h"

namespace {
using namespace orvek::platform;

// Checks how connecting succeeds and fails, against SQLite files in a scoped root and against a
// PostgreSQL server, with plain sockets standing in for dead or silent servers. Each case fills
// the parameter lines, then mostly goes through this helper, which turns a DatabaseError into its
// text. An empty result therefore means that the connect succeeded, and the tests compare or
// search the text otherwise.
std::string connectError(DatabaseConnection& c)
{
    try {
        c.connect();
    } catch (const DatabaseError& e) {
        return e.what();
    }
    return "";
}

TEST(ConnectionParamsTest, OrderedLinesAndNoPasswordForLogs)
{
    ConnectionParams p;
    p.set("Server", "db");
    p.set("User_Name", "u");
    p.set("Password", "segredo");
    p.set("Port", "5432");
    // The value changes but the line stays first and keeps the spelling "Server", as the next
    // check shows.
    p.set("server", "db2"); // same name, any case: set in place
    EXPECT_EQ(p.lines(), (std::vector<std::string>{"Server=db2", "User_Name=u", "Password=segredo", "Port=5432"}));
    EXPECT_EQ(p.linesWithoutPassword(), (std::vector<std::string>{"Server=db2", "User_Name=u", "Port=5432"}));
    // The reader ignores case too, so "PASSWORD" finds the line that linesWithoutPassword() leaves
    // out.
    EXPECT_EQ(p.valueOr("PASSWORD"), "segredo");
    EXPECT_EQ(p.value("Nada"), std::nullopt);
}

TEST(DatabaseConnectionTest, UnknownDriverIsAnError)
{
    DatabaseConnection c;
    // Parameter names ignore case but the driver's value does not, so "sqlite" matches neither
    // engine and reaches the final throw in connect().
    c.params().set("DriverID", "sqlite"); // compared exactly
    EXPECT_NE(connectError(c).find("DriverID 'sqlite'"), std::string::npos);
    EXPECT_FALSE(c.connected());
}

TEST(DatabaseConnectionTest, SqliteBadFiles)
{
    orvek::testing::ScopedOrvekRoot root;
    // Each row gives a path, the bytes to put there first, and the whole error text expected. The
    // first two errors are SQLite's own messages; the third complains of a path that isn't
    // absolute.
    struct Row {
        const char* name;
        const char* path;
        const char* contents; // nullptr: no file
        const char* error;
    } rows[] = {
        {"garbage bytes", "C:\\ORVEKSISTEMAS\\Orvek_Update\\Config.db", "\x01\x02 lixo lixo lixo lixo lixo lixo lixo lixo",
         "file is not a database"},
        {"missing folder", "C:\\NAOEXISTE\\Config.db", nullptr, "unable to open database file"},
        {"relative path", "Config.db", nullptr, "Caminho do banco de dados SQLite inválido: 'Config.db'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.contents)
            root.writeFile(row.path, row.contents);
        DatabaseConnection c;
        c.params().set("DriverID", "SQLite");
        c.params().set("Database", row.path);
        EXPECT_EQ(connectError(c), row.error);
        EXPECT_FALSE(c.connected());
    }
    // The garbage file is left as it was.
    EXPECT_EQ(orvek::testing::readFile(root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\Config.db")).substr(0, 2),
              "\x01\x02");
}

// Two connections share one database file. While a holds the write lock, b must fail with SQLite's
// message, and once a commits the same insert must succeed.
TEST(DatabaseConnectionTest, SqliteWaitsForTheOtherProgramsLock)
{
    orvek::testing::ScopedOrvekRoot root;
    // SQLite creates a missing database file but not a missing folder, so the folder has to exist
    // first. The text file itself is never read.
    root.writeFile("C:\\ORVEKSISTEMAS\\Orvek_Update\\x.txt", "");
    auto open = [](DatabaseConnection& c, const char* busy) {
        c.params().set("DriverID", "SQLite");
        c.params().set("Database", "C:\\ORVEKSISTEMAS\\Orvek_Update\\Config.db");
        c.params().set("BusyTimeout", busy);
    };
    DatabaseConnection a, b;
    open(a, "5000");
    // 50 ms keeps the expected failure quick.
    open(b, "50");
    a.executeScript("CREATE TABLE x (i INTEGER)");
    a.startTransaction();
    // A plain BEGIN in SQLite takes no lock yet. This first write takes it and holds it until the
    // commit.
    a.execute("INSERT INTO x VALUES (1)");
    // b gives up after its busy time-out with SQLite's own message.
    try {
        // b connects here, on its first statement.
        b.execute("INSERT INTO x VALUES (2)");
        FAIL() << "no lock error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "database is locked");
    }
    a.commit();
    b.execute("INSERT INTO x VALUES (2)");
    // One row from a and one from b's second try: the attempt that timed out left nothing behind.
    EXPECT_EQ(valueAsInt64(a.execute("SELECT count(*) FROM x").rows.at(0).at(0)), 2);
}

class PgConnectionTest : public ::testing::Test {
protected:
    // A fatal assertion in SetUp makes googletest skip the test body, so the tests can rely on a
    // working database.
    void SetUp() override { ASSERT_TRUE(m_pg.ok()) << m_pg.error(); }
    orvek::testing::ScopedPgDatabase m_pg;
};

TEST_F(PgConnectionTest, ValuesGoAsTheyStandNotAsConnectionText)
{
    // Blanks, '=', quotes and a backslash in the password: each reaches the
    // server as the one value it is.
    const std::string password = "a b='c' \\d \"e\" f=g";
    const std::string role = m_pg.createRole(password);
    ASSERT_FALSE(role.empty()) << m_pg.error();
    DatabaseConnection c;
    // Starts from the fixture's working parameters, then replaces just the ones under test.
    c.params() = m_pg.params();
    c.params().set("User_Name", role);
    c.params().set("Password", password);
    EXPECT_EQ(connectError(c), "");
    // The server's own answer proves that the login was made as this role and not as the fixture's
    // user.
    EXPECT_EQ(valueAsString(c.execute("SELECT current_user").rows.at(0).at(0)), role);

    // A database "name" that is connection text is just a missing database.
    DatabaseConnection d;
    d.params() = m_pg.params();
    // If the value were parsed as connection text, the trailing "user=" would select another user.
    // Taken as one name, it matches no database.
    d.params().set("Database", m_pg.database() + " user=postgres");
    EXPECT_NE(connectError(d).find("does not exist"), std::string::npos);
}

TEST_F(PgConnectionTest, WrongPasswordAndClosedPort)
{
    DatabaseConnection c;
    c.params() = m_pg.params();
    // This case needs a server that asks this user for a password; one that doesn't would let the
    // wrong one in.
    c.params().set("Password", "errada");
    const std::string wrong = connectError(c);
    EXPECT_NE(wrong.find("password authentication failed"), std::string::npos) << wrong;
    EXPECT_FALSE(c.connected());

    // A port where nothing listens: refused at once.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which makes bind() pick a free one; getsockname() then reads back which.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string port = std::to_string(ntohs(addr.sin_port));
    ::close(fd); // bound, then closed: nobody listens there now
    DatabaseConnection d;
    d.params() = m_pg.params();
    d.params().set("Server", "127.0.0.1");
    d.params().set("Port", port);
    EXPECT_NE(connectError(d).find("Connection refused"), std::string::npos);

    // The same object can be used again: the failed connect left it without a backend, so the next
    // call tries anew with the changed line.
    d.params().set("Port", "abc");
    EXPECT_NE(connectError(d).find("abc"), std::string::npos);
}

TEST_F(PgConnectionTest, SilentServerEndsAtTheLoginTimeOut)
{
    // A peer that accepts the connection and never answers.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The kernel completes the TCP handshake for a listening socket even though accept() is never
    // called. The client is therefore connected and waits for a reply that doesn't come.
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    DatabaseConnection c;
    c.params() = m_pg.params();
    c.params().set("Server", "127.0.0.1");
    c.params().set("Port", std::to_string(ntohs(addr.sin_port)));
    // Two seconds instead of the default ten keeps the test short.
    c.params().set("LoginTimeout", "2");
    const std::string error = connectError(c);
    ::close(fd);
    EXPECT_NE(error.find("timeout"), std::string::npos) << error;
}

} // namespace
