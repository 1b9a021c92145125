// The stop request flag: see stop_request.h.
#include "platform/stop_request.h"

#include <atomic>

namespace orvek::platform {
namespace {

// A lock-free atomic is what a signal handler may touch besides sig_atomic_t.
std::atomic<bool> gStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

void requestStop() noexcept { gStopRequested.store(true, std::memory_order_relaxed); }

bool stopRequested() noexcept { return gStopRequested.load(std::memory_order_relaxed); }

void resetStopRequest() noexcept { gStopRequested.store(false, std::memory_order_relaxed); }

} // namespace orvek::platform
