// DatabaseConnection: one connection to a SQLite file or a PostgreSQL database,
// chosen and set up by its parameter lines.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/connection_params.h"
#include "platform/database_value.h"

namespace orvek::platform {

class DatabaseBackend;

// A named parameter and its value, as DatabaseQuery binds them.
using NamedValue = std::pair<std::string, DbValue>;

// The parameter "DriverID" chooses the engine: "SQLite" or "PG", compared exactly.
// Other parameters: see database_backend.h. Every operation that needs the
// engine connects first when not connected (auto-connect), which runs the
// before-connect hook. Failures throw DatabaseError carrying the engine's
// message. One thread at a time; calls block on the engine (the SQLite busy
// time-out, the PostgreSQL connect time-out bound the waits).
class DatabaseConnection {
public:
    static constexpr const char* kDriverSqlite = "SQLite";
    static constexpr const char* kDriverPostgres = "PG";

    DatabaseConnection();
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    ConnectionParams& params() { return m_params; }
    const ConnectionParams& params() const { return m_params; }
    // The "DriverID" parameter as it stands ("" when missing).
    std::string driverId() const { return m_params.valueOr("DriverID"); }

    // Runs before every connect; it may rewrite the parameters. What it throws
    // fails the connect.
    void setBeforeConnect(std::function<void(DatabaseConnection&)> hook) { m_beforeConnect = std::move(hook); }

    // Runs the hook, then opens the engine. Connected already: nothing.
    void connect();
    // Closes the engine; a transaction still open is rolled back. Never throws.
    void disconnect() noexcept;
    bool connected() const { return m_backend != nullptr; }

    // One statement with ":name" parameters; rows are fetched whole.
    ResultSet execute(const std::string& sql, const std::vector<NamedValue>& params = {});
    // A text of one or more statements without parameters (CREATE scripts).
    void executeScript(const std::string& sql);

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // True when connected and the engine answers. Never throws.
    bool ping() noexcept;

private:
    DatabaseBackend& backend();

    ConnectionParams m_params;
    std::function<void(DatabaseConnection&)> m_beforeConnect;
    std::unique_ptr<DatabaseBackend> m_backend;
    bool m_inTransaction = false;
};

// Rolls back on destruction unless commit() was called.
class Transaction {
public:
    explicit Transaction(DatabaseConnection& connection) : m_connection(connection) { m_connection.startTransaction(); }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_connection.rollback();
            } catch (...) {
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit()
    {
        m_connection.commit();
        m_done = true;
    }

private:
    DatabaseConnection& m_connection;
    bool m_done = false;
};

} // namespace orvek::platform
