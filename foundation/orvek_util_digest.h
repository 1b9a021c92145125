// TOrvekUtil: MD5 digest, new GUIDs and colour conversion.
#pragma once

#include <cstdint>
#include <string>

namespace TOrvekUtil {

// A colour held as 0x00BBGGRR (red is the lowest byte).
using TColor = int32_t;

// The MD5 digest of texto as 32 upper-case hexadecimal digits. The text is
// hashed in 7-bit ASCII, one byte per UTF-16 code, codes above 127 as "?", the
// way the maker's programs hash it, so digests match theirs. Does no IO.
std::string MD5(const std::string& texto);

// A new random GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case, 38
// characters); "" when none can be made.
std::string GetGUID();

// Six upper-case hexadecimal digits: red, green, blue. The top byte is ignored.
std::string ColorToHex(TColor Color);

// The reverse of ColorToHex: characters 1-2 red, 3-4 green, 5-6 blue (either
// case; a pair cut short by the end of the text is read as what is left).
// Raises EConvertError naming the text when a pair is empty (fewer than 5
// characters) or not hexadecimal. No leading "#".
TColor HexToTColor(const std::string& sColor);

} // namespace TOrvekUtil
