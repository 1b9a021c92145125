// FailingFileOperations: see failing_file_operations.h.
#include "testing/failing_file_operations.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace orvek::testing {
namespace fs = std::filesystem;
using platform::Status;

namespace {

// Puts file operations behind a gate that can refuse them and otherwise, syncs apart, hands them
// to the FileOperations base class. An operation that can fail first asks shouldFail, which runs
// the hook, counts the call and returns 0 or an errno; a nonzero errno becomes a Status built by
// injected, and the real operation never starts. Created files come back wrapped in WatchedFile,
// which applies a write limit fixed at creation and sends time changes through the same gate.
// Rules, counters and hook are shared under m_lock, which is released before the hook or a base
// operation runs.
Status injected(const char* what, const fs::path& path, int err)
{
    // The text and the error code come from the same err; the generic category lets callers
    // compare the code with std::errc values instead of the message.
    return Status::error(std::string(what) + " \"" + path.string() + "\": " + std::strerror(err) + " (simulado)",
                         std::error_code(err, std::generic_category()));
}

// A file being written: its writes pass through until the limit (if any),
// then fail every one; setting its time is a kSetTime operation of `ops`.
class WatchedFile final : public platform::WritableFile {
public:
    // Keeps a reference to `ops`, so the FailingFileOperations must outlive the files it created.
    WatchedFile(std::unique_ptr<platform::WritableFile> inner, FailingFileOperations& ops,
                std::optional<std::size_t> limit, fs::path path)
        : m_inner(std::move(inner)), m_ops(ops), m_left(limit), m_path(std::move(path))
    {
    }
    Status write(const void* data, std::size_t size) override
    {
        // With a limit of 10, a write of 6 leaves 4; a second write of 6 stores only 4 bytes and
        // reports ENOSPC, as a disk filling up midway would. The comparison is strict, so a write
        // that exactly uses up the remainder succeeds.
        if (m_left && size > *m_left) {
            (void)m_inner->write(data, *m_left);
            // Zero, not an empty optional: empty means no limit and would let later writes
            // through.
            m_left = 0;
            return injected("não foi possível gravar", m_path, ENOSPC);
        }
        if (m_left)
            *m_left -= size;
        return m_inner->write(data, size);
    }
    Status setModificationTime(std::chrono::system_clock::time_point when) override
    {
        // Asks only for the verdict; the real change goes through the open file below, so one
        // request counts as one kSetTime.
        if (Status s = m_ops.fileTimeSet(m_path); !s.ok())
            return s;
        return m_inner->setModificationTime(when);
    }
    Status close() override { return m_inner->close(); }

private:
    std::unique_ptr<platform::WritableFile> m_inner;
    FailingFileOperations& m_ops;
    // Bytes this file may still take. Each created file has its own allowance, even under the same
    // rule.
    std::optional<std::size_t> m_left;
    fs::path m_path;
};

} // namespace

FailingFileOperations::FailingFileOperations() : m_installed(*this) {}

void FailingFileOperations::failOn(Op op, std::string fragment, int error)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Rules add up and are never removed; an error of 0 is stored as it is and resolved in
    // shouldFail.
    m_failures.emplace(op, std::make_pair(std::move(fragment), error));
}

void FailingFileOperations::failWritesAfter(std::size_t bytes, std::string fragment)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Unlike failOn, a new call replaces the previous limit. createFile reads it, so files already
    // open keep what they were given.
    m_limitWrites = true;
    m_writeLimit = bytes;
    m_writeFragment = std::move(fragment);
}

void FailingFileOperations::failCall(Op op, int n)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Several values of n may be registered for one op, hence the multimap.
    m_failingCalls.emplace(op, n);
}

void FailingFileOperations::beforeEachCall(std::function<void(int, Op, const fs::path&)> hook)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Replaces the earlier hook; an empty function turns it off.
    m_hook = std::move(hook);
}

int FailingFileOperations::calls(Op op) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Looks up with find because operator[] would insert an entry and cannot be used on a const
    // map. Calls made to fail are included.
    auto it = m_calls.find(op);
    return it == m_calls.end() ? 0 : it->second;
}

std::chrono::milliseconds FailingFileOperations::paused() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_paused;
}

// Decides the fate of one operation. The hook goes first with the overall number, then the per-op
// count rises, so calls(op) read inside the hook does not yet include the current call. Failures
// by number are checked before those by path.
int FailingFileOperations::shouldFail(Op op, const fs::path& path, int usual)
{
    std::function<void(int, Op, const fs::path&)> hook;
    int total = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Copied so that it can run unlocked, and stays valid even if the hook installs another
        // one meanwhile.
        hook = m_hook;
        total = ++m_total;
    }
    if (hook)
        hook(total, op, path); // outside the lock: it may call back in
    std::lock_guard<std::mutex> lock(m_lock);
    // Counted before the rules are tried: the first call is number 1, and refused calls use up a
    // number too.
    const int count = ++m_calls[op];
    auto [first, last] = m_failingCalls.equal_range(op);
    for (auto it = first; it != last; ++it)
        if (it->second == count)
            return usual;
    const std::string text = path.string();
    // Equal keys keep insertion order, so among several matching fragments the one registered
    // first chooses the errno. With failOn(kMove, "a", EXDEV) a move from "/data" gives EXDEV;
    // without the last argument it gives `usual`.
    auto [begin, end] = m_failures.equal_range(op);
    for (auto it = begin; it != end; ++it)
        if (text.find(it->second.first) != std::string::npos)
            return it->second.second != 0 ? it->second.second : usual;
    return 0;
}

Status FailingFileOperations::copyFile(const fs::path& from, const fs::path& to)
{
    // Rules for a copy match the destination path, not the source.
    if (const int err = shouldFail(Op::kCopy, to, EACCES))
        return injected("não foi possível criar", to, err);
    return FileOperations::copyFile(from, to);
}

void FailingFileOperations::setAvailableSpace(std::uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_availableSpace = bytes;
}

platform::Result<std::uint64_t> FailingFileOperations::availableSpace(const fs::path& path)
{
    {
        // This query bypasses shouldFail: it is neither counted nor shown to the hook. A set value
        // of 0 still counts as an answer, since the optional tells it from unset.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_availableSpace)
            return *m_availableSpace;
    }
    return FileOperations::availableSpace(path);
}

Status FailingFileOperations::moveFile(const fs::path& from, const fs::path& to)
{
    // Here the source path is matched, unlike copyFile and replaceFile.
    if (const int err = shouldFail(Op::kMove, from, EACCES))
        return injected("não foi possível mover", from, err);
    return FileOperations::moveFile(from, to);
}

Status FailingFileOperations::replaceFile(const fs::path& from, const fs::path& to)
{
    if (const int err = shouldFail(Op::kReplace, to, EACCES))
        return injected("não foi possível substituir", to, err);
    return FileOperations::replaceFile(from, to);
}

Status FailingFileOperations::removeFile(const fs::path& file)
{
    if (const int err = shouldFail(Op::kRemove, file, EBUSY))
        return injected("não foi possível apagar", file, err);
    return FileOperations::removeFile(file);
}

Status FailingFileOperations::removeTree(const fs::path& folder)
{
    if (const int err = shouldFail(Op::kRemoveTree, folder, EBUSY))
        return injected("não foi possível apagar a pasta", folder, err);
    return FileOperations::removeTree(folder);
}

Status FailingFileOperations::createDirectories(const fs::path& folder)
{
    if (const int err = shouldFail(Op::kCreateDirectories, folder, EACCES))
        return injected("não foi possível criar a pasta", folder, err);
    return FileOperations::createDirectories(folder);
}

platform::Result<std::unique_ptr<platform::WritableFile>> FailingFileOperations::createFile(const fs::path& file,
                                                                                           unsigned mode)
{
    if (const int err = shouldFail(Op::kCreateFile, file, EACCES))
        return injected("não foi possível criar", file, err);
    // A real failure is passed on as it is; only a file that was really created gets wrapped.
    auto created = FileOperations::createFile(file, mode);
    if (!created)
        return created;
    std::optional<std::size_t> limit;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // An empty fragment is found in every path. The flag, not the limit's value, says whether
        // a rule exists, so a limit of 0 makes the first non-empty write fail.
        if (m_limitWrites && file.string().find(m_writeFragment) != std::string::npos)
            limit = m_writeLimit;
    }
    return std::unique_ptr<platform::WritableFile>(new WatchedFile(std::move(created.value()), *this, limit, file));
}

Status FailingFileOperations::setMode(const fs::path& path, unsigned mode)
{
    if (const int err = shouldFail(Op::kSetMode, path, EPERM))
        return injected("não foi possível mudar as permissões de", path, err);
    return FileOperations::setMode(path, mode);
}

Status FailingFileOperations::setModificationTime(const fs::path& path, std::chrono::system_clock::time_point when)
{
    if (const int err = shouldFail(Op::kSetTime, path, EPERM))
        return injected("não foi possível mudar a data de", path, err);
    return FileOperations::setModificationTime(path, when);
}

// Gate without action: WatchedFile calls it and then sets the time itself on success.
Status FailingFileOperations::fileTimeSet(const fs::path& path)
{
    if (const int err = shouldFail(Op::kSetTime, path, EPERM))
        return injected("não foi possível mudar a data de", path, err);
    return {};
}

Status FailingFileOperations::syncPath(const fs::path& path)
{
    if (const int err = shouldFail(Op::kSync, path, EIO))
        return injected("não foi possível gravar no disco", path, err);
    // Durability only matters across a power loss, which no test plays; a
    // killed process loses nothing the kernel holds.
    return {};
}

Status FailingFileOperations::syncFileSystem(const fs::path& path)
{
    // Shares the kSync counter with syncPath, so failCall(kSync, 2) hits the second sync of either
    // kind.
    if (const int err = shouldFail(Op::kSync, path, EIO))
        return injected("não foi possível gravar no disco", path, err);
    return {};
}

Status FailingFileOperations::overwriteDurably(const fs::path& file, std::uint64_t offset, const void* data,
                                               std::size_t size)
{
    // Counts as one kOverwrite and no kSync; when refused, no byte of the file is touched.
    if (const int err = shouldFail(Op::kOverwrite, file, EIO))
        return injected("não foi possível gravar", file, err);
    // As syncPath: the bytes are written, the sync is not done.
    return overwriteInPlace(file, offset, data, size, false);
}

void FailingFileOperations::pause(std::chrono::milliseconds duration)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_paused += duration;
}

} // namespace orvek::testing
