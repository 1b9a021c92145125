// Service control: start, stop, pause and continue a registered service, and
// wait (bounded) until it reports the new state. What `orvek-sc` runs.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace orvek::platform {

// The switch the manager starts a service's executable with; the service host
// (service_host.h) runs the service when it sees it.
inline constexpr std::string_view kServiceRunSwitch = "/run";

// The PATH a service starts with, and its whole environment: PATH, HOME=/,
// and ORVEK_ROOT, TZ and the sanitizer options when the caller has them.
// Neither holds the kit's own folders: the kit calls its programs by path.
inline constexpr std::string_view kServicePath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
std::vector<std::string> serviceEnvironment();

// Default waits. A service answers stop, pause and continue after its running
// tick, so these wait longer than any cycle should take.
inline constexpr std::chrono::seconds kStartWait{30};
inline constexpr std::chrono::seconds kStopWait{600};
inline constexpr std::chrono::seconds kPauseWait{600};

// Each call needs root, blocks until the state is reached or the wait is over
// (checking every 100 ms), and fails with a Portuguese message that names the
// service. None kills a process.

// Stopped -> running. Spawns the executable with kServiceRunSwitch, detached
// (new session, standard streams on /dev/null, only descriptors 0-2 inherited,
// working folder "/", a clean environment carrying PATH, ORVEK_ROOT, TZ and
// the sanitizer options), records "start pending" and waits for "running".
// Fails when the service is not stopped, the executable is missing, the
// process ends during its start, or the wait runs out.
Status startService(std::string_view name, std::chrono::milliseconds wait = kStartWait);

// Running or paused -> stopped: records "stop pending", sends SIGTERM (the
// service ends after its running tick) and waits until the service reports
// stopped and its process (pid and start time) has ended. Fails when the service is
// not started or the wait runs out (the service is then still stopping).
Status stopService(std::string_view name, std::chrono::milliseconds wait = kStopWait);

// Running -> paused (SIGUSR1) and paused -> running (SIGUSR2), through
// "pause pending" / "continue pending". A paused service keeps running its
// cycles; only its reported state changes.
Status pauseService(std::string_view name, std::chrono::milliseconds wait = kPauseWait);
Status continueService(std::string_view name, std::chrono::milliseconds wait = kPauseWait);

// What a bulk start or stop did to one service it acted on.
struct ServiceOutcome {
    std::string name;
    Status status;
};

// At boot: starts, in name order, every installed service whose start type is
// "auto" and that is stopped, each as startService with `waitEach`. One that
// fails does not keep the others from starting. Returns one outcome per
// service it tried (or whose entry it could not read); running ones are left
// alone. Needs root.
std::vector<ServiceOutcome> startAutomaticServices(std::chrono::milliseconds waitEach = kStartWait);

// At shutdown: stops, in reverse name order, every installed service that is
// running, paused or pending, each as stopService with `waitEach`. Returns one
// outcome per service it tried. Needs root.
std::vector<ServiceOutcome> stopAllServices(std::chrono::milliseconds waitEach = kStopWait);

} // namespace orvek::platform
