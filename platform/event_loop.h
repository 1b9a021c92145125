// EventLoop and Timer: the single-threaded loop that runs all of a service's
// work, with timers that behave like the VCL timer and signals handled between
// handlers.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/status.h"

namespace orvek::platform {

using Millis = std::chrono::milliseconds;

// The loop's time source and sleeper; tests inject a fake one.
class LoopClock {
public:
    virtual ~LoopClock() = default;
    // Monotonic time.
    virtual Millis now() = 0;
    // Blocks until `deadline` has come (nullopt: no deadline) or the descriptor
    // `wakeFd` (-1: none) is readable. Returns true when it is readable.
    virtual bool waitUntil(std::optional<Millis> deadline, int wakeFd) = 0;
};

// The steady clock and poll(2).
std::shared_ptr<LoopClock> systemLoopClock();

class EventLoop;

// A timer like the VCL one: it fires every `interval` while enabled and a
// handler is set; an interval of 0 never fires. Enabling it (from disabled) or
// changing its interval restarts the countdown from that moment. A tick never
// re-enters: while its handler runs the timer does not fire again, and a late
// tick fires once, not once for every interval missed. The timer must not
// outlive its loop.
class Timer {
public:
    explicit Timer(EventLoop& loop);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }
    void setInterval(Millis interval);
    Millis interval() const { return m_interval; }
    void setOnTimer(std::function<void()> handler);

private:
    friend class EventLoop;
    void restart();
    bool armed() const { return m_enabled && m_interval.count() > 0 && m_handler; }

    EventLoop& m_loop;
    bool m_enabled = false;
    Millis m_interval{1000};
    std::function<void()> m_handler;
    Millis m_deadline{0};
    bool m_inTick = false;
};

// Runs timer ticks and signal handlers one at a time on the calling thread.
// Signals reach the loop through a self-pipe: the asynchronous handler only
// marks the signal, and the loop calls the watcher's handler after the running
// handler (a timer tick) has returned. Only one loop in the process may watch
// signals at a time.
class EventLoop {
public:
    explicit EventLoop(std::shared_ptr<LoopClock> clock = systemLoopClock());
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Routes `signals` into the loop; `handler` gets each signal number once per
    // burst (many deliveries of one signal between two passes count as one).
    // The previous dispositions come back when the loop is destroyed. Fails when
    // another loop already watches signals or the pipe cannot be made.
    // Those of `signals` also in `stopSignals` raise the process's stop request
    // (stop_request.h) the moment they arrive, before the loop sees them.
    Status watchSignals(const std::vector<int>& signals, std::function<void(int)> handler,
                        const std::vector<int>& stopSignals = {});

    // Runs until quit() (or until nothing could ever happen, as processOnce).
    void run();
    // Waits for the next due timer or signal and handles what is due. Returns
    // false (without waiting) when quit() was called, or when no timer is armed
    // and no signal is watched (nothing could ever happen).
    bool processOnce();
    // Asks run() to return once the running handler has finished.
    void quit() { m_quit = true; }
    bool quitting() const { return m_quit; }

    Millis now() { return m_clock->now(); }

private:
    friend class Timer;
    void addTimer(Timer* timer) { m_timers.push_back(timer); }
    void removeTimer(Timer* timer);
    bool hasTimer(const Timer* timer) const;
    void dispatchSignals();
    void fireDueTimers();

    std::shared_ptr<LoopClock> m_clock;
    std::vector<Timer*> m_timers;
    std::function<void(int)> m_signalHandler;
    std::vector<int> m_signals;
    bool m_watching = false;
    bool m_quit = false;
};

} // namespace orvek::platform
