// TOrvekDataSetGrid: one grid column per wanted field of a record set.
#pragma once

#include <string>
#include <vector>

class QStandardItemModel;

namespace orvek::platform {
class DatabaseQuery;
class MemoryTable;
}

struct TColunaGrid {
    std::string Campo;   // the field it is bound to, as the record set names it
    std::string Legenda; // its caption: the field's name in upper case
};

class TOrvekDataSetGrid {
public:
    // The columns for the fields of pCampos (in their order) whose name in
    // upper case is exactly one of StringsCampos. Does no IO.
    static std::vector<TColunaGrid> ColunasGrid(const std::vector<std::string>& pCampos,
                                                const std::vector<std::string>& StringsCampos);

    // Clears cxGrid (columns and rows) and gives it one column per wanted
    // field of the record set's field names: captioned in upper case, bound by
    // the field's name in the header's Qt::UserRole.
    static void MontaColunaGrid(QStandardItemModel& cxGrid, const std::vector<std::string>& pCamposFDM,
                                const std::vector<std::string>& StringsCampos);
    // The same for the fields of an in-memory record set, in field order.
    static void MontaColunaGrid(QStandardItemModel& cxGrid, const orvek::platform::MemoryTable& FDM,
                                const std::vector<std::string>& StringsCampos);
    // The same for the fields a query returned (open it first).
    static void MontaColunaGrid(QStandardItemModel& cxGrid, const orvek::platform::DatabaseQuery& FDM,
                                const std::vector<std::string>& StringsCampos);
};
