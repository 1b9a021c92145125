// Starting programs: see process_launcher.h.
#include "platform/process_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/win_path.h"

// Turns command lines into arguments, finds the program file and starts it with posix_spawn,
// either waiting for its end or letting it run on its own. The public starters share one spawn
// routine, which resolves the program in the parent and yields a process id or a failure carrying
// an errno value. Each started child has to be reaped once: the waiting variants do so in the
// calling thread, the detached ones in a background thread. The environment declared here is
// passed to the child unchanged.
extern char** environ;

namespace orvek::platform {
namespace {

// A backslash anywhere or a drive letter with a colon is enough. resolveProgram() tests for a
// leading "/" first, so an absolute native path containing a backslash does not reach this test.
bool looksLikeWindowsPath(std::string_view text)
{
    if (text.find('\\') != std::string_view::npos)
        return true;
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// Uses the generic category, so callers can compare the code with std::errc values.
Status spawnFailure(const std::string& what, int error)
{
    std::error_code code(error, std::generic_category());
    return Status::error("não foi possível iniciar \"" + what + "\": " + code.message(), code);
}

// posix_spawn with the kit's rules: no inherited descriptors beyond 0-2, an
// empty signal mask and default dispositions (a service may block or ignore
// signals for its own loop; the child must not inherit that).
Result<int> spawn(const std::vector<std::string>& argv, bool detached, const std::string& workingDir = {})
{
    if (argv.empty() || argv[0].empty())
        return spawnFailure("", ENOENT);
    const std::optional<std::string> program = resolveProgram(argv[0]);
    if (!program)
        return spawnFailure(argv[0], ENOENT);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The child sees the resolved path as its argv[0], not the name the caller gave. The casts
    // only satisfy the posix_spawn signature. These pointers borrow from program and argv, which
    // must outlive the call.
    args.push_back(const_cast<char*>(program->c_str()));
    for (size_t i = 1; i < argv.size(); ++i)
        args.push_back(const_cast<char*>(argv[i].c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (detached)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // File actions run in the child in the order added, so the caller's own descriptors stay open.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Changes the folder in the child alone; a chdir in this process would affect all its threads.
    if (!workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());

    sigset_t empty;
    sigset_t defaults;
    sigemptyset(&empty);
    sigfillset(&defaults);
    // The dispositions of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set.
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (detached)
        flags |= POSIX_SPAWN_SETSID;
    // The mask and default set have no effect unless their flags are set here.
    posix_spawnattr_setflags(&attr, flags);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);

    pid_t pid = -1;
    // The error is the return value, not errno.
    const int rc = ::posix_spawn(&pid, program->c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return spawnFailure(argv[0], rc);
    return static_cast<int>(pid);
}

// A wait status as an exit code: the program's own, or 128 + the signal that ended it.
int exitCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // SIGKILL, number 9, gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// A signal handled during the wait interrupts waitpid without the child having ended, hence the
// retry. Other failures, such as ECHILD when there is no child left to wait for, give -1.
int waitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return exitCode(status);
}

} // namespace

bool isExecutableFile(const std::string& path)
{
    struct stat st {};
    // The regular-file test matters because execute permission on a folder means it may be
    // searched, and access() would accept it.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> splitCommandLine(std::string_view line)
{
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        // An unclosed quote makes the argument run to the end of the line.
        while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            // The whole run of backslashes is counted first, since its meaning depends on whether
            // a quote follows.
            if (line[i] == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    // Two backslashes before a quote leave one, and the quote stays unread so that
                    // the next pass toggles grouping. With three, one backslash and a literal
                    // quote are added and the quote is consumed here.
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg.push_back('"');
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (line[i] == '"') {
                // The pair adds one quote and leaves grouping on, so "a""b" is the single argument
                // a"b.
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg.push_back('"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg.push_back(line[i++]);
            }
        }
        // Added even when empty, so "" on the command line survives as an argument.
        out.push_back(std::move(arg));
    }
    return out;
}

std::optional<std::string> resolveProgram(std::string_view program)
{
    if (program.empty())
        return std::nullopt;
    std::string candidate;
    if (program.front() == '/') {
        candidate = std::string(program);
    } else if (looksLikeWindowsPath(program)) {
        const auto native = toNativePath(program);
        if (!native)
            return std::nullopt;
        candidate = native->string();
    } else if (program.find('/') != std::string_view::npos) {
        candidate = std::string(program);   // relative native path: the current folder applies
    } else {
        const char* env = ::getenv("PATH");
        const std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
        size_t start = 0;
        // The comparison includes the end so that an empty last entry counts: "/bin:" searches
        // /bin and then the current folder.
        while (start <= path.size()) {
            size_t end = path.find(':', start);
            if (end == std::string::npos)
                end = path.size();
            const std::string dir = end > start ? path.substr(start, end - start) : ".";
            const std::string full = dir + "/" + std::string(program);
            // A file without execute permission does not end the search; a later folder may hold
            // one that runs.
            if (isExecutableFile(full))
                return full;
            start = end + 1;
        }
        return std::nullopt;
    }
    struct stat st {};
    if (::stat(candidate.c_str(), &st) != 0)
        return std::nullopt;
    // A file that exists but cannot be run is left to posix_spawn, which reports EACCES.
    return candidate;
}

Result<int> runAndWait(const std::vector<std::string>& argv)
{
    Result<int> pid = spawn(argv, false);
    if (!pid)
        return pid;
    // The exit status travels in the same Result type as the process id: success here means the
    // program started, even if it ended with a nonzero status.
    return waitForExit(static_cast<pid_t>(*pid));
}

Result<int> runAndWaitFor(const std::vector<std::string>& argv, std::chrono::milliseconds limit)
{
    Result<int> pid = spawn(argv, false);
    if (!pid)
        return pid;
    const pid_t child = static_cast<pid_t>(*pid);
    // A steady clock keeps the limit unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        int status = 0;
        // WNOHANG returns 0 while the child runs. Asking before the deadline test means a program
        // that has already ended reports its status even if the limit has passed.
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return exitCode(status);
        if (done < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            // SIGKILL does not reap; without this wait a zombie would remain. Until then the
            // process id cannot be reused, so the signal reaches the right process.
            waitForExit(child);
            std::error_code code(ETIMEDOUT, std::generic_category());
            return Status::error("\"" + argv[0] + "\" não terminou em " + std::to_string(limit.count()) +
                                     " ms e foi encerrado",
                                 code);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Result<int> startDetached(const std::vector<std::string>& argv)
{
    Result<int> pid = spawn(argv, true);
    if (!pid)
        return pid;
    const pid_t child = static_cast<pid_t>(*pid);
    // The thread copies the id and outlives this call. It discards the exit status, which callers
    // of the detached form do not get.
    std::thread([child] { waitForExit(child); }).detach();
    return pid;
}

Result<int> startDetachedIn(const std::vector<std::string>& argv, const std::string& workingDir)
{
    // Checked beforehand so that a missing folder fails before any process is created. The failure
    // names the program, not the folder.
    if (workingDir.empty() || !std::filesystem::is_directory(workingDir))
        return spawnFailure(argv.empty() ? std::string() : argv[0], ENOENT);
    Result<int> pid = spawn(argv, true, workingDir);
    if (!pid)
        return pid;
    const pid_t child = static_cast<pid_t>(*pid);
    std::thread([child] { waitForExit(child); }).detach();
    return pid;
}

} // namespace orvek::platform
