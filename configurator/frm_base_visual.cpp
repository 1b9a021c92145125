// TFrmBaseVisual: header, footer tool bar and the actions of the secondary windows.
#include "configurator/frm_base_visual.h"

#include <exception>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "configurator/mensagem.h"
#include "configurator/orvek_button_edit.h"
#include "configurator/texto_qt.h"
#include "foundation/versionamento_sistema.h"

namespace {

// Builds the shared frame of the secondary windows and turns a table of actions into tool-bar
// buttons with shortcuts. The constructor lays out header, client area and footer, then CriarAcoes
// makes one QAction per table row and connects it to a virtual hook, so a derived window gives a
// button behaviour by overriding that hook and revealing it with MostrarAcao. Both find the action
// through its object name. Showing the window completes the caption, and a filter on the
// application object turns Enter into a move of the focus. Closing goes through done(), because
// reject() is overridden to do nothing.
struct TAcaoDef {
    const char* Nome;
    const char* Botao;      // its tool-bar button
    const char* Legenda;
    const char* Dica;
    QKeySequence Atalho;
    void (TFrmBaseVisual::*Gancho)();
};

// In tool-bar order.
const TAcaoDef kAcoes[] = {
    {"ac_Salvar", "btnSalvar", "Salvar", "Salvar", QKeySequence(Qt::Key_F2), &TFrmBaseVisual::ac_SalvarExecute},
    {"ac_Editar", "btnEditar", "Editar", "Editar", QKeySequence(Qt::Key_F3), &TFrmBaseVisual::ac_EditarExecute},
    {"ac_Cancelar", "btnCancelar", "Cancelar", "Cancelar", QKeySequence(Qt::Key_F5), &TFrmBaseVisual::ac_CancelarExecute},
    {"ac_Inserir", "btnInserir", "Inserir", "Inserir", QKeySequence(Qt::Key_F6), &TFrmBaseVisual::ac_InserirExecute},
    {"ac_Anterior", "btnAnterior", "Anterior", "Anterior", QKeySequence(Qt::Key_F7), &TFrmBaseVisual::ac_AnteriorExecute},
    {"ac_Proximo", "btnProximo", "Próximo", "Próximo", QKeySequence(Qt::Key_F8), &TFrmBaseVisual::ac_ProximoExecute},
    {"ac_Delete", "btnDeletar", "Delete", "Delete", QKeySequence(Qt::Key_F9), &TFrmBaseVisual::ac_DeleteExecute},
    {"ac_Selecionar", "btnSelecionar", "Selecionar", "Selecionar", QKeySequence(Qt::Key_F10), &TFrmBaseVisual::ac_SelecionarExecute},
    {"ac_Visualizar", "btnVisualizar", "Visualizar", "Visualizar", QKeySequence(), &TFrmBaseVisual::ac_VisualizarExecute},
    {"ac_Imprimir", "btnImprimir", "Imprimir", "Imprimir", QKeySequence(Qt::Key_F11), &TFrmBaseVisual::ac_ImprimirExecute},
    {"ac_OutrasOpcoes", "btnOutrasOpcoes", "Outras Opções", "Outras Opções ", QKeySequence(Qt::Key_F12), &TFrmBaseVisual::ac_OutrasOpcoesExecute},
    {"ac_Exportar", "btnExportar", "Exportar", "Exportar Dados", QKeySequence(), &TFrmBaseVisual::ac_ExportarExecute},
    {"ac_CriarRelatorio", "btnCriarRelatorio", "Criar Relatório", "Criar Relatório", QKeySequence(), &TFrmBaseVisual::ac_CriarRelatorioExecute},
    {"ac_EditarRelatorio", "btnEditarRelatorio", "Editar Relatório", "Editar Relatório", QKeySequence(), &TFrmBaseVisual::ac_EditarRelatorioExecute},
    {"ac_Sair", "btnSair", "Sair", "Sair", QKeySequence(Qt::Key_Escape), &TFrmBaseVisual::ac_SairExecute},
};

} // namespace

TFrmBaseVisual::TFrmBaseVisual(QWidget* pOwner, std::function<std::string()> pVersao)
    : QDialog(pOwner), FVersao(std::move(pVersao))
{
    if (!FVersao)
        FVersao = [] { return TVersionamentoSistema::VersaoEXE(""); };
    setObjectName("FrmBaseVisual");
    setWindowTitle("Tela Base Visual");
    resize(1005, 618);

    auto* pnlMenuSuperior = new QFrame(this);
    pnlMenuSuperior->setObjectName("pnlMenuSuperior");
    pnlMenuSuperior->setFixedHeight(56);
    pnlMenuSuperior->setStyleSheet("#pnlMenuSuperior { background: #085C1F; }");
    auto* ImgOrvek = new QLabel("ORVEK", pnlMenuSuperior);
    ImgOrvek->setObjectName("ImgOrvek");
    ImgOrvek->setFixedSize(57, 54);
    ImgOrvek->setAlignment(Qt::AlignCenter);
    ImgOrvek->setStyleSheet("color: white; font-weight: bold; font-size: 13px;");
    ImgOrvek->setVisible(false);   // FormShow shows it
    lblNomeFormulario = new QLabel("Tela Base", pnlMenuSuperior);
    lblNomeFormulario->setObjectName("lblNomeFormulario");
    lblNomeFormulario->setStyleSheet("color: white; font-weight: bold; font-size: 16px;");
    auto* cabecalho = new QHBoxLayout(pnlMenuSuperior);
    cabecalho->setContentsMargins(4, 1, 12, 1);
    cabecalho->addWidget(ImgOrvek);
    cabecalho->addStretch();
    cabecalho->addWidget(lblNomeFormulario);

    FAreaCliente = new QWidget(this);
    FAreaCliente->setObjectName("AreaCliente");

    auto* pnlMenuInferior = new QFrame(this);
    pnlMenuInferior->setObjectName("pnlMenuInferior");
    pnlMenuInferior->setFixedHeight(63);
    pnlMenuInferior->setStyleSheet("#pnlMenuInferior { background: #286C0B; }");
    ToolBar = new QToolBar(pnlMenuInferior);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The buttons draw their own hover and press in dark greens: the style's
    // light ones would leave the white captions unreadable.
    ToolBar->setStyleSheet("QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3CA010, "
                           "stop:1 #286C0B); border: none; } QToolButton { color: white; min-width: 59px; "
                           "min-height: 54px; background: transparent; border: 1px solid transparent; "
                           "border-radius: 3px; } QToolButton:hover { background: #1E5A09; border-color: #3CA010; } "
                           "QToolButton:pressed { background: #143F06; } QToolButton:disabled { color: #A9C9A0; }");
    auto* Image1 = new QFrame(pnlMenuInferior);
    Image1->setObjectName("Image1");
    Image1->setFixedHeight(7);
    Image1->setStyleSheet("#Image1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #3CA010, "
                          "stop:1 #085C1F); }");
    auto* rodape = new QVBoxLayout(pnlMenuInferior);
    rodape->setContentsMargins(0, 0, 0, 0);
    rodape->setSpacing(0);
    auto* linhaBotoes = new QHBoxLayout();
    linhaBotoes->addStretch();
    linhaBotoes->addWidget(ToolBar);
    rodape->addLayout(linhaBotoes);
    rodape->addWidget(Image1);

    auto* janela = new QVBoxLayout(this);
    janela->setContentsMargins(0, 0, 0, 0);
    janela->setSpacing(0);
    janela->addWidget(pnlMenuSuperior);
    janela->addWidget(FAreaCliente, 1);
    janela->addWidget(pnlMenuInferior);

    CriarAcoes();
    qApp->installEventFilter(this);
}

TFrmBaseVisual::~TFrmBaseVisual()
{
    // Ends the application-wide filter before the child widgets are destroyed. The QApplication
    // must outlive the window, since qApp is used here.
    qApp->removeEventFilter(this);
}

void TFrmBaseVisual::CriarAcoes()
{
    for (const TAcaoDef& def : kAcoes) {
        auto* acao = new QAction(QString::fromUtf8(def.Legenda), this);
        // Acao looks the action up by this name, so renaming a table row also breaks the
        // MostrarAcao calls that use the old name.
        acao->setObjectName(def.Nome);
        acao->setToolTip(QString::fromUtf8(def.Dica));
        acao->setShortcut(def.Atalho);
        acao->setShortcutContext(Qt::WindowShortcut);
        addAction(acao);   // the shortcut works while the button is hidden too
        ToolBar->addAction(acao);
        if (QWidget* botao = ToolBar->widgetForAction(acao))
            botao->setObjectName(def.Botao);
        // A pointer to a virtual member still dispatches at call time: the table names the base
        // hook, but the derived window's override runs.
        const auto gancho = def.Gancho;
        connect(acao, &QAction::triggered, this, [this, gancho] {
            // Nothing escapes to the event loop: a failing action says why.
            try {
                (this->*gancho)();
            } catch (const std::exception& e) {
                TMensagem::MsgOrvekAviso(e.what());
            }
        });
        // Compared as std::string because == on two char pointers would compare addresses, not
        // text.
        const bool sair = std::string(def.Nome) == "ac_Sair";
        acao->setVisible(sair);
        // A disabled action ignores its shortcut too, so F2 does nothing until a window enables
        // ac_Salvar.
        acao->setEnabled(sair);
    }
}

QAction* TFrmBaseVisual::Acao(const char* pNome) const
{
    // The actions are direct children of the window, so the search needn't descend into the client
    // area, where a control could carry the same name.
    return findChild<QAction*>(pNome, Qt::FindDirectChildrenOnly);
}

void TFrmBaseVisual::MostrarAcao(const char* pNome, bool pVisivel)
{
    // An unknown name gives nullptr and the call has no effect.
    if (QAction* acao = Acao(pNome)) {
        acao->setEnabled(pVisivel);
        acao->setVisible(pVisivel);
    }
}

void TFrmBaseVisual::FecharFormulario()
{
    // Ends a running exec() with Rejected. Calling reject() here would leave the window open,
    // since its override is empty.
    done(QDialog::Rejected);
}

void TFrmBaseVisual::closeEvent(QCloseEvent* pEvento)
{
    done(QDialog::Rejected);
    pEvento->accept();
}

void TFrmBaseVisual::showEvent(QShowEvent* pEvento)
{
    QDialog::showEvent(pEvento);
    // The title keeps the caption without the version; the caption gets it
    // once, however often the window is shown.
    if (FLegenda.isEmpty())
        FLegenda = windowTitle();
    // Starting from FLegenda keeps the suffix single: "Pacotes" with version "1.2" becomes
    // "Pacotes - 1.2" on each show. A title set after the first show is replaced by the stored one
    // at the next.
    const QString legenda = FLegenda;
    lblNomeFormulario->setText(legenda);
    const std::string versao = FVersao();
    setWindowTitle(versao.empty() ? legenda : legenda + " - " + Q(versao));
    if (auto* logo = findChild<QLabel*>("ImgOrvek"))
        logo->setVisible(true);
}

bool TFrmBaseVisual::eventFilter(QObject* pObjeto, QEvent* pEvento)
{
    // The filter sees the events of the whole application. Comparing with the focus widget picks
    // the one delivery aimed at the focused control, not its later propagation to parents, and
    // also makes the cast to QWidget valid. The window() test leaves other windows alone.
    if (pEvento->type() == QEvent::KeyPress && pObjeto == QApplication::focusWidget() &&
        static_cast<QWidget*>(pObjeto)->window() == this) {
        const int tecla = static_cast<QKeyEvent*>(pEvento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)
            focusNextChild();
    }
    return false;   // the key goes on to the control
}

void TFrmBaseVisual::TratarEditButton(TOrvekButtonEdit& pEdit, bool pFlag)
{
    if (QAction* primeiro = pEdit.Botao(0))
        primeiro->setVisible(pFlag);
    if (QAction* segundo = pEdit.Botao(1))
        segundo->setVisible(!pFlag);
}

void TFrmBaseVisual::TratarEditButton(TOrvekDBButtonEdit& pEdit, bool pFlag)
{
    TratarEditButton(static_cast<TOrvekButtonEdit&>(pEdit), pFlag);
}
