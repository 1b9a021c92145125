// FailingFileOperations: the real file operations, with chosen ones made to
// fail, so tests can play a file in use, a folder that refuses writes or a
// disk that fills up. Pauses are counted, never slept; syncs to the disk are
// counted, never done.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_operations.h"

namespace orvek::testing {

class FailingFileOperations : public platform::FileOperations {
public:
    enum class Op { kCopy, kMove, kReplace, kRemove, kRemoveTree, kCreateDirectories, kCreateFile, kSetMode, kSetTime, kSync, kOverwrite };

    // Installs itself (ScopedFileOperations) for its lifetime.
    FailingFileOperations();

    // `op` fails (EACCES, or EBUSY for kRemove: a file in use; or `error`
    // when given, e.g. EXDEV for a move across file systems) for every path
    // whose text contains `fragment` ("" matches every path).
    void failOn(Op op, std::string fragment, int error = 0);
    // Writes to files whose path contains `fragment` fail once `bytes` have been written.
    void failWritesAfter(std::size_t bytes, std::string fragment);
    // The `n`th call of `op` (counted from 1 since construction) fails, whatever its path.
    void failCall(Op op, int n);
    // `hook` runs before every operation, with the number of operations so far
    // (this one included): a test can stop or kill the process at a chosen step.
    void beforeEachCall(std::function<void(int count, Op op, const std::filesystem::path& path)> hook);
    // availableSpace answers `bytes` for every path.
    void setAvailableSpace(std::uint64_t bytes);

    int calls(Op op) const;
    std::chrono::milliseconds paused() const;

    platform::Status copyFile(const std::filesystem::path& from, const std::filesystem::path& to) override;
    platform::Status moveFile(const std::filesystem::path& from, const std::filesystem::path& to) override;
    platform::Status replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) override;
    platform::Status removeFile(const std::filesystem::path& file) override;
    platform::Status removeTree(const std::filesystem::path& folder) override;
    platform::Status createDirectories(const std::filesystem::path& folder) override;
    platform::Result<std::unique_ptr<platform::WritableFile>> createFile(const std::filesystem::path& file,
                                                                         unsigned mode) override;
    platform::Status setMode(const std::filesystem::path& path, unsigned mode) override;
    platform::Status setModificationTime(const std::filesystem::path& path, std::chrono::system_clock::time_point when) override;
    platform::Status syncPath(const std::filesystem::path& path) override;
    platform::Status syncFileSystem(const std::filesystem::path& path) override; // counted as kSync
    platform::Status overwriteDurably(const std::filesystem::path& file, std::uint64_t offset, const void* data,
                                      std::size_t size) override; // written, not synced
    platform::Result<std::uint64_t> availableSpace(const std::filesystem::path& path) override;
    void pause(std::chrono::milliseconds duration) override;

    // The check of a file being written (from createFile) when its time is
    // set: a kSetTime operation on its path.
    platform::Status fileTimeSet(const std::filesystem::path& path);

private:
    // 0 when the call goes through, otherwise the errno it fails with (`usual` unless failOn chose one).
    int shouldFail(Op op, const std::filesystem::path& path, int usual);

    mutable std::mutex m_lock;
    std::multimap<Op, std::pair<std::string, int>> m_failures; // fragment, errno (0: the usual one)
    std::multimap<Op, int> m_failingCalls;
    std::function<void(int, Op, const std::filesystem::path&)> m_hook;
    int m_total = 0;
    std::map<Op, int> m_calls;
    std::size_t m_writeLimit = 0;
    std::string m_writeFragment;
    bool m_limitWrites = false;
    std::optional<std::uint64_t> m_availableSpace;
    std::chrono::milliseconds m_paused{0};
    platform::ScopedFileOperations m_installed;
};

} // namespace orvek::testing
