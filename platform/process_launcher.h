// Starting programs: argument vectors through posix_spawn, never a shell.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace orvek::platform {

// Splits a Windows command line into its arguments by the rules of the Windows
// C run-time: blanks and tabs separate; double quotes group; 2n backslashes
// before a quote give n backslashes and the quote acts, 2n+1 give n and a
// literal quote; other backslashes are literal; "" inside quotes is a literal
// quote. Does no IO.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// The native file a program argument names: a Windows-form path maps under
// ORVEK_ROOT, a native path stays, a bare name is searched on PATH. nullopt
// when nothing executable is found. Reads directories only.
std::optional<std::string> resolveProgram(std::string_view program);

// True when `path` is a regular file this process may execute.
bool isExecutableFile(const std::string& path);

// Starts argv (argv[0] resolved as above) with the caller's environment and
// current folder, every descriptor but 0, 1 and 2 closed in the child, and
// blocks until it ends. Returns its exit status (128 + signal when it was
// killed), or a failure carrying errno when it could not be started.
Result<int> runAndWait(const std::vector<std::string>& argv);

// As runAndWait, but waits at most `limit`: a program still running then is
// killed (SIGKILL) and reaped, and the result is a failure carrying ETIMEDOUT
// that names it. Checks every 10 ms.
Result<int> runAndWaitFor(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

// Starts argv detached: a new session, standard input from /dev/null, the
// same descriptor closing. Returns once the program has been started (a
// missing or unrunnable file is a failure carrying errno); a background thread
// reaps it when it ends, so no zombie is left.
Result<int> startDetached(const std::vector<std::string>& argv);

// As startDetached, in the native folder workingDir instead of the caller's
// current folder (a missing folder is a failure carrying ENOENT). A relative
// argv[0] is still resolved against the caller's folder and PATH.
Result<int> startDetachedIn(const std::vector<std::string>& argv, const std::string& workingDir);

} // namespace orvek::platform
