// TOrvekUtil: date routines and the UTC offset of each Brazilian state.
#pragma once

#include <cstdint>
#include <string>

#include "platform/date_time.h"

namespace TOrvekUtil {

// The year of the date. Does no IO.
int32_t QualAnoData(orvek::platform::DateTime aData);

// Parses "YYYY-MM-DD" (year, month and day separated by "-"; one- or two-digit
// month and day, surrounding blanks allowed). Raises EConvertError naming the
// text when it is no such valid date.
orvek::platform::DateTime AnsiDateStrToDate(const std::string& AnsiDate);

// Day from characters 1-2, month from 3-4 and year from 5-8 of pStr (ddmmyyyy,
// no separators), each a decimal number; pDefault when a part is not a number
// or the three form no valid date. Never raises.
orvek::platform::DateTime StrToDateFormat(const std::string& pStr, orvek::platform::DateTime pDefault);

// The UTC offset of a state by its exact upper-case code: "-05:00" for AC,
// "-03:00" for AL AP BA CE DF ES GO MA MG PA PB PE PI PR RJ RN RS SC SE SP TO,
// "-04:00" for everything else (AM RO RR MS MT, lower case, ""). No daylight
// saving time.
std::string GetFuso(const std::string& aUF);

} // namespace TOrvekUtil
