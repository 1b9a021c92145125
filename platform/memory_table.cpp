// MemoryTable: rows, cursor, record states and the conversion of written
// values to the kind of their field.
#include "platform/memory_table.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/text_case.h"

namespace orvek::platform {

namespace {

// Keeps records in memory and converts values as they are written. Outside browse state the
// current record is m_pending, a buffer apart from m_rows: append, edit and setKey fill it,
// setValue writes converted values into it, and post moves it into m_rows or cancel drops it.
// first, next and append post pending work before going on, while setKey cancels it. A value that
// does not fit ends in a DatabaseError, which setValue extends with the table and field name.
[[noreturn]] void notFit(const DbValue& v, const char* what)
{
    throw DatabaseError("'" + valueAsString(v) + "' não cabe em um campo " + what);
}

int64_t integerInRange(const DbValue& v, int64_t low, int64_t high, const char* what)
{
    // A double may pass the upper limit by less than a half, as it still rounds into range: for 16
    // bits 32767.4 is accepted and 32767.5 refused.
    if (auto* d = std::get_if<double>(&v)) {
        // Out of range or not a number before rounding: llround would not say so.
        if (!std::isfinite(*d) || *d < static_cast<double>(low) - 0.5 || *d >= static_cast<double>(high) + 0.5)
            notFit(v, what);
    }
    const int64_t i = valueAsInt64(v);
    // Catches integers and text, and the lower edge: -32768.5 passes the test above but rounds to
    // -32769.
    if (i < low || i > high)
        notFit(v, what);
    return i;
}

} // namespace

DbValue convertToKind(FieldKind kind, const DbValue& v)
{
    if (isNull(v))
        return v;
    switch (kind) {
    case FieldKind::kString:
    case FieldKind::kWideString:
        return valueAsString(v);
    case FieldKind::kSmallInt:
        return integerInRange(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(),
                              "inteiro de 16 bits");
    case FieldKind::kInteger:
        return integerInRange(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                              "inteiro de 32 bits");
    case FieldKind::kLargeInt:
        return integerInRange(v, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                              "inteiro de 64 bits");
    case FieldKind::kBoolean:
        return int64_t{valueAsBool(v) ? 1 : 0};
    case FieldKind::kFloat:
    case FieldKind::kExtended: {
        const double d = valueAsDouble(v);
        if (!std::isfinite(d))
            notFit(v, "numérico");
        return d;
    }
    case FieldKind::kCurrency:
    case FieldKind::kBcd:
    case FieldKind::kFmtBcd: {
        // Four decimals, as a currency value keeps them.
        const double d = valueAsDouble(v);
        if (!std::isfinite(d) || std::fabs(d) > 922337203685477.0)
            notFit(v, "monetário");
        // For example -2.71828 becomes -27182.8, then -27183, then -2.7183.
        return std::round(d * 10000.0) / 10000.0;
    }
    case FieldKind::kDate:
    case FieldKind::kDateTime:
    case FieldKind::kTimeStamp: {
        const DateTime t = valueAsDateTime(v);
        if (!std::isfinite(t))
            notFit(v, "de data e hora");
        return Timestamp{t};
    }
    case FieldKind::kBlob:
        return v;
    }
    return v;
}

MemoryTable::MemoryTable(std::string name, std::vector<FieldDef> fields)
    : m_name(std::move(name)), m_fields(std::move(fields))
{
}

size_t MemoryTable::indexOf(std::string_view fieldName) const
{
    // If two fields share a name, the first one is found.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (equalsIgnoringCase(m_fields[i].name, fieldName))
            return i;
    return m_fields.size();
}

size_t MemoryTable::requireIndex(std::string_view fieldName) const
{
    const size_t i = indexOf(fieldName);
    if (i == m_fields.size())
        throw DatabaseError(m_name + ": Campo '" + std::string(fieldName) + "' não encontrado");
    return i;
}

void MemoryTable::first()
{
    // Has to come before the cursor moves: post writes an edited record back to m_rows[m_row], and
    // after an insert it sets m_row itself.
    if (m_state != RecordState::kBrowse)
        post();
    m_row = 0;
}

void MemoryTable::next()
{
    if (m_state != RecordState::kBrowse)
        post();
    // After a pending insert, post has put the cursor on the new last row, so this step leads to
    // eof.
    if (!eof())
        ++m_row;
}

void MemoryTable::append()
{
    if (m_state != RecordState::kBrowse)
        post();
    m_pending.assign(m_fields.size(), DbValue{});
    m_state = RecordState::kInsert;
}

void MemoryTable::edit()
{
    // Set-key state is not listed: there the search record is replaced by a copy of the current
    // row.
    if (m_state == RecordState::kEdit || m_state == RecordState::kInsert)
        return;
    if (eof())
        throw DatabaseError(m_name + ": não há registro para editar");
    m_pending = m_rows[m_row];
    m_state = RecordState::kEdit;
}

void MemoryTable::setKey()
{
    if (m_state != RecordState::kBrowse)
        cancel();
    m_pending.assign(m_fields.size(), DbValue{});
    m_state = RecordState::kSetKey;
}

void MemoryTable::post()
{
    switch (m_state) {
    case RecordState::kBrowse:
        throw DatabaseError(m_name + ": a tabela não está em edição");
    case RecordState::kEdit:
        // m_row still names the row that edit copied, since first and next post before they move
        // the cursor.
        m_rows[m_row] = std::move(m_pending);
        break;
    case RecordState::kInsert:
        m_rows.push_back(std::move(m_pending));
        m_row = m_rows.size() - 1;
        break;
    case RecordState::kSetKey:
        break;
    }
    // A moved-from vector has unspecified content; clearing it gives a known empty buffer.
    m_pending.clear();
    m_state = RecordState::kBrowse;
}

void MemoryTable::cancel()
{
    m_pending.clear();
    m_state = RecordState::kBrowse;
}

const std::vector<DbValue>& MemoryTable::record() const
{
    static const std::vector<DbValue> kNone;
    if (m_state != RecordState::kBrowse)
        return m_pending;
    return eof() ? kNone : m_rows[m_row];
}

std::vector<DbValue>& MemoryTable::record()
{
    if (m_state == RecordState::kBrowse)
        throw DatabaseError(m_name + ": a tabela não está em edição");
    return m_pending;
}

const DbValue& MemoryTable::value(size_t index) const
{
    static const DbValue kNull;
    if (index >= m_fields.size())
        throw DatabaseError(m_name + ": campo " + std::to_string(index) + " não existe");
    const std::vector<DbValue>& r = record();
    // The record is shorter than the field list only when no row is under the cursor. The
    // reference points into the table's own storage, so a later post, append or cancel can
    // invalidate it.
    return index < r.size() ? r[index] : kNull;
}

const DbValue& MemoryTable::value(std::string_view fieldName) const
{
    return value(requireIndex(fieldName));
}

void MemoryTable::setValue(size_t index, const DbValue& v)
{
    if (index >= m_fields.size())
        throw DatabaseError(m_name + ": campo " + std::to_string(index) + " não existe");
    std::vector<DbValue>& r = record();
    try {
        // The conversion finishes before the assignment, so a throw leaves the old value in place.
        // The index is in range because a pending record has one value per field.
        r[index] = convertToKind(m_fields[index].kind, v);
    } catch (const DatabaseError& e) {
        throw DatabaseError(std::string(e.what()) + " (" + m_name + "." + m_fields[index].name + ")");
    }
}

void MemoryTable::setValue(std::string_view fieldName, const DbValue& v)
{
    setValue(requireIndex(fieldName), v);
}

} // namespace orvek::platform
