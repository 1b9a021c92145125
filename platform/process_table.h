// The running processes as /proc lists them, and ending one.
#pragma once

#include <string>
#include <vector>

namespace orvek::platform {

struct ProcessEntry {
    int pid = 0;
    std::string argv0;     // the first argument as the program was started ("" when unreadable)
    std::string exePath;   // target of the exe link, " (deleted)" removed ("" when unreadable)
    long uid = -1;         // the effective user it runs as (-1 when unreadable)

    // The file that names the process, as Windows names a process by its
    // image: the exe link, and argv[0] only where the link cannot be read
    // (argv[0] is whatever the starter chose, so it never outranks the link).
    const std::string& image() const { return exePath.empty() ? argv0 : exePath; }
};

// Every process /proc shows, in pid order. Processes whose fields cannot be
// read (kernel threads, other users' exe links) keep those fields empty.
// Reads /proc; never fails (an unreadable /proc gives an empty list).
std::vector<ProcessEntry> listProcesses();

// The calling process's pid.
int currentProcessId();

// Sends SIGKILL (the counterpart of an unconditional termination). True when
// the signal was delivered.
bool terminateProcess(int pid);

// The file-name part of a native path ("" stays "").
std::string fileNameOf(const std::string& path);

} // namespace orvek::platform
