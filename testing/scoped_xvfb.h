// ScopedXvfb: a private X server (Xvfb on a display number it picks itself)
// that DISPLAY names for the object's life; ScopedXWindow: a top-level window
// with a chosen WM_CLASS on it, for tests of window checks.
#pragma once

#include <string>

struct xcb_connection_t;

namespace orvek::testing {

class ScopedXvfb {
public:
    // Starts Xvfb with -displayfd (so parallel tests never pick the same
    // display), waits until it answers and sets DISPLAY to it. Throws
    // std::runtime_error when the server cannot be started.
    ScopedXvfb();
    // Stops the server and puts DISPLAY back as it was.
    ~ScopedXvfb();
    ScopedXvfb(const ScopedXvfb&) = delete;
    ScopedXvfb& operator=(const ScopedXvfb&) = delete;

    const std::string& display() const { return m_display; }

private:
    int m_pid = 0;
    std::string m_display;
    bool m_hadDisplay = false;
    std::string m_oldDisplay;
};

class ScopedXWindow {
public:
    // A window on the display DISPLAY names, with WM_CLASS "instance\0windowClass\0",
    // a child of the root window, or of a frame window without a class when
    // `framed` (as a reparenting window manager holds it). Mapped when `shown`.
    // Returns once the server has done it. Throws std::runtime_error without a display.
    ScopedXWindow(const std::string& instance, const std::string& windowClass, bool shown, bool framed = false);
    ~ScopedXWindow();
    ScopedXWindow(const ScopedXWindow&) = delete;
    ScopedXWindow& operator=(const ScopedXWindow&) = delete;

    // Unmaps the window (the frame too) and waits for the server.
    void hide();

private:
    xcb_connection_t* m_connection = nullptr;
    unsigned m_frame = 0;
    unsigned m_window = 0;
};

} // namespace orvek::testing
