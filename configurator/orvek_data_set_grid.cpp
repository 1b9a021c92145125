// Grid columns chosen by field name.
#include "configurator/orvek_data_set_grid.h"

#include <QStandardItemModel>

#include "foundation/orvek_util_texto.h"
#include "platform/database_query.h"
#include "platform/memory_table.h"
#include "platform/text_case.h"

// Rebuilds the header of a Qt item model from the wanted fields of a record set, leaving it
// without rows. The query and memory-table versions reduce their source to a list of field names
// and pass it to the name-list version, which lets ColunasGrid choose. The record set decides the
// column order; the wanted list only filters.
std::vector<TColunaGrid> TOrvekDataSetGrid::ColunasGrid(const std::vector<std::string>& pCampos,
                                                        const std::vector<std::string>& StringsCampos) {
    std::vector<TColunaGrid> colunas;
    for (const std::string& campo : pCampos) {
        // Only the field's name is converted, so the wanted names must already be in upper case:
        // field "Nome" matches "NOME" but not "Nome".
        const std::string legenda = orvek::platform::asciiUpper(campo);
        if (TOrvekUtil::StringInSet(legenda, StringsCampos))
            colunas.push_back({campo, legenda});
    }
    return colunas;
}

void TOrvekDataSetGrid::MontaColunaGrid(QStandardItemModel& cxGrid, const std::vector<std::string>& pCamposFDM,
                                        const std::vector<std::string>& StringsCampos) {
    cxGrid.clear();
    const std::vector<TColunaGrid> colunas = ColunasGrid(pCamposFDM, StringsCampos);
    // The columns must exist before the loop, since QStandardItemModel rejects header data for a
    // section beyond its column count.
    cxGrid.setColumnCount(static_cast<int>(colunas.size()));
    for (int i = 0; i < static_cast<int>(colunas.size()); ++i) {
        cxGrid.setHeaderData(i, Qt::Horizontal, QString::fromStdString(colunas[i].Legenda));
        // Keeps the name as the record set spells it, "Nome" under the caption "NOME", so the
        // field can still be identified from the header.
        cxGrid.setHeaderData(i, Qt::Horizontal, QString::fromStdString(colunas[i].Campo), Qt::UserRole);
    }
}

void TOrvekDataSetGrid::MontaColunaGrid(QStandardItemModel& cxGrid, const orvek::platform::DatabaseQuery& FDM,
                                        const std::vector<std::string>& StringsCampos) {
    MontaColunaGrid(cxGrid, FDM.fieldNames(), StringsCampos);
}

void TOrvekDataSetGrid::MontaColunaGrid(QStandardItemModel& cxGrid, const orvek::platform::MemoryTable& FDM,
                                        const std::vector<std::string>& StringsCampos) {
    std::vector<std::string> campos;
    for (const orvek::platform::FieldDef& campo : FDM.fields())
        campos.push_back(campo.name);
    MontaColunaGrid(cxGrid, campos, StringsCampos);
}
