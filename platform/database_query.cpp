// DatabaseQuery: see database_query.h.
#include "platform/database_query.h"

namespace orvek::platform {

// Holds an SQL text, its named values and the rows of the last open(), with a row index as cursor.
// Every change of the text and every run first goes through close(), so old rows are never read
// against a new text. Parameters outlive close() and can serve repeated runs.
void DatabaseQuery::setSql(std::string sql)
{
    close();
    m_params.clear();
    m_sql = std::move(sql);
}

void DatabaseQuery::addSqlLine(std::string_view line)
{
    close();
    if (!m_sql.empty())
        m_sql += '\n';
    m_sql += line;
}

void DatabaseQuery::setParam(std::string_view name, DbValue value)
{
    for (NamedValue& p : m_params) {
        if (equalsIgnoringCase(p.first, name)) {
            p.second = std::move(value);
            return;
        }
    }
    m_params.emplace_back(std::string(name), std::move(value));
}

void DatabaseQuery::open()
{
    // Closing first means that a throw from execute() leaves the query inactive and without rows.
    close();
    m_result = m_connection->execute(m_sql, m_params);
    m_row = 0;
    m_active = true;
}

int64_t DatabaseQuery::execute()
{
    close();
    // Only the count is kept; rows the statement returns are dropped.
    return m_connection->execute(m_sql, m_params).rowsAffected;
}

void DatabaseQuery::close()
{
    m_result = ResultSet{};
    m_row = 0;
    m_active = false;
}

bool DatabaseQuery::hasField(std::string_view name) const
{
    for (const std::string& c : m_result.columns)
        if (equalsIgnoringCase(c, name))
            return true;
    return false;
}

FieldValue DatabaseQuery::fieldByName(std::string_view name) const
{
    for (size_t c = 0; c < m_result.columns.size(); ++c) {
        if (equalsIgnoringCase(m_result.columns[c], name)) {
            // The end is tested after the name matched, so an unknown name throws even when there
            // is no current row. Of two columns with equal names, the first is read.
            if (eof())
                return FieldValue(std::monostate{});
            return FieldValue(m_result.rows[m_row][c]);
        }
    }
    throw DatabaseError("Campo '" + std::string(name) + "' não encontrado");
}

FieldValue DatabaseQuery::fieldAt(size_t index) const
{
    if (index >= m_result.columns.size())
        throw DatabaseError("Campo " + std::to_string(index) + " não encontrado");
    if (eof())
        return FieldValue(std::monostate{});
    return FieldValue(m_result.rows[m_row][index]);
}

} // namespace orvek::platform
