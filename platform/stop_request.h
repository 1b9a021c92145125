// The process's "stop requested" flag: raised when the service is asked to
// stop, polled by work that may run for long (transfers, copies) so it can end
// early instead of holding the stop back until it finishes.
#pragma once

namespace orvek::platform {

// Raises the flag. Async-signal-safe: the service host calls it from the
// signal handler itself, while a timer tick may still be running.
void requestStop() noexcept;

// True once requestStop() was called (and not reset since). Lock-free, cheap
// enough to poll from a transfer's progress callback.
bool stopRequested() noexcept;

// Lowers the flag: the service host does so when a run begins and ends, tests
// after raising it.
void resetStopRequest() noexcept;

} // namespace orvek::platform
