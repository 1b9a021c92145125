// Tests of the string scrambler: worked examples and round trips.
#include "foundation/orvek_util_criptografia.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/deploy_settings.h"
#include "platform/text_codec.h"
#include "testing/scoped_orvek_root.h"

namespace {

using orvek::platform::utf8ToUtf16;

// The key of the example deployment file; its first characters are 'K' (75) and '7' (55).
std::u16string exampleKey()
{
    auto key = TOrvekUtil::ChaveCriptografia();
    EXPECT_TRUE(key.ok()) << key.status();
    return key.valueOr(u"");
}

TEST(CriptografiaTest, WorkedExamples)
{
    orvek::testing::ScopedOrvekRoot root;
    const std::u16string key = exampleKey();
    ASSERT_EQ(key.size(), 68u);
    struct Row {
        const char* name;
        std::u16string clear;
        uint8_t start;
        std::u16string scrambled;
    } rows[] = {
        // '1' = 49, P = 16: m = 65; 65 xor 'K'(75) = 10 -> "0A".
        {"one digit", u"1", 0x10, u"00100A"},
        // '1' = 49, P = 0: m = 49; 49 xor 75 = 122 (7A); P = 122.
        // '2' = 50: m = (50 + 122) mod 255 = 172; 172 xor '7'(55) = 155 (9B).
        {"two digits", u"12", 0x00, u"00007A9B"},
        // 'È' = 200, P = 100: m = 300 mod 255 = 45 (not 300 mod 256); 45 xor 75 = 102 (66).
        {"modulo 255", u"\u00C8", 100, u"006466"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TOrvekUtil::EmbaralharComChave(row.clear, key, row.start), row.scrambled);
        EXPECT_EQ(TOrvekUtil::RestaurarComChave(row.scrambled, key), row.clear);
    }
}

TEST(CriptografiaTest, MalformedScrambledTextsRestoreToSomething)
{
    orvek::testing::ScopedOrvekRoot root;
    struct Row {
        const char* name;
        const char* in;
        std::string out;
    } rows[] = {
        // S = 16, missing pair = 0: d = 0 xor 75 = 75; 16 < 75 -> 75 - 16 = 59 (';').
        {"start only", "0010", ";"},
        {"odd length ignores its last digit", "00100AF", "1"},
        {"lower-case hex", "00100a", "1"},
        // Non-hex start counts as 0; pair 0A: d = 10 xor 75 = 65; 0 < 65 -> 'A'.
        {"non-hex start", "ZZZZ0A", "A"},
        // S = 7: d = 75; 7 < 75 -> 68 ('D').
        {"one character", "7", "D"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TOrvekUtil::Criptografia("D", row.in), row.out);
    }
}

TEST(CriptografiaTest, RoundTripsWhateverTheStartValue)
{
    orvek::testing::ScopedOrvekRoot root;
    const std::u16string key = exampleKey();
    std::u16string all;
    for (char16_t c = 1; c <= 254; ++c)
        all += c;
    for (int start = 0; start <= 255; ++start)
        ASSERT_EQ(TOrvekUtil::RestaurarComChave(TOrvekUtil::EmbaralharComChave(all, key, uint8_t(start)), key), all)
            << "start " << start;

    for (const std::string clear : {"12345678000190", "15/03/2024", "Orvek_Update13", "senha çã", "x"}) {
        const std::string a = TOrvekUtil::Criptografia("C", clear);
        EXPECT_EQ(a.size(), 4 + 2 * utf8ToUtf16(clear).size());
        EXPECT_EQ(a.substr(0, 2), "00");
        EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF"), std::string::npos) << a;
        EXPECT_EQ(TOrvekUtil::Criptografia("D", a), clear);
    }
}

TEST(CriptografiaTest, ModesAreExactAndEmptyStaysEmpty)
{
    orvek::testing::ScopedOrvekRoot root;
    for (const char* mode : {"c", "d", "", "X", "CC"})
        EXPECT_EQ(TOrvekUtil::Criptografia(mode, "abc"), "") << mode;
    EXPECT_EQ(TOrvekUtil::Criptografia("C", ""), "");
    EXPECT_EQ(TOrvekUtil::Criptografia("D", ""), "");
}

TEST(CriptografiaTest, CheckedFormRefusesWhatCannotComeBack)
{
    orvek::testing::ScopedOrvekRoot root;
    for (const std::string& bad : {std::string("a\0b", 3), std::string("\xC3\xBF"), std::string("€")}) {
        auto r = TOrvekUtil::CriptografiaVerificada("C", bad);
        EXPECT_FALSE(r.ok()) << bad;
    }
    EXPECT_TRUE(TOrvekUtil::CriptografiaVerificada("C", "ok").ok());
}

TEST(CriptografiaTest, MissingOrMalformedKeyIsAClearError)
{
    struct Row {
        const char* name;
        std::optional<std::string> key;
        const char* message;
    } rows[] = {
        {"missing", std::nullopt, "[Seguranca] Chave"},
        {"short", std::string("ABC"), "68"},
        {"code above 255", std::string(67, 'A') + "€", "1..255"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        orvek::testing::ScopedOrvekRoot root;
        root.setDeploy("Seguranca", "Chave", row.key.value_or(""));
        auto r = TOrvekUtil::CriptografiaVerificada("C", "123");
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.status().message().find("Orvek_Deploy.ini"), std::string::npos) << r.status();
        EXPECT_NE(r.status().message().find(row.message), std::string::npos) << r.status();
        EXPECT_EQ(TOrvekUtil::Criptografia("C", "123"), "");
    }
}

TEST(CriptografiaTest, KeyIsTakenAsCodesNotUtf8Bytes)
{
    orvek::testing::ScopedOrvekRoot root;
    // The example key ends in 'Ç' (199): two UTF-8 bytes, one key code.
    const std::u16string key = exampleKey();
    EXPECT_EQ(key.back(), u'\u00C7');
    // The 68th character of a text uses that last key code: for 68 blanks with
    // start 0 the 68th pair is (32 + P) mod 255 xor 199.
    const std::u16string clear(68, u' ');
    const std::u16string out = TOrvekUtil::EmbaralharComChave(clear, key, 0);
    ASSERT_EQ(out.size(), 4u + 136u);
    const unsigned p67 = std::stoul(std::string(out.begin() + 4 + 2 * 66, out.begin() + 4 + 2 * 67), nullptr, 16);
    const unsigned p68 = std::stoul(std::string(out.begin() + 4 + 2 * 67, out.end()), nullptr, 16);
    EXPECT_EQ(p68, ((32 + p67) % 255) ^ 199u);
    // And the 69th character wraps back to key position 1 ('K').
    const std::u16string out69 = TOrvekUtil::EmbaralharComChave(std::u16string(69, u' '), key, 0);
    const unsigned q69 = std::stoul(std::string(out69.end() - 2, out69.end()), nullptr, 16);
    EXPECT_EQ(q69, ((32 + p68) % 255) ^ 75u);
}

TEST(CriptografiaTest, ARestoreUnderAnotherKeyIsNamedAsAKeyMismatch)
{
    orvek::testing::ScopedOrvekRoot root;
    using TOrvekUtil::TValorRestaurado;
    const std::u16string key = exampleKey();
    const struct {
        const char* clear;
        TValorRestaurado tipo;
    } rows[] = {
        {"11222333000181", TValorRestaurado::vrDocumento},
        {"12ABC34501DE35", TValorRestaurado::vrDocumento},
        {"52998224725", TValorRestaurado::vrDocumento},
        {"postgres", TValorRestaurado::vrTexto},
        {"senha çã 1", TValorRestaurado::vrTexto},
    };
    auto restore = [](const std::string& stored, TValorRestaurado tipo) {
        return TOrvekUtil::RestaurarConferido(stored, tipo, "C:\\X\\A.INI", "Geral", "CNPJ");
    };
    std::vector<std::string> stored;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.clear);
        for (int start : {0, 77, 255}) {
            stored.push_back(orvek::platform::utf16ToUtf8(
                TOrvekUtil::EmbaralharComChave(utf8ToUtf16(row.clear), key, uint8_t(start))));
            auto r = restore(stored.back(), row.tipo);
            ASSERT_TRUE(r.ok()) << r.status();
            EXPECT_EQ(*r, row.clear);
        }
    }
    EXPECT_EQ(restore("", TValorRestaurado::vrDocumento).valueOr("x"), "");
    // Stored right but no valid document: the same refusal, the key being the likely cause.
    EXPECT_FALSE(restore(TOrvekUtil::Criptografia("C", "11222333000182"), TValorRestaurado::vrDocumento).ok());
    // 0x4A xor the first key code (75) is 1: a control character.
    EXPECT_FALSE(restore("00004A", TValorRestaurado::vrTexto).ok());
    // What the scramble never writes is no scrambled value at all, whatever
    // it would restore to: a password stored in the clear, a cut value.
    for (const char* naoEmbaralhado : {"NAOHEX", "senha123", "00", "00FF4", "FFFF4A4A", "00 4A4A", "0000\n4A"}) {
        SCOPED_TRACE(naoEmbaralhado);
        auto r = restore(naoEmbaralhado, TValorRestaurado::vrTexto);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.status().message().find("[Geral] CNPJ não é um valor embaralhado"), std::string::npos)
            << r.status();
    }

    root.setAnotherScramblerKey();
    size_t i = 0;
    for (const auto& row : rows)
        for (int n = 0; n < 3; ++n, ++i) {
            SCOPED_TRACE(stored[i]);
            auto r = restore(stored[i], row.tipo);
            ASSERT_FALSE(r.ok());
            const std::string& m = r.status().message();
            EXPECT_EQ(m.rfind("\"C:\\X\\A.INI\": [Geral] CNPJ não restaura um ", 0), 0u) << m;
            EXPECT_NE(m.find("a chave [Seguranca] Chave de \"" + orvek::platform::DeploySettings::nativePath().string() +
                             "\" não confere"),
                      std::string::npos)
                << m;
        }
    EXPECT_EQ(restore("", TValorRestaurado::vrTexto).valueOr("x"), "");

    root.setDeploy("Seguranca", "Chave", "");
    auto semChave = restore(stored[0], TValorRestaurado::vrDocumento);
    ASSERT_FALSE(semChave.ok());
    EXPECT_NE(semChave.status().message().find("[Geral] CNPJ não pode ser restaurado: "), std::string::npos);
}

} // namespace
