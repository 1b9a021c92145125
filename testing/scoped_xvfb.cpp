// ScopedXvfb, ScopedXWindow: see scoped_xvfb.h.
#include "testing/scoped_xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <xcb/xcb.h>

// Starts a private Xvfb and puts windows on it through xcb. The server object comes first: it
// reads the display number from a pipe and exports it in DISPLAY, which the window's constructor
// relies on by naming no display. DISPLAY belongs to the whole process, so the old value returns
// when the server object ends. Window requests are only queued by xcb, so creating and hiding both
// finish with a round trip.
extern char** environ;

namespace orvek::testing {
namespace {

// A round trip: once it is answered, every request sent before it is done.
void sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

} // namespace

ScopedXvfb::ScopedXvfb()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);   // dup2 clears close-on-exec
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string args[] = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "320x240x24"};
    char* argv[std::size(args) + 1];
    for (size_t i = 0; i < std::size(args); ++i)
        argv[i] = args[i].data();
    argv[std::size(args)] = nullptr;
    pid_t pid = 0;
    const int err = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (err != 0) {
        ::close(fds[0]);
        throw std::runtime_error(std::string("cannot start Xvfb: ") + std::strerror(err));
    }
    m_pid = pid;
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // A read may bring part of the number: "9" and then "9\n" make display ":99". The parent has
    // closed its write end, so a server that dies gives end of file here instead of a 30-second
    // wait.
    while (number.find('\n') == std::string::npos && ::poll(&p, 1, 30000) > 0) {
        char buffer[16];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    // Digits without the newline may be cut short, so they count as failure. The child is killed
    // and reaped here because no destructor runs for a constructor that throws.
    if (number.empty() || number.find('\n') == std::string::npos) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        throw std::runtime_error("Xvfb gave no display number");
    }
    m_display = ":" + number.substr(0, number.find('\n'));
    // The old value is copied before setenv, which may invalidate the pointer. The flag tells an
    // unset variable from an empty one.
    if (const char* old = std::getenv("DISPLAY")) {
        m_hadDisplay = true;
        m_oldDisplay = old;
    }
    ::setenv("DISPLAY", m_display.c_str(), 1);
}

ScopedXvfb::~ScopedXvfb()
{
    if (m_hadDisplay)
        ::setenv("DISPLAY", m_oldDisplay.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
}

ScopedXWindow::ScopedXWindow(const std::string& instance, const std::string& windowClass, bool shown, bool framed)
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        // xcb_connect returns an object even on failure, and it has to be released.
        xcb_disconnect(m_connection);
        throw std::runtime_error("no X display");
    }
    xcb_connection_t* c = m_connection;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t parent = screen->root;
    if (framed) {
        m_frame = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_frame, parent, 0, 0, 120, 80, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        parent = m_frame;
    }
    m_window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, parent, 0, 0, 100, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    // Appending the character '\0' keeps both terminators in the size: "a" and "B" give four
    // bytes. A "\0" literal would append nothing.
    const std::string wmClass = instance + '\0' + windowClass + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(wmClass.size()), wmClass.data());
    if (shown) {
        // A window is viewable only when its ancestors are mapped too, so with the frame mapped
        // last both appear together.
        xcb_map_window(c, m_window);
        if (m_frame)
            xcb_map_window(c, m_frame);
    }
    sync(c);
}

void ScopedXWindow::hide()
{
    if (m_frame)
        xcb_unmap_window(m_connection, m_frame);
    // Unmapping the frame alone would leave this window marked as mapped, though not viewable.
    xcb_unmap_window(m_connection, m_window);
    sync(m_connection);
}

// The server destroys a client's windows when its connection closes.
ScopedXWindow::~ScopedXWindow() { xcb_disconnect(m_connection); }

} // namespace orvek::testing
