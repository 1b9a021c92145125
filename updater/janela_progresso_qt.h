// TJanelaProgressoQt: the progress form as a small Qt window: the status
// label "lbStatus" over the bar "ProgressBar" and a "btnCancelar" button, in
// the tool window "FrmAtualizadorAutomatico" (483 x 98, centred, no title-bar
// buttons). Closing the window or the button asks to cancel. Needs a
// QApplication.
#pragma once

#include <memory>
#include <string>

#include "updater/janela_progresso.h"

class QWidget;

class TJanelaProgressoQt : public IJanelaProgresso {
public:
    TJanelaProgressoQt();
    ~TJanelaProgressoQt() override;
    TJanelaProgressoQt(const TJanelaProgressoQt&) = delete;
    TJanelaProgressoQt& operator=(const TJanelaProgressoQt&) = delete;

    void Mostrar(const std::string& pTitulo) override;
    void DefinirStatus(const std::string& pTexto) override;
    void DefinirProgresso(int64_t pPosicao, int64_t pMaximo) override;
    // A warning box centred on the screen; blocks until it is closed.
    void Mensagem(const std::string& pTexto) override;
    bool Cancelada() override;   // processes pending events first
    void Fechar() override;
    // Shows the window application-modal until it is closed or cancelled;
    // the Tag is the window's "Tag" property (0 when unset).
    int MostrarModal(const std::string& pTitulo) override;

    // The window itself (for tests and screenshots).
    QWidget* Janela() const;

private:
    struct TDados;
    std::unique_ptr<TDados> F;
};
