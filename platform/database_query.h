// DatabaseQuery: a SQL text with named ":param" values on a DatabaseConnection,
// and the rows it returned, read field by field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database_connection.h"
#include "platform/database_value.h"

namespace orvek::platform {

// One field of the current row. NULL (and any field of no row) reads as "", 0,
// false and the zero date. Conversions that fail throw DatabaseError.
class FieldValue {
public:
    explicit FieldValue(DbValue value) : m_value(std::move(value)) {}
    bool isNull() const { return platform::isNull(m_value); }
    std::string asString() const { return valueAsString(m_value); }
    int32_t asInteger() const { return static_cast<int32_t>(valueAsInt64(m_value)); }
    int64_t asLargeInt() const { return valueAsInt64(m_value); }
    double asFloat() const { return valueAsDouble(m_value); }
    bool asBoolean() const { return valueAsBool(m_value); }
    DateTime asDateTime() const { return valueAsDateTime(m_value); }
    const DbValue& value() const { return m_value; }

private:
    DbValue m_value;
};

// Not copyable; lives no longer than its connection. Every call that runs SQL
// connects first when needed and throws DatabaseError on failure.
class DatabaseQuery {
public:
    explicit DatabaseQuery(DatabaseConnection& connection) : m_connection(&connection) {}

    DatabaseConnection& connection() const { return *m_connection; }

    // The SQL text. Changing it closes the query and forgets the parameters.
    const std::string& sql() const { return m_sql; }
    void setSql(std::string sql);
    // Appends one line (joined with "\n"), keeping the parameters.
    void addSqlLine(std::string_view line);

    // Sets a named parameter (names ignore case). Booleans bind as 0/1.
    void setParam(std::string_view name, DbValue value);
    void setParam(std::string_view name, const char* value) { setParam(name, DbValue(std::string(value))); }
    void setParam(std::string_view name, int value) { setParam(name, DbValue(static_cast<int64_t>(value))); }
    void setParamBool(std::string_view name, bool value) { setParam(name, DbValue(int64_t{value ? 1 : 0})); }
    void clearParams() { m_params.clear(); }

    // Runs the text and keeps its rows; the cursor stands on the first one.
    void open();
    // Runs the text as a command; returns the rows it changed.
    int64_t execute();
    void close();
    bool active() const { return m_active; }

    // Navigation over the fetched rows.
    bool eof() const { return m_row >= m_result.rows.size(); }
    bool isEmpty() const { return m_result.rows.empty(); }
    size_t recordCount() const { return m_result.rows.size(); }
    void first() { m_row = 0; }
    void next()
    {
        if (!eof())
            ++m_row;
    }

    const std::vector<std::string>& fieldNames() const { return m_result.columns; }
    // The field of the current row; a name the text did not select throws.
    FieldValue fieldByName(std::string_view name) const;
    bool hasField(std::string_view name) const;
    // The field at a select position of the current row; past the last throws.
    FieldValue fieldAt(size_t index) const;

private:
    DatabaseConnection* m_connection;
    std::string m_sql;
    std::vector<NamedValue> m_params;
    ResultSet m_result;
    size_t m_row = 0;
    bool m_active = false;
};

} // namespace orvek::platform
