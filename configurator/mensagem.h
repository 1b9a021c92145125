// TMensagem: every message of the configurator goes through these routines.
// Each one fills and shows one modal TFrmMensagensUsuario; only one box exists
// at a time, and a request made while a box is open is answered at once
// without showing anything ("another box was open" below).
#pragma once

#include <string>
#include <vector>

#include "configurator/exibidor_mensagem.h"
#include "foundation/enumerado_geral.h"

class TMensagem {
public:
    // The platform's plain dialogs, outside the one-box rule. True; for
    // MPergunta only when answered Yes. The kinds without a plain dialog show
    // nothing.
    static bool MsgOrvek(const std::string& pMensagem, TTipoMensagem pTipo);
    // Warning. True, also when another box was open.
    static bool MsgOrvekAviso(const std::string& pMensagem);
    // Success confirmation. True when closed with OK; False when another box was open.
    static bool MsgOrvekConfirmacao(const std::string& pMensagem);
    // Error with a details text behind "DETALHES". True unless closed with No;
    // False when another box was open.
    static bool MsgOrvekErro(const std::string& pMensagem, const std::string& pDetalhes);
    // Warning that closes itself as OK after pSegundos. True unless closed with
    // No; False when another box was open.
    static bool MsgOrvekFecharComTempo(int pSegundos, const std::string& pMensagem);
    // A list of lines in pTipo's box (list sizes). With pPerguntar: True unless
    // closed with No; without: True. False when another box was open.
    static bool MsgOrvekListaAviso(const std::vector<std::string>& pLista, bool pPerguntar,
                                   const std::string& pDetalhes, TTipoMensagem pTipo);
    // A list confirmation. True; False when another box was open.
    static bool MsgOrvekListaConfirmacao(const std::vector<std::string>& pLista);
    // Yes/No question, NÃO focused unless pFocoBotao names another button;
    // pAltura > 0 sets the collapsed height. True unless answered No (Esc and
    // closing the box count as No); False when another box was open.
    static bool MsgOrvekPergunta(const std::string& pMensagem, int pAltura = 0, const std::string& pFocoBotao = "");

    // True while a box is shown.
    static bool CaixaAberta();
    // Puts pExibidor in place of the modal display (nullptr: the modal display
    // again) and returns the one it replaces.
    static IExibidorMensagem* SetExibidor(IExibidorMensagem* pExibidor);
};
