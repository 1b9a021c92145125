// TCursorEspera: the wait cursor over the whole program for the life of the
// object, so work that holds the window (a database that is slow to answer)
// or runs behind it (a query on a worker) shows that the program is busy.
// Message boxes shown meanwhile take the arrow again (mensagem.cpp).
#pragma once

#include <QApplication>
#include <QCursor>

class TCursorEspera {
public:
    // Qt::WaitCursor while the window's thread is held; Qt::BusyCursor while
    // the window stays usable. Nests: each object restores what it covered.
    explicit TCursorEspera(Qt::CursorShape pForma = Qt::WaitCursor) { QApplication::setOverrideCursor(pForma); }
    ~TCursorEspera() { QApplication::restoreOverrideCursor(); }
    TCursorEspera(const TCursorEspera&) = delete;
    TCursorEspera& operator=(const TCursorEspera&) = delete;
};
