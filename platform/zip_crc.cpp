// The CRC-32 of a ZIP entry's bytes: see zip_crc.h.
//
// zlib's crc32 takes a table lookup for every few bytes; on a gigabyte entry
// that is a third of the unpack's CPU time when stored, a sixteenth when
// deflated. The processor's carry-less multiply folds many bytes at a time
// instead: the message is a polynomial over GF(2), and a 128-bit piece X
// followed by D more bits is worth X * x^D, which modulo the CRC's polynomial
// P is H * (x^(64+D) mod P) + L * (x^D mod P) for X's two halves H and L: two
// multiplications of 64 by 32 bits whose sum lines up with the 128 bits D
// further on, and is added to them. Several such pieces side by side fold
// independently, then into one another; what is left, one 128-bit value and
// fewer than 16 bytes, goes through zlib, which gives the CRC of both.
#include "platform/zip_crc.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ORVEK_ZIP_CRC_CLMUL 1
#endif

namespace orvek::platform {

namespace {

std::uint32_t zlibCrc(std::uint32_t crc, const char* data, std::size_t length)
{
    return std::uint32_t(crc32_z(crc, reinterpret_cast<const Bytef*>(data), z_size_t(length)));
}

#ifdef ORVEK_ZIP_CRC_CLMUL

// The two constants of a fold over D bits, in the data's bit order (the bit
// of x^63 first, so a 32-bit remainder fills a 64-bit lane's upper half):
// x^(63+D) mod P for the first half and x^(D-1) mod P for the second, one
// power of x below the formula above because a carry-less product of two
// such 64-bit values comes out one place low. P is 0x104C11DB7.
struct FoldBy {
    std::uint64_t first, second;
};
constexpr FoldBy kFold128{0x65673b46ULL << 32, 0x9ba54c6fULL << 32};
constexpr FoldBy kFold512{0x653d9822ULL << 32, 0xcad38e8fULL << 32};
constexpr FoldBy kFold2048{0x7cc8e1e7ULL << 32, 0x03f9f863ULL << 32};

// What each way needs to fill its registers once; from there on it is faster
// than zlib (measured from 64 bytes up).
constexpr std::size_t kFold128Minimum = 64;
constexpr std::size_t kFold512Minimum = 256;

#define ORVEK_CLMUL128 __attribute__((target("pclmul,sse2")))
#define ORVEK_CLMUL512 __attribute__((target("pclmul,sse2,avx512f,vpclmulqdq")))

ORVEK_CLMUL128 inline __m128i load128(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// The constants of a fold in one 128-bit register: the first half's in the low lane.
ORVEK_CLMUL128 inline __m128i foldBy128(FoldBy by)
{
    return _mm_set_epi64x(static_cast<long long>(by.second), static_cast<long long>(by.first));
}

ORVEK_CLMUL128 inline __m128i fold128(__m128i x, __m128i by, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, by, 0x00), _mm_clmulepi64_si128(x, by, 0x11)), next);
}

// The CRC once the bytes before `at` are folded into `x`: x is congruent to
// them, so its CRC from a zero register (zlib's 0xFFFFFFFF) is theirs.
ORVEK_CLMUL128 std::uint32_t finish128(__m128i x, const char* at, const char* end)
{
    const __m128i by = foldBy128(kFold128);
    for (; end - at >= 16; at += 16)
        x = fold128(x, by, load128(at));
    alignas(16) char folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), x);
    return zlibCrc(zlibCrc(0xFFFFFFFF, folded, sizeof folded), at, std::size_t(end - at));
}

// Four 128-bit pieces side by side, 64 bytes a round.
ORVEK_CLMUL128 std::uint32_t crcBy128(std::uint32_t crc, const char* data, std::size_t length)
{
    // The register's starting value, the complement of the CRC so far, is
    // added to the message's first 32 bits.
    __m128i x0 = _mm_xor_si128(load128(data), _mm_cvtsi32_si128(int(~crc)));
    __m128i x1 = load128(data + 16), x2 = load128(data + 32), x3 = load128(data + 48);
    const char* at = data + 64;
    const char* const end = data + length;
    const __m128i by512 = foldBy128(kFold512);
    for (; end - at >= 64; at += 64) {
        x0 = fold128(x0, by512, load128(at));
        x1 = fold128(x1, by512, load128(at + 16));
        x2 = fold128(x2, by512, load128(at + 32));
        x3 = fold128(x3, by512, load128(at + 48));
    }
    const __m128i by128 = foldBy128(kFold128);
    return finish128(fold128(fold128(fold128(x0, by128, x1), by128, x2), by128, x3), at, end);
}

ORVEK_CLMUL512 inline __m512i load512(const char* at) { return _mm512_loadu_si512(at); }

ORVEK_CLMUL512 inline __m512i fold512(__m512i x, __m512i by, __m512i next)
{
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, by, 0x00), _mm512_clmulepi64_epi128(x, by, 0x11),
                                     next, 0x96); // the three added
}

// The same constants in each of a 512-bit register's four 128-bit lanes.
ORVEK_CLMUL512 inline __m512i foldBy512(FoldBy by)
{
    const long long first = static_cast<long long>(by.first), second = static_cast<long long>(by.second);
    return _mm512_set_epi64(second, first, second, first, second, first, second, first);
}

// Four 512-bit registers of four 128-bit pieces each, 256 bytes a round.
ORVEK_CLMUL512 std::uint32_t crcBy512(std::uint32_t crc, const char* data, std::size_t length)
{
    __m512i x0 = _mm512_xor_si512(load512(data), _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, int(~crc)));
    __m512i x1 = load512(data + 64), x2 = load512(data + 128), x3 = load512(data + 192);
    const char* at = data + 256;
    const char* const end = data + length;
    const __m512i by2048 = foldBy512(kFold2048);
    for (; end - at >= 256; at += 256) {
        x0 = fold512(x0, by2048, load512(at));
        x1 = fold512(x1, by2048, load512(at + 64));
        x2 = fold512(x2, by2048, load512(at + 128));
        x3 = fold512(x3, by2048, load512(at + 192));
    }
    const __m512i by512 = foldBy512(kFold512);
    x3 = fold512(fold512(fold512(x0, by512, x1), by512, x2), by512, x3);
    for (; end - at >= 64; at += 64)
        x3 = fold512(x3, by512, load512(at));
    // Its four pieces, one after another, fold into the first.
    alignas(64) char pieces[64];
    _mm512_store_si512(pieces, x3);
    const __m128i by128 = foldBy128(kFold128);
    __m128i x = load128(pieces);
    for (int k = 1; k < 4; ++k)
        x = fold128(x, by128, load128(pieces + 16 * k));
    return finish128(x, at, end);
}

enum class Folding { kNone, k128, k512 };

Folding folding()
{
    static const Folding found = [] {
        if (!__builtin_cpu_supports("pclmul") || !__builtin_cpu_supports("sse2"))
            return Folding::kNone;
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq"))
            return Folding::k512;
        return Folding::k128;
    }();
    return found;
}

#endif

} // namespace

std::uint32_t zipCrc(std::uint32_t crc, const char* data, std::size_t length)
{
#ifdef ORVEK_ZIP_CRC_CLMUL
    if (length >= kFold128Minimum) {
        const Folding how = folding();
        if (how == Folding::k512 && length >= kFold512Minimum)
            return crcBy512(crc, data, length);
        if (how != Folding::kNone)
            return crcBy128(crc, data, length);
    }
#endif
    return zlibCrc(crc, data, length);
}

} // namespace orvek::platform
