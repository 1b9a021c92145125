// Tests of the text codecs used for the maker's files.
#include "platform/text_codec.h"

#include <gtest/gtest.h>

namespace orvek::platform {
namespace {

// Checks the codecs with small byte samples whose results are known. Decoding is compared both by
// the encoding it reports and by its UTF-8 text, then files are decoded and encoded again to show
// that the bytes survive. The last test covers surrogate pairs and malformed UTF-8.
TEST(TextCodecTest, DetectsEncodings)
{
    struct Row {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        std::string text;
    } rows[] = {
        {"plain ascii", "a=1", TextEncoding::kUtf8, "a=1"},
        {"utf-8", "Estação", TextEncoding::kUtf8, "Estação"},
        {"utf-8 bom", "\xEF\xBB\xBFx=ç", TextEncoding::kUtf8Bom, "x=ç"},
        {"cp1252", "Esta\xE7\xE3o \x80", TextEncoding::kCp1252, "Estação €"},
        {"utf-16le bom", std::string("\xFF\xFE" "a\0=\0\xE7\0", 8), TextEncoding::kUtf16LeBom, "a=ç"},
        {"empty", "", TextEncoding::kUtf8, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DecodedText d = decodeText(row.bytes);
        EXPECT_EQ(d.encoding, row.encoding);
        EXPECT_EQ(d.text, row.text);
    }
}

TEST(TextCodecTest, EncodesBackToTheSameBytes)
{
    // 0x80 and 0x9F are the two ends of the CP1252 table. The UTF-16 literal needs its length,
    // since its zero bytes would otherwise end it.
    const std::string samples[] = {"Esta\xE7\xE3o \x80\x9F", std::string("\xFF\xFE" "a\0\xE7\0\r\0\n\0", 10),
                                   "\xEF\xBB\xBF" "ação", "plain"};
    for (const std::string& bytes : samples) {
        const DecodedText d = decodeText(bytes);
        EXPECT_EQ(encodeText(d.text, d.encoding), bytes);
    }
    // The check mark has no CP1252 byte, so it becomes '?'.
    EXPECT_EQ(encodeText("€ ✓", TextEncoding::kCp1252), "\x80 ?");
}

TEST(TextCodecTest, Utf16RoundTripsAndCountsCodeUnits)
{
    EXPECT_EQ(utf8ToUtf16("aç€"), u"aç€");
    EXPECT_EQ(utf8ToUtf16("😀").size(), 2u);
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16("Ça 😀")), "Ça 😀");
    // A lead byte with nothing after it gives one U+FFFD.
    EXPECT_EQ(utf8ToUtf16("\xC3"), u"\uFFFD");
    EXPECT_FALSE(isValidUtf8("\xC0\xAF")); // overlong '/'
}

} // namespace
} // namespace orvek::platform
