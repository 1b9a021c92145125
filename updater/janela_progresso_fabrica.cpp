// The choice of the progress form: see janela_progresso_fabrica.h.
#include "updater/janela_progresso_fabrica.h"

#include <cstdlib>

#include <QApplication>

#include "updater/janela_progresso_qt.h"
#include "updater/janela_progresso_texto.h"

namespace {

// Picks the progress form from the environment. Each variable is read as text, with an unset one
// turned into an empty string, HaTela decides from these values alone, and CriarJanelaProgresso
// then builds the text form or the Qt one, the latter only once a QApplication exists.
std::string Ambiente(const char* pNome)
{
    const char* valor = std::getenv(pNome);
    return valor ? valor : "";
}

} // namespace

bool HaTela(const std::string& pPlataforma, const std::string& pDisplay, const std::string& pWaylandDisplay)
{
    // The platform may carry options ("xcb:option"); only its name counts.
    const std::string nome = pPlataforma.substr(0, pPlataforma.find(':'));
    if (nome == "offscreen" || nome == "minimal")
        return false;
    if (nome == "xcb")
        return !pDisplay.empty();
    if (nome == "wayland")
        return !pWaylandDisplay.empty();
    // Reached only by platforms not handled above, such as "vnc", which need neither display
    // variable.
    if (!nome.empty())
        return true;
    return !pDisplay.empty() || !pWaylandDisplay.empty();
}

std::unique_ptr<IJanelaProgresso> CriarJanelaProgresso()
{
    if (!HaTela(Ambiente("QT_QPA_PLATFORM"), Ambiente("DISPLAY"), Ambiente("WAYLAND_DISPLAY")))
        return std::make_unique<TJanelaProgressoTexto>();
    if (!QApplication::instance()) {
        // QApplication keeps references to argc and argv, so these are static like the application
        // itself and are constructed before it.
        static int argc = 1;
        static char nome[] = "Orvek_Update";
        static char* argv[] = {nome, nullptr};
        static QApplication aplicacao(argc, argv);
    }
    return std::make_unique<TJanelaProgressoQt>();
}
