// Packing ZIP archives on libzip and unpacking them safely with the kit's own
// reader: see zip_archive.h.
#include "platform/zip_archive.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/file_operations.h"
#include "platform/stop_request.h"
#include "platform/zip_directory.h"
#include "platform/zip_extract_plan.h"

namespace orvek::platform {
namespace fs = std::filesystem;

namespace {

struct ZipCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

std::string libzipError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

const std::string& processTag()
{
    static const std::string tag = std::to_string(::getpid());
    return tag;
}

// The message of a failure in an entry, named as the archive names it: the
// name is read again from the directory, as the plan does not keep it.
std::string entryMessage(ZipDirectory& archive, std::uint64_t recordOffset, const std::string& what)
{
    auto entry = archive.entryAt(recordOffset);
    return "entrada \"" + (entry ? entry->name : std::to_string(recordOffset)) + "\": " + what;
}

// Removes a temporary file of our own, which has the entry's mode and may be
// read-only (removeFile refuses those).
void removeTemporary(const fs::path& temp)
{
    FileOperations& ops = fileOperations();
    if (!ops.removeFile(temp).ok() && ops.setMode(temp, 0600).ok())
        (void)ops.removeFile(temp);
}

// Writes a file to a hidden temporary name beside its target through `fill`,
// gives it the entry's time and renames it over the target. On any failure
// the temporary file is removed again, so no partly written file is left.
Status placeFile(const ZipPlan& plan, const PlannedFile& file, const std::function<Status(WritableFile&)>& fill)
{
    FileOperations& ops = fileOperations();
    const fs::path target = plan.target(file);
    const std::string prefix = target.parent_path().string() + "/." + target.filename().string() + ".orvek-" +
                               processTag() + "-" + std::to_string(file.recordOffset) + "-";
    Status status;
    fs::path temp;
    std::unique_ptr<WritableFile> out;
    for (int attempt = 0; attempt < 5 && !out; ++attempt) {
        temp = prefix + std::to_string(attempt) + ".tmp";
        auto created = ops.createFile(temp, file.mode);
        if (created)
            out = std::move(created.value());
        else
            status = created.status();
    }
    if (!out)
        return status;
    status = fill(*out);
    if (status.ok())
        status = out->close();
    if (status.ok())
        status = ops.setModificationTime(temp, std::chrono::system_clock::from_time_t(file.mtime));
    if (status.ok())
        status = ops.replaceFile(temp, target);
    if (!status.ok()) {
        out.reset();
        removeTemporary(temp);
        return status;
    }
    return {};
}

// Inflates one entry to its end through `sink`; bad data, a bad CRC or a
// length other than the recorded one fail. Never inflates more than one byte
// past the recorded size: an entry that holds more (a ZIP bomb declaring a
// small size) fails there, before its excess reaches memory or the disk.
// The raw data is read from the archive's block (256 KiB reads) and inflated
// straight from it, 256 KiB of output at a time, never past the compressed
// size the directory records.
class EntryReader {
public:
    explicit EntryReader(ZipDirectory& archive) : m_archive(archive), m_out(kBlock) {}
    ~EntryReader()
    {
        if (m_inflating)
            inflateEnd(&m_stream);
    }
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    Status read(const PlannedFile& file, const std::function<Status(const char*, std::size_t)>& sink)
    {
        auto data = m_archive.dataOffset(file.localHeaderOffset, file.compressedSize);
        if (!data)
            return data.status();
        m_at = *data;
        m_left = file.compressedSize;
        return file.isDeflated ? readDeflated(file, sink) : readStored(file, sink);
    }

private:
    static constexpr std::size_t kBlock = 256 * 1024;

    static Status damaged(const std::string& what) { return Status::error("arquivo ZIP danificado: " + what); }
    static Status tooLong() { return damaged("a entrada é maior que o tamanho registrado"); }
    static Status wrongLength() { return damaged("tamanho diferente do registrado"); }

    // The next piece of the entry's raw data (empty at its end).
    Result<std::string_view> next(std::size_t limit)
    {
        auto got = m_archive.read(m_at, std::size_t(std::min<std::uint64_t>(std::min(limit, kBlock), m_left)));
        if (got) {
            m_at += got->size();
            m_left -= got->size();
        }
        return got;
    }

    Status readStored(const PlannedFile& file, const std::function<Status(const char*, std::size_t)>& sink)
    {
        uLong sum = crc32(0, nullptr, 0);
        std::uint64_t total = 0;
        for (;;) {
            auto piece = next(std::size_t(std::min<std::uint64_t>(kBlock, file.size - total + 1)));
            if (!piece)
                return piece.status();
            if (piece->empty())
                break;
            if (piece->size() > file.size - total)
                return tooLong();
            sum = crc32(sum, reinterpret_cast<const Bytef*>(piece->data()), uInt(piece->size()));
            if (Status s = sink(piece->data(), piece->size()); !s.ok())
                return s;
            total += piece->size();
        }
        if (total != file.size)
            return wrongLength();
        return sum == file.crc ? Status() : damaged("CRC incorreto");
    }

    Status readDeflated(const PlannedFile& file, const std::function<Status(const char*, std::size_t)>& sink)
    {
        if (!m_inflating) {
            m_stream = z_stream{};
            if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)
                return Status::error("zlib indisponível");
            m_inflating = true;
        } else if (inflateReset(&m_stream) != Z_OK) {
            return Status::error("zlib indisponível");
        }
        m_stream.avail_in = 0;
        uLong sum = crc32(0, nullptr, 0);
        std::uint64_t total = 0;
        for (;;) {
            if (m_stream.avail_in == 0) {
                auto piece = next(kBlock);
                if (!piece)
                    return piece.status();
                if (piece->empty())
                    return damaged("dados comprimidos incompletos");
                m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece->data()));
                m_stream.avail_in = uInt(piece->size());
            }
            // One byte of room past the recorded size shows an entry too long.
            const std::size_t room = std::size_t(std::min<std::uint64_t>(m_out.size(), file.size - total + 1));
            m_stream.next_out = reinterpret_cast<Bytef*>(m_out.data());
            m_stream.avail_out = uInt(room);
            const int rc = inflate(&m_stream, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return damaged(m_stream.msg != nullptr ? m_stream.msg : "dados comprimidos inválidos");
            const std::size_t produced = room - m_stream.avail_out;
            if (produced > file.size - total)
                return tooLong();
            if (produced > 0) {
                sum = crc32(sum, reinterpret_cast<const Bytef*>(m_out.data()), uInt(produced));
                if (Status s = sink(m_out.data(), produced); !s.ok())
                    return s;
                total += produced;
            }
            if (rc == Z_STREAM_END)
                break;
            if (rc == Z_BUF_ERROR && m_stream.avail_in != 0)
                return damaged("dados comprimidos inválidos");
        }
        if (total != file.size)
            return wrongLength();
        return sum == file.crc ? Status() : damaged("CRC incorreto");
    }

    ZipDirectory& m_archive;
    std::uint64_t m_at = 0, m_left = 0; // the entry's raw data still to read
    std::vector<char> m_out;
    z_stream m_stream{};
    bool m_inflating = false;
};

// Small files travel whole from the one reader of the archive to the writer,
// within a byte budget, so memory stays bounded whatever the archive holds.
class WriteQueue {
public:
    struct Job {
        const PlannedFile* file = nullptr;
        std::vector<char> data;
    };

    explicit WriteQueue(std::size_t budget) : m_budget(budget) {}

    void push(const PlannedFile* file, std::vector<char> data)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_bytes != 0 && m_bytes + data.size() > m_budget) {
            // Full: wait until half the budget is free, not for each file the
            // writer takes, so the two threads do not wake each other per file.
            m_readerWaiting = true;
            m_space.wait(lock, [&] { return m_bytes == 0 || m_bytes <= m_budget / 2; });
            m_readerWaiting = false;
        }
        m_bytes += data.size();
        m_jobs.push_back({file, std::move(data)});
        m_ready.notify_one();
    }

    // False once the queue is closed and empty.
    bool pop(Job& job)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_ready.wait(lock, [&] { return m_closed || !m_jobs.empty(); });
        if (m_jobs.empty())
            return false;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_bytes -= job.data.size();
        if (m_readerWaiting && m_bytes <= m_budget / 2)
            m_space.notify_one();
        return true;
    }

    void close()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
        m_ready.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ready, m_space;
    std::deque<Job> m_jobs;
    std::size_t m_bytes = 0;
    const std::size_t m_budget;
    bool m_closed = false;
    bool m_readerWaiting = false;
};

} // namespace

Status createZip(const fs::path& zipFile, const std::vector<fs::path>& files)
{
    if (files.empty()) {
        // libzip writes nothing for an empty archive; the callers expect a
        // file, so write the bare end-of-directory record.
        static const char kEmptyZip[22] = {'P', 'K', 5, 6};
        FileOperations& ops = fileOperations();
        const fs::path temp = zipFile.parent_path() / ("." + zipFile.filename().string() + ".orvek-new.tmp");
        (void)ops.removeFile(temp);
        auto out = ops.createFile(temp, 0644);
        if (!out)
            return Status::error("não foi possível criar o arquivo ZIP \"" + zipFile.string() + "\": " +
                                 out.status().message());
        Status s = out.value()->write(kEmptyZip, sizeof kEmptyZip);
        if (s.ok())
            s = out.value()->close();
        if (s.ok())
            s = ops.replaceFile(temp, zipFile);
        if (!s.ok())
            (void)ops.removeFile(temp);
        return s;
    }
    int code = 0;
    ZipHandle za(zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!za)
        return Status::error("não foi possível criar o arquivo ZIP \"" + zipFile.string() + "\": " + libzipError(code));
    for (const fs::path& file : files) {
        zip_source_t* source = zip_source_file(za.get(), file.c_str(), 0, 0);
        if (source == nullptr)
            return Status::error("não foi possível ler \"" + file.string() + "\": " + zip_strerror(za.get()));
        const std::string name = file.filename().string();
        const zip_int64_t index = zip_file_add(za.get(), name.c_str(), source, ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            return Status::error("não foi possível incluir \"" + file.string() + "\" no arquivo ZIP: " +
                                 zip_strerror(za.get()));
        }
        zip_set_file_compression(za.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
        struct stat st;
        if (::stat(file.c_str(), &st) == 0)
            zip_file_set_external_attributes(za.get(), zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFREG | (st.st_mode & 0777)) << 16);
    }
    if (zip_close(za.get()) != 0)
        return Status::error("não foi possível gravar o arquivo ZIP \"" + zipFile.string() + "\": " +
                             zip_strerror(za.get()));
    (void)za.release(); // zip_close freed it
    return {};
}

Status extractZip(const fs::path& zipFile, const fs::path& destFolder)
{
    auto opened = ZipDirectory::open(zipFile);
    if (!opened)
        return opened.status();
    ZipDirectory& archive = opened.value();
    auto plan = planExtraction(archive, destFolder);
    if (!plan)
        return plan.status();

    FileOperations& ops = fileOperations();
    // The sizes the entries declare are all they may unpack to (EntryReader
    // stops any entry there), so their sum is checked before anything is written.
    std::uint64_t declared = 0;
    for (const PlannedFile& file : plan->files)
        declared = file.size > UINT64_MAX - declared ? UINT64_MAX : declared + file.size;
    auto space = ops.availableSpace(destFolder);
    if (!space)
        return space.status();
    if (declared > *space)
        return Status::error("arquivo ZIP \"" + zipFile.string() + "\" recusado: " + std::to_string(declared) +
                             " bytes a descompactar, " + std::to_string(*space) + " livres em \"" +
                             destFolder.string() + "\"");
    for (const std::string& folder : plan->folders)
        if (Status s = ops.createDirectories(folder); !s.ok())
            return s;

    // One reader inflates the entries in archive order. Small files go whole
    // to one writer thread, since creating, dating and renaming a file costs
    // about as much as inflating it; large files are streamed by the reader
    // itself, a block at a time. More writers shorten the wall time a little
    // on a fast disk, at the price of more CPU time and memory.
    constexpr std::uint64_t kWholeLimit = 256 << 10;
    constexpr std::size_t kQueueBudget = 2 << 20;
    const std::vector<PlannedFile>& files = plan->files;
    const bool withWriter = files.size() >= 64;

    std::atomic<bool> failed{false};
    std::mutex firstErrorLock;
    Status firstError;
    std::uint64_t failedRecord = 0;
    auto fail = [&](const PlannedFile& file, Status s) {
        std::lock_guard<std::mutex> lock(firstErrorLock);
        if (!failed.exchange(true)) {
            firstError = std::move(s);
            failedRecord = file.recordOffset;
        }
    };

    WriteQueue queue(kQueueBudget);
    std::thread writer;
    if (withWriter)
        writer = std::thread([&] {
            WriteQueue::Job job;
            while (queue.pop(job)) {
                if (failed)
                    continue; // drain what is left without writing it
                if (stopRequested()) {
                    fail(*job.file, Status::error("descompactação interrompida: parada solicitada"));
                    continue;
                }
                Status s = placeFile(*plan, *job.file,
                                     [&](WritableFile& out) { return out.write(job.data.data(), job.data.size()); });
                if (!s.ok())
                    fail(*job.file, std::move(s));
            }
        });

    EntryReader reader(archive);
    for (const PlannedFile& file : files) {
        if (failed)
            break;
        // A service asked to stop ends the unpack between two files; what was
        // written stays whole, and the caller's work folder is emptied anyway.
        if (stopRequested()) {
            fail(file, Status::error("descompactação interrompida: parada solicitada"));
            break;
        }
        Status s;
        if (withWriter && file.size <= kWholeLimit) {
            std::vector<char> data;
            data.reserve(std::size_t(file.size));
            s = reader.read(file, [&](const char* p, std::size_t n) {
                data.insert(data.end(), p, p + n);
                return Status();
            });
            if (s.ok())
                queue.push(&file, std::move(data));
        } else {
            s = placeFile(*plan, file, [&](WritableFile& out) {
                return reader.read(file, [&](const char* p, std::size_t n) { return out.write(p, n); });
            });
        }
        if (!s.ok())
            fail(file, std::move(s));
    }
    queue.close();
    if (writer.joinable())
        writer.join();
    if (failed)
        return Status::error(entryMessage(archive, failedRecord, firstError.message()), firstError.code());
    return {};
}

} // namespace orvek::platform
