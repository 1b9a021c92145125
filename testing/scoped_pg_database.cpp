// ScopedPgDatabase: see scoped_pg_database.h.
#include "testing/scoped_pg_database.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "platform/database_connection.h"

namespace orvek::testing {
namespace {

// The PG* settings of the fixture's private cluster (cmake/OrvekPgFixture.cmake),
// one NAME=value a line, or none when the fixture did not start one.
std::map<std::string, std::string> fixtureSettings()
{
    // Each line is split at its first '=', so a value may hold more of them: "PGPASSWORD=a=b"
    // gives "a=b". Lines without '=' are skipped, a repeated name keeps its last value, and a
    // missing file gives an empty map.
    std::map<std::string, std::string> out;
    std::ifstream in(ORVEK_PG_ENV_FILE);
    std::string line;
    while (std::getline(in, line))
        if (const size_t eq = line.find('='); eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
    return out;
}

// A PG* setting: the environment's when PGHOST is set (pg_virtualenv or a
// server of one's own), the fixture's otherwise.
std::string env(const char* name)
{
    // PGHOST decides the source for all names together. Once it is set, a name missing from the
    // environment gives "" and is not filled in from the fixture, so settings of two servers never
    // mix.
    if (const char* host = ::getenv("PGHOST"); host && *host) {
        const char* v = ::getenv(name);
        return v ? v : "";
    }
    static const std::map<std::string, std::string> fixture = fixtureSettings();
    const auto it = fixture.find(name);
    return it == fixture.end() ? std::string() : it->second;
}

std::string uniqueName(const char* prefix)
{
    // The counter separates names within a process and the pid separates processes; the random
    // part helps when a pid comes round again on a server that kept old names. A result looks like
    // orvek_t_4711_0_52311, which needs no quoting in SQL.
    static std::atomic<int> counter{0};
    std::random_device rd;
    return std::string(prefix) + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
           std::to_string(rd() % 100000);
}

} // namespace

ScopedPgDatabase::ScopedPgDatabase()
{
    m_host = env("PGHOST");
    m_port = env("PGPORT").empty() ? "5432" : env("PGPORT");
    m_user = env("PGUSER");
    m_password = env("PGPASSWORD");
    m_adminDatabase = env("PGDATABASE").empty() ? "postgres" : env("PGDATABASE");
    if (m_host.empty() || m_user.empty() || m_password.empty()) {
        m_error = "PostgreSQL tests need PGHOST, PGUSER and PGPASSWORD (run them under "
                  "`pg_virtualenv -v 15`, as scripts/test.sh does)";
        return;
    }
    m_database = uniqueName("orvek_t_");
    // An empty m_database tells the destructor that there is nothing to drop; the reason is
    // already in m_error.
    if (!adminExecute("CREATE DATABASE " + m_database))
        m_database.clear();
}

ScopedPgDatabase::~ScopedPgDatabase()
{
    // The database goes before the roles, because PostgreSQL refuses to drop a role that still
    // holds privileges in a database. FORCE ends sessions a test left open, which would otherwise
    // block the drop.
    if (!m_database.empty())
        adminExecute("DROP DATABASE IF EXISTS " + m_database + " WITH (FORCE)");
    for (const std::string& role : m_roles)
        adminExecute("DROP ROLE IF EXISTS " + role);
}

platform::ConnectionParams ScopedPgDatabase::params() const
{
    platform::ConnectionParams p;
    p.set("DriverID", "PG");
    p.set("Server", m_host);
    p.set("Port", m_port);
    p.set("Database", m_database);
    p.set("User_Name", m_user);
    p.set("Password", m_password);
    return p;
}

std::string ScopedPgDatabase::createRole(const std::string& password)
{
    const std::string role = uniqueName("orvek_r_");
    // A quote inside the password is doubled, as an SQL literal needs: a'b becomes 'a''b'.
    std::string quoted = "'";
    for (char c : password)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    quoted += "'";
    if (!adminExecute("CREATE ROLE " + role + " LOGIN PASSWORD " + quoted))
        return "";
    // The role is recorded before the GRANT, so it is dropped at the end even when the GRANT
    // fails.
    m_roles.push_back(role);
    if (!execute("GRANT ALL ON SCHEMA public TO " + role))
        return "";
    return role;
}

bool ScopedPgDatabase::execute(const std::string& sql)
{
    // Each call opens its own connection, so session settings and temporary tables do not carry
    // over to the next call. A success does not clear m_error: after one failure ok() stays false.
    try {
        platform::DatabaseConnection c;
        c.params() = params();
        c.executeScript(sql);
        return true;
    } catch (const std::exception& e) {
        m_error = e.what();
        return false;
    }
}

bool ScopedPgDatabase::adminExecute(const std::string& sql)
{
    try {
        platform::DatabaseConnection c;
        c.params() = params();
        // CREATE and DROP DATABASE cannot run from inside the database they name, so this
        // connection goes to the administrative one.
        c.params().set("Database", m_adminDatabase);
        c.executeScript(sql);
        return true;
    } catch (const std::exception& e) {
        m_error = e.what();
        return false;
    }
}

} // namespace orvek::testing
