// TJanelaProgressoTexto: the progress form without a display (the updater is
// started by a service). Every status line goes to stderr when its first part
// (before " | ") changes, and the whole transcript becomes one log entry when
// the form closes; a message is written at once to stderr and to the log.
// SIGINT or SIGTERM while the form is shown asks to cancel.
#pragma once

#include <string>
#include <vector>

#include "updater/janela_progresso.h"

class TJanelaProgressoTexto : public IJanelaProgresso {
public:
    TJanelaProgressoTexto() = default;
    ~TJanelaProgressoTexto() override;   // Fechar
    TJanelaProgressoTexto(const TJanelaProgressoTexto&) = delete;
    TJanelaProgressoTexto& operator=(const TJanelaProgressoTexto&) = delete;

    void Mostrar(const std::string& pTitulo) override;
    void DefinirStatus(const std::string& pTexto) override;
    void DefinirProgresso(int64_t, int64_t) override {}
    void Mensagem(const std::string& pTexto) override;
    bool Cancelada() override;
    void Fechar() override;

private:
    void Escrever(const std::string& pLinha);

    bool FMostrada = false;
    std::string FUltimoInicio;
    std::vector<std::string> FLinhas;
};
