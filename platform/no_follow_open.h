// Opening a file for reading with no symbolic link anywhere on its path, and
// asking whether another account could read what was opened. The file is
// opened once; every check is made on the open descriptor and on the folders
// the walk passed, so nothing can be swapped between a check and the read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/result.h"

namespace orvek::platform {

// What fstat said of one object on the way.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
    unsigned mode = 0; // permission bits and type (st_mode)
    int64_t size = 0;
};

// A regular file open for reading (close-on-exec), with the folders passed to
// reach it, "/" first. Closed with the object.
class OpenedFile {
public:
    OpenedFile(int fd, FileIdentity file, std::vector<FileIdentity> folders);
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    int fd() const { return m_fd; }
    const FileIdentity& file() const { return m_file; }
    const std::vector<FileIdentity>& folders() const { return m_folders; }

private:
    int m_fd;
    FileIdentity m_file;
    std::vector<FileIdentity> m_folders;
};

// Opens the absolute native `path` one component at a time from "/", each
// with O_NOFOLLOW, so a symbolic link in any component (the last one too)
// fails the open, as does a ".." component, a relative path or anything but a
// regular file at the end (a FIFO or device is never opened for reading).
// The failure names the path and the reason.
Result<std::shared_ptr<OpenedFile>> openRegularFileNoFollow(const std::filesystem::path& path);

// Opens `path` for reading as it resolves, links followed; only a regular
// file (no FIFO or device). folders() is empty.
Result<std::shared_ptr<OpenedFile>> openRegularFile(const std::filesystem::path& path);

// The identity of the object at `path`, following links (fstat of an O_PATH
// open); nullopt when it cannot be reached.
std::optional<FileIdentity> identityOf(const std::filesystem::path& path);

// True when the account `uid` (primary group `gid`, and the supplementary
// groups of its user entry) may pass every folder of `opened` and read its
// file, by their owner, group and mode bits (root may read anything).
bool accountMayRead(const OpenedFile& opened, uint32_t uid, uint32_t gid);

} // namespace orvek::platform
