// The CRC-32 of a ZIP entry's bytes, computed as fast as the processor
// allows. Used by the unpacking code only (zip_file_writer.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvek::platform {

// The CRC-32 (as zlib's crc32 and the ZIP format compute it) of `length`
// bytes at `data` following bytes whose CRC was `crc` (0 for none). Uses the
// processor's carry-less multiply where it has one, zlib's crc32 otherwise;
// the results are the same. No IO.
[[nodiscard]] std::uint32_t zipCrc(std::uint32_t crc, const char* data, std::size_t length);

} // namespace orvek::platform
