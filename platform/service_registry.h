// ServiceRegistry: the kit's own service manager's registry, one folder per
// service under $ORVEK_ROOT/services/<name>/, with its entry and its state.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/service_state.h"
#include "platform/status.h"

namespace orvek::platform {

// What /install records.
struct ServiceEntry {
    std::string name;
    std::string displayName;
    std::filesystem::path executable; // native absolute path
    std::string startType = "auto";
};

// What the service's process (or the manager, around a start) last reported.
struct ServiceStatus {
    ServiceState state = ServiceState::kStopped;
    int pid = 0; // 0: no process
    unsigned long long startTime = 0; // the process's start as writeStatus found it; 0: unknown
};

// Layout (every file written to a temporary name and renamed, so a reader sees
// the old or the new file, never a torn one):
//   services/<name>/service.conf   name=, display_name=, executable=, start_type=
//   services/<name>/status         state=<1..7>, pid=<n>, start=<ticks> (readable by all,
//                                  read without the lock)
//   services/<name>/start_error    why the last start failed (a line a problem; only after one)
//   services/<name>/lock           flock'ed for each read-modify-write of status;
//                                  root's alone (mode 0600)
// A file holding anything else is garbage and gives an error naming it.
class ServiceRegistry {
public:
    // $ORVEK_ROOT/services. Does no IO.
    static std::filesystem::path folder();

    // Plain names only: 1 to 80 of letters, digits, '_', '-', '.', not "." or
    // "..". Does no IO.
    static bool isValidName(std::string_view name);

    // True when the effective user is root (only root may change services).
    static bool isPrivileged();

    // Records a new service in state stopped. Fails for a bad name, a relative
    // or missing executable, an existing service, or a non-root caller.
    static Status install(const ServiceEntry& entry);

    // Removes the service. Fails when it is not installed, its process is
    // alive, or the caller is not root.
    static Status uninstall(std::string_view name);

    // The names of the installed services (folders holding an entry), sorted;
    // empty when the registry is missing or unreadable.
    static std::vector<std::string> names();

    // The entry, or why there is none (not installed, garbage, unreadable).
    static Result<ServiceEntry> entry(std::string_view name);

    // The stored status as written, without looking at the process.
    static Result<ServiceStatus> storedStatus(std::string_view name);

    // The status as a caller should see it: a stored live state whose process
    // is gone (or is another program) reads as stopped with pid 0.
    static Result<ServiceStatus> status(std::string_view name);

    // The raw state code of a query: 1..7, or -2 (registry unreadable), -1 (not
    // installed or bad name), 0 (garbage or unreadable status).
    static ServiceState queryState(std::string_view name);

    // Stores a status, with the start time of its pid read from /proc. With `onlyIfPidNot` >= 0, nothing is written when the
    // stored pid already is that value (so the manager's "start pending" never
    // overwrites what the started process reported first). Serialised with flock.
    // Fails for a service that is not installed or whose entry is garbage.
    static Status writeStatus(std::string_view name, const ServiceStatus& status, int onlyIfPidNot = -1);

    // Why the service's last start failed, as its process said (one line a
    // problem, shown by the manager's start and query), or "" when it started
    // or never said. Setting "" removes it. Fails for a service that is not
    // installed.
    static Status writeStartError(std::string_view name, std::string_view text);
    static std::string startError(std::string_view name);

    // True when `pid` is a live (not zombie) process running `executable`
    // (a replaced executable, shown as "... (deleted)", still counts). When the
    // link cannot be read for lack of rights, only a process that started at
    // `startTime` (ServiceStatus::startTime; 0 never matches) counts.
    static bool isServiceProcess(int pid, const std::filesystem::path& executable,
                                 unsigned long long startTime = 0);
};

} // namespace orvek::platform
