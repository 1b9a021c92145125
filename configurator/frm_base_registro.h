// TfrmBaseRegistro: a read-only list of database rows on the base window,
// filled when "Visualizar" is pressed; and the three lists of the kit's tables
// (TfrmEstacao, TfrmPacote, TfrmAtualizacao), which only set caption and query.
#pragma once

#include <vector>

#include "configurator/frm_base_visual.h"
#include "foundation/dm_dados.h"

class QLabel;
class QStandardItemModel;
class QTableView;

// What the list shows: a query of the data module and its declared fields.
struct TDataSetRegistro {
    orvek::platform::DatabaseQuery* Query = nullptr;
    const std::vector<TCampoDef>* Campos = nullptr;
};

class TfrmBaseRegistro : public TFrmBaseVisual {
    Q_OBJECT
public:
    explicit TfrmBaseRegistro(QWidget* pOwner = nullptr, std::function<std::string()> pVersao = {});

    // dsConsulta's data set; none by default.
    void SetDataSet(TDataSetRegistro pDataSet) { dsConsulta = pDataSet; }

    // Refills the list: the columns again, one per declared field with its
    // caption, and the query run again. A failure shows the warning "Não foi
    // possível buscar o <title>, erro:" with the error on the next line and
    // leaves the list empty. Raises "DataSet não informado" without a data set.
    void ac_VisualizarExecute() override;
    // Closes the window.
    void ac_SairExecute() override;

    QStandardItemModel& Grade() const { return *cxGrid1DBTableView1; }

private:
    void PreencherGrade();

    TDataSetRegistro dsConsulta;
    QTableView* cxGrid1;
    QStandardItemModel* cxGrid1DBTableView1;
    QLabel* lblContagem;   // the footer's count summary
};

class TfrmEstacao : public TfrmBaseRegistro {
    Q_OBJECT
public:
    TfrmEstacao(QWidget* pOwner, TDMDados& pDM, std::function<std::string()> pVersao = {});
};

class TfrmPacote : public TfrmBaseRegistro {
    Q_OBJECT
public:
    TfrmPacote(QWidget* pOwner, TDMDados& pDM, std::function<std::string()> pVersao = {});
};

class TfrmAtualizacao : public TfrmBaseRegistro {
    Q_OBJECT
public:
    TfrmAtualizacao(QWidget* pOwner, TDMDados& pDM, std::function<std::string()> pVersao = {});
};
