// Putting unpacked files in place: see zip_file_writer.h.
#include "platform/zip_file_writer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/stop_request.h"
#include "platform/zip_crc.h"

namespace orvek::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kWhole = 256 * 1024; // a file smaller than this is handed over whole,
constexpr std::size_t kBlock = 256 * 1024; // a larger one in blocks of this size (64 KiB cost more CPU)
// A write call hands the kernel at most this much. It allocates the page
// cache in pieces the size of the call, and pieces of 256 KiB cost at times
// twice the system time of 128 KiB or 64 KiB ones to clear (gigabyte files,
// timed alternately); the block stays larger, as inflating into 64 KiB
// blocks cost more user time.
constexpr std::size_t kWrite = 128 * 1024;
constexpr std::size_t kQueueBudget = 2 << 20;    // what may wait for the writer
constexpr std::size_t kSpareBlocks = 4;

const std::string& processTag()
{
    static const std::string tag = std::to_string(::getpid());
    return tag;
}

// Removes a temporary file of our own, which has the entry's mode and may be
// read-only (removeFile refuses those).
void removeTemporary(const fs::path& temp)
{
    FileOperations& ops = fileOperations();
    if (!ops.removeFile(temp).ok() && ops.setMode(temp, 0600).ok())
        (void)ops.removeFile(temp);
}

Status stopped() { return Status::error("descompactação interrompida: parada solicitada"); }

} // namespace

ZipFileWriter::ZipFileWriter(const ZipPlan& plan, bool threaded, StagedName staged)
    : m_plan(plan), m_staged(std::move(staged))
{
    if (threaded)
        m_thread = std::thread([this] { writeLoop(); });
}

ZipFileWriter::~ZipFileWriter() { (void)finish(nullptr); }

void ZipFileWriter::fail(const PlannedFile& file, Status status)
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    if (!m_failed.exchange(true)) {
        m_firstError = std::move(status);
        m_failedFile = &file;
    }
}

Status ZipFileWriter::finish(const PlannedFile** failedFile)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
        m_ready.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    dropCurrent(); // a file left open by a caller that stopped half way
    std::lock_guard<std::mutex> lock(m_errorLock);
    if (failedFile != nullptr)
        *failedFile = m_failedFile;
    return m_failed ? m_firstError : Status();
}

ZipFileWriter::Chunk ZipFileWriter::newChunk(std::size_t capacity)
{
    if (capacity == kBlock) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_spare.empty()) {
            Chunk chunk = std::move(m_spare.back());
            m_spare.pop_back();
            chunk.length = 0;
            return chunk;
        }
    }
    return {std::make_unique_for_overwrite<char[]>(capacity), capacity, 0};
}

void ZipFileWriter::deliver(Job job)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_thread.joinable() || job.file->size >= kWhole) {
        // A large file (and every file when there is no writer thread) is
        // written by the thread that inflates it, once the writer has done
        // what waits for it: handing each block to another core costs more
        // than the write calls it would take off this one.
        m_callerWaiting = true;
        m_space.wait(lock, [&] { return m_bytes == 0; });
        m_callerWaiting = false;
        lock.unlock();
        process(job);
        lock.lock();
        // Its block serves the next one: a fresh block a time would be a
        // fresh allocation a time.
        if (job.chunk.capacity == kBlock && m_spare.size() < kSpareBlocks)
            m_spare.push_back(std::move(job.chunk));
        return;
    }
    if (m_bytes != 0 && m_bytes + job.chunk.capacity > kQueueBudget) {
        // Full: wait until half the budget is free, not for each block the
        // writer takes, so the two threads do not wake each other each time.
        m_callerWaiting = true;
        m_space.wait(lock, [&] { return m_bytes == 0 || m_bytes <= kQueueBudget / 2; });
        m_callerWaiting = false;
    }
    m_bytes += job.chunk.capacity;
    m_jobs.push_back(std::move(job));
    m_ready.notify_one();
}

void ZipFileWriter::writeLoop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_ready.wait(lock, [&] { return m_closed || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        const std::size_t held = job.chunk.capacity;
        process(job);
        std::lock_guard<std::mutex> lock(m_lock);
        m_bytes -= held;
        if (job.chunk.capacity == kBlock && m_spare.size() < kSpareBlocks)
            m_spare.push_back(std::move(job.chunk));
        if (m_callerWaiting && m_bytes <= kQueueBudget / 2)
            m_space.notify_one();
    }
}

// Drops the file being written, leaving nothing of it.
void ZipFileWriter::dropCurrent()
{
    if (!m_out)
        return;
    m_out.reset();
    removeTemporary(m_temp);
}

void ZipFileWriter::process(Job& job)
{
    const PlannedFile& file = *job.file;
    FileOperations& ops = fileOperations();
    auto failHere = [&](Status s) {
        dropCurrent();
        m_skipping = true;
        fail(file, std::move(s));
    };
    if (job.first) {
        dropCurrent();
        // Nothing to do for a file abandoned before its first block, or after a failure.
        m_skipping = m_failed || job.abandoned;
        if (!m_skipping && stopRequested()) {
            failHere(stopped());
        } else if (!m_skipping && m_staged) {
            const Staged staged = m_staged(std::size_t(&file - m_plan.files.data()));
            m_temp = staged.path;
            auto created = ops.createFile(m_temp, staged.mode);
            if (created)
                m_out = std::move(created.value());
            else
                failHere(created.status());
        } else if (!m_skipping) {
            const fs::path target = m_plan.target(file);
            const std::string prefix = target.parent_path().string() + "/." + target.filename().string() +
                                       ".orvek-" + processTag() + "-" + std::to_string(file.recordOffset) + "-";
            Status status;
            for (int attempt = 0; attempt < 5 && !m_out; ++attempt) {
                m_temp = prefix + std::to_string(attempt) + ".tmp";
                auto created = ops.createFile(m_temp, file.mode);
                if (created)
                    m_out = std::move(created.value());
                else
                    status = created.status();
            }
            if (!m_out)
                failHere(std::move(status));
        }
    }
    if (m_skipping)
        return;
    if (m_failed || job.abandoned) { // another file failed, or this one's reading did
        dropCurrent();
        m_skipping = true;
        return;
    }
    if (job.chunk.length > 0) {
        for (std::size_t at = 0; at < job.chunk.length; at += kWrite)
            if (Status s = m_out->write(job.chunk.bytes.get() + at, std::min(kWrite, job.chunk.length - at)); !s.ok())
                return failHere(std::move(s));
    }
    if (!job.last)
        return;
    // Checked before the rename: a file of bad data never replaces its target.
    Status status = job.crc == file.crc ? Status() : Status::error("arquivo ZIP danificado: CRC incorreto");
    if (status.ok())
        status = m_out->setModificationTime(std::chrono::system_clock::from_time_t(file.mtime));
    if (status.ok())
        status = m_out->close();
    if (status.ok() && !m_staged)
        status = ops.replaceFile(m_temp, m_plan.target(file));
    if (!status.ok())
        return failHere(std::move(status));
    m_out.reset();
}

ZipFileWriter::Output::Output(ZipFileWriter& writer, const PlannedFile& file)
    : m_writer(writer), m_file(file),
      // A small file goes whole, with one byte of room to show one too long.
      m_chunk(writer.newChunk(file.size < kWhole ? std::size_t(file.size) + 1 : kBlock)),
      m_crc(0)
{
}

ZipFileWriter::Output::~Output()
{
    if (!m_closed)
        close(false);
}

std::span<char> ZipFileWriter::Output::space()
{
    return {m_chunk.bytes.get() + m_chunk.length, m_chunk.capacity - m_chunk.length};
}

Status ZipFileWriter::Output::put(std::size_t n)
{
    // The CRC is taken where the bytes were just made, while they are in this core's cache.
    m_crc = zipCrc(m_crc, m_chunk.bytes.get() + m_chunk.length, n);
    m_chunk.length += n;
    if (m_writer.hasFailed())
        return Status::error("descompactação interrompida"); // the writer's failure is the one reported
    if (m_chunk.length == m_chunk.capacity) {
        m_writer.deliver({&m_file, std::move(m_chunk), m_first, false, false, 0});
        m_first = false;
        m_chunk = m_writer.newChunk(kBlock);
    }
    return {};
}

void ZipFileWriter::Output::close(bool complete)
{
    m_closed = true;
    m_writer.deliver({&m_file, std::move(m_chunk), m_first, true, !complete, m_crc});
}

} // namespace orvek::platform
