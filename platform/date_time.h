// Delphi-model date-times (days since 1899-12-30, local time) and the fixed
// Brazilian format settings the kit uses whatever the process locale is.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace orvek::platform {

// Whole part: days since 30/12/1899; fraction: time of day. 0 is "no date".
using DateTime = double;

inline constexpr std::string_view kShortDateFormat = "dd/mm/yyyy";
inline constexpr std::string_view kLongTimeFormat = "hh:nn:ss";
inline constexpr char kDateSeparator = '/';
inline constexpr char kTimeSeparator = ':';
inline constexpr char kDecimalSeparator = ',';
inline constexpr char kThousandSeparator = '.';

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// nullopt when the parts are no valid calendar date or time of day.
std::optional<DateTime> encodeDateTime(const DateParts& parts);
DateParts decodeDateTime(DateTime value);

// The moment local time reads `fields` (tm_isdst ignored: as the zone's rules
// were then; in an hour a clock change repeats, either reading), normalised as
// mktime does. Unlike mktime it does not read the zone file again on every
// call, which costs a file lookup each time: one for every entry of a large
// archive.
std::time_t localTimeToTime(const std::tm& fields);

// Local wall-clock conversions (the TZ of the process).
DateTime fromTimePoint(std::chrono::system_clock::time_point tp);
std::chrono::system_clock::time_point toTimePoint(DateTime value);
DateTime nowDateTime();

// Delphi FormatDateTime: d dd ddd dddd ddddd m mm mmm mmmm yy yyyy h hh n nn
// s ss z zzz t tt c, "/" and ":" as the Brazilian separators, text in '...' or
// "..." copied as it stands. "m" right after an hour is minutes, as in Delphi.
std::string formatDateTime(std::string_view format, DateTime value);

std::string dateToStr(DateTime value);      // dd/mm/yyyy
std::string timeToStr(DateTime value);      // hh:nn:ss
std::string dateTimeToStr(DateTime value);  // date, then " hh:nn:ss" unless the time is 00:00:00

// Parse dd/mm/yyyy (also d/m/yy with the Delphi two-digit-year window) and an
// optional time " hh:nn[:ss[.zzz]]". nullopt on anything else.
std::optional<DateTime> tryStrToDate(std::string_view text);
std::optional<DateTime> tryStrToDateTime(std::string_view text);

} // namespace orvek::platform
