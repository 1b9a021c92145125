// Whole numbers from text: see number_text.h.
#include "platform/number_text.h"

#include <charconv>
#include <limits>

namespace orvek::platform {

// Parses text into integers and doubles and writes doubles back as text, with no dependence on the
// locale. One integer parser does the scanning for both widths, and the 32-bit reader only narrows
// its result. Failed parses come back as nullopt, so zero stays distinct from bad input, and the
// whole text must be consumed for a parse to succeed.
std::optional<int64_t> tryStrToInt64(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size())
        return std::nullopt;
    // Accumulate as a negative number so INT64_MIN fits.
    int64_t value = 0;
    const int64_t limit = std::numeric_limits<int64_t>::min();
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Tests before multiplying, since signed overflow is undefined. The division truncates
        // toward zero: with value -922337203685477580 in base 10, digit 8 passes and gives
        // INT64_MIN, while digit 9 is refused.
        if (value < (limit + digit) / base)
            return std::nullopt;
        value = value * base - digit;
    }
    if (!negative) {
        // INT64_MIN has no positive counterpart, so "9223372036854775808" without a minus must
        // stop before the negation.
        if (value == limit)
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<int32_t> tryStrToInt(std::string_view text)
{
    auto v = tryStrToInt64(text);
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(*v);
}

std::optional<double> tryStrToFloat(std::string_view text)
{
    // from_chars takes a "-" but no "+"; it never consults the locale.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A second sign is refused here because from_chars would accept its own "-", turning "+-1"
    // into -1.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check catches partial reads: in "1e" only the "1" is consumed.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return negative ? -value : value;
}

std::string floatToText(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

} // namespace orvek::platform
