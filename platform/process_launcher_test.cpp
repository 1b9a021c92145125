// Tests of program start: command-line splitting, exit status, descriptors.
#include "platform/process_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/scoped_orvek_root.h"

namespace orvek::platform {
namespace {

// Exercises the command-line splitter with a table and the waiting starters with real shell
// processes. The process tests look at exit statuses, at the error codes of programs that cannot
// start, at the killing of one that runs too long, and at which descriptors reach a child. Results
// are asserted to be ok before their value is read, so a failed start is reported with its status.
TEST(ProcessLauncherTest, SplitsCommandLinesByTheWindowsRules)
{
    using V = std::vector<std::string>;
    // The lines carry C++ escaping on top of the Windows rules: the "2n backslashes" row is really
    // "a\\" b, where two backslashes become one and the quote closes the group.
    struct Row {
        const char* name;
        const char* line;
        V args;
    } rows[] = {
        {"blanks and tabs", "  a\tb   c ", V{"a", "b", "c"}},
        {"quoted blank", "\"C:\\Program Files\\x.exe\" /s", V{"C:\\Program Files\\x.exe", "/s"}},
        {"quote inside a word", "a\"b c\"d", V{"ab cd"}},
        {"backslashes without a quote stay", "C:\\a\\\\b\\", V{"C:\\a\\\\b\\"}},
        {"2n backslashes before a quote", "\"a\\\\\" b", V{"a\\", "b"}},
        {"2n+1 backslashes give a literal quote", "a\\\"b", V{"a\"b"}},
        {"doubled quote inside quotes", "\"a\"\"b\"", V{"a\"b"}},
        {"empty quoted argument", "x \"\" y", V{"x", "", "y"}},
        {"nothing", "   ", V{}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(splitCommandLine(row.line), row.args);
    }
}

TEST(ProcessLauncherTest, RunAndWaitGivesTheExitStatus)
{
    auto seven = runAndWait({"/bin/sh", "-c", "exit 7"});
    ASSERT_TRUE(seven.ok()) << seven.status();
    EXPECT_EQ(*seven, 7);
    // The bare name "sh" also takes the PATH search, unlike the absolute path above. The shell
    // kills itself, so the status comes from the signal branch.
    auto killed = runAndWait({"sh", "-c", "kill -9 $$"});
    ASSERT_TRUE(killed.ok()) << killed.status();
    EXPECT_EQ(*killed, 128 + 9);

    testing::ScopedOrvekRoot root(false);
    // One name for each lookup: a Windows path, an absolute native path and a PATH search. They
    // must all report the same error code.
    for (const char* missing : {"C:\\nada\\x.exe", "/nada/x", "nada_no_path_42"}) {
        SCOPED_TRACE(missing);
        auto r = runAndWait({missing});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.status().code(), std::errc::no_such_file_or_directory);
    }
    root.writeFile("C:\\bin\\nao_executavel", "#!/bin/sh\n");
    // The file exists, so resolveProgram() accepts it and the refusal comes from posix_spawn. This
    // keeps "not allowed" distinct from "not found".
    auto denied = runAndWait({"C:\\bin\\nao_executavel"});
    ASSERT_FALSE(denied.ok());
    EXPECT_EQ(denied.status().code(), std::errc::permission_denied) << denied.status();
}

TEST(ProcessLauncherTest, RunAndWaitForKillsAProgramThatOutlivesItsLimit)
{
    auto quick = runAndWaitFor({"/bin/sh", "-c", "exit 3"}, std::chrono::seconds(10));
    ASSERT_TRUE(quick.ok()) << quick.status();
    EXPECT_EQ(*quick, 3);

    // The process id in the name keeps test processes running at the same time from sharing the
    // file.
    const std::filesystem::path marker = std::filesystem::temp_directory_path() /
                                         ("orvek-launcher-" + std::to_string(::getpid()) + ".pid");
    // The shell records its own id and then becomes sleep through exec, which keeps that id. The
    // recorded number is therefore the very process that the limit must kill.
    auto slow = runAndWaitFor({"/bin/sh", "-c", "echo $$ > '" + marker.string() + "'; exec sleep 60"},
                              std::chrono::milliseconds(300));
    ASSERT_FALSE(slow.ok());
    EXPECT_EQ(slow.status().code(), std::errc::timed_out) << slow.status();
    const int pid = std::stoi(testing::readFile(marker));
    std::filesystem::remove(marker);
    EXPECT_NE(::kill(pid, 0), 0) << "the child still runs";   // killed and reaped, so no zombie either

    // A program that cannot start must fail with its own error, not as a timeout.
    auto missing = runAndWaitFor({"/nada/x"}, std::chrono::seconds(1));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.status().code(), std::errc::no_such_file_or_directory);
}

TEST(ProcessLauncherTest, TheChildInheritsNoDescriptorBeyondTheStandardOnes)
{
    testing::ScopedOrvekRoot root(false);
    const std::filesystem::path out = root.root() / "fd.txt";
    const int fd = ::open("/dev/null", O_RDONLY);   // deliberately without O_CLOEXEC
    ASSERT_GE(fd, 0);
    // A fixed number lets the shell script name the descriptor, and dup2 leaves the copy without
    // close-on-exec, so only the launcher's own closing can remove it.
    ASSERT_EQ(::dup2(fd, 50), 50);
    auto r = runAndWait({"/bin/sh", "-c", "if [ -e /proc/self/fd/50 ]; then echo aberto; else echo fechado; fi > '" +
                                              out.string() + "'"});
    ::close(50);
    ::close(fd);
    ASSERT_TRUE(r.ok()) << r.status();
    // "fechado" is what the script writes when descriptor 50 does not exist in the child.
    EXPECT_EQ(testing::readFile(out), "fechado\n");
}

} // namespace
} // namespace orvek::platform
