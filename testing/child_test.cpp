// runChildTest: see child_test.h.
#include "testing/child_test.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/process_launcher.h"

namespace orvek::testing {

// Starts the running binary again through /proc/self/exe, passing the value in the environment
// around a blocking call. The variable ends up unset here, even if it had a value before.
platform::Result<int> runChildTest(const std::string& filter, const std::string& variable, const std::string& value,
                                   std::chrono::milliseconds limit)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ::setenv(variable.c_str(), value.c_str(), 1);
    auto fim = platform::runAndWaitFor({self, "--gtest_also_run_disabled_tests", "--gtest_filter=" + filter}, limit);
    ::unsetenv(variable.c_str());
    return fim;
}

} // namespace orvek::testing
