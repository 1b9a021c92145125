// Tests of the TOrvekUtil MD5, GUID and colour routines.
#include "foundation/orvek_util_digest.h"

#include <gtest/gtest.h>

#include <regex>

#include "foundation/erro_conversao.h"

namespace {

TEST(OrvekUtilDigestTest, Md5OfAsciiAndNonAsciiText)
{
    // Empty text has a digest of its own; the function's "" result is kept for a failed digest
    // call.
    EXPECT_EQ(TOrvekUtil::MD5(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(TOrvekUtil::MD5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // Non-ASCII codes hash as "?", one per UTF-16 code.
    EXPECT_EQ(TOrvekUtil::MD5("ç"), TOrvekUtil::MD5("?"));
    // The emoji lies outside the 16-bit range, so UTF-16 stores it as two codes and it hashes as
    // two "?".
    EXPECT_EQ(TOrvekUtil::MD5("a😀"), TOrvekUtil::MD5("a??"));
}

TEST(OrvekUtilDigestTest, GuidInRegistryForm)
{
    const std::string a = TOrvekUtil::GetGUID();
    const std::string b = TOrvekUtil::GetGUID();
    EXPECT_TRUE(std::regex_match(a, std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})")))
        << a;
    EXPECT_EQ(a.size(), 38u);
    EXPECT_NE(a, b);
}

TEST(OrvekUtilDigestTest, Colours)
{
    // Held as 0x0080FF: red 255 in the low byte, green 128 above it, blue 0 on top.
    const TOrvekUtil::TColor laranja = TOrvekUtil::HexToTColor("FF8000");
    EXPECT_EQ(laranja & 0xFF, 255);
    EXPECT_EQ((laranja >> 8) & 0xFF, 128);
    EXPECT_EQ((laranja >> 16) & 0xFF, 0);
    EXPECT_EQ(TOrvekUtil::ColorToHex(laranja), "FF8000");
    // The top byte FF makes the colour a negative number, yet it must not reach the text.
    EXPECT_EQ(TOrvekUtil::ColorToHex(static_cast<TOrvekUtil::TColor>(0xFF123456)), "563412");
    EXPECT_EQ(TOrvekUtil::HexToTColor("0a0B0c"), 0x0C0B0A);
    EXPECT_EQ(TOrvekUtil::HexToTColor("01020F"), 0x0F0201);
    EXPECT_EQ(TOrvekUtil::HexToTColor("01020"), 0x000201) << "a pair cut short reads what is left";
    EXPECT_EQ(TOrvekUtil::HexToTColor("0102030405"), 0x030201) << "characters after the sixth are ignored";
    // In "" and "0102" a pair is empty. The others fail on a character: "#" in the first pair, "G"
    // in the first pair, and the blank in the second pair of "00 000", which is not skipped.
    for (const char* ruim : {"", "0102", "#FF8000", "GG0000", "00 000"}) {
        SCOPED_TRACE(ruim);
        EXPECT_THROW(TOrvekUtil::HexToTColor(ruim), EConvertError);
    }
}

} // namespace
