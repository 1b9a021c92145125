// Tests of the base window, the three record lists (on a real SQLite Config.db)
// and the log browser (on a log tree under a temporary root).
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "configurator/frm_base_registro.h"
#include "configurator/frm_reg_log.h"
#include "configurator/mensagem_fake.h"
#include "testing/scoped_orvek_root.h"

namespace {

// Version source for the windows and the data module. Being fixed, it lets window titles be
// compared whole.
const auto kVersao = [] { return std::string("3.0.0.1"); };

// Captions in column order, so one comparison checks wording, order and count together. A model
// without columns gives an empty list.
QStringList Cabecalhos(const QStandardItemModel& pModelo)
{
    QStringList nomes;
    for (int c = 0; c < pModelo.columnCount(); ++c)
        nomes << pModelo.headerData(c, Qt::Horizontal).toString();
    return nomes;
}

// Asks each action for its own visible flag, in the order the actions were added to the window.
// Comparing the result therefore checks the order of the buttons as well as which ones show.
QStringList BotoesVisiveis(const TFrmBaseVisual& pJanela)
{
    QStringList nomes;
    for (QAction* acao : pJanela.actions())
        if (acao->isVisible())
            nomes << acao->objectName();
    return nomes;
}

// Fixture for the record lists. m_root is declared first, so the temporary root exists before the
// data module and, as members are destroyed in reverse, outlives it. m_mensagens collects in
// Caixas the boxes that would otherwise open, which lets the tests count and read them.
class FrmRegistrosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dm.FServidorIni = "SQLite";
        m_dm.SetFonteIdentidade([] { return TIdentidadeEstacao{"CAIXA01", "LOJA", "ana", "10.0.0.5", "1A2B3C4D", "Linux"}; });
        m_dm.SetFonteVersao(kVersao);
        // Conectar returns an error text, empty on success. A fatal failure here makes GoogleTest
        // skip the test body, so no test runs without its database.
        ASSERT_EQ(m_dm.Conectar(), "");
        // Each test thus starts with one station row, CAIXA01, while the package and update tables
        // stay empty.
        m_dm.GravarEstacaoBD(0, 0);
    }

    orvek::testing::ScopedOrvekRoot m_root;
    TDMDados m_dm;
    TMensagemFake m_mensagens;
};

TEST_F(FrmRegistrosTest, AListOpensEmptyWithVisualizarAndSairAndFillsOnEveryPress)
{
    TfrmEstacao janela(nullptr, m_dm, kVersao);
    janela.show();
    EXPECT_EQ(janela.windowTitle(), "Registro de Estação - 3.0.0.1");
    EXPECT_EQ(janela.findChild<QLabel*>("lblNomeFormulario")->text(), "Registro de Estação");
    EXPECT_EQ(BotoesVisiveis(janela), (QStringList{"ac_Visualizar", "ac_Sair"}));
    // Showing the window runs no query: the columns appear only once Visualizar is pressed.
    EXPECT_EQ(janela.Grade().columnCount(), 0);

    janela.findChild<QAction*>("ac_Visualizar")->trigger();
    const QStringList esperados = {"ID", "Domínio", "Usuário", "IP Local", "Serial HD", "Versão Windows", "Versão App",
                                   "Início Trabalho", "Fim Trabalho", "Último Trabalho", "Estação", "Em Uso"};
    EXPECT_EQ(Cabecalhos(janela.Grade()), esperados);
    ASSERT_EQ(janela.Grade().rowCount(), 1);
    // Column 10, counted from 0, is "Estação" in the expected captions.
    EXPECT_EQ(janela.Grade().item(0, 10)->text(), "CAIXA01");   // bound by name, whatever the table's order
    EXPECT_EQ(janela.findChild<QLabel*>("cxGrid1Rodape")->text(), "1");

    // A second press runs the query again: a new row shows, the columns are not doubled.
    m_dm.SetFonteIdentidade([] { return TIdentidadeEstacao{"CAIXA02", "LOJA", "bia", "10.0.0.6", "99999999", "Linux"}; });
    // The changed identity is stored as a second station beside CAIXA01, hence the two rows
    // expected below.
    m_dm.GravarEstacaoBD(0, 0);
    janela.findChild<QAction*>("ac_Visualizar")->trigger();
    EXPECT_EQ(janela.Grade().columnCount(), esperados.size());
    EXPECT_EQ(janela.Grade().rowCount(), 2);
    EXPECT_TRUE(m_mensagens.Caixas.empty());
}

TEST_F(FrmRegistrosTest, EachListShowsItsTableWithTheDataModuleCaptions)
{
    TfrmPacote pacote(nullptr, m_dm, kVersao);
    TfrmAtualizacao atualizacao(nullptr, m_dm, kVersao);
    // The casts give both windows one pointer type, which the braced list needs. Calling
    // ac_VisualizarExecute directly, not through the action, lets an exception reach the test
    // instead of ending as a message box.
    for (TfrmBaseRegistro* janela : {static_cast<TfrmBaseRegistro*>(&pacote), static_cast<TfrmBaseRegistro*>(&atualizacao)}) {
        janela->show();
        janela->ac_VisualizarExecute();
        EXPECT_EQ(janela->Grade().rowCount(), 0);
        // The tables have no rows, so the headers are the proof that the query ran.
        EXPECT_GT(janela->Grade().columnCount(), 3);
        EXPECT_EQ(janela->Grade().headerData(0, Qt::Horizontal).toString(), "ID");
    }
    EXPECT_TRUE(m_mensagens.Caixas.empty());
}

TEST_F(FrmRegistrosTest, AFailingQueryWarnsWithTheTitleAndLeavesTheListEmpty)
{
    // Dropped after SetUp has connected, so the connection is good and only the window's own query
    // fails.
    m_dm.FDConx.execute("DROP TABLE orvekupdate_pacote");
    TfrmPacote janela(nullptr, m_dm, kVersao);
    janela.show();
    janela.findChild<QAction*>("ac_Visualizar")->trigger();
    ASSERT_EQ(m_mensagens.Caixas.size(), 1u);
    EXPECT_EQ(m_mensagens.Caixas[0].Tipo, TTipoMensagem::MAviso);
    // rfind with position 0 can match only at the start, so this is a prefix test. What follows
    // the prefix is the database's own wording, checked below only for the table's name.
    EXPECT_EQ(m_mensagens.Caixas[0].Mensagem.rfind("Não foi possível buscar o Registro de Pacote, erro:\r\n", 0), 0u)
        << m_mensagens.Caixas[0].Mensagem;
    EXPECT_NE(m_mensagens.Caixas[0].Mensagem.find("orvekupdate_pacote"), std::string::npos);
    EXPECT_EQ(janela.Grade().rowCount(), 0);
    EXPECT_EQ(janela.Grade().columnCount(), 0);   // no header row over a query that never ran
    // A failed load must still leave the user able to sort the grid.
    EXPECT_TRUE(janela.findChild<QTableView*>("cxGrid1")->isSortingEnabled());
}

// The base list is used here without a data set. The direct call lets the exception out, while the
// triggered action turns it into one box with the same text, since an exception must not escape
// through Qt's event handling.
TEST_F(FrmRegistrosTest, WithoutADataSetTheListRaises)
{
    TfrmBaseRegistro janela(nullptr, kVersao);
    EXPECT_THROW(janela.ac_VisualizarExecute(), std::runtime_error);
    janela.show();
    janela.findChild<QAction*>("ac_Visualizar")->trigger();   // the action says so instead of escaping
    ASSERT_EQ(m_mensagens.Caixas.size(), 1u);
    EXPECT_EQ(m_mensagens.Caixas[0].Mensagem, "DataSet não informado");
}

TEST_F(FrmRegistrosTest, EscClosesAListAndTheOtherFunctionKeysDoNothing)
{
    TfrmEstacao janela(nullptr, m_dm, kVersao);
    janela.show();
    // Keys are sent only once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    for (Qt::Key tecla : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F9,
                          Qt::Key_F10, Qt::Key_F11, Qt::Key_F12}) {
        QTest::keyClick(&janela, tecla);
        EXPECT_TRUE(janela.isVisible()) << tecla;
    }
    // No key in the loop ran the query either, or the grid would have columns by now.
    EXPECT_EQ(janela.Grade().columnCount(), 0);
    QTest::keyClick(&janela, Qt::Key_Escape);
    EXPECT_FALSE(janela.isVisible());
    EXPECT_TRUE(m_mensagens.Caixas.empty());

    // The title bar's close button closes a modal list too (Esc aside, the
    // dialog's own closing is switched off).
    TfrmPacote modal(nullptr, m_dm, kVersao);
    // exec() blocks in its own event loop, so the close has to be queued beforehand. The zero
    // timer fires once that loop runs.
    QTimer::singleShot(0, &modal, [&modal] {
        EXPECT_TRUE(modal.close());
        if (modal.isVisible())
            modal.done(QDialog::Accepted);   // never left hanging
    });
    // Rejected tells a real close from the fallback above, which ends the loop with Accepted and
    // so fails the test instead of hanging it.
    EXPECT_EQ(modal.exec(), QDialog::Rejected);
    EXPECT_FALSE(modal.isVisible());
}

TEST_F(FrmRegistrosTest, EnterMovesTheFocusOn)
{
    TFrmBaseVisual janela(nullptr, kVersao);
    auto* primeiro = new QLineEdit(&janela);
    auto* segundo = new QLineEdit(&janela);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    janela.activateWindow();
    primeiro->setFocus();
    // A widget has the focus only in an active window, and activation may arrive later, so the
    // test waits for it before pressing Enter.
    ASSERT_TRUE(QTest::qWaitFor([&] { return primeiro->hasFocus(); }));
    QTest::keyClick(primeiro, Qt::Key_Return);
    // The test asks only that the focus leaves the first field, not where it lands, and that Enter
    // does not close the window.
    EXPECT_FALSE(primeiro->hasFocus());
    EXPECT_TRUE(janela.isVisible());
    (void)segundo;
}

TEST_F(FrmRegistrosTest, ShowingTwiceAddsTheVersionOnce)
{
    TFrmBaseVisual janela(nullptr, kVersao);
    janela.setWindowTitle("Tela");
    janela.show();
    janela.hide();
    janela.show();
    EXPECT_EQ(janela.windowTitle(), "Tela - 3.0.0.1");
    // With an empty version the title stays bare, without a trailing " - ".
    TFrmBaseVisual semVersao(nullptr, [] { return std::string(); });
    semVersao.setWindowTitle("Tela");
    semVersao.show();
    EXPECT_EQ(semVersao.windowTitle(), "Tela");
}

// Fixture for the log browser, which needs files but no database. Tests write logs under the
// temporary root using the same Windows-form paths the window uses, then play the user through
// Escolher and Clicar.
class FrmRegLogTest : public ::testing::Test {
protected:
    std::string Pasta(const std::string& pResto) const { return std::string(TfrmRegLog::kPastaLog) + pResto; }
    // Acts as a user's choice. setCurrentIndex does not emit activated, the one signal the window
    // listens to on its combo boxes, so it is emitted by hand. The ASSERT leaves only this helper:
    // the calling test is marked failed but runs on.
    void Escolher(QComboBox* pCombo, const QString& pTexto)
    {
        const int i = pCombo->findText(pTexto);
        ASSERT_GE(i, 0) << pTexto.toStdString();
        pCombo->setCurrentIndex(i);
        emit pCombo->activated(i);
    }
    QStringList Itens(const QComboBox* pCombo) const
    {
        QStringList itens;
        for (int i = 0; i < pCombo->count(); ++i)
            itens << pCombo->itemText(i);
        return itens;
    }
    QStringList Itens(const QListWidget* pLista) const
    {
        QStringList itens;
        for (int i = 0; i < pLista->count(); ++i)
            itens << pLista->item(i)->text();
        return itens;
    }
    // ListaLogClick reads the list's current, selected item and ignores the signal's argument, so
    // the row must be made current before the signal is emitted.
    void Clicar(QListWidget* pLista, int pLinha)
    {
        pLista->setCurrentRow(pLinha);
        emit pLista->itemClicked(pLista->item(pLinha));
    }

    orvek::testing::ScopedOrvekRoot m_root;
    TMensagemFake m_mensagens;
};

TEST_F(FrmRegLogTest, NoLogYetLeavesEverythingEmpty)
{
    TfrmRegLog janela(nullptr, kVersao);
    janela.show();
    EXPECT_EQ(janela.findChild<QComboBox*>("cbxAno")->count(), 0);
    // The "00" comes from the constructor. Showing the window fills only the years, and a missing
    // log folder counts as an empty one.
    EXPECT_EQ(Itens(janela.findChild<QComboBox*>("cbxMes")), QStringList{"00"});
    EXPECT_EQ(janela.findChild<QListWidget*>("ListaLog")->count(), 0);
}

TEST_F(FrmRegLogTest, YearThenMonthThenFileShowsItsText)
{
    m_root.writeFile(Pasta("2026\\11\\20261101080000000.log"), "novembro");
    m_root.writeFile(Pasta("2026\\12\\20261226080000000.log"), "primeira entrada\r\nsegunda linha");
    // Byte E3 is "ã" in CP1252 but is not valid UTF-8 before an "o", so the text reads correctly
    // only if the encoding is detected.
    m_root.writeFile(Pasta("2026\\12\\20261226090000000.log"), "Conex\xe3o");   // CP1252, as Windows wrote it
    m_root.writeFile(Pasta("2026\\12\\leia-me.txt"), "não é log");
    m_root.writeFile(Pasta("2025\\01\\20250101000000000.log"), "ano velho");
    TfrmRegLog janela(nullptr, kVersao);
    janela.show();
    auto* ano = janela.findChild<QComboBox*>("cbxAno");
    auto* mes = janela.findChild<QComboBox*>("cbxMes");
    auto* lista = janela.findChild<QListWidget*>("ListaLog");
    auto* memo = janela.findChild<QPlainTextEdit*>("MemoLog");
    EXPECT_EQ(Itens(ano), (QStringList{"2025", "2026"}));
    EXPECT_EQ(ano->currentIndex(), -1);   // filled, nothing shown as chosen

    Escolher(ano, "2026");
    EXPECT_EQ(Itens(mes), (QStringList{"11", "12"}));
    EXPECT_EQ(mes->currentText(), "");   // no month shown over a list that is not its own
    Escolher(mes, "12");
    // leia-me.txt is left out by the "*.log" pattern.
    EXPECT_EQ(Itens(lista), (QStringList{"20261226080000000.log", "20261226090000000.log"}));
    Clicar(lista, 0);
    // The text box keeps line ends as a single "\n", so the file's "\r\n" does not come back.
    EXPECT_EQ(memo->toPlainText(), "primeira entrada\nsegunda linha");
    Clicar(lista, 1);
    EXPECT_EQ(memo->toPlainText(), "Conexão");

    // Another year refills the months; the files and the text stay until a month is chosen.
    Escolher(ano, "2025");
    EXPECT_EQ(Itens(mes), QStringList{"01"});
    EXPECT_EQ(lista->count(), 2);
    EXPECT_EQ(memo->toPlainText(), "Conexão");
    Escolher(mes, "01");
    EXPECT_EQ(Itens(lista), QStringList{"20250101000000000.log"});
    EXPECT_TRUE(m_mensagens.Caixas.empty());
}

TEST_F(FrmRegLogTest, TheFileOpenedIsTheListedOneAndAVanishedFileKeepsTheText)
{
    m_root.writeFile(Pasta("2026\\12\\a.log"), "texto a");
    m_root.writeFile(Pasta("2026\\12\\b.log"), "texto b");
    TfrmRegLog janela(nullptr, kVersao);
    janela.show();
    Escolher(janela.findChild<QComboBox*>("cbxAno"), "2026");
    Escolher(janela.findChild<QComboBox*>("cbxMes"), "12");
    auto* lista = janela.findChild<QListWidget*>("ListaLog");
    auto* memo = janela.findChild<QPlainTextEdit*>("MemoLog");
    // Shown text that names another file (or climbs out) changes nothing.
    lista->item(0)->setText("..\\..\\..\\..\\etc\\passwd");
    Clicar(lista, 0);
    EXPECT_EQ(memo->toPlainText(), "texto a");

    // Removed after the listing, so the item still holds its path. Reading raises before the text
    // box is touched, which is why the old text survives.
    std::filesystem::remove(m_root.native(Pasta("2026\\12\\b.log")));
    Clicar(lista, 1);
    EXPECT_EQ(memo->toPlainText(), "texto a");
    ASSERT_EQ(m_mensagens.Caixas.size(), 1u);
    EXPECT_NE(m_mensagens.Caixas[0].Mensagem.find("b.log"), std::string::npos);

    // A click with nothing selected does nothing.
    lista->clearSelection();
    // clearSelection leaves b.log as the current item, so only the isSelected check stops a second
    // warning about it.
    emit lista->itemClicked(nullptr);
    EXPECT_EQ(m_mensagens.Caixas.size(), 1u);
}

TEST_F(FrmRegLogTest, AHugeOneLineFileShowsItsBeginningAndSaysSo)
{
    // One line of 4194304 + 1000 bytes: the first 4194304 are read, and the rest makes the closing
    // notice appear.
    std::string grande(TfrmRegLog::kLimiteTexto + 1000, 'x');
    m_root.writeFile(Pasta("2026\\12\\grande.log"), grande);
    TfrmRegLog janela(nullptr, kVersao);
    janela.show();
    Escolher(janela.findChild<QComboBox*>("cbxAno"), "2026");
    Escolher(janela.findChild<QComboBox*>("cbxMes"), "12");
    Clicar(janela.findChild<QListWidget*>("ListaLog"), 0);
    const QString texto = janela.findChild<QPlainTextEdit*>("MemoLog")->toPlainText();
    EXPECT_TRUE(texto.startsWith(QString(100, 'x')));
    // The limit of 4194304 over 4096 gives 1024 pieces and so 1023 added breaks. The bound allows
    // 1024, plus 200 characters for the notice.
    EXPECT_TRUE(texto.contains("mostrado só o começo"));
    // The beginning only, its one long line broken for display (a megabyte-long
    // line would take the text box minutes to lay out).
    EXPECT_LT(static_cast<size_t>(texto.size()), TfrmRegLog::kLimiteTexto + TfrmRegLog::kLimiteTexto / 4096 + 200);
    int maisLonga = 0;
    for (const QString& linha : texto.split('\n'))
        maisLonga = std::max(maisLonga, static_cast<int>(linha.size()));
    EXPECT_LE(maisLonga, 4096);
}

} // namespace
