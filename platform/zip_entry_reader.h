// Reading one entry's data out of an archive: stored bytes copied, deflated
// ones inflated with zlib, a block at a time. Used by zip_archive.cpp only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/status.h"
#include "platform/zip_extract_plan.h"

namespace orvek::platform {

class ZipDirectory;

// Where an entry's bytes go, a block at a time.
class EntryOutput {
public:
    virtual ~EntryOutput() = default;
    // Room for the next bytes, never empty; the same until put() is called.
    virtual std::span<char> space() = 0;
    // The first `n` bytes of space() are the entry's next bytes. A failure
    // stops the entry.
    virtual Status put(std::size_t n) = 0;
};

class ZipEntryReader {
public:
    explicit ZipEntryReader(ZipDirectory& archive);
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // Checks the entry's local header and hands its bytes to `out` to their
    // end. Bad data, data cut short or a length other than the recorded one
    // fail ("arquivo ZIP danificado: ..."). Never reads more than the recorded
    // compressed size nor produces more than one byte past the recorded size:
    // an entry that holds more (a ZIP bomb declaring a small size) fails
    // there, before its excess reaches memory or the disk. The CRC is the
    // output's to check. Blocks on the archive's reads and on `out`.
    Status read(const PlannedFile& file, EntryOutput& out);

private:
    Status readStored(const PlannedFile& file, EntryOutput& out);
    Status readDeflated(const PlannedFile& file, EntryOutput& out);

    ZipDirectory& m_archive;
    std::uint64_t m_at = 0, m_left = 0; // the entry's raw data still to read
    struct Inflater;
    std::unique_ptr<Inflater> m_inflater;
};

} // namespace orvek::platform
