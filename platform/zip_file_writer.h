// Putting unpacked files in place: each file's bytes go, in the order they
// come, to a hidden temporary name beside its target; its CRC is checked,
// it gets the entry's time and is renamed over the target. Used by
// zip_archive.cpp only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/file_operations.h"
#include "platform/zip_entry_reader.h"
#include "platform/zip_extract_plan.h"

namespace orvek::platform {

// The writing side of an unpack. With a thread of its own (`threaded`) it
// writes small files while the caller inflates the next ones: the caller
// hands each over whole, and what waits is held to 2 MiB (the caller blocks
// until half of it is written). A file of 256 KiB or more, and every file
// without the thread, is written by the caller 256 KiB at a time as its bytes
// come (after the thread has written what was handed to it). The CRC is
// computed by the caller as the bytes are put. A file whose CRC is not
// the recorded one, or whose writing fails, is not renamed and its temporary
// file is removed; the first failure stops the writing of the files after it
// (files already in place stay). A stop asked of the service is honoured
// before a file is begun.
class ZipFileWriter {
public:
    // Where a file of the plan goes when it is written straight to its own
    // new name (no temporary name, no rename; the name must not exist), and
    // with which mode.
    struct Staged {
        std::string path;
        unsigned mode = 0;
    };
    using StagedName = std::function<Staged(std::size_t index)>; // index in plan.files

    // `staged`: when given, each file goes straight to the name it gives;
    // otherwise to a temporary name renamed over the plan's target.
    ZipFileWriter(const ZipPlan& plan, bool threaded, StagedName staged = {});
    ~ZipFileWriter();
    ZipFileWriter(const ZipFileWriter&) = delete;
    ZipFileWriter& operator=(const ZipFileWriter&) = delete;

    // A block of a file's bytes.
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t length = 0;
    };

    // The bytes of one file, handed to the writer as they come.
    class Output : public EntryOutput {
    public:
        Output(ZipFileWriter& writer, const PlannedFile& file);
        ~Output() override;
        std::span<char> space() override;
        Status put(std::size_t n) override;
        // The file's last bytes have come (`complete`), or it is abandoned
        // (its reading failed): nothing of it is left then.
        void close(bool complete);

    private:
        ZipFileWriter& m_writer;
        const PlannedFile& m_file;
        Chunk m_chunk;
        std::uint32_t m_crc; // of the bytes put so far
        bool m_first = true;
        bool m_closed = false;
    };

    // Records the first failure, which ends the unpack.
    void fail(const PlannedFile& file, Status status);
    bool hasFailed() const { return m_failed; }

    // Waits for every file handed over to be written; the first failure and
    // the file it came from (nullptr when none).
    Status finish(const PlannedFile** failedFile);


private:
    struct Job {
        const PlannedFile* file = nullptr;
        Chunk chunk;
        bool first = false, last = false, abandoned = false;
        std::uint32_t crc = 0; // of the whole file, on its last job
    };

    Chunk newChunk(std::size_t capacity);
    void deliver(Job job);
    void process(Job& job);
    void writeLoop();
    void dropCurrent();

    const ZipPlan& m_plan;
    StagedName m_staged;
    std::atomic<bool> m_failed{false};
    std::mutex m_errorLock;
    Status m_firstError;
    const PlannedFile* m_failedFile = nullptr;

    // The file being written (by the writer thread, or by the caller).
    std::unique_ptr<WritableFile> m_out;
    std::filesystem::path m_temp;
    bool m_skipping = false;

    // The queue between the caller and the writer thread.
    std::mutex m_lock;
    std::condition_variable m_ready, m_space;
    std::deque<Job> m_jobs;
    std::vector<Chunk> m_spare; // blocks the writer is done with, for reuse
    std::size_t m_bytes = 0;
    bool m_closed = false;
    bool m_callerWaiting = false;
    std::thread m_thread;
};

} // namespace orvek::platform
