// ServiceHost: what a service program's main runs. The framework's "/install",
// "/uninstall" and "/silent" switches, and the run protocol of the kit's
// service manager (started detached with kServiceRunSwitch; SIGTERM asks to
// stop, SIGUSR1 to pause, SIGUSR2 to continue).
//
// Life-cycle of a run: the host checks that it is root and registered, routes
// the three signals into the event loop, calls onStart (the service's start
// handler, which arms its timers), reports "running" and runs the loop. A stop
// request is handled between two handlers, so a running tick always finishes;
// the host then reports "stopped" and returns 0. The stop signal also raises the
// process's stop request (stop_request.h) at once, so a transfer in that tick
// ends early and the tick with it. Pause and continue only change
// the reported state: the timers go on ticking.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/status.h"

namespace orvek::platform {

struct ServiceDefinition {
    std::string name;
    std::string displayName;
    // Runs once in the service's process before the loop. Returns false when
    // the service cannot start (the host then reports stopped and exits 1).
    std::function<bool(EventLoop& loop)> onStart;
    // Why onStart refused, asked once it did (optional). The host writes the
    // reason of a failed start to stderr, to syslog and into the registry,
    // where the manager's start shows it.
    std::function<std::string()> whyNotStarted = {};
};

class ServiceHost {
public:
    explicit ServiceHost(ServiceDefinition definition);

    // Parses the switches (after argv[0]; "/" or "-" before them, any letter
    // case) and does what they ask: "/install" or "/uninstall" (with "/silent":
    // no message on success; errors are always written to stderr), or the run
    // protocol for kServiceRunSwitch on a loop the host keeps until it is
    // destroyed (free the service's timers first). "--help" (or "-h", "/?",
    // "/help") prints how the program is used to stdout; anything else prints
    // it to stderr. Returns the process exit code: 0 success (and help),
    // 1 failure, 2 usage.
    int main(int argc, char** argv);

    // /install: registers this program (its /proc/self/exe) under the
    // definition's name and display name, start type automatic.
    Status install();
    Status uninstall();

    // The run protocol in this process, on `loop` (tests pass one with a fake
    // clock). Returns 0 after a stop request, 1 when the start failed (not
    // root, not registered, another live process already runs the service, or
    // onStart refused).
    int run(EventLoop& loop);

    // The switches of `args`, upper-cased, without their "/" or "-"; nullopt
    // for an argument that is no switch. Does no IO.
    static std::optional<std::vector<std::string>> parseSwitches(const std::vector<std::string>& args);

private:
    Status report(int state);
    void failStart(const std::string& why);
    void usage(std::ostream& out, const char* program) const;

    ServiceDefinition m_def;
    std::unique_ptr<EventLoop> m_loop; // the loop of a /run, alive until the host goes
    bool m_paused = false;
};

} // namespace orvek::platform
