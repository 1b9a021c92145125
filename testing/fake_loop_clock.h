// FakeLoopClock: an event-loop clock whose time moves only when the loop
// sleeps, straight to the next deadline, so timer tests run in no real time.
#pragma once

#include <optional>

#include "platform/event_loop.h"

namespace orvek::testing {

class FakeLoopClock final : public platform::LoopClock {
public:
    platform::Millis now() override { return m_now; }

    // A readable descriptor (a real signal) wakes at once; otherwise time jumps
    // to the deadline. Without a deadline it waits up to one real second for
    // the descriptor, so a test that forgot to quit ends instead of hanging.
    bool waitUntil(std::optional<platform::Millis> deadline, int wakeFd) override;

    // Moves time by hand (as work inside a tick would).
    void advance(platform::Millis by) { m_now += by; }
    int waits() const { return m_waits; }

private:
    platform::Millis m_now{1'000'000};
    int m_waits = 0;
};

} // namespace orvek::testing
