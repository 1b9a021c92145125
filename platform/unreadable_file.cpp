// Unreadable files: see unreadable_file.h.
#include "platform/unreadable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/machine_info.h"

namespace orvek::platform {

std::optional<std::string> unreadableReason(const std::filesystem::path& file)
{
    int error = 0;
    // Non-blocking: a FIFO planted there must not hold the caller.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
    } else {
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && S_ISDIR(opened.st_mode))
            error = EISDIR;
        ::close(fd);
        if (error == 0)
            return std::nullopt;
    }
    std::string text = "\"" + file.string() + "\" não pode ser lido pelo usuário " + userName().value_or("?") +
                       " (uid " + std::to_string(::geteuid()) + "): " + std::strerror(error);
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0)
        text += " (dono uid " + std::to_string(st.st_uid) + ", modo " + std::to_string((st.st_mode >> 6) & 7) +
                std::to_string((st.st_mode >> 3) & 7) + std::to_string(st.st_mode & 7) + ")";
    return text;
}

} // namespace orvek::platform
