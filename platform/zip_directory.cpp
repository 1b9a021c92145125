// The kit's own ZIP directory reader: see zip_directory.h.
#include "platform/zip_directory.h"

#include "platform/date_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/date_time.h"
#include "platform/zip_entry_name.h"

namespace orvek::platform {

namespace {

constexpr std::size_t kBlock = 256 * 1024;
constexpr std::size_t kEndLength = 22;          // the end of central directory record, without its comment
constexpr std::size_t kLocatorLength = 20;      // the ZIP64 end locator
constexpr std::size_t kEnd64Length = 56;        // the ZIP64 end record, without its extensible data
constexpr std::size_t kRecordLength = 46;       // a central directory record, without name, extra and comment
constexpr std::size_t kLocalLength = 30;        // a local header, without name and extra
constexpr std::uint64_t kEndSearch = kEndLength + 0xFFFF; // the record and the longest comment
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kLocatorSignature = 0x07064b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kRecordSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint16_t kUnicodePathExtra = 0x7075;
constexpr std::uint16_t kUtf8Flag = 1u << 11;

std::uint16_t get16(std::string_view s, std::size_t at)
{
    return std::uint16_t(std::uint8_t(s[at]) | std::uint8_t(s[at + 1]) << 8);
}

std::uint32_t get32(std::string_view s, std::size_t at)
{
    return std::uint32_t(get16(s, at)) | std::uint32_t(get16(s, at + 2)) << 16;
}

std::uint64_t get64(std::string_view s, std::size_t at)
{
    return std::uint64_t(get32(s, at)) | std::uint64_t(get32(s, at + 4)) << 32;
}

// Calls `field` for each (id, data) of an extra area; false when a field runs
// past the area. A few zero bytes at its end (padding some tools add) pass.
template <class Field>
bool forEachExtra(std::string_view extra, Field field)
{
    while (extra.size() >= 4) {
        const std::uint16_t id = get16(extra, 0), length = get16(extra, 2);
        if (length > extra.size() - 4)
            return false;
        field(id, extra.substr(4, length));
        extra.remove_prefix(4 + std::size_t(length));
    }
    return extra.find_first_not_of('\0') == std::string_view::npos;
}

time_t dosTime(std::uint16_t time, std::uint16_t date)
{
    struct tm tm {}; // the archive does not say whether it is summer time: as the local rules were then
    tm.tm_year = ((date >> 9) & 127) + 1980 - 1900;
    tm.tm_mon = ((date >> 5) & 15) - 1;
    tm.tm_mday = date & 31;
    tm.tm_hour = (time >> 11) & 31;
    tm.tm_min = (time >> 5) & 63;
    tm.tm_sec = (time << 1) & 62;
    return localTimeToTime(tm);
}

} // namespace

ZipDirectory::ZipDirectory(int fd, std::uint64_t size, std::filesystem::path file)
    : m_fd(fd), m_size(size), m_file(std::move(file)), m_block(kBlock)
{
}

ZipDirectory::ZipDirectory(ZipDirectory&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size), m_file(std::move(other.m_file)),
      m_directoryOffset(other.m_directoryOffset), m_directorySize(other.m_directorySize), m_count(other.m_count),
      m_block(std::move(other.m_block)), m_blockStart(other.m_blockStart), m_blockLength(other.m_blockLength)
{
}

ZipDirectory::~ZipDirectory()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<ZipDirectory> ZipDirectory::open(const std::filesystem::path& zipFile)
{
    const int fd = ::open(zipFile.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = fd < 0 ? errno : EISDIR;
        if (fd >= 0)
            ::close(fd);
        return Status::error("não foi possível abrir o arquivo ZIP \"" + zipFile.string() + "\": " +
                             std::strerror(err));
    }
    ZipDirectory directory(fd, std::uint64_t(st.st_size), zipFile);
    if (st.st_size == 0)
        return directory.damaged("arquivo vazio");
    if (Status s = directory.locate(); !s.ok())
        return s;
    return directory;
}

std::uint64_t ZipDirectory::declaredCount() const { return m_count; }

Status ZipDirectory::damaged(const std::string& why) const
{
    return Status::error("arquivo ZIP inválido ou danificado \"" + m_file.string() + "\": " + why);
}

// Reads from `offset` until `length` bytes are in or the file ends.
Result<std::size_t> ZipDirectory::readAt(std::uint64_t offset, char* out, std::size_t length)
{
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(m_fd, out + got, length - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Status::error("não foi possível ler o arquivo ZIP \"" + m_file.string() + "\": " +
                                 std::strerror(errno));
        if (n == 0)
            break; // the file shrank; the caller finds its data short
        got += std::size_t(n);
    }
    return got;
}

Result<std::string_view> ZipDirectory::read(std::uint64_t offset, std::size_t maxLength)
{
    if (offset >= m_size || maxLength == 0)
        return std::string_view();
    if (offset < m_blockStart || offset >= m_blockStart + m_blockLength) {
        auto got = readAt(offset, m_block.data(), std::size_t(std::min<std::uint64_t>(m_block.size(), m_size - offset)));
        if (!got)
            return got.status();
        m_blockStart = offset;
        m_blockLength = *got;
        if (*got == 0)
            return std::string_view();
    }
    const std::size_t at = std::size_t(offset - m_blockStart);
    return std::string_view(m_block.data() + at, std::min(maxLength, m_blockLength - at));
}

Result<std::size_t> ZipDirectory::copy(std::uint64_t offset, char* out, std::size_t length)
{
    // Bytes outside the block are read straight into `out`, whatever their
    // number: refilling the block for a short piece (the rest of the room
    // after what the block held) would put every later piece of a large
    // entry through the block, one more copy of all its bytes.
    const bool inBlock = offset >= m_blockStart && offset < m_blockStart + m_blockLength;
    if (!inBlock)
        return readAt(offset, out, std::size_t(std::min<std::uint64_t>(length, offset < m_size ? m_size - offset : 0)));
    auto piece = read(offset, length);
    if (!piece)
        return piece.status();
    std::memcpy(out, piece->data(), piece->size());
    return piece->size();
}

// Exactly `length` bytes (at most a block) from `offset`, refilling the block
// there when they are not all in it.
Result<std::string_view> ZipDirectory::exact(std::uint64_t offset, std::size_t length)
{
    if (offset > m_size || length > m_size - offset)
        return damaged("registro além do fim do arquivo");
    if (offset < m_blockStart || offset + length > m_blockStart + m_blockLength)
        m_blockLength = 0;
    auto got = read(offset, length);
    if (got && got->size() < length)
        return damaged("registro além do fim do arquivo");
    return got;
}

Status ZipDirectory::locate()
{
    // The end record may be followed by a comment of up to 65,535 bytes, which
    // may itself hold the record's signature: the last record whose offsets
    // hold is the archive's.
    const std::uint64_t tailStart = m_size > kEndSearch ? m_size - kEndSearch : 0;
    std::string tail(std::size_t(m_size - tailStart), '\0');
    {
        auto got = exact(tailStart, tail.size());
        if (!got)
            return got.status();
        tail.assign(got->data(), got->size());
    }
    for (std::size_t i = tail.size() >= kEndLength ? tail.size() - kEndLength + 1 : 0; i-- > 0;) {
        if (get32(tail, i) != kEndSignature)
            continue;
        auto found = tryEnd(tailStart + i, std::string_view(tail).substr(i, kEndLength));
        if (!found)
            return found.status();
        if (*found)
            return {};
    }
    return damaged("fim do diretório central não encontrado");
}

// Takes the end record at `at` when its offsets hold (true), passes it over
// when they do not (false); an archive of several disks fails.
Result<bool> ZipDirectory::tryEnd(std::uint64_t at, std::string_view record)
{
    if (at + kEndLength + get16(record, 20) > m_size)
        return false; // its comment would run past the file's end
    std::uint64_t count = get16(record, 10), size = get32(record, 12), offset = get32(record, 16);
    bool severalDisks = get16(record, 4) != 0 || get16(record, 6) != 0 || get16(record, 8) != count;
    std::uint64_t directoryEnd = at; // the directory lies below this
    if (at >= kLocatorLength) {
        auto locator = exact(at - kLocatorLength, kLocatorLength);
        if (!locator)
            return locator.status();
        if (get32(*locator, 0) == kLocatorSignature) {
            const std::uint32_t diskOfRecord = get32(*locator, 4), disks = get32(*locator, 16);
            const std::uint64_t recordAt = get64(*locator, 8);
            if (recordAt > at - kLocatorLength || at - kLocatorLength - recordAt < kEnd64Length)
                return false;
            auto end64 = exact(recordAt, kEnd64Length);
            if (!end64)
                return end64.status();
            if (get32(*end64, 0) != kEnd64Signature)
                return false;
            const std::uint64_t count64 = get64(*end64, 32), size64 = get64(*end64, 40), offset64 = get64(*end64, 48);
            // A 32-bit field holds its largest value or the same number.
            if ((count != 0xFFFF && count != count64) || (size != 0xFFFFFFFF && size != size64) ||
                (offset != 0xFFFFFFFF && offset != offset64))
                return false;
            severalDisks = severalDisks || diskOfRecord != 0 || disks > 1 || get32(*end64, 16) != 0 ||
                           get32(*end64, 20) != 0 || get64(*end64, 24) != count64;
            count = count64;
            size = size64;
            offset = offset64;
            directoryEnd = recordAt;
        }
    }
    if (offset > directoryEnd || size > directoryEnd - offset)
        return false;
    if (severalDisks)
        return damaged("arquivo em vários volumes não suportado");
    if (size != 0) {
        auto first = exact(offset, 4);
        if (!first)
            return first.status();
        if (get32(*first, 0) != kRecordSignature)
            return false;
    }
    if (count > size / kRecordLength) // a count no directory of this size can hold
        return damaged("o diretório central não comporta as " + std::to_string(count) + " entradas declaradas");
    m_directoryOffset = offset;
    m_directorySize = size;
    m_count = count;
    return true;
}

Status ZipDirectory::forEachEntry(const std::function<Status(const ZipDirectoryEntry&)>& visit)
{
    const std::uint64_t end = m_directoryOffset + m_directorySize;
    ZipDirectoryEntry entry;
    std::uint64_t seen = 0;
    for (std::uint64_t at = m_directoryOffset; at < end; ++seen) {
        if (seen == m_count)
            return damaged("o diretório central tem mais entradas que as " + std::to_string(m_count) +
                           " declaradas");
        if (Status s = readEntry(at, end, entry, at); !s.ok())
            return s;
        if (Status s = visit(entry); !s.ok())
            return s;
    }
    if (seen != m_count)
        return damaged("o diretório central tem " + std::to_string(seen) + " entradas, e não as " +
                       std::to_string(m_count) + " declaradas");
    return {};
}

Result<ZipDirectoryEntry> ZipDirectory::entryAt(std::uint64_t recordOffset)
{
    ZipDirectoryEntry entry;
    std::uint64_t next = 0;
    if (Status s = readEntry(recordOffset, m_directoryOffset + m_directorySize, entry, next); !s.ok())
        return s;
    return entry;
}

// Reads the record at `at`, which must end by `end`, into `entry`; `next` is
// where the following record starts.
Status ZipDirectory::readEntry(std::uint64_t at, std::uint64_t end, ZipDirectoryEntry& entry, std::uint64_t& next)
{
    if (end - at < kRecordLength)
        return damaged("registro do diretório central incompleto");
    auto fixed = exact(at, kRecordLength);
    if (!fixed)
        return fixed.status();
    if (get32(*fixed, 0) != kRecordSignature)
        return damaged("registro do diretório central inválido");
    const std::size_t nameLength = get16(*fixed, 28), extraLength = get16(*fixed, 30);
    const std::size_t length = kRecordLength + nameLength + extraLength + get16(*fixed, 32);
    if (length > end - at)
        return damaged("registro do diretório central além do seu fim");
    auto whole = exact(at, length); // at most 196 KiB: within one block
    if (!whole)
        return whole.status();
    const std::string_view record = *whole;
    entry.recordOffset = at;
    entry.opsys = std::uint8_t(get16(record, 4) >> 8);
    entry.flags = get16(record, 8);
    entry.method = get16(record, 10);
    entry.mtime = dosTime(get16(record, 12), get16(record, 14));
    entry.crc = get32(record, 16);
    entry.compressedSize = get32(record, 20);
    entry.size = get32(record, 24);
    entry.externalAttributes = get32(record, 38);
    entry.localHeaderOffset = get32(record, 42);
    const std::string_view rawName = record.substr(kRecordLength, nameLength);
    const std::string_view extra = record.substr(kRecordLength + nameLength, extraLength);

    // Of a ZIP64 field only the values whose 32-bit field is full are there, in this order.
    std::optional<std::string_view> zip64;
    std::string_view unicodePath;
    if (!forEachExtra(extra, [&](std::uint16_t id, std::string_view data) {
            if (id == kZip64Extra && !zip64)
                zip64 = data;
            else if (id == kUnicodePathExtra && unicodePath.empty())
                unicodePath = data;
        }))
        return damaged("campo extra inválido na entrada \"" + std::string(rawName) + "\"");
    std::uint64_t* const wide[] = {&entry.size, &entry.compressedSize, &entry.localHeaderOffset};
    std::size_t used = 0;
    for (std::uint64_t* value : wide) {
        if (*value != 0xFFFFFFFF)
            continue;
        if (!zip64 || zip64->size() - used < 8)
            return damaged("campo ZIP64 incompleto na entrada \"" + std::string(rawName) + "\"");
        *value = get64(*zip64, used);
        used += 8;
    }
    // Checked here too, so that such an entry is refused before anything is written.
    if (entry.localHeaderOffset > m_directoryOffset || m_directoryOffset - entry.localHeaderOffset < kLocalLength)
        return damaged("cabeçalho local fora do arquivo");
    auto name = decodeZipEntryName(rawName, (entry.flags & kUtf8Flag) != 0, unicodePath);
    if (!name)
        return damaged("nome UTF-8 inválido na entrada \"" + std::string(rawName) + "\"");
    entry.name = std::move(*name);
    next = at + length;
    return {};
}

Result<std::uint64_t> ZipDirectory::dataOffset(std::uint64_t localHeaderOffset, std::uint64_t compressedSize)
{
    if (localHeaderOffset > m_directoryOffset || m_directoryOffset - localHeaderOffset < kLocalLength)
        return damaged("cabeçalho local fora do arquivo");
    auto header = exact(localHeaderOffset, kLocalLength);
    if (!header)
        return header.status();
    if (get32(*header, 0) != kLocalSignature)
        return damaged("cabeçalho local inválido");
    const std::uint64_t data = localHeaderOffset + kLocalLength + get16(*header, 26) + get16(*header, 28);
    if (data > m_directoryOffset || compressedSize > m_directoryOffset - data)
        return damaged("os dados da entrada vão além do diretório central");
    return data;
}

} // namespace orvek::platform
