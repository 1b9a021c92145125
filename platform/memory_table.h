// MemoryTable: a small in-memory record set (typed fields by position and name,
// rows, a current record and the browse/edit/insert/set-key states) that stands
// where the kit's screens and copy routines keep records apart from a query.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database_value.h"

namespace orvek::platform {

// The kinds a field can be declared with; each converts what is written to it.
enum class FieldKind {
    kString, kWideString,             // text
    kSmallInt, kInteger, kLargeInt,   // 16-, 32- and 64-bit integers
    kBoolean,
    kFloat, kExtended,                // floating point
    kCurrency, kBcd, kFmtBcd,         // fixed point, four decimals
    kDate, kDateTime, kTimeStamp,     // date-times
    kBlob,                            // kept as given
};

enum class RecordState { kBrowse, kEdit, kInsert, kSetKey };

struct FieldDef {
    std::string name;
    FieldKind kind = FieldKind::kString;
};

// Not thread-safe. Does no IO. Errors (a field that does not exist, a value the
// field's kind cannot hold, a post outside edit/insert) throw DatabaseError
// naming the field and value; the record being edited is then left as it was
// before the failing write.
class MemoryTable {
public:
    MemoryTable(std::string name, std::vector<FieldDef> fields);

    const std::string& name() const { return m_name; }
    const std::vector<FieldDef>& fields() const { return m_fields; }
    size_t fieldCount() const { return m_fields.size(); }
    // The position of the field (names ignore case), or fieldCount() for none.
    size_t indexOf(std::string_view fieldName) const;

    // Rows and the cursor. In browse state the current record is the row under
    // the cursor (all NULL on an empty table).
    size_t recordCount() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.empty(); }
    bool eof() const { return m_row >= m_rows.size(); }
    void first();
    void next();
    RecordState state() const { return m_state; }

    // append: a new record of NULLs (insert state); edit: the current row
    // (edit state; an empty table throws); setKey: a search record (set-key
    // state); post: stores the record (insert adds a row at the end, which
    // becomes current; set-key stores nothing) and goes back to browse;
    // cancel: drops the pending changes.
    void append();
    void edit();
    void setKey();
    void post();
    void cancel();

    // The current record's value, by position or name.
    const DbValue& value(size_t index) const;
    const DbValue& value(std::string_view fieldName) const;
    // Writes a value converted to the field's kind; needs edit, insert or
    // set-key state. Integers are range-checked for their width, fixed point
    // rounds to four decimals, date-times accept numbers and time-stamp text.
    void setValue(size_t index, const DbValue& v);
    void setValue(std::string_view fieldName, const DbValue& v);

private:
    std::vector<DbValue>& record();
    const std::vector<DbValue>& record() const;
    size_t requireIndex(std::string_view fieldName) const;

    std::string m_name;
    std::vector<FieldDef> m_fields;
    std::vector<std::vector<DbValue>> m_rows;
    std::vector<DbValue> m_pending;   // the record under edit, insert or set-key
    size_t m_row = 0;
    RecordState m_state = RecordState::kBrowse;
};

// The value converted to the kind, as MemoryTable::setValue stores it. Throws
// DatabaseError naming the value when it does not fit. Does no IO.
DbValue convertToKind(FieldKind kind, const DbValue& v);

} // namespace orvek::platform
