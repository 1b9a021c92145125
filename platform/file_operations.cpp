// The real file-system calls behind FileOperations: see file_operations.h.
#include "platform/file_operations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace orvek::platform {
namespace fs = std::filesystem;

namespace {

// Carries out file operations with POSIX calls and std::filesystem, and turns failures into a
// Status that holds a message, the path and the error code. Code that reports an error after
// another system call saves errno first, since that call may change it. copyFile builds on the
// other operations: it fills a temporary file from createFile, dates it with setModificationTime
// and gives it its final name last. Callers reach the operations through fileOperations(), which
// follows a process-wide pointer that ScopedFileOperations swaps for its lifetime.
Status systemError(const std::string& what, const fs::path& path, int err)
{
    return Status::error(what + " \"" + path.string() + "\": " + std::strerror(err),
                         std::error_code(err, std::generic_category()));
}

// Both times of utimensat/futimens set to `when`.
void timesOf(std::chrono::system_clock::time_point when, struct timespec (&times)[2])
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    times[0].tv_sec = times[1].tv_sec = time_t(ns / 1000000000);
    times[0].tv_nsec = times[1].tv_nsec = long(ns % 1000000000);
    if (times[0].tv_nsec < 0) {
        times[0].tv_sec = times[1].tv_sec -= 1;
        times[0].tv_nsec = times[1].tv_nsec += 1000000000;
    }
}

class FdFile final : public WritableFile {
public:
    FdFile(int fd, fs::path path) : m_fd(fd), m_path(std::move(path)) {}
    ~FdFile() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    Status write(const void* data, std::size_t size) override
    {
        const char* p = static_cast<const char*>(data);
        // write() may take only part of the data, so the loop goes on from the first byte not yet
        // written. A signal that interrupts it before any byte is written only causes a retry.
        while (size > 0) {
            const ssize_t n = ::write(m_fd, p, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return systemError("não foi possível gravar", m_path, errno);
            }
            p += n;
            size -= std::size_t(n);
        }
        return {};
    }

    Status setModificationTime(std::chrono::system_clock::time_point when) override
    {
        struct timespec times[2];
        timesOf(when, times);
        if (m_fd < 0 || ::futimens(m_fd, times) != 0)
            return systemError("não foi possível mudar a data de", m_path, m_fd < 0 ? EBADF : errno);
        return {};
    }

    Status close() override
    {
        const int fd = m_fd;
        // Cleared before closing, so neither a second close() nor the destructor can close a
        // number the system may have given to another file.
        m_fd = -1;
        // On Linux the descriptor is released even when close() reports EINTR, so that counts as
        // closed and is not retried.
        if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
            return systemError("não foi possível fechar", m_path, errno);
        return {};
    }

private:
    int m_fd;
    fs::path m_path;
};

// A name beside `target` that no one else uses: hidden, so listings skip it.
fs::path temporarySibling(const fs::path& target)
{
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    // Multiplying by an odd number keeps the names of one process distinct until the counter
    // wraps. The process id separates a forked child, which inherits both seed and counter.
    const unsigned n = seed ^ (counter.fetch_add(1) * 2654435761u) ^ unsigned(::getpid());
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", n);
    // The same folder means the same file system, which the final rename needs. For "a.txt" the
    // name looks like ".a.txt.0012abcd.tmp".
    return target.parent_path() / ("." + target.filename().string() + "." + tag + ".tmp");
}

// rename() that refuses to replace, as MoveFileW without the replace flag.
int renameNoReplace(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two codes lead to the fallback; others, such as EEXIST for a taken name, are the
    // answer itself.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: check, then rename (a narrow race).
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// A file without any write bit is read-only, and, as on Windows, is neither
// deleted nor replaced (unlink and rename would not ask).
bool isReadOnlyFile(const fs::path& file)
{
    struct stat st;
    // 0222 covers the write bits of owner, group and others: 0444 is read-only, 0644 is not. A
    // missing file gives false, so the caller's own unlink or rename reports it. lstat does not
    // follow a symbolic link, so a link is not read-only either.
    return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

FileOperations g_system;
FileOperations* g_current = &g_system;

} // namespace

// The destination name appears only with the last step, when contents, permissions and date are in
// place. Any earlier failure leaves that name untouched.
Status FileOperations::copyFile(const fs::path& from, const fs::path& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return systemError("não foi possível abrir", from, errno);
    struct stat st;
    // Asks the open descriptor rather than the path, so the type, mode and date belong to the file
    // that is read.
    if (::fstat(in, &st) != 0) {
        const int err = errno;
        ::close(in);
        return systemError("não foi possível ler", from, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        return systemError("não é um arquivo", from, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    struct stat existing;
    // Spares a useless copy when the name is taken. A destination created during the copy is still
    // caught by renameNoReplace.
    if (::lstat(to.c_str(), &existing) == 0) {
        ::close(in);
        return systemError("o destino já existe", to, EEXIST);
    }

    const fs::path temp = temporarySibling(to);
    // 0777 passes on the permission bits but not setuid, setgid or sticky. Even a 0444 copy can be
    // filled, because the mode does not restrict the descriptor that created the file.
    auto out = createFile(temp, st.st_mode & 0777);
    if (!out) {
        ::close(in);
        return out.status();
    }
    Status status;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            status = systemError("não foi possível ler", from, errno);
            break;
        }
        // End of file. An empty source gets here at once with status still ok, and yields an empty
        // copy.
        if (n == 0)
            break;
        status = out.value()->write(buffer.data(), std::size_t(n));
        if (!status.ok())
            break;
    }
    ::close(in);
    // Closed before the date is set, since a later write would change it again. A close error also
    // fails the copy.
    if (status.ok())
        status = out.value()->close();
    if (status.ok())
        status = setModificationTime(temp, std::chrono::system_clock::time_point(
                                               std::chrono::seconds(st.st_mtim.tv_sec) +
                                               std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                   std::chrono::nanoseconds(st.st_mtim.tv_nsec))));
    if (status.ok()) {
        if (const int err = renameNoReplace(temp, to); err != 0)
            status = systemError("não foi possível criar", to, err);
    }
    // Covers a failed rename too, where the complete temporary file still exists.
    if (!status.ok())
        ::unlink(temp.c_str());
    return status;
}

// A move between file systems fails with EXDEV; it does not fall back to copying.
Status FileOperations::moveFile(const fs::path& from, const fs::path& to)
{
    if (const int err = renameNoReplace(from, to); err != 0)
        return systemError("não foi possível mover \"" + from.string() + "\" para", to, err);
    return {};
}

Status FileOperations::replaceFile(const fs::path& from, const fs::path& to)
{
    if (isReadOnlyFile(to))
        return systemError("não foi possível substituir o arquivo somente leitura", to, EACCES);
    // rename() swaps the name in one step, so others find either the old file or the new one under
    // it.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return systemError("não foi possível substituir", to, errno);
    return {};
}

Status FileOperations::removeFile(const fs::path& file)
{
    if (isReadOnlyFile(file))
        return systemError("não foi possível apagar o arquivo somente leitura", file, EACCES);
    if (::unlink(file.c_str()) != 0)
        return systemError("não foi possível apagar", file, errno);
    return {};
}

// A folder that does not exist counts as success, because remove_all reports no error for it.
// Read-only files inside are not refused here, unlike in removeFile.
Status FileOperations::removeTree(const fs::path& folder)
{
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ec)
        return systemError("não foi possível apagar a pasta", folder, ec.value());
    return {};
}

Status FileOperations::createDirectories(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The outcome decides, not the error code: a folder that was already there is a success.
    // ENOTDIR stands in when no error was reported but the path is still not a folder.
    if (fs::is_directory(folder))
        return {};
    return systemError("não foi possível criar a pasta", folder, ec ? ec.value() : ENOTDIR);
}

Result<std::unique_ptr<WritableFile>> FileOperations::createFile(const fs::path& file, unsigned mode)
{
    // O_EXCL makes an existing name fail with EEXIST, even a symbolic link, so no existing file is
    // opened or truncated.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (fd < 0)
        return systemError("não foi possível criar", file, errno);
    // open() applies the umask; the caller asked for these bits exactly.
    ::fchmod(fd, mode & 07777);
    return std::unique_ptr<WritableFile>(new FdFile(fd, file));
}

Status FileOperations::setMode(const fs::path& path, unsigned mode)
{
    if (::chmod(path.c_str(), mode & 07777) != 0)
        return systemError("não foi possível mudar as permissões de", path, errno);
    return {};
}

Result<std::uint64_t> FileOperations::availableSpace(const fs::path& path)
{
    struct statvfs vfs;
    if (::statvfs(path.c_str(), &vfs) != 0)
        return systemError("não foi possível ler o espaço livre de", path, errno);
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Widening both
    // before multiplying keeps the product from overflowing where those types are 32 bits wide.
    return std::uint64_t(vfs.f_bavail) * std::uint64_t(vfs.f_frsize);
}

Status FileOperations::setModificationTime(const fs::path& path, std::chrono::system_clock::time_point when)
{
    struct timespec times[2];
    timesOf(when, times);
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        return systemError("não foi possível mudar a data de", path, errno);
    return {};
}

namespace {

// Opens `path` (a file or a folder: O_RDONLY opens both) and runs `sync` on it.
Status syncThrough(const fs::path& path, int (*sync)(int))
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return systemError("não foi possível abrir", path, errno);
    const int result = sync(fd);
    const int err = errno;
    ::close(fd);
    if (result != 0 && err != EINVAL) // EINVAL: a file system that cannot sync
        return systemError("não foi possível gravar no disco", path, err);
    return {};
}

} // namespace

// fsync on a folder makes its renames durable.
Status FileOperations::syncPath(const fs::path& path) { return syncThrough(path, ::fsync); }

Status FileOperations::syncFileSystem(const fs::path& path) { return syncThrough(path, ::syncfs); }

Status FileOperations::overwriteDurably(const fs::path& file, std::uint64_t offset, const void* data, std::size_t size)
{
    return overwriteInPlace(file, offset, data, size, true);
}

Status FileOperations::overwriteInPlace(const fs::path& file, std::uint64_t offset, const void* data, std::size_t size,
                                        bool sync)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return systemError("não foi possível abrir", file, errno);
    const ssize_t n = ::pwrite(fd, data, size, off_t(offset));
    Status s;
    if (n < 0 || std::size_t(n) != size)
        s = systemError("não foi possível gravar", file, n < 0 ? errno : EIO);
    else if (sync && ::fdatasync(fd) != 0 && errno != EINVAL)
        s = systemError("não foi possível gravar no disco", file, errno);
    ::close(fd);
    return s;
}

void FileOperations::pause(std::chrono::milliseconds duration)
{
    if (duration.count() > 0)
        std::this_thread::sleep_for(duration);
}

FileOperations& fileOperations() { return *g_current; }

// m_previous takes the old pointer before the body replaces it. Nested scopes must end in reverse
// order, and ops must outlive the scope.
ScopedFileOperations::ScopedFileOperations(FileOperations& ops) : m_previous(g_current) { g_current = &ops; }

ScopedFileOperations::~ScopedFileOperations() { g_current = m_previous; }

} // namespace orvek::platform
