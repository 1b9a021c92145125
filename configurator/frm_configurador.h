// TfrmConfigurador: the configurator's main window. Its left half loads,
// validates, saves and resets the kit's settings and tests the database; its
// right half (pnlServico) holds the service panel and the list buttons.
#pragma once

#include <string>

#include <QWidget>

#include "configurator/configurador_campos.h"

class QCloseEvent;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class ISeletorPasta;
class TDMDados;
class TGrupoRadio;

// What the window works with; all outlive it.
struct TColaboradoresConfigurador {
    TDMDados& DMDados;
    ISeletorPasta& SeletorPasta;
    // The configurator's own folder, Windows form, with its final backslash.
    std::string PastaPrograma;
};

class TfrmConfigurador : public QWidget {
    Q_OBJECT
public:
    // FormCreate: caption, service path, the settings loaded into the controls
    // (which configures the data module and checks its tables, showing what
    // fails through TMensagem).
    explicit TfrmConfigurador(TColaboradoresConfigurador pColaboradores, QWidget* pPai = nullptr);
    ~TfrmConfigurador() override;

    // The settings shown were saved since the last change.
    bool Gravado() const { return FGravado; }
    // The full path of the update service's executable.
    const std::string& CaminhoServicoEXE() const { return FCaminhoServicoEXE; }
    // Whether the three record-list buttons are (to be) enabled: the data
    // module has a settings-file path.
    bool BotoesRegistroHabilitados() const { return FBotoesRegistroHabilitados; }
    // The container of the right half.
    QWidget* PainelServico() const { return pnlServico; }

protected:
    // FormCloseQuery: asks to save unsaved settings; stays open when the save
    // that was asked for failed.
    void closeEvent(QCloseEvent* pEvento) override;

private:
    void CriarControles();
    // When the scrambler key or the stored settings cannot be read (the
    // deployment and settings files are root's and this user is not), says so
    // once, in one box, with what that stops.
    void AvisarLeiturasIndisponiveis();
    void CarregarConfiguracao();
    std::string BuscarCaminhoAtualizacao();
    std::string CaminhoServidorIni() const;
    void VerificarBanco();
    void HabilitarBotoesRegistro();
    void RegistrarEstacao();
    bool ValidarCampos();
    TCamposConfigurador Campos() const;
    // Points the data module at the database the controls show and checks its
    // tables. False (with the message shown) when that fails.
    bool PrepararBanco();
    bool Gravar();

    void grpOrigenAtualizaClick();
    void grpBancoDadosClick();
    void edtPathVeltraPropertiesButtonClick(QLineEdit* pEdit);
    void cxBtGravarClick();
    void btnTestarConexaoClick();
    void cxBtPadraoClick();
    void MarcarAlterado() { FGravado = false; }

    TColaboradoresConfigurador FColaboradores;
    TDMDados& DMDados;
    std::string FCaminhoServicoEXE;
    bool FGravado = false;
    bool FBotoesRegistroHabilitados = false;
    bool FCarregando = false;      // the settings are being loaded at start-up
    std::string FMotivoSemChave;   // why the scrambler key cannot be read; "" when it can

    TGrupoRadio* grpOrigenAtualiza;
    TGrupoRadio* grpBancoDados;
    QLineEdit* edtCNPJ;
    QLineEdit* edtPathVeltra;
    QLineEdit* edtPathPDV;
    QLineEdit* edtPathAtualiza;
    QPushButton* btnTestarConexao;
    QSpinBox* spTimeOut;
    QPushButton* cxBtPadrao;
    QPushButton* cxBtGravar;
    QWidget* pnlServico;
};
