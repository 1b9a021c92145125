// TFrmBaseVisual: the base of the configurator's secondary windows: a green
// header with the logo and the window's title, and a footer tool bar of fifteen
// named actions with their function keys (only "Sair" shown here).
#pragma once

#include <functional>
#include <string>

#include <QDialog>
#include <QString>

class QAction;
class QLabel;
class TOrvekButtonEdit;
class TOrvekDBButtonEdit;
class QToolBar;
class QWidget;

class TFrmBaseVisual : public QDialog {
    Q_OBJECT
public:
    // pVersao gives the program's own file version for the caption; by default
    // the running program's (an empty text leaves the caption alone).
    explicit TFrmBaseVisual(QWidget* pOwner = nullptr, std::function<std::string()> pVersao = {});
    ~TFrmBaseVisual() override;

    // The action of that object name ("ac_Sair", ...); nullptr for none.
    QAction* Acao(const char* pNome) const;
    // Closes the window. No control of the program uses it.
    void FecharFormulario();

    // Shows button 0 of the edit when pFlag and button 1 when not pFlag,
    // hiding the other; a button the edit lacks is skipped. For a plain and
    // for a data-bound button edit; not called in this program.
    static void TratarEditButton(TOrvekButtonEdit& pEdit, bool pFlag);
    static void TratarEditButton(TOrvekDBButtonEdit& pEdit, bool pFlag);

    // The hooks of the fifteen actions; the base window's do nothing. A window
    // that gives one behaviour calls the base hook first.
    virtual void ac_SairExecute() {}
    virtual void ac_ImprimirExecute() {}
    virtual void ac_AnteriorExecute() {}
    virtual void ac_ProximoExecute() {}
    virtual void ac_InserirExecute() {}
    virtual void ac_DeleteExecute() {}
    virtual void ac_CancelarExecute() {}
    virtual void ac_SalvarExecute() {}
    virtual void ac_SelecionarExecute() {}
    virtual void ac_OutrasOpcoesExecute() {}
    virtual void ac_EditarExecute() {}
    virtual void ac_VisualizarExecute() {}
    virtual void ac_ExportarExecute() {}
    virtual void ac_CriarRelatorioExecute() {}
    virtual void ac_EditarRelatorioExecute() {}

protected:
    // Shows (or hides) an action's tool-bar button and enables it.
    void MostrarAcao(const char* pNome, bool pVisivel);
    // The area between the header and the footer, for the windows built on this one.
    QWidget* AreaCliente() const { return FAreaCliente; }

    // FormShow: the header takes the caption, the caption gets " - <version>".
    void showEvent(QShowEvent* pEvento) override;
    // Key preview: Enter moves the focus on, without consuming the key.
    bool eventFilter(QObject* pObjeto, QEvent* pEvento) override;
    // Esc belongs to "Sair": the dialog's own Esc handling does not close it.
    void reject() override {}
    // The title bar's close button still closes the window (the dialog's own
    // close handling goes through reject()).
    void closeEvent(QCloseEvent* pEvento) override;

private:
    void CriarAcoes();

    std::function<std::string()> FVersao;
    QString FLegenda;   // the caption without the version
    QLabel* lblNomeFormulario;
    QToolBar* ToolBar;
    QWidget* FAreaCliente;
};
