// FileOperations: the file-system calls the kit's file routines make, behind
// one replaceable object so that tests can make any of them fail.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/result.h"
#include "platform/status.h"

namespace orvek::platform {

// A file being written. Closing it (or destroying it) releases the descriptor;
// a write or close failure is returned, never thrown.
class WritableFile {
public:
    virtual ~WritableFile() = default;
    virtual Status write(const void* data, std::size_t size) = 0;
    // Sets the access and modification times through the open file, before
    // it is closed (no lookup of its name).
    virtual Status setModificationTime(std::chrono::system_clock::time_point when) = 0;
    virtual Status close() = 0;
};

// Every operation works on native paths, blocks, and reports failure as a
// Status naming the path and the system error. The methods of this class are
// the real ones; a test derives from it and overrides what it wants to fail.
class FileOperations {
public:
    virtual ~FileOperations() = default;

    // Copies a regular file with its permission bits and modification time.
    // Fails when `to` exists (the copy is written to a temporary name beside
    // `to` and linked in place without replacing, so a failure leaves nothing).
    virtual Status copyFile(const std::filesystem::path& from, const std::filesystem::path& to);

    // Moves a file or folder to a new name; fails when `to` exists.
    virtual Status moveFile(const std::filesystem::path& from, const std::filesystem::path& to);

    // Renames `from` over `to`, replacing it in one step (both in one folder).
    // A read-only `to` (no write bit at all) is refused, as on Windows.
    virtual Status replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

    // Deletes one file (not a folder). A read-only file (no write bit at all)
    // is refused, as on Windows: a caller whose rule allows it clears the mode first.
    virtual Status removeFile(const std::filesystem::path& file);

    // Deletes a folder with everything below it; links are removed, never followed.
    virtual Status removeTree(const std::filesystem::path& folder);

    // Creates a folder and its missing parents; success when it already exists.
    virtual Status createDirectories(const std::filesystem::path& folder);

    // Creates a new file (fails when the name exists) with permission bits `mode`.
    virtual Result<std::unique_ptr<WritableFile>> createFile(const std::filesystem::path& file, unsigned mode);

    // Sets the permission bits.
    virtual Status setMode(const std::filesystem::path& path, unsigned mode);

    // The bytes an unprivileged writer may still put on the file system of `path`.
    virtual Result<std::uint64_t> availableSpace(const std::filesystem::path& path);

    // Sets the access and modification times.
    virtual Status setModificationTime(const std::filesystem::path& path, std::chrono::system_clock::time_point when);

    // Makes a file's content, or a folder's list of names, durable (fsync):
    // after it returns, a power loss keeps what was written or renamed.
    virtual Status syncPath(const std::filesystem::path& path);

    // Makes everything written to the file system that holds `path` durable
    // (syncfs): one call in place of a sync of each of many new files.
    virtual Status syncFileSystem(const std::filesystem::path& path);

    // Overwrites `size` bytes of the existing file `file` at `offset` in place
    // and makes them durable (fdatasync). Meant for a few bytes inside one
    // disk sector, which a power loss leaves old or new, never mixed.
    virtual Status overwriteDurably(const std::filesystem::path& file, std::uint64_t offset, const void* data,
                                    std::size_t size);

    // The pause between retries (a test passes it by).
    virtual void pause(std::chrono::milliseconds duration);

protected:
    // overwriteDurably's write, synced (fdatasync) only when `sync`.
    static Status overwriteInPlace(const std::filesystem::path& file, std::uint64_t offset, const void* data,
                                   std::size_t size, bool sync);
};

// The object in use (the real one unless a test installed another).
FileOperations& fileOperations();

// Installs `ops` for the life of this object, then puts the previous one back.
// Not thread-safe: install before the routines under test run.
class ScopedFileOperations {
public:
    explicit ScopedFileOperations(FileOperations& ops);
    ~ScopedFileOperations();
    ScopedFileOperations(const ScopedFileOperations&) = delete;
    ScopedFileOperations& operator=(const ScopedFileOperations&) = delete;

private:
    FileOperations* m_previous;
};

} // namespace orvek::platform
