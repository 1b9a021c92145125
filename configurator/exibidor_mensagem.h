// IExibidorMensagem: where TMensagem shows its boxes. The program shows them
// modally; tests put a recording fake in its place (mensagem_fake.h).
#pragma once

#include <string>

#include "foundation/enumerado_geral.h"

class TFrmMensagensUsuario;

class IExibidorMensagem {
public:
    virtual ~IExibidorMensagem() = default;
    // Shows the configured box until it closes; returns its modal result
    // (TFrmMensagensUsuario::mrOK or mrNo).
    virtual int Exibir(TFrmMensagensUsuario& pCaixa) = 0;
    // The plain platform dialog of TMensagem::MsgOrvek: a message for
    // MAviso, MErro and MListaAviso, a Yes/No question for MPergunta.
    // True only when a question was answered Yes; True for the others.
    virtual bool ExibirDialogo(TTipoMensagem pTipo, const std::string& pTexto) = 0;
};
