// TFrmMensagensUsuario: the one modal message box of the configurator, in the
// seven kinds of TTipoMensagem. TMensagem (mensagem.h) creates, shows and frees it.
#pragma once

#include <string>
#include <vector>

#include <QDialog>

#include "foundation/enumerado_geral.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

class TFrmMensagensUsuario : public QDialog {
    Q_OBJECT
public:
    // Modal results: SIM, OK and the countdown close with mrOK, NÃO with mrNo.
    // A box closed without an answer (Esc, the window's close) also gives mrNo.
    static constexpr int mrOK = 1;
    static constexpr int mrNo = 7;

    TFrmMensagensUsuario();
    ~TFrmMensagensUsuario() override;

    // Stores kind, message and details and configures the box.
    void MsgOrvek(TTipoMensagem pTipo, const std::string& pMensagem, const std::string& pDetalhes);
    // The warning that closes itself with mrOK after pSegundos seconds.
    void MsgOrvekFecharComTempo(int pSegundos, const std::string& pMensagem);
    // The list kinds: the lines go one per line into the message memo.
    void MsgOrvekLista(const std::vector<std::string>& pLista, TTipoMensagem pTipo);
    void MsgOrvekListaAviso(const std::vector<std::string>& pLista, TTipoMensagem pTipo) { MsgOrvekLista(pLista, pTipo); }

    // Sizes; 0 means unset (ConfigurarTela then takes 220, 440 and 520).
    int AlturaFormRecolhido() const { return FAlturaFormRecolhido; }
    void SetAlturaFormRecolhido(int v) { FAlturaFormRecolhido = v; }
    int AlturaFormEspandido() const { return FAlturaFormEspandido; }
    void SetAlturaFormEspandido(int v) { FAlturaFormEspandido = v; }
    int LarguraForm() const { return FLarguraForm; }
    void SetLarguraForm(int v) { FLarguraForm = v; }
    // The object name of a button to focus when the box opens ("" for the default).
    void SetFocoBotao(const std::string& v) { FFocoBotao = v; }
    void SetDetalhes(const std::string& v) { FDetalhes = v; }

    TTipoMensagem TipoMensagem() const { return FTipoMensagem; }
    const std::string& Mensagem() const { return FMensagem; }
    const std::string& Detalhes() const { return FDetalhes; }
    const std::vector<std::string>& ListaMensagem() const { return FListaMensagem; }
    int TempoFecharTela() const { return FTempoFecharTela; }

    // Height of the central panel: collapsed height less both bars less 29.
    int AlturaPainelCentral() const;

public slots:
    void btnDetalhesClick();
    void btnEsconderClick();
    // One second of the countdown.
    void TimerBotaoTimer();
    // The full time is over: close as OK.
    void TimerTimer();

protected:
    void showEvent(QShowEvent* pEvento) override;

public:
    void reject() override;

private:
    void ConfigurarTela();
    void AjustarTamanhoFormulario();

    std::string FMensagem;
    std::string FDetalhes;
    TTipoMensagem FTipoMensagem = TTipoMensagem::MAviso;
    std::vector<std::string> FListaMensagem;
    int FTempoFecharTela = 0;
    int FAlturaFormRecolhido = 0;
    int FAlturaFormEspandido = 0;
    int FLarguraForm = 0;
    std::string FFocoBotao;

    QWidget* pnlSuperior;
    QLabel* lblTipoMensagem;
    QWidget* pnlCentral;
    QLabel* imgConfirmado;
    QLabel* imgAlerta;
    QLabel* imgErro;
    QPlainTextEdit* mmMensagem;
    QPlainTextEdit* mmDetalhe;
    QWidget* espacoLivre; // the blank below the central panel when no details show
    QWidget* pnlInferior;
    QPushButton* btnDetalhes;
    QPushButton* btnEsconder;
    QPushButton* btnTempo;
    QPushButton* btnSim;
    QPushButton* btnNao;
    QPushButton* btnOK;
    QTimer* Timer;
    QTimer* TimerBotao;
};
