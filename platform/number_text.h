// Whole numbers read from text the way the Delphi run-time reads them.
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

} // namespace orvek::platform
