// The single-threaded event loop: see event_loop.h.
#include "platform/event_loop.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <map>
#include <string>

#include "platform/stop_request.h"

namespace orvek::platform {
namespace {

// Runs timers and signal handling on one thread. A signal only marks itself and writes a byte to a
// pipe; the loop sleeps on that pipe until the nearest timer deadline, then calls the signal
// handler and the due timers in ordinary context. Pipe and marks are shared by the whole process,
// so one loop at a time may watch signals, and its destructor gives them back. Timers enter and
// leave the loop's list themselves, so the loop must outlive them.
class SystemLoopClock final : public LoopClock {
public:
    Millis now() override
    {
        return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
    }

    // True means wakeFd needs attention; false means the deadline passed or waiting is not
    // possible. Callers check deadlines again, so a false return fires nothing early.
    bool waitUntil(std::optional<Millis> deadline, int wakeFd) override
    {
        for (;;) {
            int timeout = -1;
            if (deadline) {
                const Millis left = *deadline - now();
                if (left.count() <= 0)
                    return false;
                // The cap keeps the value within int; longer waits go round again with the time
                // left worked out afresh.
                timeout = static_cast<int>(std::min<long long>(left.count(), 60'000));
            }
            if (wakeFd < 0) {
                // Nothing can wake us but time.
                if (timeout < 0)
                    return false;
                ::usleep(static_cast<useconds_t>(timeout) * 1000);
                continue;
            }
            pollfd p{wakeFd, POLLIN, 0};
            const int n = ::poll(&p, 1, timeout);
            if (n > 0)
                return true;
            // An interrupted poll is tried again, and the byte written by onSignal then makes it
            // return at once.
            if (n < 0 && errno != EINTR)
                return false;
        }
    }
};

// The self-pipe. The asynchronous handler may only touch these.
int gPipe[2] = {-1, -1};
// One mark per signal number, not a count: two arrivals before dispatch lead to one handler call.
volatile sig_atomic_t gPending[NSIG] = {};
volatile sig_atomic_t gRaisesStop[NSIG] = {};
std::map<int, struct sigaction> gPrevious;

extern "C" void onSignal(int signo)
{
    // The write below may change errno while the interrupted code is about to read it.
    const int saved = errno;
    if (signo > 0 && signo < NSIG)
        gPending[signo] = 1;
    // Work running in a handler right now (a transfer) sees the stop at once.
    if (signo > 0 && signo < NSIG && gRaisesStop[signo])
        requestStop();
    // A full pipe already holds a wake-up; the pending mark is what counts,
    // so a storm of signals loses none of their kinds.
    const char byte = 1;
    [[maybe_unused]] ssize_t r = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

void drainPipe()
{
    char buf[256];
    // The pipe is non-blocking, so reading an empty one fails and ends the loop instead of
    // hanging.
    while (::read(gPipe[0], buf, sizeof buf) > 0) {
    }
}

} // namespace

std::shared_ptr<LoopClock> systemLoopClock() { return std::make_shared<SystemLoopClock>(); }

// ---- Timer ----

Timer::Timer(EventLoop& loop) : m_loop(loop) { m_loop.addTimer(this); }

Timer::~Timer() { m_loop.removeTimer(this); }

void Timer::restart() { m_deadline = m_loop.now() + m_interval; }

void Timer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        restart();
}

void Timer::setInterval(Millis interval)
{
    // Setting the same interval again leaves the running wait alone; a new one starts it over.
    if (interval == m_interval)
        return;
    m_interval = interval.count() < 0 ? Millis{0} : interval;
    restart();
}

void Timer::setOnTimer(std::function<void()> handler)
{
    m_handler = std::move(handler);
    restart();
}

// ---- EventLoop ----

EventLoop::EventLoop(std::shared_ptr<LoopClock> clock) : m_clock(std::move(clock)) {}

EventLoop::~EventLoop()
{
    if (!m_watching)
        return;
    // The old actions go back before the pipe closes, since onSignal would otherwise write to a
    // closed descriptor.
    for (int s : m_signals) {
        auto it = gPrevious.find(s);
        if (it != gPrevious.end())
            ::sigaction(s, &it->second, nullptr);
        gPending[s] = 0;
        gRaisesStop[s] = 0;
    }
    gPrevious.clear();
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

Status EventLoop::watchSignals(const std::vector<int>& signals, std::function<void(int)> handler,
                               const std::vector<int>& stopSignals)
{
    if (m_watching || gPipe[0] >= 0)
        return Status::error("outro laço de eventos já recebe os sinais deste processo");
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int err = errno;
        return Status::error(std::string("pipe2: ") + ::strerror(err), std::error_code(err, std::generic_category()));
    }
    // Set before any signal is installed, so that after a failure partway the destructor still
    // restores those already taken and closes the pipe.
    m_watching = true;
    m_signalHandler = std::move(handler);
    for (int s : signals) {
        if (s <= 0 || s >= NSIG)
            return Status::error("sinal inválido: " + std::to_string(s));
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        struct sigaction old {};
        gPending[s] = 0;
        // Must be in place before sigaction, as the signal may arrive the moment the handler is
        // installed.
        gRaisesStop[s] = std::find(stopSignals.begin(), stopSignals.end(), s) != stopSignals.end() ? 1 : 0;
        if (::sigaction(s, &sa, &old) != 0) {
            const int err = errno;
            return Status::error("sigaction(" + std::to_string(s) + "): " + ::strerror(err),
                                 std::error_code(err, std::generic_category()));
        }
        // For a signal listed twice, emplace keeps the first saved action; the second would be
        // onSignal itself.
        gPrevious.emplace(s, old);
        m_signals.push_back(s);
    }
    return Status();
}

void EventLoop::removeTimer(Timer* timer)
{
    m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), timer), m_timers.end());
}

bool EventLoop::hasTimer(const Timer* timer) const
{
    return std::find(m_timers.begin(), m_timers.end(), timer) != m_timers.end();
}

void EventLoop::dispatchSignals()
{
    if (!m_watching)
        return;
    // Draining comes before the marks are read. A signal that arrives later leaves a new byte, so
    // the next wait returns at once.
    drainPipe();
    for (int s : m_signals) {
        if (!gPending[s])
            continue;
        // Cleared before the call, so the same signal arriving during its handler is seen again.
        gPending[s] = 0;
        if (m_signalHandler)
            m_signalHandler(s);
    }
}

void EventLoop::fireDueTimers()
{
    // A handler may delete timers or make new ones: walk a snapshot and skip
    // what has gone.
    const std::vector<Timer*> snapshot = m_timers;
    for (Timer* t : snapshot) {
        if (m_quit)
            return;
        // hasTimer comes first because the pointer may belong to a deleted timer. The m_inTick
        // test keeps a handler that runs the loop itself from being entered again.
        if (!hasTimer(t) || !t->armed() || t->m_inTick || m_clock->now() < t->m_deadline)
            continue;
        // Re-armed from the moment it fires: a late tick fires once.
        t->restart();
        t->m_inTick = true;
        // A copy is called, because the handler may replace itself or delete its timer while
        // running.
        std::function<void()> handler = t->m_handler;
        try {
            handler();
        } catch (...) {
            // Without this reset, a timer whose handler threw would never fire again.
            if (hasTimer(t))
                t->m_inTick = false;
            throw;
        }
        if (hasTimer(t))
            t->m_inTick = false;
        // Signals that came during the tick are handled before anything else.
        dispatchSignals();
    }
}

bool EventLoop::processOnce()
{
    dispatchSignals();
    if (m_quit)
        return false;
    std::optional<Millis> deadline;
    // Timers in their tick are left out: they cannot fire now, and a passed deadline would make a
    // nested loop spin.
    for (const Timer* t : m_timers)
        if (t->armed() && !t->m_inTick)
            deadline = deadline ? std::min(*deadline, t->m_deadline) : t->m_deadline;
    if (!deadline && !m_watching)
        return false; // nothing could ever wake the loop
    if (m_clock->waitUntil(deadline, m_watching ? gPipe[0] : -1))
        dispatchSignals();
    if (m_quit)
        return false;
    fireDueTimers();
    return !m_quit;
}

void EventLoop::run()
{
    // Ends once m_quit is set, or when no timer is armed and no signals are watched.
    while (processOnce()) {
    }
}

} // namespace orvek::platform
