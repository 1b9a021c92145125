// Numbers read from and written to text: whole numbers the way the Delphi
// run-time reads them, and floating-point numbers with "." whatever the
// process locale says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvek::platform {

// Leading blanks, an optional sign, then decimal digits, or "$"/"0x" and
// hexadecimal digits; nothing may follow. nullopt on anything else or when the
// value does not fit.
std::optional<int32_t> tryStrToInt(std::string_view text);
std::optional<int64_t> tryStrToInt64(std::string_view text);

// An optional sign, then a decimal number with "." as the point and an
// optional exponent ("1.5", "-2e3", ".5"), or "inf"/"infinity"/"nan"; nothing
// may precede or follow. Never reads the process locale. nullopt otherwise.
std::optional<double> tryStrToFloat(std::string_view text);

// The shortest text of at most 15 significant digits that reads back as
// `value` would print with "%.15g" in the C locale ("1.5", "1e+20", "inf").
// Never reads the process locale.
std::string floatToText(double value);

} // namespace orvek::platform
