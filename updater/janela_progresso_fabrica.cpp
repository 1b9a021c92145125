// The choice of the progress form: see janela_progresso_fabrica.h.
#include "updater/janela_progresso_fabrica.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "platform/window_platforms.h"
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
    const std::string plataforma = Ambiente("QT_QPA_PLATFORM"), display = Ambiente("DISPLAY");
    if (!HaTela(plataforma, display, Ambiente("WAYLAND_DISPLAY")))
        return std::make_unique<TJanelaProgressoTexto>();
    if (!QApplication::instance()) {
        // The display first, then none: a display that cannot be reached (the
        // session has gone) leaves the text form, not Qt's abort. What Qt says
        // about the display it could not open is not the updater's output.
        static std::string plataformas =
            orvek::platform::windowPlatformsToTry(plataforma, display, Ambiente("WAYLAND_DISPLAY"));
        static int argc = 3;
        static char nome[] = "Orvek_Update", opcao[] = "-platform";
        static char* argv[] = {nome, opcao, plataformas.data(), nullptr};
        const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        static QApplication aplicacao(argc, argv);
        qInstallMessageHandler(anterior);
        if (QGuiApplication::platformName() == orvek::platform::kNoDisplayPlatform)
            std::fprintf(stderr, "Orvek_Update: sem tela (DISPLAY=\"%s\" não responde); progresso em modo texto\n",
                         display.c_str());
    }
    // HaTela said a window was asked for: landing without a display means none answered.
    if (QGuiApplication::platformName() == orvek::platform::kNoDisplayPlatform)
        return std::make_unique<TJanelaProgressoTexto>();
    return std::make_unique<TJanelaProgressoQt>();
}
