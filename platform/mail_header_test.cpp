// Tests of the mail header texts: encoded words, mailboxes, the address check.
#include "platform/mail_header.h"

#include <gtest/gtest.h>

#include "platform/text_codec.h"

namespace orvek::platform {
namespace {

// Checks the header texts by decoding them again. decodeBase64 and decodeWords form a small reader
// that shares no code with the encoder, so the tests can compare what a recipient would see with
// the text that went in; plain mailbox and header forms are compared literally. A failed length
// check inside decodeWords is reported but does not stop the test that called it.
std::string decodeBase64(const std::string& text)
{
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        const auto pos = kAlphabet.find(c);
        // The '=' padding is not in the alphabet and ends the loop; leftover bits are dropped:
        // "TQ==" collects 12 bits, gives 0x4D and leaves four.
        if (pos == std::string::npos)
            break;
        value = value << 6 | unsigned(pos);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((value >> bits) & 0xFF);
        }
    }
    return out;
}

// Each word decoded on its own, as a reader that splits at blanks would.
std::vector<std::string> decodeWords(const std::string& encoded)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    while ((pos = encoded.find("=?UTF-8?B?", pos)) != std::string::npos) {
        // Ten is the length of "=?UTF-8?B?"; base64 has no '?', so the next "?=" closes this word.
        const std::size_t end = encoded.find("?=", pos + 10);
        out.push_back(decodeBase64(encoded.substr(pos + 10, end - pos - 10)));
        EXPECT_LE(end + 2 - pos, 75u) << "an encoded word is at most 75 characters";
        pos = end + 2;
    }
    return out;
}

TEST(MailHeaderTest, TextIsEncodedOnlyWhenItMustBe)
{
    EXPECT_EQ(encodeHeaderText("Log do Aplicativo"), "Log do Aplicativo");
    EXPECT_EQ(encodeHeaderText(""), "");
    // The long text has 40 + 30 + 8 + 100 + 2 = 180 bytes, which makes four words of 45 bytes,
    // each 72 characters long.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"accents", "[Orvek_Update] Atualização não concluída"},
        {"line break", "Assunto\r\nBcc: intruso@x.test"},
        {"looks encoded", "=?UTF-8?B?eA==?="},
        {"long with multibyte characters", std::string(40, 'a') + std::string(30, 'c') + "ção€" + std::string(100, 'z') + "ç"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string encoded = encodeHeaderText(c.text);
        EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
        std::string joined;
        for (const std::string& word : decodeWords(encoded)) {
            EXPECT_TRUE(isValidUtf8(word)) << "cut only between characters";
            joined += word;
        }
        EXPECT_EQ(joined, c.text);
    }
}

TEST(MailHeaderTest, Mailboxes)
{
    EXPECT_EQ(formatMailbox("", "a@b.test"), "<a@b.test>");
    EXPECT_EQ(formatMailbox("Orvek", "a@b.test"), "Orvek <a@b.test>");
    // '@' is one of the characters that force quotes, so an address used as a name is quoted.
    EXPECT_EQ(formatMailbox("log000@orvek.test", "log000@orvek.test"), "\"log000@orvek.test\" <log000@orvek.test>");
    EXPECT_EQ(formatMailbox("Say \"hi\"", "a@b.test"), "\"Say \\\"hi\\\"\" <a@b.test>");
    const std::string encoded = formatMailbox("João", "a@b.test");
    EXPECT_EQ(decodeWords(encoded), std::vector<std::string>{"João"});
    // Eleven is the blank, two angle brackets and eight characters of address.
    EXPECT_EQ(encoded.substr(encoded.size() - 11), " <a@b.test>");
    EXPECT_EQ(attachmentFileName("nota.xml"), "nota.xml");
    EXPECT_EQ(decodeWords(attachmentFileName("a\"b.xml")), std::vector<std::string>{"a\"b.xml"});
}

TEST(MailHeaderTest, LongHeadersAreFoldedBeforeBlanks)
{
    EXPECT_EQ(foldHeaderLine("Subject: Oi"), "Subject: Oi");
    EXPECT_EQ(foldHeaderLine(""), "");
    MailMessage m;
    m.fromAddress = "de@orvek.test";
    m.fromName = std::string(200, 'n'); // one long word: sent encoded, so it can be cut
    for (int i = 0; i < 40; ++i)
        m.to.push_back("destinatario" + std::to_string(i) + "@orvek.test");
    m.cc = {std::string(240, 'c') + "@x.test"}; // a single address longer than a line
    std::string palavras;
    for (int i = 0; palavras.size() < 1500; ++i)
        palavras += "palavra" + std::to_string(i) + " ";
    const struct {
        const char* name;
        std::string subject;
    } cases[] = {
        {"words", palavras},
        {"one word", std::string(1500, 'x')},
        {"accents", "Nota fiscal eletrônica nº " + std::string(700, 'a') + " ação " + palavras},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m.subject = c.subject;
        for (const std::string& header : messageHeaders(m, 0, "<id@orvek.test>")) {
            std::size_t start = 0;
            std::string unfolded;
            for (;;) {
                const std::size_t end = header.find("\r\n", start);
                const std::string line = header.substr(start, end == std::string::npos ? end : end - start);
                EXPECT_FALSE(line.empty());
                if (start > 0) {
                    EXPECT_EQ(line.front(), ' ') << "a continuation line starts with a blank";
                }
                if (line.find(std::string(240, 'c')) == std::string::npos) {
                    EXPECT_LE(line.size(), 78u) << line;
                }
                EXPECT_LE(line.size(), 998u);
                unfolded += line;
                if (end == std::string::npos)
                    break;
                start = end + 2;
            }
            if (header.rfind("Subject: ", 0) == 0 && c.subject == palavras) {
                EXPECT_EQ(unfolded, "Subject: " + palavras) << "unfolding gives the text back";
            }
            if (header.rfind("Subject: ", 0) == 0 && c.subject != palavras) {
                std::string joined;
                for (const std::string& word : decodeWords(unfolded))
                    joined += word;
                EXPECT_EQ(joined, c.subject);
            }
        }
    }
}

TEST(MailHeaderTest, UnsafeAddresses)
{
    EXPECT_FALSE(unsafeAddressReason("a@b.test").has_value());
    EXPECT_FALSE(unsafeAddressReason("").has_value());
    EXPECT_FALSE(unsafeAddressReason(std::string(247, 'a') + "@b.test").has_value());
    for (const std::string& bad : {std::string("a@b.test\r\nRCPT TO:<x@y>"), std::string("a@b.test\n"),
                                  std::string("a\0@b.test", 9), std::string("<a@b.test"), std::string("a@b.test>"),
                                  std::string(250, 'a') + "@b.test"})
        EXPECT_TRUE(unsafeAddressReason(bad).has_value()) << printableText(bad);
    EXPECT_EQ(printableText(std::string("a\r\n\0\x01", 5)), "a\\r\\n\\0\\x01");
}

TEST(MailHeaderTest, HeadersOfAMessage)
{
    MailMessage m;
    m.fromAddress = "de@orvek.test";
    m.fromName = "Orvek";
    m.to = {"a@orvek.test", "b@orvek.test"};
    m.subject = "Oi";
    m.readReceipt = true;
    const auto headers = messageHeaders(m, 0, "<id@orvek.test>");
    const std::vector<std::string> expectedTail = {"From: Orvek <de@orvek.test>", "To: <a@orvek.test>, <b@orvek.test>",
                                                   "Subject: Oi", "Message-ID: <id@orvek.test>",
                                                   "Disposition-Notification-To: <de@orvek.test>"};
    // Cc and Reply-To are empty and add no line, which leaves six. Fatal on a mismatch, because
    // the lines below index the vector.
    ASSERT_EQ(headers.size(), 6u);
    // Time 0 is formatted in local time, so zones west of Greenwich still show 31 December 1969.
    EXPECT_EQ(headers[0].rfind("Date: Thu, 01 Jan 1970 ", 0) == 0 || headers[0].rfind("Date: Wed, 31 Dec 1969 ", 0) == 0,
              true)
        << headers[0];
    EXPECT_EQ(std::vector<std::string>(headers.begin() + 1, headers.end()), expectedTail);
}

} // namespace
} // namespace orvek::platform
