// Tests of the event loop's VCL-like timers (on a fake clock) and its signals.
#include "platform/event_loop.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/fake_loop_clock.h"

namespace orvek::platform {
namespace {

using namespace std::chrono_literals;
using testing::FakeLoopClock;

// Runs EventLoop and Timer on an injected fake clock, which handlers move forward with advance()
// to stand for work that takes time. Handlers record since(), the fake milliseconds passed since
// the fixture was built, or event names, and the tests compare those records once run() has
// returned. Where a timer is armed, a handler has to call quit() or run() would go on. Timers are
// locals of the test bodies, so they are destroyed before the fixture's loop, as Timer requires.
class EventLoopTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeLoopClock> clock = std::make_shared<FakeLoopClock>();
    // Members are initialized in declaration order, so clock must stay above loop and t0.
    EventLoop loop{clock};
    Millis t0 = clock->now();

    long long since() const { return (clock->now() - t0).count(); }
};

TEST_F(EventLoopTest, FiresEveryIntervalFromTheMomentItIsEnabled)
{
    Timer timer(loop);
    std::vector<long long> fired;
    timer.setInterval(60000ms);
    timer.setOnTimer([&] {
        fired.push_back(since());
        if (fired.size() == 3)
            loop.quit();
    });
    clock->advance(500ms); // enabling later starts the count later
    timer.setEnabled(true);
    loop.run();
    EXPECT_EQ(fired, (std::vector<long long>{60500, 120500, 180500}));
}

TEST_F(EventLoopTest, DisableWorkEnableCountsTheNextTickFromTheEndOfTheWork)
{
    // The update service's tick: switch off, work 5 s, change interval, switch on.
    Timer timer(loop);
    std::vector<long long> fired;
    timer.setInterval(60000ms);
    timer.setOnTimer([&] {
        fired.push_back(since());
        timer.setEnabled(false);
        clock->advance(5000ms);
        timer.setInterval(1800000ms);
        // Going from disabled to enabled inside the timer's own tick starts a new countdown at
        // 65000. Without this call no timer would be armed and run() would return after one tick.
        timer.setEnabled(true);
        if (fired.size() == 2)
            loop.quit();
    });
    timer.setEnabled(true);
    loop.run();
    // 60000; then 60000 + 5000 of work + 1800000.
    EXPECT_EQ(fired, (std::vector<long long>{60000, 1865000}));
}

TEST_F(EventLoopTest, ChangingTheIntervalRestartsTheCountdownButTheSameValueDoesNot)
{
    Timer a(loop), b(loop);
    std::vector<std::string> events;
    a.setInterval(1000ms);
    a.setOnTimer([&] {
        events.push_back("a@" + std::to_string(since()));
        loop.quit();
    });
    b.setInterval(600ms);
    b.setOnTimer([&] {
        events.push_back("b@" + std::to_string(since()));
        // Switched off so that b does not tick again at 1200, long before a is due at 2600.
        b.setEnabled(false);
        a.setEnabled(true);     // already enabled: no restart
        a.setInterval(1000ms); // same value: no restart
        if (events.size() == 1)
            a.setInterval(2000ms); // restart: a fires at 600 + 2000
    });
    a.setEnabled(true);
    b.setEnabled(true);
    loop.run();
    EXPECT_EQ(events, (std::vector<std::string>{"b@600", "a@2600"}));
}

TEST_F(EventLoopTest, ATimerWithoutIntervalHandlerOrEnableNeverFires)
{
    Timer zero(loop), noHandler(loop), disabled(loop), stopper(loop);
    int fired = 0;
    zero.setInterval(0ms);
    zero.setOnTimer([&] { ++fired; });
    zero.setEnabled(true);
    noHandler.setInterval(10ms);
    noHandler.setEnabled(true);
    disabled.setInterval(10ms);
    disabled.setOnTimer([&] { ++fired; });
    // The only armed timer: without it run() would return at once and the test would prove
    // nothing. In its 100000 ms either 10 ms timer would have had thousands of chances to fire.
    stopper.setInterval(100000ms);
    stopper.setOnTimer([&] { loop.quit(); });
    stopper.setEnabled(true);
    loop.run();
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(since(), 100000);
}

TEST_F(EventLoopTest, ATickNeverReentersAndALateTickFiresOnce)
{
    Timer timer(loop);
    int depth = 0, maxDepth = 0, fired = 0;
    std::vector<long long> at;
    timer.setInterval(100ms);
    timer.setOnTimer([&] {
        ++fired;
        at.push_back(since());
        // A nested run of this handler would raise depth to 2 before the outer one lowers it, and
        // maxDepth keeps that value for the check after run().
        maxDepth = std::max(maxDepth, ++depth);
        if (fired == 1) {
            clock->advance(1000ms); // ten intervals late
            // A nested pass must not run this timer again.
            loop.processOnce();
        }
        --depth;
        if (fired == 3)
            loop.quit();
    });
    timer.setEnabled(true);
    loop.run();
    EXPECT_EQ(maxDepth, 1);
    // Fired at 100; late by 1000 it fires once at 1100, then 100 later.
    EXPECT_EQ(at, (std::vector<long long>{100, 1100, 1200}));
}

TEST_F(EventLoopTest, SignalsAreHandledAfterTheRunningTickAndAStormCountsOnce)
{
    std::vector<std::string> events;
    ASSERT_TRUE(loop.watchSignals({SIGUSR1, SIGUSR2}, [&](int s) {
        events.push_back(s == SIGUSR1 ? "usr1" : "usr2");
        if (s == SIGUSR2)
            loop.quit();
    }).ok());
    Timer timer(loop);
    timer.setInterval(1000ms);
    // raise() returns only after the asynchronous handler has run, so all 501 signals have arrived
    // before "tick-end" is recorded. A watcher called straight from that handler would put "usr1"
    // between the two tick events.
    timer.setOnTimer([&] {
        events.push_back("tick-start");
        for (int i = 0; i < 500; ++i)
            ::raise(SIGUSR1);
        ::raise(SIGUSR2);
        // Far less than the 1000 ms interval, so no second tick comes due before the signals are
        // handled.
        clock->advance(10ms);
        events.push_back("tick-end");
    });
    timer.setEnabled(true);
    loop.run();
    EXPECT_EQ(events, (std::vector<std::string>{"tick-start", "tick-end", "usr1", "usr2"}));
}

TEST_F(EventLoopTest, OnlyOneLoopWatchesSignalsAndDispositionsComeBack)
{
    struct sigaction before {};
    ::sigaction(SIGUSR1, nullptr, &before);
    {
        EventLoop first(clock);
        ASSERT_TRUE(first.watchSignals({SIGUSR1}, [](int) {}).ok());
        EventLoop second(clock);
        // The refused loop is destroyed while first still watches, so its destructor runs without
        // owning any signal setup.
        EXPECT_FALSE(second.watchSignals({SIGUSR1}, [](int) {}).ok());
    }
    struct sigaction after {};
    ::sigaction(SIGUSR1, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    // Succeeds only if the destruction of first also gave up the process-wide right to watch
    // signals.
    EventLoop third(clock);
    EXPECT_TRUE(third.watchSignals({SIGUSR1}, [](int) {}).ok());
}

TEST_F(EventLoopTest, RunReturnsWhenNothingCouldEverHappen)
{
    Timer idle(loop);
    loop.run(); // no armed timer, no signals: must not hang
    EXPECT_EQ(since(), 0);
}

} // namespace
} // namespace orvek::platform
