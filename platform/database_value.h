// DbValue: one value that crosses the database layer (bound parameter or read
// cell), its typed reads, the result of one statement, and DatabaseError.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/date_time.h"

namespace orvek::platform {

// An error raised by a database engine or by this layer. what() is the engine's
// own message, unchanged apart from trailing line breaks.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message, std::string sqlState = {})
        : std::runtime_error(message), m_sqlState(std::move(sqlState))
    {
    }
    // The SQLSTATE of a PostgreSQL error ("" for SQLite and for this layer's own).
    const std::string& sqlState() const { return m_sqlState; }

private:
    std::string m_sqlState;
};

// A date-time bound as a time stamp ("yyyy-mm-dd hh:nn:ss.zzz" on both engines).
struct Timestamp {
    DateTime value = 0;
    friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// NULL, integer (Booleans are 0/1), floating point, text or time stamp.
using DbValue = std::variant<std::monostate, int64_t, double, std::string, Timestamp>;

inline bool isNull(const DbValue& v) { return std::holds_alternative<std::monostate>(v); }

// Typed reads. NULL reads as "", 0, false and the zero date. A text that does not
// convert raises DatabaseError naming the value.
std::string valueAsString(const DbValue& v);
int64_t valueAsInt64(const DbValue& v);
double valueAsDouble(const DbValue& v);
bool valueAsBool(const DbValue& v);   // integers != 0; texts "t", "true", "1", "S" (any case)
DateTime valueAsDateTime(const DbValue& v);

// The text both engines store a time stamp as; the zero date gives "1899-12-30 00:00:00.000".
std::string formatTimestamp(DateTime value);
// Parses "yyyy-mm-dd[ T]hh:nn[:ss[.fff...]]" (an optional zone suffix is ignored)
// or a bare "yyyy-mm-dd". False on anything else.
bool parseTimestamp(std::string_view text, DateTime& out);

// What one statement returned: column names in select order and the rows.
struct ResultSet {
    std::vector<std::string> columns;
    std::vector<std::vector<DbValue>> rows;
    int64_t rowsAffected = 0;
};

} // namespace orvek::platform
