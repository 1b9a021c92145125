// InstanceLock: see instance_lock.h.
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/win_path.h"

namespace orvek::platform {

namespace fs = std::filesystem;

// The constructor turns the name into a lock file path, opens that file and tries a non-blocking
// flock, and the destructor closes the descriptor, which gives the lock up. The outcome starts as
// kFailed, so a failing step only sets the error text and returns.
InstanceLock::InstanceLock(std::string_view name)
{
    // The length 3 puts the NUL into the searched set.
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
        m_error = "nome de instância inválido \"" + std::string(name) + "\"";
        return;
    }
    const fs::path folder = orvekRoot() / "locks";
    const fs::path file = folder / (std::string(name) + ".lock");
    std::error_code ec;
    // The error is not looked at: without the folder, the open below fails and reports it.
    fs::create_directories(folder, ec);
    m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_fd < 0) {
        m_error = "não foi possível abrir \"" + file.string() + "\": " + std::strerror(errno);
        return;
    }
    int rc;
    // Only an interrupting signal repeats the try; a lock held elsewhere ends the loop.
    while ((rc = ::flock(m_fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc == 0) {
        m_outcome = Outcome::kAcquired;
        return;
    }
    // Saved first, because close may change errno.
    const int error = errno;
    ::close(m_fd);
    m_fd = -1;
    if (error == EWOULDBLOCK) {
        m_outcome = Outcome::kHeldElsewhere;
        return;
    }
    m_error = "não foi possível bloquear \"" + file.string() + "\": " + std::strerror(error);
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace orvek::platform
