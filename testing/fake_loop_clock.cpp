// FakeLoopClock: see fake_loop_clock.h.
#include "testing/fake_loop_clock.h"

#include <poll.h>

namespace orvek::testing {

// Polls wakeFd without blocking when a deadline exists, returning true on an event; otherwise
// moves m_now forward to the deadline, never back.
bool FakeLoopClock::waitUntil(std::optional<platform::Millis> deadline, int wakeFd)
{
    ++m_waits;
    if (wakeFd >= 0) {
        pollfd p{wakeFd, POLLIN, 0};
        if (::poll(&p, 1, deadline ? 0 : 1000) > 0)
            return true;
    }
    if (deadline && *deadline > m_now)
        m_now = *deadline;
    return false;
}

} // namespace orvek::testing
