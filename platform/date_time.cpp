// Delphi-model date-times: see date_time.h.
#include "platform/date_time.h"

#include <array>
#include <cmath>
#include <ctime>

#include "platform/text_case.h"

namespace orvek::platform {
namespace {

// Turns day-count doubles into calendar parts, clock moments and text, and back. The day number
// links the two sides: encoding subtracts a fixed offset from it, decoding adds the offset back
// and walks down to year, month and day. The clock conversions, the formatter and the parser all
// go through those two functions, so the range checks sit in encoding alone. Names and separators
// come from constants, so the process locale has no effect on the text. The one state kept between
// calls is the zone offset that localTimeToTime remembers per thread.
constexpr double kMsPerDay = 86400000.0;

// Days from 0001-01-01 to 1899-12-30, as Delphi's DateDelta.
constexpr long kDateDelta = 693594;

constexpr std::array<const char*, 12> kMonthShort = {"jan", "fev", "mar", "abr", "mai", "jun",
                                                     "jul", "ago", "set", "out", "nov", "dez"};
constexpr std::array<const char*, 12> kMonthLong = {"janeiro", "fevereiro", "março",    "abril",
                                                    "maio",    "junho",     "julho",    "agosto",
                                                    "setembro", "outubro",  "novembro", "dezembro"};
// Sunday comes first because the index is the day number modulo 7, in which Monday is 1.
constexpr std::array<const char*, 7> kDayShort = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
constexpr std::array<const char*, 7> kDayLong = {"domingo", "segunda-feira", "terça-feira", "quarta-feira",
                                                 "quinta-feira", "sexta-feira", "sábado"};

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already be 1 to 12, since it indexes the table unchecked.
int daysInMonth(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && isLeap(y)) ? 29 : kDays[m - 1];
}

// Days since 0001-01-01 (day 1) for a proleptic Gregorian date.
long dayNumber(int y, int m, int d)
{
    // For 1899-12-30 the loop gives 334 days up to December, and the 1898 full years give 692770 +
    // 474 - 18 + 4 = 693230. With the day, 30, that makes 693594, which is kDateDelta, so this
    // date encodes to 0.
    long days = 0;
    for (int i = 1; i < m; ++i)
        days += daysInMonth(y, i);
    const long py = y - 1;
    return py * 365 + py / 4 - py / 100 + py / 400 + days + d;
}

// The width is a minimum: pad(45, 3) gives "045", while a longer number keeps all its digits.
std::string pad(int value, int width)
{
    std::string s = std::to_string(value);
    while (int(s.size()) < width)
        s.insert(s.begin(), '0');
    return s;
}

} // namespace

std::optional<DateTime> encodeDateTime(const DateParts& p)
{
    // The month is tested before daysInMonth runs, because that call would read outside its table
    // for a month such as 0 or 13.
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > daysInMonth(p.year, p.month))
        return std::nullopt;
    if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59 ||
        p.millisecond < 0 || p.millisecond > 999)
        return std::nullopt;
    // 2024-03-15 12:00 has day number 738960, so days is 45366; the time is 0.5 and the result
    // 45366.5.
    const double days = double(dayNumber(p.year, p.month, p.day) - kDateDelta);
    const double time = (((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.millisecond) / kMsPerDay;
    // Delphi: before day 0 the time part counts away from zero.
    return days >= 0 ? days + time : days - time;
}

DateParts decodeDateTime(DateTime value)
{
    DateParts p;
    // Round to the millisecond first so 23:59:59.9996 does not decode as 24:00.
    double whole = std::trunc(value);
    // The fraction is taken without its sign, matching how encoding stores times before day 0:
    // -1.25 is day -1 at 06:00, not 18:00.
    long ms = std::lround(std::fabs(value - whole) * kMsPerDay);
    // Rounding can reach a full day, which would decode as hour 24. It is carried into the day
    // instead: 45366.999999999 becomes day 45367 at 00:00.
    if (ms >= long(kMsPerDay)) {
        ms -= long(kMsPerDay);
        whole += value >= 0 ? 1 : -1;
    }
    long n = long(whole) + kDateDelta; // day number since 0001-01-01, 1-based
    // Anything earlier than 0001-01-01 is held at that date, so the walk below never starts from a
    // negative count.
    if (n < 1)
        n = 1;
    // Walk years, then months (plain and safe; dates are never far from today).
    long n0 = n - 1; // 0-based days since 0001-01-01
    // 146097 days make one 400-year Gregorian cycle, so the loop below steps through fewer than
    // 400 years however large the value. For 45366, n0 is 738959: five cycles lead to 2001 with
    // 8474 days left, the 23 years to 2023 take 8400, and the remaining 74 lose 31 and 29 to end
    // on 15 March 2024.
    int y = int(n0 / 146097) * 400 + 1;
    n0 %= 146097;
    while (true) {
        const int len = isLeap(y) ? 366 : 365;
        if (n0 < len)
            break;
        n0 -= len;
        ++y;
    }
    int m = 1;
    while (n0 >= daysInMonth(y, m)) {
        n0 -= daysInMonth(y, m);
        ++m;
    }
    p.year = y;
    p.month = m;
    p.day = int(n0) + 1;
    p.hour = int(ms / 3600000);
    p.minute = int(ms / 60000 % 60);
    p.second = int(ms / 1000 % 60);
    p.millisecond = int(ms % 1000);
    return p;
}

DateTime fromTimePoint(std::chrono::system_clock::time_point tp)
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(tp.time_since_epoch()).count();
    std::time_t secs = std::time_t(ms / 1000);
    long millis = long(ms % 1000);
    // Division truncates toward zero, so a moment before 1970 leaves a negative remainder.
    // Borrowing a second fixes it: -1 ms becomes second -1 plus 999 ms.
    if (millis < 0) {
        millis += 1000;
        --secs;
    }
    std::tm tm{};
    localtime_r(&secs, &tm);
    // A leap second is folded into second 59, since encodeDateTime refuses 60 and the result would
    // fall back to the zero date. A year outside 1 to 9999 does end as 0.0.
    DateParts p{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec == 60 ? 59 : tm.tm_sec,
                int(millis)};
    return encodeDateTime(p).value_or(0.0);
}

std::time_t localTimeToTime(const std::tm& fields)
{
    // The offset found last is tried first: the local reading of the guess
    // must give the same fields back. Otherwise (another offset, a time that
    // does not exist locally) mktime decides.
    thread_local long offset = 0;
    thread_local bool known = false;
    std::tm utc = fields;
    utc.tm_isdst = 0;
    // Because the fields are normalised here, out-of-range input such as day 32 can still match
    // the reading compared below.
    const std::time_t asUtc = timegm(&utc); // normalises utc's fields
    if (known && asUtc != -1) {
        // With an offset of -10800 seconds, local 09:00 read as UTC gives 09:00, and subtracting
        // the offset gives 12:00 UTC. The guess is kept only if its own offset and all its fields
        // agree, so a clock change since the last call is noticed.
        const std::time_t guess = asUtc - offset;
        std::tm back{};
        if (localtime_r(&guess, &back) && back.tm_gmtoff == offset && back.tm_year == utc.tm_year &&
            back.tm_mon == utc.tm_mon && back.tm_mday == utc.tm_mday && back.tm_hour == utc.tm_hour &&
            back.tm_min == utc.tm_min && back.tm_sec == utc.tm_sec)
            return guess;
    }
    std::tm local = fields;
    local.tm_isdst = -1;
    const std::time_t secs = std::mktime(&local);
    // -1 is how mktime reports failure, and then tm_gmtoff may not be set, so the remembered
    // offset is left alone.
    if (secs != -1) {
        offset = local.tm_gmtoff;
        known = true;
    }
    return secs;
}

std::chrono::system_clock::time_point toTimePoint(DateTime value)
{
    const DateParts p = decodeDateTime(value);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    const std::time_t secs = localTimeToTime(tm);
    return std::chrono::system_clock::from_time_t(secs) + std::chrono::milliseconds(p.millisecond);
}

DateTime nowDateTime() { return fromTimePoint(std::chrono::system_clock::now()); }

std::string formatDateTime(std::string_view fmt, DateTime value)
{
    const DateParts p = decodeDateTime(value);
    const long dayNo = dayNumber(p.year, p.month, p.day);
    // Day number 738960, 2024-03-15, leaves 5, which is "sex".
    const int weekday = int(dayNo % 7); // 0001-01-01 was a Monday: day 1 -> 1
    std::string out;
    // Set by an hour and cleared by the other date and time letters, but left alone by separators
    // and literal text. So "hh:mm" ends in minutes, while in "hh:nn mm" the last pair is the
    // month.
    bool lastWasHour = false;
    size_t i = 0;
    // Length of the run of one letter from position i, in either case; each branch uses it to
    // choose a form, and i then moves past what was consumed.
    auto count = [&](char c) {
        size_t n = 0;
        while (i + n < fmt.size() && asciiLower(fmt[i + n]) == c)
            ++n;
        return n;
    };
    while (i < fmt.size()) {
        const char raw = fmt[i];
        const char c = asciiLower(raw);
        if (raw == '\'' || raw == '"') {
            // An unclosed quote takes the rest of the format as literal text.
            const size_t close = fmt.find(raw, i + 1);
            const size_t end = close == std::string_view::npos ? fmt.size() : close;
            out += fmt.substr(i + 1, end - i - 1);
            i = close == std::string_view::npos ? fmt.size() : close + 1;
            continue;
        }
        if (raw == '/') {
            out += kDateSeparator;
            ++i;
            continue;
        }
        if (raw == ':') {
            out += kTimeSeparator;
            ++i;
            continue;
        }
        size_t n = 0;
        switch (c) {
        case 'y':
            n = count('y');
            out += n <= 2 ? pad(p.year % 100, 2) : pad(p.year, 4);
            lastWasHour = false;
            break;
        case 'm':
            n = count('m');
            if (lastWasHour && n <= 2) {
                out += n == 1 ? std::to_string(p.minute) : pad(p.minute, 2);
            } else if (n == 1) {
                out += std::to_string(p.month);
            } else if (n == 2) {
                out += pad(p.month, 2);
            } else if (n == 3) {
                out += kMonthShort[p.month - 1];
            } else {
                out += kMonthLong[p.month - 1];
            }
            lastWasHour = false;
            break;
        case 'd':
            // Five or six letters give the short date through a nested call. At most six are
            // consumed, so a seventh starts a new run. The nested format has no run that nests
            // again, so the recursion ends there.
            n = count('d');
            if (n == 1)
                out += std::to_string(p.day);
            else if (n == 2)
                out += pad(p.day, 2);
            else if (n == 3)
                out += kDayShort[weekday];
            else if (n == 4)
                out += kDayLong[weekday];
            else
                out += formatDateTime(kShortDateFormat, value), n = n >= 6 ? 6 : 5;
            lastWasHour = false;
            break;
        case 'h':
            n = count('h');
            out += n == 1 ? std::to_string(p.hour) : pad(p.hour, 2);
            lastWasHour = true;
            break;
        case 'n':
            n = count('n');
            out += n == 1 ? std::to_string(p.minute) : pad(p.minute, 2);
            lastWasHour = false;
            break;
        case 's':
            n = count('s');
            out += n == 1 ? std::to_string(p.second) : pad(p.second, 2);
            lastWasHour = false;
            break;
        case 'z':
            n = count('z');
            // A longer run of z's still gives the three digits once.
            out += n == 1 ? std::to_string(p.millisecond) : pad(p.millisecond, 3);
            lastWasHour = false;
            break;
        case 't':
            // One letter gives hours and minutes, two the long time; a third starts a new run.
            n = count('t');
            out += formatDateTime(n == 1 ? "hh:nn" : kLongTimeFormat, value);
            n = n >= 2 ? 2 : 1;
            break;
        case 'c':
            n = 1;
            out += dateTimeToStr(value);
            break;
        default:
            out += raw;
            n = 1;
            break;
        }
        i += n;
    }
    return out;
}

std::string dateToStr(DateTime value) { return formatDateTime(kShortDateFormat, value); }
std::string timeToStr(DateTime value) { return formatDateTime(kLongTimeFormat, value); }

std::string dateTimeToStr(DateTime value)
{
    const DateParts p = decodeDateTime(value);
    std::string s = dateToStr(value);
    // Milliseconds do not count here: half a second past midnight still prints the date alone.
    if (p.hour != 0 || p.minute != 0 || p.second != 0)
        s += " " + timeToStr(value);
    return s;
}

namespace {

// The C locale's white space, whatever the process locale holds.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads up to `maxDigits` digits; false when none.
bool readNumber(std::string_view s, size_t& i, int maxDigits, int& out)
{
    // The digit limit also keeps the int from overflowing. Extra digits stay unread for the caller
    // to trip over: in "123/01/2024" the day reads 12 and the "3" is not a separator.
    int digits = 0;
    out = 0;
    while (i < s.size() && digits < maxDigits && (s[i] >= '0' && s[i] <= '9')) {
        out = out * 10 + (s[i] - '0');
        ++i;
        ++digits;
    }
    return digits > 0;
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<DateTime> parse(std::string_view text, bool allowTime)
{
    text = trimBlanks(text);
    size_t i = 0;
    DateParts p;
    // The end of the text is tested before text[i++] reads the separator and steps over it.
    if (!readNumber(text, i, 2, p.day) || i >= text.size() || text[i++] != kDateSeparator)
        return std::nullopt;
    if (!readNumber(text, i, 2, p.month) || i >= text.size() || text[i++] != kDateSeparator)
        return std::nullopt;
    const size_t yearStart = i;
    if (!readNumber(text, i, 4, p.year))
        return std::nullopt;
    // The digits typed decide, not the value: "24" goes through the window, "0024" stays year 24.
    if (i - yearStart <= 2) {
        // Delphi's TwoDigitYearCenturyWindow of 50 around the current year.
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        const int current = tm.tm_year + 1900;
        // The window runs from 50 years back to 49 ahead. If the current year is 2024, it starts
        // at 1974: "80" gives 1980, and "24" gives 1924, which is too early and becomes 2024.
        int century = current - 50;
        int year = (century / 100) * 100 + p.year;
        if (year < century)
            year += 100;
        p.year = year;
    }
    if (i < text.size()) {
        // Trailing blanks were trimmed already, so a blank here means more text follows, and it
        // has to be a time.
        if (!allowTime || !isBlank(text[i]))
            return std::nullopt;
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (!readNumber(text, i, 2, p.hour) || i >= text.size() || text[i++] != kTimeSeparator)
            return std::nullopt;
        if (!readNumber(text, i, 2, p.minute))
            return std::nullopt;
        if (i < text.size() && text[i] == kTimeSeparator) {
            ++i;
            if (!readNumber(text, i, 2, p.second))
                return std::nullopt;
            if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
                ++i;
                if (!readNumber(text, i, 3, p.millisecond))
                    return std::nullopt;
            }
        }
        // Whatever is left over rejects the whole text, such as a fourth fraction digit.
        if (i != text.size())
            return std::nullopt;
    }
    // Only the shape was checked so far; 31/02/2024 or 25:30 gets this far and becomes nullopt
    // here.
    return encodeDateTime(p);
}

} // namespace

std::optional<DateTime> tryStrToDate(std::string_view text) { return parse(text, false); }
std::optional<DateTime> tryStrToDateTime(std::string_view text) { return parse(text, true); }

} // namespace orvek::platform
