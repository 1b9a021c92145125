// Tests of the ZIP CRC: the same value as zlib's crc32 for every length and
// alignment each of its ways of computing takes, whole or in pieces.
#include "platform/zip_crc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>

namespace {
using orvek::platform::zipCrc;

std::uint32_t zlibCrc(std::uint32_t crc, const char* data, std::size_t length)
{
    return std::uint32_t(crc32_z(crc, reinterpret_cast<const Bytef*>(data), length));
}

TEST(ZipCrcTest, GivesZlibsCrcForEveryLengthAlignmentAndStartingValue)
{
    std::mt19937_64 random(27);
    std::string bytes(70000, '\0');
    for (char& c : bytes)
        c = char(random());
    // zlib's lengths, both foldings' (from 64 and 256 bytes) and their rounds and tails.
    for (std::size_t length = 0; length <= 2100; ++length) {
        for (std::size_t offset : {0, 1, 13}) {
            const std::uint32_t start = std::uint32_t(random());
            ASSERT_EQ(zipCrc(start, bytes.data() + offset, length), zlibCrc(start, bytes.data() + offset, length))
                << "length " << length << ", offset " << offset << ", starting CRC " << start;
        }
    }
    EXPECT_EQ(zipCrc(0, bytes.data(), bytes.size()), zlibCrc(0, bytes.data(), bytes.size()));
    EXPECT_EQ(zipCrc(0, "123456789", 9), 0xCBF43926u); // the CRC-32 check value
    const std::string zeros(4096, '\0'), ones(4096, '\xFF');
    EXPECT_EQ(zipCrc(0, zeros.data(), zeros.size()), zlibCrc(0, zeros.data(), zeros.size()));
    EXPECT_EQ(zipCrc(0, ones.data(), ones.size()), zlibCrc(0, ones.data(), ones.size()));
}

TEST(ZipCrcTest, PiecesOfAnyLengthChainToTheCrcOfTheWhole)
{
    std::mt19937_64 random(5);
    std::string bytes(300000, '\0');
    for (char& c : bytes)
        c = char(random());
    const std::uint32_t whole = zlibCrc(0, bytes.data(), bytes.size());
    for (std::size_t piece : {1u, 255u, 256u, 1000u, 4097u, 262144u}) {
        std::uint32_t crc = 0;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            crc = zipCrc(crc, bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(crc, whole) << "pieces of " << piece;
    }
}

} // namespace
