// Tests of the TOrvekUtil date routines and the state time-zone table.
#include "foundation/orvek_util_calendario.h"

#include <gtest/gtest.h>

#include "foundation/erro_conversao.h"

namespace {

using orvek::platform::DateTime;
using orvek::platform::encodeDateTime;

// Compares the parsers with dates built directly from numbers, and the state table with sample
// codes. This helper dereferences the encoded result unchecked, so it must be given real dates.
DateTime data(int ano, int mes, int dia) { return *encodeDateTime({ano, mes, dia}); }

TEST(OrvekUtilCalendarioTest, StrToDateFormat)
{
    // Differs from the date of each valid row, so a fallback cannot pass for a successful parse.
    const DateTime padrao = data(2000, 1, 1);
    struct Caso {
        const char* nome;
        std::string texto;
        DateTime esperado;
    } casos[] = {
        {"válida", "15032024", data(2024, 3, 15)},
        {"31 de fevereiro", "31022024", padrao},
        {"letras no dia", "ab032024", padrao},
        {"vazio", "", padrao},
        {"curto demais", "1503", padrao},
        {"ano com branco", "010120 4", padrao},
        {"sinais não são números soltos", "1-032024", padrao},
        {"29 de fevereiro bissexto", "29022024", data(2024, 2, 29)},
        {"caracteres a mais ignorados", "1503202499", data(2024, 3, 15)},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_DOUBLE_EQ(TOrvekUtil::StrToDateFormat(caso.texto, padrao), caso.esperado);
    }
}

TEST(OrvekUtilCalendarioTest, AnsiDateStrToDateAndYear)
{
    EXPECT_DOUBLE_EQ(TOrvekUtil::AnsiDateStrToDate("2024-03-15"), data(2024, 3, 15));
    EXPECT_DOUBLE_EQ(TOrvekUtil::AnsiDateStrToDate("2024-3-5"), data(2024, 3, 5));
    // These fail at different steps: no dash at all, an impossible day, a missing part, trailing
    // text, an empty month and letters.
    for (const char* ruim : {"15/03/2024", "2024-02-30", "2024-03", "", "2024-03-15-1", "2024--3-15", "abcd-01-01"}) {
        SCOPED_TRACE(ruim);
        EXPECT_THROW(TOrvekUtil::AnsiDateStrToDate(ruim), EConvertError);
    }
    EXPECT_EQ(TOrvekUtil::QualAnoData(data(2024, 12, 31)), 2024);
    // Zero is a real date, at the end of 1899, and not a marker for "no date".
    EXPECT_EQ(TOrvekUtil::QualAnoData(0), 1899);
}

TEST(OrvekUtilCalendarioTest, GetFuso)
{
    EXPECT_EQ(TOrvekUtil::GetFuso("AC"), "-05:00");
    for (const char* uf : {"SP", "AL", "TO", "DF", "RS"})
        EXPECT_EQ(TOrvekUtil::GetFuso(uf), "-03:00") << uf;
    // Lower-case "sp" and "ac" miss their own entries and fall to the default.
    for (const char* uf : {"MT", "MS", "AM", "RO", "RR", "sp", "ac", "", "XX"})
        EXPECT_EQ(TOrvekUtil::GetFuso(uf), "-04:00") << uf;
}

} // namespace
