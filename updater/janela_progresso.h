// IJanelaProgresso: what the self-update's progress form shows, either in a
// window on the screen or, without a display, as text on stderr and in the log.
#pragma once

#include <cstdint>
#include <string>

class IJanelaProgresso {
public:
    virtual ~IJanelaProgresso() = default;

    // Shows the form with this caption and returns at once.
    virtual void Mostrar(const std::string& pTitulo) = 0;
    // The status line above the bar.
    virtual void DefinirStatus(const std::string& pTexto) = 0;
    // The bar: pPosicao of pMaximo (pMaximo 0: an unknown size).
    virtual void DefinirProgresso(int64_t pPosicao, int64_t pMaximo) = 0;
    // A message for the user (a message box on the screen); blocks until it is
    // acknowledged where someone can acknowledge it.
    virtual void Mensagem(const std::string& pTexto) = 0;
    // Lets the form react (paints, clicks, signals) and answers whether the
    // user has closed it or asked to cancel since it was shown.
    virtual bool Cancelada() = 0;
    // Hides the form; nothing is shown afterwards.
    virtual void Fechar() = 0;
    // Shows the form modally with this caption and blocks until the user
    // closes it; returns the form's Tag (0 unless something set it). A form
    // nobody can close (this default, the text form) returns 0 at once.
    virtual int MostrarModal(const std::string& pTitulo)
    {
        Mostrar(pTitulo);
        Fechar();
        return 0;
    }
};
