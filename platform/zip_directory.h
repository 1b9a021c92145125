// The kit's own reader of a ZIP archive for unpacking: it finds the central
// directory, streams it a block at a time, keeping nothing of an entry once
// the caller has seen it, and serves the entries' data in large blocks.
// Used by the unpacking code only (zip_archive.cpp, zip_extract_plan.cpp).
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace orvek::platform {

// One entry of the central directory, as unpacking needs it.
struct ZipDirectoryEntry {
    std::string name; // as UTF-8 (see decodeZipEntryName)
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t localHeaderOffset = 0;
    std::uint64_t recordOffset = 0; // of this entry's record in the central directory
    std::uint32_t crc = 0;
    std::uint32_t externalAttributes = 0;
    std::uint16_t flags = 0; // the general-purpose bits
    std::uint16_t method = 0;
    std::uint8_t opsys = 0; // the high byte of "version made by"
    time_t mtime = 0;       // the DOS date and time, read as local time
};

class ZipDirectory {
public:
    // Opens `zipFile` read-only and finds its central directory (the last
    // end record in the archive's final 65,557 bytes whose offsets hold,
    // ZIP64 included). Errors name the file: "não foi possível abrir o arquivo
    // ZIP ..." when it cannot be opened, "arquivo ZIP inválido ou danificado
    // ..." when it holds no usable directory or spans several disks. Blocks.
    static Result<ZipDirectory> open(const std::filesystem::path& zipFile);

    ZipDirectory(ZipDirectory&& other) noexcept;
    ZipDirectory& operator=(ZipDirectory&&) = delete;
    ZipDirectory(const ZipDirectory&) = delete;
    ~ZipDirectory();

    // The number of entries the archive declares, never more than its
    // directory has room for.
    std::uint64_t declaredCount() const;

    // Reads the directory front to back and hands each entry to `visit` (the
    // object is reused for the next one). A record that runs past the
    // directory's end, a bad signature, a short ZIP64 field, an entry on
    // another disk, an invalid UTF-8 name or a count other than the declared
    // one fails with "arquivo ZIP inválido ou danificado ..."; a failure of
    // `visit` stops the walk and is returned.
    Status forEachEntry(const std::function<Status(const ZipDirectoryEntry&)>& visit);

    // The entry whose directory record starts at `recordOffset` (one that
    // forEachEntry gave), read again.
    Result<ZipDirectoryEntry> entryAt(std::uint64_t recordOffset);

    // Checks the local header at `localHeaderOffset` (its signature, and that
    // the data it introduces lies inside the archive and before the central
    // directory) and gives the offset of the entry's data.
    Result<std::uint64_t> dataOffset(std::uint64_t localHeaderOffset, std::uint64_t compressedSize);

    // Up to `maxLength` bytes of the archive from `offset` (at least one, if
    // the archive has any there), out of one 256 KiB block read with pread.
    // The view holds until the next call.
    Result<std::string_view> read(std::uint64_t offset, std::size_t maxLength);

    // Copies up to `length` bytes of the archive from `offset` to `out` and
    // gives their number (0 only at the archive's end): from the block when
    // they are in it, else read straight into `out` with pread.
    Result<std::size_t> copy(std::uint64_t offset, char* out, std::size_t length);

private:
    ZipDirectory(int fd, std::uint64_t size, std::filesystem::path file);
    Status damaged(const std::string& why) const;
    Result<std::size_t> readAt(std::uint64_t offset, char* out, std::size_t length);
    Result<std::string_view> exact(std::uint64_t offset, std::size_t length);
    Status locate();
    Result<bool> tryEnd(std::uint64_t at, std::string_view record);
    Status readEntry(std::uint64_t at, std::uint64_t end, ZipDirectoryEntry& entry, std::uint64_t& next);

    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::filesystem::path m_file;
    std::uint64_t m_directoryOffset = 0;
    std::uint64_t m_directorySize = 0;
    std::uint64_t m_count = 0;
    std::vector<char> m_block;
    std::uint64_t m_blockStart = 0;
    std::size_t m_blockLength = 0;
};

} // namespace orvek::platform
