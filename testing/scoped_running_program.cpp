// ScopedRunningProgram: see scoped_running_program.h.
#include "testing/scoped_running_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/process_launcher.h"
#include "platform/text_case.h"

namespace orvek::testing {
namespace fs = std::filesystem;

// Runs a copy of /bin/sleep under a chosen file name and follows it through /proc, so that a test
// has a real process whose executable carries that name. Both constructors copy, start, then poll
// running() for about five seconds until the child's image is the copy. The destructor and
// waitUntilGone() rest on the same check, which needs m_path and m_pid set first. The lock below
// keeps test programs that use the same name apart.
ScopedRunningProgram::ScopedRunningProgram(const fs::path& folder, const std::string& fileName)
    : m_path(folder / fileName)
{
    fs::create_directories(folder);
    fs::copy_file("/bin/sleep", m_path, fs::copy_options::overwrite_existing);
    auto pid = platform::startDetached({m_path.string(), "600"});
    if (!pid)
        throw std::runtime_error("cannot start " + m_path.string() + ": " + pid.status().message());
    m_pid = *pid;
    // Wait until the exec has happened, so /proc shows the new program.
    for (int i = 0; i < 500 && !running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

ScopedRunningProgram::ScopedRunningProgram(const fs::path& folder, const std::string& fileName, const std::string& argv0,
                                           int asUser)
    : m_path(folder / fileName)
{
    fs::create_directories(folder);
    fs::copy_file("/bin/sleep", m_path, fs::copy_options::overwrite_existing);
    std::string first = argv0, seconds = "600";
    char* argv[] = {first.data(), seconds.data(), nullptr};
    pid_t pid = 0;
    if (asUser >= 0) {
        pid = ::fork();
        if (pid < 0)
            throw std::runtime_error("cannot fork for " + m_path.string());
        if (pid == 0) {
            const auto id = static_cast<uid_t>(asUser);
            // The order matters: once the user id is no longer root, the process may not change
            // its groups. A child that fails any step leaves through _exit, so it runs none of the
            // parent's destructors or exit handlers.
            if (::setgroups(0, nullptr) == 0 && ::setresgid(id, id, id) == 0 && ::setresuid(id, id, id) == 0)
                ::execv(m_path.c_str(), argv);
            ::_exit(127);
        }
    } else if (const int err = ::posix_spawn(&pid, m_path.c_str(), nullptr, nullptr, argv, environ); err != 0) {
        throw std::runtime_error("cannot start " + m_path.string() + ": " + std::strerror(err));
    }
    m_pid = pid;
    m_ownChild = true;
    for (int i = 0; i < 500 && !running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

ScopedRunningProgram::~ScopedRunningProgram()
{
    if (running())
        ::kill(m_pid, SIGKILL);
    // Reaps the child even when it had already ended, since it stays a zombie until its parent
    // waits for it.
    if (m_ownChild)
        ::waitpid(m_pid, nullptr, 0);
}

bool ScopedRunningProgram::running() const
{
    const fs::path dir = "/proc/" + std::to_string(m_pid);
    std::ifstream stat(dir / "stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may itself hold ')' or spaces, so the last ')' is the one that
    // counts. In "412 (a) b) S 1" it is at index 9, and the state 'S' at 11.
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z')
        return false;
    std::error_code ec;
    const std::string exe = fs::read_symlink(dir / "exe", ec).string();
    // A prefix match, because Linux appends " (deleted)" to the link once the file is unlinked.
    // Between fork and exec the link still names the test program, which gives false.
    return !ec && exe.rfind(m_path.string(), 0) == 0;
}

bool ScopedRunningProgram::waitUntilGone() const
{
    for (int i = 0; i < 500; ++i) {
        if (!running())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

ProcessNameLock::ProcessNameLock(const std::string& fileName)
{
    const fs::path file =
        fs::temp_directory_path() / ("orvek-test-processo-" + platform::asciiLower(fileName) + ".lock");
    // Close-on-exec keeps a program started under the lock from inheriting the descriptor, which
    // would hold the flock after this object closed its own.
    m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        throw std::runtime_error("cannot open " + file.string());
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            throw std::runtime_error("cannot lock " + file.string());
    }
}

ProcessNameLock::~ProcessNameLock()
{
    // Closing releases the lock. The file stays, so that waiters and newcomers lock the same
    // inode.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace orvek::testing
