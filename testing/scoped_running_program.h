// ScopedRunningProgram: a copy of /bin/sleep under a chosen file name, running
// for the life of the object, for tests of process checks and termination.
#pragma once

#include <filesystem>
#include <string>

namespace orvek::testing {

class ScopedRunningProgram {
public:
    // Copies /bin/sleep to folder/fileName (creating the folder) and starts it
    // for a long sleep. Throws std::runtime_error when it cannot start.
    ScopedRunningProgram(const std::filesystem::path& folder, const std::string& fileName);
    // As above, but started with `argv0` as its first argument, as any local
    // user may start a program under a name that is not its file's, and, with
    // `asUser` >= 0, as that user (and group) id: the caller must be root and
    // the folder reachable by that user.
    ScopedRunningProgram(const std::filesystem::path& folder, const std::string& fileName, const std::string& argv0,
                         int asUser = -1);
    // Kills the program when it still runs.
    ~ScopedRunningProgram();
    ScopedRunningProgram(const ScopedRunningProgram&) = delete;
    ScopedRunningProgram& operator=(const ScopedRunningProgram&) = delete;

    int pid() const { return m_pid; }
    const std::filesystem::path& path() const { return m_path; }

    // True while /proc shows the program running (a zombie does not count).
    bool running() const;

    // Waits up to five seconds for the program to end; true when it did.
    bool waitUntilGone() const;

private:
    std::filesystem::path m_path;
    int m_pid = 0;
    bool m_ownChild = false;   // started here, so reaped here
};

// ProcessNameLock: the process checks look at every process of the machine, so
// tests in other test programs that run or expect the absence of a program
// name (ASCII case ignored) take this lock around it. An exclusive flock on a
// file in the temporary folder; blocks until it is free.
class ProcessNameLock {
public:
    explicit ProcessNameLock(const std::string& fileName);
    ~ProcessNameLock();
    ProcessNameLock(const ProcessNameLock&) = delete;
    ProcessNameLock& operator=(const ProcessNameLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace orvek::testing
