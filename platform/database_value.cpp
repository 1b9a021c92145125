// Typed reads and time-stamp texts of DbValue: see database_value.h.
#include "platform/database_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/connection_params.h"
#include "platform/number_text.h"

namespace orvek::platform {
namespace {

// Converts database values, which may arrive as numbers, text, time-stamps or NULL, to the type a
// caller asks for. The valueAs functions test which kind is held and hand text to the parsers
// here, which return false on bad input. Where no reading fits, conversionError() throws with the
// offending text, while NULL gives an empty or zero result.
bool parseInt64(std::string_view text, int64_t& out)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // std::from_chars accepts a leading minus but no plus, so "+5" needs its sign removed.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The number must use up the whole text: "12a" stops at the "a" and fails, and a value beyond
    // 64 bits fails through ec.
    return ec == std::errc() && p == text.data() + text.size() && !text.empty();
}

bool parseDouble(std::string_view text, double& out)
{
    std::string s(text);
    // A comma counts as the decimal sign, so "2,5" is handed on as "2.5".
    for (char& c : s)
        if (c == ',')
            c = '.';
    // Blanks around the number, as the database drivers leave them.
    const size_t inicio = s.find_first_not_of(" \t\r\n");
    const size_t fim = s.find_last_not_of(' ');
    if (inicio == std::string::npos)
        return false;
    const auto value = tryStrToFloat(std::string_view(s).substr(inicio, fim + 1 - inicio));
    if (value)
        out = *value;
    return value.has_value();
}

// Marked noreturn, so callers need no return after it.
[[noreturn]] void conversionError(const std::string& text, const char* kind)
{
    throw DatabaseError("'" + text + "' não é um valor " + kind + " válido");
}

// Reads exactly count decimal digits, so "07" gives 7 and a sign or blank fails. ok is only ever
// cleared, never set, which lets a caller make several calls and test it once.
int digits(std::string_view s, size_t pos, size_t count, bool& ok)
{
    if (pos + count > s.size()) {
        ok = false;
        return 0;
    }
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            ok = false;
            return 0;
        }
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

} // namespace

std::string formatTimestamp(DateTime value)
{
    const DateParts p = decodeDateTime(value);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second, p.millisecond);
    return buf;
}

// Accepts "YYYY-MM-DD", optionally followed by a blank or "T" and at least hours and minutes. A
// zone suffix is tolerated but not applied: "2026-12-21 20:05:09+00" reads as 20:05:09. out
// changes only on success.
bool parseTimestamp(std::string_view s, DateTime& out)
{
    bool ok = true;
    DateParts p;
    p.year = digits(s, 0, 4, ok);
    // The length test comes before s[4] and s[7] are read, which keeps both indexes inside the
    // text.
    if (!ok || s.size() < 10 || s[4] != '-' || s[7] != '-')
        return false;
    p.month = digits(s, 5, 2, ok);
    p.day = digits(s, 8, 2, ok);
    if (!ok)
        return false;
    if (s.size() > 10) {
        // With a time present, 16 characters reach through the minutes; seconds and fraction are
        // optional.
        if ((s[10] != ' ' && s[10] != 'T') || s.size() < 16 || s[13] != ':')
            return false;
        p.hour = digits(s, 11, 2, ok);
        p.minute = digits(s, 14, 2, ok);
        size_t pos = 16;
        if (pos < s.size() && s[pos] == ':') {
            p.second = digits(s, pos + 1, 2, ok);
            pos += 3;
            if (pos < s.size() && s[pos] == '.') {
                ++pos;
                int ms = 0, n = 0;
                while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                    // Only three digits count and the rest are skipped without rounding: ".123456"
                    // gives 123.
                    if (n < 3) {
                        ms = ms * 10 + (s[pos] - '0');
                        ++n;
                    }
                    ++pos;
                }
                // Scales short fractions up to milliseconds: ".25" was read as 25 with n = 2 and
                // becomes 250.
                while (n > 0 && n < 3) {
                    ms *= 10;
                    ++n;
                }
                p.millisecond = ms;
            }
        }
        if (!ok)
            return false;
        // What may follow is a zone ("+00", "Z"); local time-stamps carry none.
        if (pos < s.size() && s[pos] != '+' && s[pos] != '-' && s[pos] != 'Z')
            return false;
    }
    // So far only digits and separators were checked; whether they form a real date is left to
    // encodeDateTime(), and its empty result fails the parse.
    auto v = encodeDateTime(p);
    if (!v)
        return false;
    out = *v;
    return true;
}

std::string valueAsString(const DbValue& v)
{
    // std::visit needs an overload for each kind DbValue can hold.
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return floatToText(d); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(Timestamp t) const { return formatTimestamp(t.value); }
    };
    return std::visit(Visitor{}, v);
}

int64_t valueAsInt64(const DbValue& v)
{
    if (auto* i = std::get_if<int64_t>(&v))
        return *i;
    // Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (auto* d = std::get_if<double>(&v))
        return static_cast<int64_t>(std::llround(*d));
    if (auto* s = std::get_if<std::string>(&v)) {
        int64_t out = 0;
        if (parseInt64(*s, out))
            return out;
        // Boolean words are tried after the number fails. Empty text matches nothing and throws,
        // unlike NULL, which gives 0.
        if (equalsIgnoringCase(*s, "t") || equalsIgnoringCase(*s, "true"))
            return 1;
        if (equalsIgnoringCase(*s, "f") || equalsIgnoringCase(*s, "false"))
            return 0;
        conversionError(*s, "inteiro");
    }
    return 0;
}

double valueAsDouble(const DbValue& v)
{
    if (auto* i = std::get_if<int64_t>(&v))
        return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v))
        return *d;
    if (auto* t = std::get_if<Timestamp>(&v))
        return t->value;
    if (auto* s = std::get_if<std::string>(&v)) {
        double out = 0;
        if (parseDouble(*s, out))
            return out;
        conversionError(*s, "numérico");
    }
    return 0;
}

bool valueAsBool(const DbValue& v)
{
    // Text is matched against this list ignoring case, and anything else is false rather than an
    // error.
    if (auto* s = std::get_if<std::string>(&v)) {
        for (const char* yes : {"t", "true", "1", "S", "y", "yes"})
            if (equalsIgnoringCase(*s, yes))
                return true;
        return false;
    }
    if (isNull(v))
        return false;
    // A double is rounded first, so 0.4 reads as false and 0.5 as true.
    return valueAsInt64(v) != 0;
}

DateTime valueAsDateTime(const DbValue& v)
{
    if (auto* t = std::get_if<Timestamp>(&v))
        return t->value;
    if (auto* s = std::get_if<std::string>(&v)) {
        // Empty text counts as no date and gives zero, as NULL does; other text must parse or it
        // throws.
        if (s->empty())
            return 0;
        DateTime out = 0;
        if (parseTimestamp(*s, out))
            return out;
        conversionError(*s, "de data e hora");
    }
    // Plain numbers are taken as the DateTime number itself, without conversion.
    if (auto* d = std::get_if<double>(&v))
        return *d;
    if (auto* i = std::get_if<int64_t>(&v))
        return static_cast<double>(*i);
    return 0;
}

} // namespace orvek::platform
