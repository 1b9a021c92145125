// Tests of the named validation patterns.
#include "foundation/expressao_regular.h"

#include <gtest/gtest.h>

namespace {

// Names are matched byte for byte and the stored pattern comes back as written, so changing a
// pattern in the table breaks this test.
TEST(ExpressaoRegularTest, LookupByExactName)
{
    EXPECT_EQ(TExpressaoRegular::Validar("ER8"), "[0-9]{0}|[0-9]{14}");
    EXPECT_EQ(TExpressaoRegular::Validar("ER55"), "3\\.0");
    EXPECT_EQ(TExpressaoRegular::Validar("VEMAIL"), "(^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]+$)");
    EXPECT_EQ(TExpressaoRegular::Validar("ER36"), "[!-\u00FF]{1}[ -\u00FF]{0,}[!-\u00FF]{1}|[!-\u00FF]{1}");
    // The table holds this pattern as a raw literal; here each backslash is doubled to give the
    // same text.
    EXPECT_EQ(TExpressaoRegular::Validar("CNPJCPF"),
              "(^(\\d{2}.\\d{3}.\\d{3}/\\d{4}-\\d{2})|(\\d{14})$)|(^(\\d{3}.\\d{3}.\\d{3}-\\d{2})|(\\d{11})$)");
    // Near misses: other case, a padded number, rows of the table left empty (ER14, ER20), a
    // number past the last ER rule, row 80 under a number instead of its name VEMAIL, the empty
    // name and a leading space.
    for (const char* ausente : {"er8", "ER08", "ER14", "ER20", "ER61", "ER80", "", " ER8", "vemail"}) {
        SCOPED_TRACE(ausente);
        EXPECT_EQ(TExpressaoRegular::Validar(ausente), "");
        // An unknown name is refused before any matching, so the result is false whatever the
        // text.
        EXPECT_FALSE(TExpressaoRegular::Encontra(ausente, "1"));
    }
    // Rebuilds the name of each row from 0 to 80 and counts those that have a pattern. Rows 0 and
    // 80 have names of their own, the others are "ER" plus the number without padding.
    int preenchidas = 0;
    for (int linha = 0; linha <= 80; ++linha)
        preenchidas += !TExpressaoRegular::Validar(linha == 0 ? "CNPJCPF" : linha == 80 ? "VEMAIL" : "ER" + std::to_string(linha)).empty();
    // Must change together with the size of kRegras when a rule is added or removed.
    EXPECT_EQ(preenchidas, 32);
}

// One row of the table below: a rule, a text and the result expected from ConfereInteiro. A false
// row says nothing about Encontra, which may still find a match inside the text.
struct Caso {
    // Must be an existing name. ConfereInteiro returns false for an unknown one, so a misspelt
    // name in a row that expects false would pass unnoticed.
    const char* regra;
    const char* texto;
    bool inteiro; // does the whole text match?
};

// Whole-field matches and non-matches of every pattern.
const Caso kCasos[] = {
    {"CNPJCPF", "12.345.678/0001-95", true},
    {"CNPJCPF", "12345678000195", true},
    {"CNPJCPF", "123.456.789-09", true},
    {"CNPJCPF", "12345678909", true},
    {"CNPJCPF", "12a345b678/0001-95", true}, // the points stand for any character
    {"CNPJCPF", "1234567890", false},
    {"ER1", "2024-02-29T23:59:59-03:00", true},
    {"ER1", "2023-02-29T10:00:00-03:00", false},
    {"ER1", "2024-04-31T10:00:00-03:00", false},
    {"ER1", "2024-04-30T10:00:00+12:00", true},
    {"ER1", "2024-04-30T10:00:00-12:00", false},
    {"ER1", "2024-01-15T24:00:00-03:00", false},
    {"ER1", "2024-01-15T10:00:00,05:00", true},
    {"ER2", "12", true},
    {"ER2", "1", false},
    {"ER3", "1234567", true},
    {"ER3", "123456", false},
    {"ER4", "12345678901234567890123456789012345678901234", true},
    {"ER4", "1234567890123456789012345678901234567890123", false},
    {"ER5", "12345678901234", true},
    {"ER5", "1234567890123", false},
    {"ER6", "123456", true},
    {"ER6", "12345", false},
    {"ER7", "123", true},
    {"ER7", "123456789012345", false},
    {"ER8", "", true},
    {"ER8", "12345678901234", true},
    {"ER8", "1234567890123", false},
    {"ER9", "", true},
    {"ER9", "12345678909", true},
    {"ER9", "1234567890", false},
    {"ER10", "12345678901", true},
    {"ER10", "12", false},
    {"ER11", "2000-02-29", true},
    {"ER11", "2100-02-28", false},
    {"ER11", "2024-12-31", true},
    {"ER11", "2024-13-01", false},
    {"ER12", "0", true},
    {"ER12", "0.50", true},
    {"ER12", "999.99", true},
    {"ER12", "1000.00", false},
    {"ER12", "01.00", false},
    {"ER13", "12.345", true},
    {"ER13", "12.34", false},
    {"ER21", "12345678901.1234", true},
    {"ER21", "123456789012", false},
    {"ER27", "1234567890123.12", true},
    {"ER27", "12345678901234", false},
    {"ER30", "ISENTO", true},
    {"ER30", "", true},
    {"ER30", "isento", false},
    {"ER34", "999", true},
    {"ER34", "0999", false},
    {"ER36", "a b", true},
    {"ER36", "ÿ", true},
    {"ER36", " a", false},
    {"ER36", "a\u0100", false},
    {"ER40", "12345678", true},
    {"ER40", "1234567", false},
    {"ER45", "ABC123", true},
    {"ER45", "AbC", false},
    {"ER47", "CTe12345678901234567890123456789012345678901234", true},
    {"ER47", "CTE12345678901234567890123456789012345678901234", false},
    {"ER48", "1001", true},
    {"ER48", "1000", false},
    {"ER48", "4001", false},
    {"ER53", "123456789012", true},
    {"ER53", "12345678901", false},
    {"ER54", "23:59:59", true},
    {"ER54", "24:00:00", false},
    {"ER55", "3.0", true},
    {"ER55", "3x0", false},
    {"ER56", "999999", true},
    {"ER56", "0", false},
    {"ER57", "1234567890", true},
    {"ER57", "12345678901", false},
    {"ER58", "123456789", true},
    {"ER58", "12345678", false},
    {"ER59", "M", true},
    {"ER59", "m", false},
    {"ER60", "ND", true},
    {"ER60", "2024", true},
    {"ER60", "nd", false},
    {"VEMAIL", "nome.sobrenome+tag@exemplo.com.br", true},
    {"VEMAIL", "nome@exemplo", false},
    {"VEMAIL", "nome @exemplo.com", false},
    {"VEMAIL", "a@b.c d", false},
};

// The match has to reach the end of the text, so PCRE2 goes on to later alternatives when an
// earlier one stops short: for ER12 and "0.50" the first alternative takes just "0", and the
// second, 0\.[0-9]{2}, takes it all.
TEST(ExpressaoRegularTest, WholeFieldMatchOfEveryPattern)
{
    for (const Caso& caso : kCasos) {
        SCOPED_TRACE(std::string(caso.regra) + " / " + caso.texto);
        EXPECT_EQ(TExpressaoRegular::ConfereInteiro(caso.regra, caso.texto), caso.inteiro);
        // A whole match is also a match somewhere, but not the reverse: ER7 refuses the 15 digits
        // as a whole, yet a search finds 14 of them. That is why false rows are not checked with
        // Encontra.
        if (caso.inteiro) {
            EXPECT_TRUE(TExpressaoRegular::Encontra(caso.regra, caso.texto));
        }
    }
}

TEST(ExpressaoRegularTest, SearchAnywhere)
{
    // Unanchored patterns accept a text that merely holds a match.
    EXPECT_TRUE(TExpressaoRegular::Encontra("ER2", "ab12cd"));
    // Two digits are there, but not side by side.
    EXPECT_FALSE(TExpressaoRegular::Encontra("ER2", "a1b2"));
    // ER8 and ER9 match the empty string, so a plain search accepts every text...
    EXPECT_TRUE(TExpressaoRegular::Encontra("ER8", "qualquer"));
    // ...while a search that refuses empty matches wants the run of digits.
    EXPECT_FALSE(TExpressaoRegular::EncontraNaoVazio("ER8", "qualquer 123"));
    // The empty alternative is refused at each position, so the search moves on to offset 5, where
    // the 14 digits start. The final point does not matter, as ER8 has no anchor.
    EXPECT_TRUE(TExpressaoRegular::EncontraNaoVazio("ER8", "CNPJ 12345678000195."));
    EXPECT_TRUE(TExpressaoRegular::EncontraNaoVazio("ER9", "x12345678909"));
    // CNPJCPF is anchored at one end per alternative.
    EXPECT_TRUE(TExpressaoRegular::Encontra("CNPJCPF", "texto 12345678909"));
    // The bare digits must end the text and the punctuated forms must start it; " fim" rules out
    // the first and "texto" the second.
    EXPECT_FALSE(TExpressaoRegular::Encontra("CNPJCPF", "texto 12345678909 fim"));
    // VEMAIL is anchored at both ends.
    EXPECT_FALSE(TExpressaoRegular::Encontra("VEMAIL", "de: a@b.com"));
    // The same address without the prefix matches, so the refusal above comes from the anchor and
    // not from the address.
    EXPECT_TRUE(TExpressaoRegular::Encontra("VEMAIL", "a@b.com"));
    // Invalid UTF-8 is refused, not read past.
    EXPECT_FALSE(TExpressaoRegular::Encontra("ER2", std::string("12\xC3", 3)));
}

} // namespace
