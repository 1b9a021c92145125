// Opening without symbolic links: see no_follow_open.h.
#include "platform/no_follow_open.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace orvek::platform {

namespace {

// Opens regular files for reading and keeps what fstat said of them, so that another account's
// right to read can be judged later without going back to the path. The walking opener holds one
// folder descriptor at a time and opens the next component relative to it, collecting an identity
// per folder. Both openers then pass the open file to one shared check, which moves the descriptor
// into an OpenedFile. The permission question is answered from those stored identities and the
// account's groups.
FileIdentity identity(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_uid, st.st_gid, static_cast<unsigned>(st.st_mode),
            static_cast<int64_t>(st.st_size)};
}

// Owns one descriptor, so the early returns of the openers close it; a negative number means none
// is held. Copying is deleted because two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // The walk opens the next folder relative to the old one before calling this, so the old
    // descriptor is closed only once it is no longer needed.
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int get() const { return m_fd; }
    int release()
    {
        // The -1 left behind keeps the destructor from closing a descriptor that now belongs to
        // the OpenedFile.
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// The supplementary groups of the user entry of `uid`, with `gid`.
std::vector<gid_t> groupsOf(uid_t uid, gid_t gid)
{
    // The primary group alone is the answer when the user entry or its group list cannot be read.
    std::vector<gid_t> groups{gid};
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return groups;
    int count = 64;
    std::vector<gid_t> list(static_cast<std::size_t>(count));
    // When the list is too small, getgrouplist returns -1 and puts the needed size in count. With
    // 100 groups the first call fails, the list grows from 64 to 100 and the second call fills it.
    if (::getgrouplist(found->pw_name, gid, list.data(), &count) < 0) {
        list.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(found->pw_name, gid, list.data(), &count) < 0)
            return groups;
    }
    // Cuts the unused tail, whose zeros would otherwise count as membership of group 0.
    list.resize(static_cast<std::size_t>(count));
    return list;
}

// ownerBit is the owner's form of the permission; shifting it by 3 or 6 gives the group's or the
// others' bit. For mode 0640 and S_IRUSR (0400), a group member is tested against 0040 and may
// read, while a stranger is tested against 0004 and may not.
bool permits(const FileIdentity& object, uint32_t uid, const std::vector<gid_t>& groups, unsigned ownerBit)
{
    // The class that applies is the first that matches, as the kernel decides.
    if (object.owner == uid)
        return (object.mode & ownerBit) != 0;
    if (std::find(groups.begin(), groups.end(), object.group) != groups.end())
        return (object.mode & (ownerBit >> 3)) != 0;
    return (object.mode & (ownerBit >> 6)) != 0;
}

// O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
constexpr int kFileFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// The open `file` when it is a regular file, made blocking again.
Result<std::shared_ptr<OpenedFile>> regularFile(Fd& file, const std::string& shown, std::vector<FileIdentity> folders)
{
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return Status::error(shown + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return Status::error(shown + ": não é um arquivo comum");
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
    // On the error returns above, the caller's Fd still owns the descriptor and closes it;
    // ownership moves only here.
    return std::make_shared<OpenedFile>(file.release(), identity(st), std::move(folders));
}

} // namespace

OpenedFile::OpenedFile(int fd, FileIdentity file, std::vector<FileIdentity> folders)
    : m_fd(fd), m_file(file), m_folders(std::move(folders))
{
}

OpenedFile::~OpenedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<std::shared_ptr<OpenedFile>> openRegularFileNoFollow(const std::filesystem::path& path)
{
    const std::string shown = "\"" + path.string() + "\"";
    auto failure = [&shown](const std::string& why) { return Status::error(shown + ": " + why); };
    if (!path.is_absolute())
        return failure("caminho relativo");
    std::vector<std::string> parts;
    // Empty and "." components are dropped, so "/a/./b/" becomes a, b.
    for (const auto& part : path.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
            return failure("componente \"..\"");
        parts.push_back(name);
    }
    if (parts.empty())
        return failure("não é um arquivo");

    // O_PATH needs no read permission on the folder itself and is enough for fstat and openat.
    Fd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return failure(std::strerror(errno));
    std::vector<FileIdentity> folders;
    struct stat st {};
    if (::fstat(folder.get(), &st) != 0)
        return failure(std::strerror(errno));
    folders.push_back(identity(st));
    // Stops before the last component: for "/a/b/c" it passes a and b, leaving "/", a and b in
    // folders, and c is opened below.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // O_PATH with O_NOFOLLOW would open a link itself: fstat tells it apart.
        const int next = ::openat(folder.get(), parts[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return failure("\"" + parts[i] + "\": " + std::strerror(errno));
        folder.reset(next);
        if (::fstat(folder.get(), &st) != 0)
            return failure(std::strerror(errno));
        if (S_ISLNK(st.st_mode))
            return failure("\"" + parts[i] + "\" é um link simbólico");
        if (!S_ISDIR(st.st_mode))
            return failure("\"" + parts[i] + "\" não é uma pasta");
        folders.push_back(identity(st));
    }
    // Without O_PATH, O_NOFOLLOW makes the open of a link fail with ELOOP, which the message below
    // turns into plain words.
    Fd file(::openat(folder.get(), parts.back().c_str(), kFileFlags | O_NOFOLLOW));
    if (file.get() < 0)
        return failure(errno == ELOOP ? std::string("é um link simbólico") : std::string(std::strerror(errno)));
    return regularFile(file, shown, std::move(folders));
}

Result<std::shared_ptr<OpenedFile>> openRegularFile(const std::filesystem::path& path)
{
    const std::string shown = "\"" + path.string() + "\"";
    Fd file(::open(path.c_str(), kFileFlags));
    if (file.get() < 0)
        return Status::error(shown + ": " + std::strerror(errno));
    return regularFile(file, shown, {});
}

std::optional<FileIdentity> identityOf(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return identity(st);
}

bool accountMayRead(const OpenedFile& opened, uint32_t uid, uint32_t gid)
{
    if (uid == 0)
        return true;
    const std::vector<gid_t> groups = groupsOf(uid, gid);
    // Passing a folder takes its execute bit, not its read bit. With no folders recorded, as after
    // openRegularFile, only the file's own bits decide.
    for (const FileIdentity& folder : opened.folders())
        if (!permits(folder, uid, groups, S_IXUSR))
            return false;
    return permits(opened.file(), uid, groups, S_IRUSR);
}

} // namespace orvek::platform
