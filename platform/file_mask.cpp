// Windows mask matching: see file_mask.h.
#include "platform/file_mask.h"

#include <cstddef>
#include <vector>

namespace orvek::platform {

namespace {

// The mask's characters after the folder search's rewriting of "?", "*" and ".".
enum : char32_t {
    // Unicode ends at 0x10FFFF, so no real character has the value of one of these tokens and both
    // can share one vector.
    kAnyRun = 0x110000,  // "*"
    kDosStar,            // "*" before "." : stops at the last point of the name
    kDosQm,              // "?" : one character, none at a point or the end
    kDosDot,             // "." before "*", "?" or the end : a point, or the end
};

// Turns UTF-8 into one element per character, so that "?" consumes a whole accented letter and not
// one of its bytes. Malformed input never fails: the offending byte becomes an element by itself.
std::vector<char32_t> decodeUtf8(std::string_view text)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Number of continuation bytes announced by the lead byte, or -1 for a byte that cannot
        // start a character.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // For a multi-byte lead this catches a sequence cut off by the end of the text, before the
        // loop below reads past it.
        if (extra < 0 || i + std::size_t(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(c); // not UTF-8: compare the byte as it stands
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits. For C3 A7 that is C3 & 1F = 3, and the loop then
        // makes (3 << 6) | 27 = E7, the letter "ç".
        char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += std::size_t(extra) + 1;
    }
    return out;
}

char32_t fold(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    // E0 to FE lie 32 above their capitals C0 to DE, except F7, the division sign, whose
    // counterpart D7 is the multiplication sign.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    return c;
}

// Matches the name from i against the tokens from j. Tokens with one possible outcome advance in
// the loop, while the stars try each length by recursion, shortest first. lastDot is an index into
// the whole name, so it is passed on unchanged.
bool match(const std::vector<char32_t>& n, std::size_t i, const std::vector<char32_t>& m, std::size_t j,
           std::size_t lastDot)
{
    while (j < m.size()) {
        const char32_t t = m[j];
        if (t == kAnyRun) {
            for (std::size_t k = i; k <= n.size(); ++k)
                if (match(n, k, m, j + 1, lastDot))
                    return true;
            return false;
        }
        if (t == kDosStar) {
            // Any run that does not take the name's last point.
            const std::size_t limit = lastDot == std::size_t(-1) ? n.size() : lastDot;
            // Past the last point the run can still be empty: "a.b" matches "a.b*." because the
            // star takes nothing at 3 and the final point matches the end.
            const std::size_t end = limit > i ? limit : i;
            for (std::size_t k = i; k <= end; ++k)
                if (match(n, k, m, j + 1, lastDot))
                    return true;
            return false;
        }
        if (t == kDosQm) {
            if (i < n.size() && n[i] != U'.') {
                if (match(n, i + 1, m, j + 1, lastDot))
                    return true;
            }
            // None at a point or at the end of the name.
            if (i == n.size() || n[i] == U'.') {
                ++j;
                continue;
            }
            return false;
        }
        if (t == kDosDot) {
            if (i < n.size() && n[i] == U'.') {
                ++i;
                ++j;
                continue;
            }
            if (i == n.size()) {
                ++j;
                continue;
            }
            return false;
        }
        if (i >= n.size() || fold(n[i]) != fold(t))
            return false;
        ++i;
        ++j;
    }
    // Tokens used up with name left over is a mismatch, as for "x.logx" with "*.log".
    return i == n.size();
}

} // namespace

bool matchesWindowsMask(std::string_view name, std::string_view mask)
{
    // Without this an empty name would match an empty mask.
    if (mask.empty())
        return false;
    const std::vector<char32_t> n = decodeUtf8(name);
    const std::vector<char32_t> raw = decodeUtf8(mask);
    std::vector<char32_t> m;
    m.reserve(raw.size());
    for (std::size_t k = 0; k < raw.size(); ++k) {
        const char32_t c = raw[k];
        // Both tests look at the raw mask, not at tokens already rewritten: "*.*" becomes
        // kDosStar, kDosDot, kAnyRun, while the point in "*.log" stays a plain character.
        const bool nextIsDot = k + 1 < raw.size() && raw[k + 1] == U'.';
        const bool nextIsWild = k + 1 < raw.size() && (raw[k + 1] == U'*' || raw[k + 1] == U'?');
        if (c == U'?')
            m.push_back(kDosQm);
        else if (c == U'*')
            m.push_back(nextIsDot ? char32_t(kDosStar) : char32_t(kAnyRun));
        else if (c == U'.' && (nextIsWild || k + 1 == raw.size()))
            m.push_back(kDosDot);
        else
            m.push_back(c);
    }
    std::size_t lastDot = std::size_t(-1);
    for (std::size_t k = 0; k < n.size(); ++k)
        if (n[k] == U'.')
            lastDot = k;
    return match(n, 0, m, 0, lastDot);
}

} // namespace orvek::platform
