// The one-box rule and the per-routine set-up of TMensagem.
#include "configurator/mensagem.h"

#include <functional>

#include <QApplication>
#include <QCursor>
#include <QMessageBox>

#include "configurator/frm_mensagens_usuario.h"

namespace {

// Default display. exec() runs its own event loop and returns only once the box has closed, so the
// int given back is already the user's modal result.
class TExibidorModal : public IExibidorMensagem {
public:
    int Exibir(TFrmMensagensUsuario& pCaixa) override { return pCaixa.exec(); }

    // For MPergunta the result is true only on Yes; every other kind gets the same information
    // dialog and gives true. The question text gains " ? " here, so "Apagar" is shown as "Apagar ?
    // ".
    bool ExibirDialogo(TTipoMensagem pTipo, const std::string& pTexto) override {
        const QString texto = QString::fromStdString(pTexto);
        if (pTipo == TTipoMensagem::MPergunta)
            return QMessageBox::question(nullptr, QString(), texto + " ? ", QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        QMessageBox::information(nullptr, QString(), texto);
        return true;
    }
};

TExibidorModal gExibidorModal;
// Never null, because SetExibidor turns nullptr into the built-in display; callers use it
// unchecked. It is not owned.
IExibidorMensagem* gExibidor = &gExibidorModal;
// The one box of the process; set only while it is shown.
TFrmMensagensUsuario* gCaixa = nullptr;

// Must differ from every modal result (mrOK is 1, mrNo is 7) so callers can tell "not shown" from
// an answer.
constexpr int kOutraCaixaAberta = -1;

// Shows one box set up by pPreparar and returns its modal result, or
// kOutraCaixaAberta without showing anything while another box is open.
int MostrarCaixa(const std::function<void(TFrmMensagensUsuario&)>& pPreparar) {
    // While a box is open its event loop keeps delivering timers and events, so a handler can ask
    // for another box from inside this call.
    if (gCaixa != nullptr)
        return kOutraCaixaAberta;
    TFrmMensagensUsuario caixa;
    gCaixa = &caixa;
    // A box asked for in the middle of work under the wait cursor is answered
    // with the arrow; the work's cursor comes back when the box closes.
    const bool sobreCursor = QApplication::overrideCursor() != nullptr;
    if (sobreCursor)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    // Runs on return and also when pPreparar or Exibir throws. Declared after caixa, it is
    // destroyed first, so gCaixa never points to a destroyed box. The flag keeps the cursor stack
    // balanced: one pop only where there was one push.
    struct Limpar {
        bool Cursor;
        ~Limpar() {
            gCaixa = nullptr;
            if (Cursor)
                QApplication::restoreOverrideCursor();
        }
    } limpar{sobreCursor};
    pPreparar(caixa);
    return gExibidor->Exibir(caixa);
}
} // namespace

bool TMensagem::MsgOrvek(const std::string& pMensagem, TTipoMensagem pTipo) {
    switch (pTipo) {
    case TTipoMensagem::MAviso:
    case TTipoMensagem::MErro:
    case TTipoMensagem::MListaAviso:
    case TTipoMensagem::MPergunta:
        return gExibidor->ExibirDialogo(pTipo, pMensagem);
    default:
        return true;
    }
}

bool TMensagem::MsgOrvekAviso(const std::string& pMensagem) {
    // The result is dropped, so the caller cannot tell a shown warning from a skipped one.
    MostrarCaixa([&](TFrmMensagensUsuario& caixa) { caixa.MsgOrvek(TTipoMensagem::MAviso, pMensagem, ""); });
    return true;
}

bool TMensagem::MsgOrvekConfirmacao(const std::string& pMensagem) {
    const int resultado = MostrarCaixa(
        [&](TFrmMensagensUsuario& caixa) { caixa.MsgOrvek(TTipoMensagem::MAvisoConfirmacao, pMensagem, ""); });
    // Testing for mrOK already excludes kOutraCaixaAberta; routines that test against mrNo need a
    // second check, since -1 also differs from 7.
    return resultado == TFrmMensagensUsuario::mrOK;
}

bool TMensagem::MsgOrvekErro(const std::string& pMensagem, const std::string& pDetalhes) {
    const int resultado = MostrarCaixa(
        [&](TFrmMensagensUsuario& caixa) { caixa.MsgOrvek(TTipoMensagem::MErro, pMensagem, pDetalhes); });
    return resultado != kOutraCaixaAberta && resultado != TFrmMensagensUsuario::mrNo;
}

bool TMensagem::MsgOrvekFecharComTempo(int pSegundos, const std::string& pMensagem) {
    const int resultado =
        MostrarCaixa([&](TFrmMensagensUsuario& caixa) { caixa.MsgOrvekFecharComTempo(pSegundos, pMensagem); });
    return resultado != kOutraCaixaAberta && resultado != TFrmMensagensUsuario::mrNo;
}

namespace {
void TamanhosDeLista(TFrmMensagensUsuario& pCaixa) {
    pCaixa.SetAlturaFormRecolhido(320);
    pCaixa.SetAlturaFormEspandido(480);
    pCaixa.SetLarguraForm(650);
}
} // namespace

bool TMensagem::MsgOrvekListaAviso(const std::vector<std::string>& pLista, bool pPerguntar,
                                   const std::string& pDetalhes, TTipoMensagem pTipo) {
    const int resultado = MostrarCaixa([&](TFrmMensagensUsuario& caixa) {
        TamanhosDeLista(caixa);
        caixa.SetDetalhes(pDetalhes);
        caixa.MsgOrvekListaAviso(pLista, pTipo);
    });
    // Has to come first: with pPerguntar false the expression below would turn a box never shown
    // into true.
    if (resultado == kOutraCaixaAberta)
        return false;
    return !pPerguntar || resultado != TFrmMensagensUsuario::mrNo;
}

bool TMensagem::MsgOrvekListaConfirmacao(const std::vector<std::string>& pLista) {
    const int resultado = MostrarCaixa([&](TFrmMensagensUsuario& caixa) {
        TamanhosDeLista(caixa);
        caixa.MsgOrvekLista(pLista, TTipoMensagem::MListaConfirmacao);
    });
    // Tells only whether the box was shown: closing it with Esc gives mrNo (7) and still yields
    // true.
    return resultado != kOutraCaixaAberta;
}

bool TMensagem::MsgOrvekPergunta(const std::string& pMensagem, int pAltura, const std::string& pFocoBotao) {
    const int resultado = MostrarCaixa([&](TFrmMensagensUsuario& caixa) {
        // Set before MsgOrvek, which configures the box and takes the default height for one still
        // at 0.
        if (pAltura > 0)
            caixa.SetAlturaFormRecolhido(pAltura);
        caixa.MsgOrvek(TTipoMensagem::MPergunta, pMensagem, "");
        // May follow MsgOrvek because the focus applies when the box opens, which happens after
        // this lambda returns.
        caixa.SetFocoBotao(pFocoBotao);
    });
    return resultado != kOutraCaixaAberta && resultado != TFrmMensagensUsuario::mrNo;
}

bool TMensagem::CaixaAberta() { return gCaixa != nullptr; }

// The built-in display is reported as nullptr, so passing the returned value back in restores the
// earlier state. Only the pointer is kept: pExibidor must outlive its use here.
IExibidorMensagem* TMensagem::SetExibidor(IExibidorMensagem* pExibidor) {
    IExibidorMensagem* anterior = gExibidor == &gExibidorModal ? nullptr : gExibidor;
    gExibidor = pExibidor ? pExibidor : &gExibidorModal;
    return anterior;
}
