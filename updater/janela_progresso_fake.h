// TJanelaProgressoFalsa: a progress form for tests that records what it was
// shown and cancels on cue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "updater/janela_progresso.h"

struct TJanelaProgressoFalsa : IJanelaProgresso {
    void Mostrar(const std::string& pTitulo) override
    {
        Titulo = pTitulo;
        Visivel = true;
    }
    void DefinirStatus(const std::string& pTexto) override { Status.push_back(pTexto); }
    void DefinirProgresso(int64_t pPosicao, int64_t pMaximo) override
    {
        Posicao = pPosicao;
        Maximo = pMaximo;
    }
    void Mensagem(const std::string& pTexto) override { Mensagens.push_back(pTexto); }
    bool Cancelada() override { return CancelarAposStatus >= 0 && static_cast<int>(Status.size()) > CancelarAposStatus; }
    void Fechar() override { Visivel = false; }

    std::string Titulo;
    bool Visivel = false;
    std::vector<std::string> Status;
    std::vector<std::string> Mensagens;
    int64_t Posicao = -1, Maximo = -1;
    int CancelarAposStatus = -1;   // >= 0: cancels once that many status lines were shown
};
