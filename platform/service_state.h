// ServiceState: a service's state as the kit's service manager reports it, with
// the Windows state codes and the three failure codes of a state query.
#pragma once

#include <ostream>
#include <string_view>

namespace orvek::platform {

enum class ServiceState : int {
    kManagerUnavailable = -2, // the service registry could not be opened
    kNotInstalled = -1,       // no such service (or no right to read it)
    kQueryFailed = 0,         // the entry exists but its state could not be read
    kStopped = 1,
    kStartPending = 2,
    kStopPending = 3,
    kRunning = 4,
    kContinuePending = 5,
    kPausePending = 6,
    kPaused = 7,
};

// The Windows name of the state ("STOPPED", "RUNNING", ...); the failure codes
// read "MANAGER_UNAVAILABLE", "NOT_INSTALLED" and "QUERY_FAILED". Does no IO.
constexpr std::string_view serviceStateName(ServiceState s)
{
    switch (s) {
    case ServiceState::kManagerUnavailable: return "MANAGER_UNAVAILABLE";
    case ServiceState::kNotInstalled: return "NOT_INSTALLED";
    case ServiceState::kQueryFailed: return "QUERY_FAILED";
    case ServiceState::kStopped: return "STOPPED";
    case ServiceState::kStartPending: return "START_PENDING";
    case ServiceState::kStopPending: return "STOP_PENDING";
    case ServiceState::kRunning: return "RUNNING";
    case ServiceState::kContinuePending: return "CONTINUE_PENDING";
    case ServiceState::kPausePending: return "PAUSE_PENDING";
    case ServiceState::kPaused: return "PAUSED";
    }
    return "UNKNOWN";
}

// True for the states a live service process can be in (2 to 7).
constexpr bool isLiveState(ServiceState s) { return static_cast<int>(s) >= 2 && static_cast<int>(s) <= 7; }

inline std::ostream& operator<<(std::ostream& os, ServiceState s)
{
    return os << static_cast<int>(s) << ' ' << serviceStateName(s);
}

} // namespace orvek::platform
