// ScopedPgDatabase: a fresh PostgreSQL database of its own for one test, on the
// server the PG* variables name (as pg_virtualenv sets them), dropped at the end.
#pragma once

#include <string>
#include <vector>

#include "platform/connection_params.h"

namespace orvek::testing {

// The server: PGHOST, PGUSER and PGPASSWORD of the environment; PGPORT defaults
// to 5432. Without PGHOST, those of the private cluster the ctest fixture
// orvek_pg started (cmake/OrvekPgFixture.cmake). A test that needs the server
// fails (never skips) when neither names one:
//     ASSERT_TRUE(pg.ok()) << pg.error();
class ScopedPgDatabase {
public:
    ScopedPgDatabase();
    ~ScopedPgDatabase();
    ScopedPgDatabase(const ScopedPgDatabase&) = delete;
    ScopedPgDatabase& operator=(const ScopedPgDatabase&) = delete;

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

    const std::string& host() const { return m_host; }
    const std::string& port() const { return m_port; }
    const std::string& user() const { return m_user; }
    const std::string& password() const { return m_password; }
    const std::string& database() const { return m_database; }

    // DriverID=PG and the lines that reach this database as the server's user.
    platform::ConnectionParams params() const;

    // Creates a login role of this test with `password`, allowed into this
    // database; dropped with it. Returns its name ("" on failure, see error()).
    std::string createRole(const std::string& password);

    // Runs a statement as the server's user in this database. False on failure
    // with the engine's message in error().
    bool execute(const std::string& sql);

private:
    bool adminExecute(const std::string& sql);

    std::string m_error;
    std::string m_host, m_port, m_user, m_password, m_adminDatabase;
    std::string m_database;
    std::vector<std::string> m_roles;
};

} // namespace orvek::testing
