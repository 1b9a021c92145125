// Tests of the service host: its switches and the run protocol with real
// signals (a stop during a tick finishes the tick and raises the stop request
// at once; pause does not stop ticks).
#include "platform/service_host.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/service_registry.h"
#include "platform/stop_request.h"
#include "testing/fake_loop_clock.h"
#include "testing/scoped_orvek_root.h"

namespace orvek::platform {
namespace {

using namespace std::chrono_literals;

// Checks the switch parser with a plain table, and the run protocol by calling ServiceHost::run in
// the test process itself. The run tests install a service named "HostTeste", let onStart arm a
// timer, and raise real signals from inside its ticks, so the loop ends only because a tick asked
// it to. What the host did is then read from the stored registry state and from the events the
// handlers noted. Those tests need root and are skipped without it.
TEST(ServiceHostSwitchTest, SwitchesIgnoreCaseAndTakeSlashOrDash)
{
    // The last two rows are the refusals: "install" has no leading sign, and "/" is shorter than
    // the two characters a switch needs.
    struct Row {
        std::vector<std::string> args;
        std::optional<std::vector<std::string>> expected;
    } rows[] = {
        {{"/install"}, std::vector<std::string>{"INSTALL"}},
        {{"-UnInstall", "/SILENT"}, std::vector<std::string>{"UNINSTALL", "SILENT"}},
        {{"/Run"}, std::vector<std::string>{"RUN"}},
        {{"install"}, std::nullopt},
        {{"/"}, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args.front());
        EXPECT_EQ(ServiceHost::parseSwitches(r.args), r.expected);
    }
}

class ServiceHostRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ServiceRegistry::isPrivileged())
            GTEST_SKIP() << "running a service needs root";
        // The host refuses to run a name that has no registry entry, so the service is installed
        // before each test.
        ASSERT_TRUE(ServiceRegistry::install({"HostTeste", "Host", std::filesystem::read_symlink("/proc/self/exe")}).ok());
    }
    ServiceState stored() { return ServiceRegistry::storedStatus("HostTeste")->state; }

    testing::ScopedOrvekRoot root{false};
    std::shared_ptr<testing::FakeLoopClock> clock = std::make_shared<testing::FakeLoopClock>();
    EventLoop loop{clock};
    // Declared after `loop` so that it is destroyed first: the timer is built on that loop and
    // must not outlive it.
    std::unique_ptr<Timer> timer;
};

TEST_F(ServiceHostRunTest, StopDuringATickFinishesTheTickAndReportsStopped)
{
    std::vector<std::string> events;
    ServiceHost host({"HostTeste", "Host", [&](EventLoop& l) {
                          timer = std::make_unique<Timer>(l);
                          timer->setInterval(60000ms);
                          timer->setOnTimer([&] {
                              events.push_back("tick-start");
                              ::raise(SIGTERM);
                              // A transfer polling the stop request sees it now.
                              if (stopRequested())
                                  events.push_back("stop requested");
                              // This line and the next run after the SIGTERM was raised;
                              // "tick-end" in the events proves that the signal did not cut the
                              // handler short.
                              clock->advance(30000ms); // the rest of the cycle's work
                              events.push_back("tick-end");
                          });
                          timer->setEnabled(true);
                          // onStart runs after the host has reported start pending and before it
                          // reports running, hence the START_PENDING expected below.
                          events.push_back("started as " + std::string(serviceStateName(stored())));
                          return true;
                      }});
    EXPECT_EQ(host.run(loop), 0);
    EXPECT_EQ(events,
              (std::vector<std::string>{"started as START_PENDING", "tick-start", "stop requested", "tick-end"}));
    EXPECT_EQ(stored(), ServiceState::kStopped);
    EXPECT_FALSE(stopRequested()) << "a finished run leaves no stop behind for the next";
}

TEST_F(ServiceHostRunTest, PauseChangesOnlyTheReportedStateAndTicksGoOn)
{
    std::vector<std::string> seen;
    int ticks = 0;
    ServiceHost host({"HostTeste", "Host", [&](EventLoop& l) {
                          timer = std::make_unique<Timer>(l);
                          timer->setInterval(1000ms);
                          timer->setOnTimer([&] {
                              ++ticks;
                              // The state is noted before this tick raises anything, so each entry
                              // shows what the signals of the tick before led to: tick 1 sees
                              // RUNNING, tick 2 the pause, tick 3 the continue.
                              seen.push_back(std::string(serviceStateName(stored())));
                              if (ticks == 1)
                                  ::raise(SIGUSR1);
                              // The order matters: the host ignores SIGUSR1 while paused, and
                              // SIGUSR2 then resumes. Handled the other way round, they would
                              // leave the service paused, and tick 3 would note PAUSED.
                              if (ticks == 2) {
                                  ::raise(SIGUSR1); // a second pause changes nothing
                                  ::raise(SIGUSR2);
                              }
                              if (ticks == 3)
                                  ::raise(SIGTERM);
                          });
                          timer->setEnabled(true);
                          return true;
                      }});
    EXPECT_EQ(host.run(loop), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"RUNNING", "PAUSED", "RUNNING"}));
    EXPECT_EQ(stored(), ServiceState::kStopped);
}

TEST_F(ServiceHostRunTest, AFailedStartReportsStoppedAndExitsOne)
{
    // No whyNotStarted is given, so the host falls back on its own reason; the loop is never
    // entered.
    ServiceHost refuses({"HostTeste", "Host", [](EventLoop&) { return false; }});
    EXPECT_EQ(refuses.run(loop), 1);
    EXPECT_EQ(stored(), ServiceState::kStopped);

    EventLoop other{clock};
    // This onStart would accept, so the 1 can only come from the missing registration, which is
    // checked before it.
    ServiceHost unregistered({"OutroNome", "x", [](EventLoop&) { return true; }});
    EXPECT_EQ(unregistered.run(other), 1);
}

TEST_F(ServiceHostRunTest, ASecondProcessOfARunningServiceRefusesToRun)
{
    // A live process of the same executable already reported running.
    const pid_t outro = ::fork();
    if (outro == 0) {
        ::pause();
        ::_exit(0);
    }
    // The recorded pid belongs to the forked child, which sleeps until it is killed below. The
    // host refuses because the state is live and the pid is not its own.
    ASSERT_TRUE(ServiceRegistry::writeStatus("HostTeste", {ServiceState::kRunning, outro}).ok());
    bool iniciou = false;
    // The assignment also returns true, so a call to onStart would both set the flag and let the
    // start succeed.
    ServiceHost host({"HostTeste", "Host", [&](EventLoop&) { return iniciou = true; }});
    EXPECT_EQ(host.run(loop), 1);
    EXPECT_FALSE(iniciou);
    // The refused host must leave the record alone, or the manager would lose the pid of the
    // process that really runs.
    EXPECT_EQ(ServiceRegistry::storedStatus("HostTeste")->pid, outro);
    ::kill(outro, SIGKILL);
    ::waitpid(outro, nullptr, 0);
}

} // namespace
} // namespace orvek::platform
