// Reading an entry's data: see zip_entry_reader.h.
#include "platform/zip_entry_reader.h"

#include <zlib.h>

#include <algorithm>

#include "platform/zip_directory.h"

namespace orvek::platform {

namespace {

// Delivers one entry's bytes from the archive to an EntryOutput, either copied as stored or
// inflated, and holds them to the sizes in the plan. read() locates the data and sets m_at and
// m_left, which the chosen path then moves forward as it consumes input. Both paths fill
// out.space(), check the running total, and only then call put(), so bytes beyond the recorded
// size are not handed on. The zlib state outlives an entry and is reused by the next deflated one.
constexpr std::size_t kBlock = 256 * 1024;

Status damaged(const std::string& what) { return Status::error("arquivo ZIP danificado: " + what); }
Status tooLong() { return damaged("a entrada é maior que o tamanho registrado"); }
Status wrongLength() { return damaged("tamanho diferente do registrado"); }

} // namespace

// One zlib stream, reset for each deflated entry.
struct ZipEntryReader::Inflater {
    // Zeroed so that zlib finds null allocator pointers and uses its own defaults.
    z_stream stream{};
    // Set once inflateInit2 has succeeded; inflateEnd must only run on such a stream.
    bool ready = false;
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
};

// Keeps a reference, so the archive must outlive the reader.
ZipEntryReader::ZipEntryReader(ZipDirectory& archive) : m_archive(archive), m_inflater(std::make_unique<Inflater>()) {}

// Defined here, where Inflater is complete, because unique_ptr needs the full type to delete it.
ZipEntryReader::~ZipEntryReader() = default;

Status ZipEntryReader::read(const PlannedFile& file, EntryOutput& out)
{
    auto data = m_archive.dataOffset(file.localHeaderOffset, file.compressedSize);
    if (!data)
        return data.status();
    m_at = *data;
    m_left = file.compressedSize;
    return file.isDeflated ? readDeflated(file, out) : readStored(file, out);
}

Status ZipEntryReader::readStored(const PlannedFile& file, EntryOutput& out)
{
    std::uint64_t total = 0;
    while (m_left > 0) {
        // One byte of room past the recorded size shows an entry too long.
        const std::span<char> room = out.space();
        // With size 10 and total 10, up to one more byte is asked for; if it arrives, the check
        // below reports the entry as too long. total never exceeds file.size, so the subtraction
        // cannot wrap.
        const std::size_t want = std::size_t(std::min<std::uint64_t>({room.size(), file.size - total + 1, m_left}));
        auto copied = m_archive.copy(m_at, room.data(), want);
        if (!copied)
            return copied.status();
        if (*copied == 0)
            break; // the archive ends early
        if (*copied > file.size - total)
            return tooLong();
        m_at += *copied;
        m_left -= *copied;
        total += *copied;
        if (Status s = out.put(*copied); !s.ok())
            return s;
    }
    return total == file.size ? Status() : wrongLength();
}

Status ZipEntryReader::readDeflated(const PlannedFile& file, EntryOutput& out)
{
    z_stream& stream = m_inflater->stream;
    if (!m_inflater->ready) {
        // Negative window bits select raw deflate, since ZIP entries carry no zlib header or
        // trailer.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return Status::error("zlib indisponível");
        m_inflater->ready = true;
    } else if (inflateReset(&stream) != Z_OK) {
        return Status::error("zlib indisponível");
    }
    // An earlier entry may have stopped with input left over; clearing it makes the first pass
    // read this entry's own data.
    stream.avail_in = 0;
    std::uint64_t total = 0;
    for (;;) {
        if (stream.avail_in == 0) {
            // Inflated straight from the archive's block: no copy of the input.
            auto piece = m_archive.read(m_at, std::size_t(std::min<std::uint64_t>(kBlock, m_left)));
            if (!piece)
                return piece.status();
            if (piece->empty())
                return damaged("dados comprimidos incompletos");
            m_at += piece->size();
            m_left -= piece->size();
            // The cast drops const only for zlib's type; inflate does not write to its input. The
            // piece must stay valid over several passes, until avail_in is back to zero.
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece->data()));
            stream.avail_in = uInt(piece->size());
        }
        // One byte of room past the recorded size shows an entry too long.
        const std::span<char> space = out.space();
        // kBlock also keeps the count within zlib's uInt, however large the output's space is.
        const std::size_t room = std::size_t(std::min<std::uint64_t>({space.size(), kBlock, file.size - total + 1}));
        stream.next_out = reinterpret_cast<Bytef*>(space.data());
        stream.avail_out = uInt(room);
        const int rc = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that this call made no progress, so it is judged further down.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return damaged(stream.msg != nullptr ? stream.msg : "dados comprimidos inválidos");
        const std::size_t produced = room - stream.avail_out;
        if (produced > file.size - total)
            return tooLong();
        // inflate can take in block headers or tables without giving any output.
        if (produced > 0) {
            total += produced;
            if (Status s = out.put(produced); !s.ok())
                return s;
        }
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_BUF_ERROR && stream.avail_in != 0)
            return damaged("dados comprimidos inválidos");
    }
    return total == file.size ? Status() : wrongLength();
}

} // namespace orvek::platform
