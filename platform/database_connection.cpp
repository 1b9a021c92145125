// DatabaseConnection: see database_connection.h.
#include "platform/database_connection.h"

#include "platform/database_backend.h"
#include "platform/sql_params.h"

namespace orvek::platform {

// Connects lazily to one of two engines and tracks whether a transaction is open. SQL calls go
// through backend(), which connects when needed, while m_inTransaction guards the order start,
// then commit or rollback. Named parameters become positional values before the engine sees them.
DatabaseConnection::DatabaseConnection() = default;
DatabaseConnection::~DatabaseConnection() { disconnect(); }

void DatabaseConnection::connect()
{
    if (m_backend)
        return;
    // The hook comes before the driver is read, so it can still change DriverID. The backend is
    // null at this point, so SQL run inside the hook would enter connect() again.
    if (m_beforeConnect)
        m_beforeConnect(*this);
    const std::string driver = driverId();
    if (driver == kDriverSqlite)
        m_backend = openSqliteBackend(m_params);
    else if (driver == kDriverPostgres)
        m_backend = openPostgresBackend(m_params);
    else
        throw DatabaseError("DriverID '" + driver + "' desconhecido: use \"SQLite\" ou \"PG\"");
    m_inTransaction = false;
}

void DatabaseConnection::disconnect() noexcept
{
    // A failed ROLLBACK is swallowed because this function is noexcept and also runs from the
    // destructor.
    if (m_backend && m_inTransaction) {
        try {
            m_backend->runScript("ROLLBACK");
        } catch (...) {
        }
    }
    m_backend.reset();
    m_inTransaction = false;
}

DatabaseBackend& DatabaseConnection::backend()
{
    connect();
    return *m_backend;
}

ResultSet DatabaseConnection::execute(const std::string& sql, const std::vector<NamedValue>& params)
{
    DatabaseBackend& engine = backend();
    const PositionalSql positional = toPositionalSql(sql, engine.placeholderStyle());
    std::vector<DbValue> values;
    values.reserve(positional.names.size());
    for (const std::string& name : positional.names) {
        // The search doesn't stop at a match, so the last of several equal names wins. Entries the
        // SQL doesn't name are ignored.
        const NamedValue* found = nullptr;
        for (const NamedValue& p : params)
            if (equalsIgnoringCase(p.first, name))
                found = &p;
        if (!found)
            throw DatabaseError("Parâmetro '" + name + "' não informado");
        values.push_back(found->second);
    }
    return engine.run(positional.sql, values);
}

void DatabaseConnection::executeScript(const std::string& sql) { backend().runScript(sql); }

void DatabaseConnection::startTransaction()
{
    if (m_inTransaction)
        throw DatabaseError("Transação já iniciada");
    // The flag is set after BEGIN succeeds; a throw here leaves no transaction recorded.
    backend().runScript("BEGIN");
    m_inTransaction = true;
}

void DatabaseConnection::commit()
{
    if (!m_inTransaction)
        throw DatabaseError("Nenhuma transação iniciada");
    m_inTransaction = false;
    backend().runScript("COMMIT");
}

void DatabaseConnection::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    backend().runScript("ROLLBACK");
}

// Bypasses backend(), so a ping never opens a connection.
bool DatabaseConnection::ping() noexcept { return m_backend && m_backend->ping(); }

} // namespace orvek::platform
