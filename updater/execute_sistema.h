// TExecuteSistema: whether this program already runs, whether a program of a
// given file name runs, and whether a window of a given class is shown.
#pragma once

#include <memory>
#include <string>

namespace orvek::platform {
class InstanceLock;
}

class TExecuteSistema {
public:
    // Hands the instance lock this process took at start-up (acquired) to the
    // single-instance test, which keeps it until the process ends: the process
    // then is the instance, and AplicativoEmUso("") reads False for it rather
    // than finding its own lock held.
    static void ManterInstancia(std::unique_ptr<orvek::platform::InstanceLock> pInstancia);

    // With an empty AppNome the single-instance test: True when another
    // instance of this program holds the instance lock of the program's file
    // name ($ORVEK_ROOT/locks/<name>.lock). When the lock is free this process
    // takes it and keeps it until it ends, so a later instance reads True and
    // this one's later calls read False; a lock that cannot be opened reads
    // False. With a non-empty AppNome: True when a top-level window of window
    // class AppNome (X11 WM_CLASS, ASCII case ignored) is shown on the display
    // DISPLAY names; False without a display. Never raises.
    static bool AplicativoEmUso(const std::string& AppNome);

    // True when a running process's image (its exe link; its first argument
    // where the link cannot be read) equals pNomeExe, ASCII case ignored,
    // compared as the image's bare file name and as the whole image path. An
    // empty pNomeExe stands for this program's own file name. Reads /proc;
    // never raises.
    static bool ProcessoExiste(const std::string& pNomeExe);
};
