// TMensagemFake: records every box TMensagem would show and answers it as
// scripted, in place of the modal display while it lives. The box itself is
// still built and configured, so what is recorded is what a user would see.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>


#include "configurator/frm_mensagens_usuario.h"
#include "configurator/mensagem.h"

class TMensagemFake : public IExibidorMensagem {
public:
    struct Caixa {
        TTipoMensagem Tipo;
        std::string Mensagem;  // the text of the single-text kinds
        std::string Detalhes;  // the details of an error box
        std::vector<std::string> Lista; // the lines of the list kinds
        bool Dialogo = false;  // a plain platform dialog (TMensagem::MsgOrvek)
        // The text shown in the box: the message, or the list's lines joined by "\n".
        std::string Texto() const {
            if (Lista.empty())
                return Mensagem;
            std::string texto;
            for (const std::string& linha : Lista)
                texto += (texto.empty() ? "" : "\n") + linha;
            return texto;
        }
    };

    TMensagemFake() { FAnterior = TMensagem::SetExibidor(this); }
    ~TMensagemFake() override { TMensagem::SetExibidor(FAnterior); }
    TMensagemFake(const TMensagemFake&) = delete;
    TMensagemFake& operator=(const TMensagemFake&) = delete;

    // Answers for the next boxes, in order; when none is left a box is closed
    // with OK (a question: SIM).
    void Responder(int pResultado) { FRespostas.push_back(pResultado); }
    void ResponderSim() { Responder(TFrmMensagensUsuario::mrOK); }
    void ResponderNao() { Responder(TFrmMensagensUsuario::mrNo); }
    // Runs while each box is "open" (before it is answered), e.g. to request
    // another box from inside one.
    std::function<void(const Caixa&)> AoExibir;

    std::vector<Caixa> Caixas;

    // The boxes of one kind, in order.
    std::vector<Caixa> DoTipo(TTipoMensagem pTipo) const {
        std::vector<Caixa> lista;
        for (const Caixa& caixa : Caixas)
            if (caixa.Tipo == pTipo)
                lista.push_back(caixa);
        return lista;
    }

    int Exibir(TFrmMensagensUsuario& pCaixa) override {
        Caixa caixa{pCaixa.TipoMensagem(), pCaixa.Mensagem(), pCaixa.Detalhes(), pCaixa.ListaMensagem()};
        Caixas.push_back(caixa);
        if (auto aoExibir = AoExibir) // a copy: the handler may replace itself
            aoExibir(caixa);
        return ProximaResposta();
    }

    bool ExibirDialogo(TTipoMensagem pTipo, const std::string& pTexto) override {
        Caixa caixa{pTipo, pTexto, "", {}, true};
        Caixas.push_back(caixa);
        if (auto aoExibir = AoExibir) // a copy: the handler may replace itself
            aoExibir(caixa);
        const int resposta = ProximaResposta();
        return pTipo != TTipoMensagem::MPergunta || resposta == TFrmMensagensUsuario::mrOK;
    }

private:
    int ProximaResposta() {
        if (FRespostas.empty())
            return TFrmMensagensUsuario::mrOK;
        const int resposta = FRespostas.front();
        FRespostas.pop_front();
        return resposta;
    }

    std::deque<int> FRespostas;
    IExibidorMensagem* FAnterior = nullptr;
};
