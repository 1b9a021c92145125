// InstanceLock: see instance_lock.h.
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/win_path.h"

namespace orvek::platform {

namespace fs = std::filesystem;

InstanceLock::InstanceLock(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
        m_error = "nome de instância inválido \"" + std::string(name) + "\"";
        return;
    }
    const fs::path folder = orvekRoot() / "locks";
    const fs::path file = folder / (std::string(name) + ".lock");
    std::error_code ec;
    if (fs::create_directories(folder, ec))
        fs::permissions(folder, fs::perms(0755), ec);
    // Root's alone (this program's user's), as the service registry's lock: a
    // user who could open the file could hold its flock and switch the
    // program off. A link in its place is never followed.
    m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        m_error = "não foi possível abrir \"" + file.string() + "\": " + std::strerror(errno);
        return;
    }
    // One someone else made (they may hold it open) is replaced by a file of
    // our own; one an older kit left readable by all becomes ours alone.
    struct stat st {};
    if (::fstat(m_fd, &st) == 0 && st.st_uid != ::geteuid()) {
        ::close(m_fd);
        m_fd = -1;
        if (::unlink(file.c_str()) == 0 || errno == ENOENT)
            m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            m_error = "não foi possível substituir \"" + file.string() + "\": " + std::strerror(errno);
            return;
        }
    }
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fchmod(m_fd, 0600) != 0) {
        m_error = "não foi possível restringir \"" + file.string() + "\" ao próprio usuário: " + std::strerror(errno);
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    int rc;
    while ((rc = ::flock(m_fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc == 0) {
        m_outcome = Outcome::kAcquired;
        return;
    }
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
