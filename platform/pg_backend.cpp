// The PostgreSQL engine of the database layer, over libpq.
#include <libpq-fe.h>

#include <cstdlib>
#include <memory>

#include "platform/database_backend.h"
#include "platform/number_text.h"

namespace orvek::platform {
namespace {

// Opens a PostgreSQL connection from named parameters and runs statements on it, turning libpq
// results into the database layer's own values. The opening function hands back a backend that
// owns the connection until it is destroyed. Statements pass through a shared status check that
// throws DatabaseError before any result is read; the liveness probe avoids that check because it
// must not throw. Values travel as text both ways, and the column's type id decides which ones
// become numbers.
constexpr int kDefaultLoginTimeoutSeconds = 10;

// Type ids of pg_type that read back as numbers.
constexpr Oid kBoolOid = 16, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kFloat4Oid = 700, kFloat8Oid = 701;

std::string trimEnd(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

// Frees the result on every way out of a method, including when check() throws.
struct ResultCloser {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, ResultCloser>;

// Holds one connection and takes no lock. libpq does not allow two threads to use the same PGconn
// at once, so callers must keep calls from overlapping.
class PgBackend final : public DatabaseBackend {
public:
    explicit PgBackend(PGconn* conn) : m_conn(conn) {}
    ~PgBackend() override { PQfinish(m_conn); }

    PlaceholderStyle placeholderStyle() const override { return PlaceholderStyle::kDollar; }

    ResultSet run(const std::string& sql, const std::vector<DbValue>& params) override
    {
        // Every value goes as text of unknown type, so the server types it from
        // its place in the statement, as a quoted literal would be typed.
        std::vector<std::string> texts(params.size());
        // An entry left as nullptr is how libpq is told of an SQL NULL; an empty string would be a
        // different value.
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            if (isNull(params[i]))
                continue;
            texts[i] = valueAsString(params[i]);
            // The pointer stays good because texts got its full size beforehand and is not
            // resized; growing it here could move the strings and leave dangling pointers.
            values[i] = texts[i].c_str();
        }
        // The final 0 asks for results in text form, which cell() depends on. This call accepts a
        // single statement; several at once need runScript().
        PgResult res(PQexecParams(m_conn, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                                  nullptr, nullptr, 0));
        check(res.get());
        ResultSet out;
        const int columns = PQnfields(res.get());
        const int rows = PQntuples(res.get());
        for (int c = 0; c < columns; ++c)
            out.columns.emplace_back(PQfname(res.get(), c));
        out.rows.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            std::vector<DbValue> row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.push_back(cell(res.get(), r, c));
            out.rows.push_back(std::move(row));
        }
        const char* tuples = PQcmdTuples(res.get());
        // The count is an empty string for commands without one, such as CREATE TABLE, and then
        // the number of returned rows is used. An UPDATE of three rows gives "3".
        out.rowsAffected = (tuples && *tuples) ? std::atoll(tuples) : rows;
        return out;
    }

    // PQexec takes several statements separated by semicolons, but no parameters. It hands back
    // the result of the last one executed, and an error ends the script there.
    void runScript(const std::string& sql) override
    {
        PgResult res(PQexec(m_conn, sql.c_str()));
        check(res.get());
    }

    bool ping() noexcept override
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            return false;
        // PQstatus only tells the last state libpq noticed, so a round trip is needed to detect a
        // server that has since gone.
        PgResult res(PQexec(m_conn, "SELECT 1"));
        return res && PQresultStatus(res.get()) == PGRES_TUPLES_OK;
    }

private:
    void check(PGresult* res) const
    {
        // A null result means libpq could not even build one, for example when out of memory; the
        // message then comes from the connection.
        const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
            return;
        std::string message = res ? PQresultErrorMessage(res) : "";
        if (message.empty())
            message = PQerrorMessage(m_conn);
        // Errors raised by libpq itself carry no SQLSTATE, so the field can be null.
        const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        throw DatabaseError(trimEnd(message), state ? state : "");
    }

    static DbValue cell(PGresult* res, int r, int c)
    {
        // Must come first: PQgetvalue returns an empty string for NULL too.
        if (PQgetisnull(res, r, c))
            return std::monostate{};
        std::string text(PQgetvalue(res, r, c), static_cast<size_t>(PQgetlength(res, r, c)));
        switch (PQftype(res, c)) {
        case kBoolOid:
            return static_cast<int64_t>(text == "t" ? 1 : 0);
        case kInt2Oid:
        case kInt4Oid:
        case kInt8Oid:
            if (auto v = tryStrToInt64(text))
                return *v;
            break;
        case kFloat4Oid:
        case kFloat8Oid:
            // The server's "NaN" and "Infinity" parse as doubles as well. Types without a case,
            // such as numeric, stay text and keep their exact digits.
            if (auto v = tryStrToFloat(text))
                return *v;
            break;
        default:
            break;
        }
        return text;
    }

    PGconn* m_conn;
};

} // namespace

std::unique_ptr<DatabaseBackend> openPostgresBackend(const ConnectionParams& params)
{
    // Each value goes in its own keyword slot: nothing in a value can add or
    // change another connection option.
    const std::string host = params.valueOr("Server");
    const std::string port = params.valueOr("Port");
    const std::string database = params.valueOr("Database");
    const std::string user = params.valueOr("User_Name");
    const std::string password = params.valueOr("Password");
    const std::string encoding = params.valueOr("CharacterSet", "UTF8");
    // A missing or unreadable timeout gives 10 seconds, and so does "0" or "-5", because libpq
    // takes those as waiting without limit. "30" stays 30.
    const int timeout = tryStrToInt(params.valueOr("LoginTimeout")).value_or(kDefaultLoginTimeoutSeconds);
    const std::string timeoutText = std::to_string(timeout > 0 ? timeout : kDefaultLoginTimeoutSeconds);

    const char* keys[] = {"host", "port", "dbname", "user", "password", "client_encoding", "connect_timeout",
                          nullptr};
    // Matched to keys by position, with both arrays ended by nullptr. The pointers borrow from the
    // strings above, which must live until the connect call returns. libpq uses its default for an
    // empty value.
    const char* values[] = {host.c_str(), port.c_str(), database.c_str(), user.c_str(),
                            password.c_str(), encoding.c_str(), timeoutText.c_str(), nullptr};
    // With expansion off, a database name containing "=" or shaped like a URI is taken literally
    // instead of being parsed as connection options.
    PGconn* conn = PQconnectdbParams(keys, values, /*expand_dbname=*/0);
    if (conn == nullptr)
        throw DatabaseError("sem memória para a conexão PostgreSQL");
    // Ownership passes before the status test, since a failed connection must also be closed with
    // PQfinish. The error text is copied before the throw destroys the backend.
    auto backend = std::make_unique<PgBackend>(conn);
    if (PQstatus(conn) != CONNECTION_OK)
        throw DatabaseError(trimEnd(PQerrorMessage(conn)));
    return backend;
}

} // namespace orvek::platform
