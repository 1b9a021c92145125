// The choice between the progress window and the text form without a display.
#pragma once

#include <memory>
#include <string>

#include "updater/janela_progresso.h"

// True when a window can be shown, from the values of QT_QPA_PLATFORM,
// DISPLAY and WAYLAND_DISPLAY ("" for an unset variable): never for the
// "offscreen" and "minimal" platforms; for "xcb" only with DISPLAY, for
// "wayland" only with WAYLAND_DISPLAY; with no platform named, when DISPLAY
// or WAYLAND_DISPLAY is set; any other named platform is trusted. Does no IO.
bool HaTela(const std::string& pPlataforma, const std::string& pDisplay, const std::string& pWaylandDisplay);

// The progress form for this process: the Qt window when HaTela says so for
// the environment and the display answers (a QApplication is created on first
// use, trying the display and then no display, and kept for the process),
// otherwise TJanelaProgressoTexto. A display that does not answer is said in
// one line on stderr, never Qt's abort.
std::unique_ptr<IJanelaProgresso> CriarJanelaProgresso();
