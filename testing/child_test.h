// runChildTest: runs one test of the running test program in a process of
// its own, for tests that kill that process at a chosen step.
#pragma once

#include <chrono>
#include <string>

#include "platform/result.h"

namespace orvek::testing {

// Runs this test program again with only the test `filter` (disabled tests
// included, so a DISABLED_ child never runs on its own), with environment
// variable `variable` set to `value` for that run alone. Its exit status (128
// + signal when it was killed), or why it could not run or end within
// `limit`. Blocks.
platform::Result<int> runChildTest(const std::string& filter, const std::string& variable, const std::string& value,
                                   std::chrono::milliseconds limit = std::chrono::seconds(60));

} // namespace orvek::testing
