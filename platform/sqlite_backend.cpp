// The SQLite engine of the database layer, over libsqlite3.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/database_backend.h"
#include "platform/number_text.h"
#include "platform/win_path.h"

namespace orvek::platform {
namespace {

// Used when BusyTimeout holds nothing tryStrToInt can read as a number.
constexpr int kDefaultBusyTimeoutMs = 5000;

// Lets unique_ptr finalize the statement on every way out of run(), exceptions included; it is not
// called for a null pointer.
struct StatementCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// Owns one connection. Each statement is prepared, stepped and finalized inside a single run()
// call, so none is left open between calls.
class SqliteBackend final : public DatabaseBackend {
public:
    // Takes over the handle, which may be null after a failed open: sqlite3_close_v2 ignores null.
    explicit SqliteBackend(sqlite3* db) : m_db(db) {}
    ~SqliteBackend() override { sqlite3_close_v2(m_db); }

    // The numbers in ?1, ?2 are the same 1-based positions that bind() receives.
    PlaceholderStyle placeholderStyle() const override { return PlaceholderStyle::kQuestion; }

    // Prepares the text, binds params by position, then steps until SQLite reports the end,
    // copying each row into the result. A failing SQLite call throws through fail(), and the rows
    // gathered so far are dropped.
    ResultSet run(const std::string& sql, const std::vector<DbValue>& params) override
    {
        ResultSet out;
        const char* tail = nullptr;
        sqlite3_stmt* raw = nullptr;
        // The length counts the terminating NUL that c_str() guarantees, which spares SQLite a
        // copy of the text.
        if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()) + 1, &raw, &tail) != SQLITE_OK)
            fail();
        // Ownership is taken before binding and stepping, since both can throw.
        Statement stmt(raw);
        if (!stmt) // an empty text or only a comment
            return out;
        // Vector indexes start at 0 and SQLite positions at 1, so params[0] fills ?1.
        for (size_t i = 0; i < params.size(); ++i)
            bind(stmt.get(), static_cast<int>(i + 1), params[i]);
        // Known before the first step, so a query that finds no rows still reports its column
        // names. It is 0 for a statement that returns no data, such as a plain UPDATE.
        const int columns = sqlite3_column_count(stmt.get());
        for (int c = 0; c < columns; ++c)
            out.columns.emplace_back(sqlite3_column_name(stmt.get(), c));
        for (;;) {
            const int rc = sqlite3_step(stmt.get());
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                fail();
            std::vector<DbValue> row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.push_back(cell(stmt.get(), c));
            out.rows.push_back(std::move(row));
        }
        // The column count picks the meaning: a SELECT yielding 3 rows gives 3, and an UPDATE
        // without RETURNING that changes 5 rows gives 5.
        out.rowsAffected = columns == 0 ? sqlite3_changes64(m_db) : static_cast<int64_t>(out.rows.size());
        return out;
    }

    // Unlike run(), accepts several statements separated by semicolons, takes no parameters and
    // returns no rows. Execution stops at the first statement that fails; what earlier ones did
    // stays unless a transaction covers them.
    void runScript(const std::string& sql) override
    {
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            // The text is copied first because the next line frees err. SQLite may leave err null,
            // and then the connection's own message serves.
            std::string message = err ? err : sqlite3_errmsg(m_db);
            sqlite3_free(err);
            throw DatabaseError(message);
        }
    }

    bool ping() noexcept override
    {
        return sqlite3_exec(m_db, "SELECT 1", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    // sqlite3_errmsg describes the latest call on the connection, so call this right after the
    // failure, before another SQLite call replaces the message.
    [[noreturn]] void fail() const { throw DatabaseError(sqlite3_errmsg(m_db)); }

    void bind(sqlite3_stmt* stmt, int index, const DbValue& v) const
    {
        int rc = SQLITE_OK;
        if (isNull(v))
            rc = sqlite3_bind_null(stmt, index);
        else if (auto* i = std::get_if<int64_t>(&v))
            rc = sqlite3_bind_int64(stmt, index, *i);
        else if (auto* d = std::get_if<double>(&v))
            rc = sqlite3_bind_double(stmt, index, *d);
        else if (auto* s = std::get_if<std::string>(&v))
            rc = sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        else if (auto* t = std::get_if<Timestamp>(&v)) {
            // SQLite has no date type, so a timestamp is stored as text and cell() later returns
            // it as a string. SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed
            // because this local ends before the statement is stepped.
            const std::string text = formatTimestamp(t->value);
            rc = sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK)
            fail();
    }

    static DbValue cell(sqlite3_stmt* stmt, int c)
    {
        // SQLite types each value, not each column, so two rows may give different DbValue
        // alternatives for the same column.
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            return static_cast<int64_t>(sqlite3_column_int64(stmt, c));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, c);
        case SQLITE_NULL:
            return std::monostate{};
        default: {
            // Text and blobs both end here. sqlite3_column_text must run before
            // sqlite3_column_bytes, because it may convert the value and so change its length.
            // Passing that length keeps embedded NUL bytes.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
        }
        }
    }

    sqlite3* m_db;
};

// The first component of `file` below the drives' folder (all of them for a
// path elsewhere) that is a symbolic link; the folder itself is the
// installation's choice.
std::optional<std::filesystem::path> symbolicLinkOnTheWay(const std::filesystem::path& file)
{
    // Both paths have "." and ".." folded without touching the disk, so they can be compared
    // component by component.
    const std::filesystem::path root = orvekRoot().lexically_normal();
    const std::filesystem::path normal = file.lexically_normal();
    const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), normal.begin(), normal.end());
    // A root written with a trailing slash ends in an empty component. With root "/srv/orvek/" and
    // file "/srv/orvek/data/a.db" the comparison stops at that empty part against "data", and the
    // file still counts as below.
    const bool below = rootEnd == root.end() || (std::next(rootEnd) == root.end() && rootEnd->empty());
    std::filesystem::path walked = below ? root : std::filesystem::path();
    // Grows the path one component at a time: in that example it tests "/srv/orvek/data", then
    // "/srv/orvek/data/a.db". A component that does not exist is no link, so a database yet to be
    // created passes.
    for (auto it = below ? fileAt : normal.begin(); it != normal.end(); ++it) {
        walked /= *it;
        std::error_code ec;
        if (!it->empty() && std::filesystem::is_symlink(walked, ec))
            return walked;
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<DatabaseBackend> openSqliteBackend(const ConnectionParams& params)
{
    const std::string database = params.valueOr("Database");
    const auto file = toNativePath(database);
    if (database.empty() || !file)
        throw DatabaseError("Caminho do banco de dados SQLite inválido: '" + database + "'");
    const bool noFollow = equalsIgnoringCase(params.valueOr("NoFollow"), "True");
    // Runs before the open, so the error can name the link that was found.
    if (noFollow)
        if (auto link = symbolicLinkOnTheWay(*file))
            throw DatabaseError("Caminho do banco de dados SQLite '" + database + "' passa pelo link simbólico '" +
                                link->string() + "'");
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file->c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (noFollow ? SQLITE_OPEN_NOFOLLOW : 0),
                                   nullptr);
    // SQLite usually hands back a handle even when opening fails, and it must still be closed.
    // Wrapping it before rc is checked lets the throw below do that.
    auto backend = std::make_unique<SqliteBackend>(db);
    // db is null when SQLite could not allocate the handle; then only the result code can supply a
    // message.
    if (rc != SQLITE_OK)
        throw DatabaseError(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // The service and the configurator share the file: wait for the other's lock.
    const int busyMs = tryStrToInt(params.valueOr("BusyTimeout")).value_or(kDefaultBusyTimeoutMs);
    // Set before the first statements, so those wait for a lock too. Zero or a negative value
    // turns waiting off.
    sqlite3_busy_timeout(db, busyMs);
    // Any value other than "Exclusive", in whatever ASCII case, selects NORMAL. EXCLUSIVE keeps
    // file locks once taken instead of releasing them after each transaction.
    const std::string locking = params.valueOr("LockingMode", "Normal");
    backend->runScript(equalsIgnoringCase(locking, "Exclusive") ? "PRAGMA locking_mode=EXCLUSIVE"
                                                                 : "PRAGMA locking_mode=NORMAL");
    // Opening is lazy in SQLite; read the schema now so a file that is no
    // database fails the connect, not some later statement.
    backend->run("SELECT count(*) FROM sqlite_master", {});
    return backend;
}

} // namespace orvek::platform
