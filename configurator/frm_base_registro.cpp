// TfrmBaseRegistro and the three lists of the kit's tables.
#include "configurator/frm_base_registro.h"

#include <stdexcept>

#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "configurator/mensagem.h"
#include "configurator/texto_qt.h"
#include "platform/date_time.h"

namespace {

// A cell as the list shows it: date-times in the fixed Brazilian form.
QString Celula(const TCampoDef& pCampo, const orvek::platform::FieldValue& pValor)
{
    // A null shows as an empty cell whatever the field's type, before either conversion is tried.
    if (pValor.isNull())
        return {};
    // In this format nn stands for minutes, as mm is already the month: 1 June 2024, 10:02:05
    // shows as 01/06/2024 10:02:05.
    if (pCampo.Tipo == TTipoCampo::ftTimeStamp)
        return Q(orvek::platform::formatDateTime("dd/mm/yyyy hh:nn:ss", pValor.asDateTime()));
    return Q(pValor.asString());
}

} // namespace

TfrmBaseRegistro::TfrmBaseRegistro(QWidget* pOwner, std::function<std::string()> pVersao)
    : TFrmBaseVisual(pOwner, std::move(pVersao))
{
    setObjectName("frmBaseRegistro");
    cxGrid1 = new QTableView(AreaCliente());
    cxGrid1->setObjectName("cxGrid1");
    // Owned by the grid through its parent argument, because setModel alone doesn't take
    // ownership.
    cxGrid1DBTableView1 = new QStandardItemModel(cxGrid1);
    cxGrid1DBTableView1->setObjectName("cxGrid1DBTableView1");
    cxGrid1->setModel(cxGrid1DBTableView1);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSortingEnabled(true);   // the grid's own sorting by header
    cxGrid1->verticalHeader()->setVisible(true);   // the row indicator
    lblContagem = new QLabel("0", AreaCliente());
    lblContagem->setObjectName("cxGrid1Rodape");
    auto* area = new QVBoxLayout(AreaCliente());
    area->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the grid all the spare height, while the count below keeps its own.
    area->addWidget(cxGrid1, 1);
    area->addWidget(lblContagem);
    // FormCreate: a list window shows "Visualizar" beside "Sair".
    MostrarAcao("ac_Visualizar", true);
}

// Refreshes the list. A failure while filling ends in an empty grid and a message, and each way
// out of the filling must switch sorting and repainting back on.
void TfrmBaseRegistro::ac_VisualizarExecute()
{
    TFrmBaseVisual::ac_VisualizarExecute();
    // Thrown outside the try, so a window without a data set raises an exception to the caller
    // instead of showing the message below.
    if (!dsConsulta.Query || !dsConsulta.Campos)
        throw std::runtime_error("DataSet não informado");
    try {
        // Holds back repainting while rows are added, so the half-filled grid is not drawn.
        cxGrid1->setUpdatesEnabled(false);
        PreencherGrade();
        cxGrid1->setUpdatesEnabled(true);
        cxGrid1->resizeColumnsToContents();
    } catch (const std::exception& e) {
        // As after a failed reopen: no columns, no rows.
        cxGrid1DBTableView1->clear();
        lblContagem->setText("0");
        // PreencherGrade switches sorting off first and may have thrown before switching it on
        // again.
        cxGrid1->setSortingEnabled(true);
        cxGrid1->setUpdatesEnabled(true);
        cxGrid1->resizeColumnsToContents();
        // Taken from the label, so the shared message names the list that failed. The label is
        // found by object name and has to exist under it.
        const std::string titulo = findChild<QLabel*>("lblNomeFormulario")->text().toStdString();
        TMensagem::MsgOrvekAviso("Não foi possível buscar o " + titulo + ", erro:\r\n" + e.what());
    }
}

// Catches nothing itself: an error from the query goes to ac_VisualizarExecute, which clears what
// was filled so far.
void TfrmBaseRegistro::PreencherGrade()
{
    const std::vector<TCampoDef>& campos = *dsConsulta.Campos;
    cxGrid1->setSortingEnabled(false);
    // Drops the headers together with the rows, so columns and titles are set again before any
    // data arrives.
    cxGrid1DBTableView1->clear();
    cxGrid1DBTableView1->setColumnCount(static_cast<int>(campos.size()));
    for (size_t c = 0; c < campos.size(); ++c) {
        auto* cabecalho = new QStandardItem(Q(campos[c].Rotulo));
        cabecalho->setData(Q(campos[c].Nome), Qt::UserRole);   // bound by the field's name
        cxGrid1DBTableView1->setHorizontalHeaderItem(static_cast<int>(c), cabecalho);
    }
    orvek::platform::DatabaseQuery& query = *dsConsulta.Query;
    // Closing first makes open run the query again, so the list shows current data and not an
    // earlier result.
    query.close();
    query.open();
    int linhas = 0;
    for (query.first(); !query.eof(); query.next()) {
        QList<QStandardItem*> linha;
        // Values are fetched by field name, so the columns follow the order of campos, whatever
        // order the query returns them in.
        for (const TCampoDef& campo : campos)
            linha.append(new QStandardItem(Celula(campo, query.fieldByName(campo.Nome))));
        // The model takes ownership of the items, so nothing here deletes them.
        cxGrid1DBTableView1->appendRow(linha);
        ++linhas;
    }
    // Written only after the last row, so a failed read never leaves a partial count. An empty
    // result shows 0.
    lblContagem->setText(QString::number(linhas));
    // Switching this on sorts at once by the header's current column, so the new rows are ordered
    // in one go.
    cxGrid1->setSortingEnabled(true);
}

void TfrmBaseRegistro::ac_SairExecute()
{
    TFrmBaseVisual::ac_SairExecute();
    FecharFormulario();
}

TfrmEstacao::TfrmEstacao(QWidget* pOwner, TDMDados& pDM, std::function<std::string()> pVersao)
    : TfrmBaseRegistro(pOwner, std::move(pVersao))
{
    // Replaces the name that the base constructor, which has already run, gave the window.
    setObjectName("frmEstacao");
    setWindowTitle("Registro de Estação");
    // Passes addresses, not copies, so pDM must outlive the window. ac_VisualizarExecute needs
    // both query and field list.
    SetDataSet({&pDM.qyEstacoes, &TDMDados::CamposEstacoes()});
}

TfrmPacote::TfrmPacote(QWidget* pOwner, TDMDados& pDM, std::function<std::string()> pVersao)
    : TfrmBaseRegistro(pOwner, std::move(pVersao))
{
    setObjectName("frmPacote");
    setWindowTitle("Registro de Pacote");
    // As in TfrmEstacao, query and field list must belong together, because the cells are looked
    // up by the list's names.
    SetDataSet({&pDM.qyPacote, &TDMDados::CamposPacote()});
}

TfrmAtualizacao::TfrmAtualizacao(QWidget* pOwner, TDMDados& pDM, std::function<std::string()> pVersao)
    : TfrmBaseRegistro(pOwner, std::move(pVersao))
{
    setObjectName("frmAtualizacao");
    setWindowTitle("Registro de Atualização");
    // The same pairing for the updates; the lists differ only in names, title and this data set.
    SetDataSet({&pDM.qyAtualizacao, &TDMDados::CamposAtualizacao()});
}
