// DatabaseBackend: what DatabaseConnection needs of one engine (SQLite, PostgreSQL).
// Used only by the database layer itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/connection_params.h"
#include "platform/database_value.h"
#include "platform/sql_params.h"

namespace orvek::platform {

class DatabaseBackend {
public:
    virtual ~DatabaseBackend() = default;
    virtual PlaceholderStyle placeholderStyle() const = 0;
    // Runs one statement whose parameters are positional; all rows are fetched.
    // Throws DatabaseError with the engine's message.
    virtual ResultSet run(const std::string& sql, const std::vector<DbValue>& params) = 0;
    // Runs a text of one or more statements without parameters.
    virtual void runScript(const std::string& sql) = 0;
    // True when the engine answers a trivial statement. Never throws.
    virtual bool ping() noexcept = 0;
};

// Open an engine from the connection parameters. Throw DatabaseError.
//   SQLite:     Database (Windows-form or native path), LockingMode (Normal |
//               Exclusive), BusyTimeout (ms, default 5000).
//   PostgreSQL: Server, Port, Database, User_Name, Password, CharacterSet,
//               LoginTimeout (seconds, default 10).
std::unique_ptr<DatabaseBackend> openSqliteBackend(const ConnectionParams& params);
std::unique_ptr<DatabaseBackend> openPostgresBackend(const ConnectionParams& params);

} // namespace orvek::platform
