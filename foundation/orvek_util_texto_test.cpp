// Tests of the TOrvekUtil text and number routines.
#include "foundation/orvek_util_texto.h"

#include <gtest/gtest.h>

namespace {

using namespace TOrvekUtil;

TEST(OrvekUtilTextoTest, LocateStringList)
{
    // "ab" lies inside "xab" but begins "ABC", so the same search text gives 0 in one mode and 1
    // in the other. A mix-up of the modes would show in the first two rows.
    const std::vector<std::string> lista{"xab", "ABC"};
    struct Caso {
        const char* nome;
        std::string procurado;
        TModeBusca modo;
        int32_t esperado;
    } casos[] = {
        {"exato acha em qualquer lugar", "ab", TModeBusca::tmExato, 0},
        {"like acha no começo", "ab", TModeBusca::tmLike, 1},
        {"caixa ignorada", "XA", TModeBusca::tmLike, 0},
        {"vazio no like casa o primeiro", "", TModeBusca::tmLike, 0},
        {"vazio no exato não casa", "", TModeBusca::tmExato, -1},
        {"ausente", "zz", TModeBusca::tmExato, -1},
        {"maior que o item", "abcd", TModeBusca::tmLike, -1},
    };
    // The trace names the row in a failure message, and EXPECT_EQ lets the remaining rows run.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(LocateStringList(lista, caso.procurado, caso.modo), caso.esperado);
    }
    // An empty text matches the first item in this mode, but here there is no first item, so the
    // result must still be -1.
    EXPECT_EQ(LocateStringList({}, "", TModeBusca::tmLike), -1);
}

TEST(OrvekUtilTextoTest, TextRoutinesTable)
{
    // The routines run while the table is being built, since obtido is filled by the calls in the
    // rows. The loop below just compares, so a crash inside a routine would come before any row
    // name is traced.
    struct Caso {
        const char* nome;
        std::string obtido;
        // The OnlyNumber row mixes in "²" and an Arabic-Indic digit, which must be dropped: ASCII
        // digits alone count. The rows that count UTF-16 use accented letters, where a count of
        // bytes would give another result.
        std::string esperado;
    } casos[] = {
        {"RemoveEspaco repete", RemoveEspaco("a     b", "  "), "a b"},
        {"RemoveEspaco vazio", RemoveEspaco("a  b", ""), "a  b"},
        {"RemoveEspaco um branco", RemoveEspaco("a   b", " "), "a   b"},
        {"RemoveEspaco outro texto", RemoveEspaco("axxxxb", "xx"), "a  b"},
        {"Retira apara e tira uma", RetiraBarraUltimoDigito("  C:\\X\\\\  "), "C:\\X\\"},
        {"Retira barra sozinha", RetiraBarraUltimoDigito("/"), ""},
        {"Retira vazio", RetiraBarraUltimoDigito("   "), ""},
        {"Retira sem barra", RetiraBarraUltimoDigito(" C:\\X "), "C:\\X"},
        {"Insere", InsereBarraUltimoDigito("C:\\X"), "C:\\X\\"},
        {"Insere já tem", InsereBarraUltimoDigito("C:\\X\\"), "C:\\X\\"},
        {"Insere vazio", InsereBarraUltimoDigito(""), "\\"},
        {"Insere após barra normal", InsereBarraUltimoDigito("a/"), "a/\\"},
        {"Insere não apara", InsereBarraUltimoDigito("a "), "a \\"},
        {"strQuebraLinha", strQuebraLinha(), "#13#10"},
        {"QuebraLinha", QuebraLinha(), "\r"},
        {"OnlyNumber", OnlyNumber("a1b²2٣3"), "123"},
        {"OnlyNumber sem dígitos", OnlyNumber("abc"), ""},
        {"OnlyNumberNoEmpty", OnlyNumberNoEmpty("abc"), "0"},
        {"OnlyNumberNoEmpty com dígitos", OnlyNumberNoEmpty("(11) 98"), "1198"},
        {"OnlyDecimalNoEmpty", OnlyDecimalNoEmpty("-1.234,56"), "1234,56"},
        {"OnlyDecimalNoEmpty vazio", OnlyDecimalNoEmpty("R$ -."), "0"},
        {"StrZerosEsquerda não corta", StrZerosEsquerda("123", 2), "123"},
        {"StrZerosEsquerda completa", StrZerosEsquerda("123", 5), "00123"},
        {"StrZerosEsquerda vazio", StrZerosEsquerda("", 3), "000"},
        {"StrZerosEsquerda conta UTF-16", StrZerosEsquerda("ção", 4), "0ção"},
        {"Preenche limite 2", PreencheStrEsquerda("7", u'0', 3, 2), "07"},
        {"Preenche limite 10", PreencheStrEsquerda("7", u'0', 3, 10), "0007"},
        {"Preenche limite 0", PreencheStrEsquerda("7", u'0', 3, 0), ""},
        {"Preenche conta UTF-16", PreencheStrEsquerda("ãé", u'x', 2, 3), "xãé"},
        {"iif texto", iif(false, "a", "b"), "b"},
        {"iif variante nula", iif(true, orvek::platform::DbValue{}, orvek::platform::DbValue{std::string("x")}), ""},
        {"iif variante texto", iif(false, orvek::platform::DbValue{}, orvek::platform::DbValue{std::string("x")}), "x"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(caso.obtido, caso.esperado);
    }
}

TEST(OrvekUtilTextoTest, DigitsSetsAndChoices)
{
    // The loop covers both ends of the accepted range.
    for (char c = '0'; c <= '9'; ++c)
        EXPECT_TRUE(CharIsNum(c));
    EXPECT_FALSE(CharIsNum('a'));
    // "/" and ":" are the codes just before "0" and just after "9", so these two checks catch a
    // bound that is off by one.
    EXPECT_FALSE(CharIsNum('/'));
    EXPECT_FALSE(CharIsNum(':'));

    EXPECT_TRUE(StringInSet("B", {"A", "B"}));
    // A set that differs by case alone must not match.
    EXPECT_FALSE(StringInSet("b", {"A", "B"}));
    // Even the empty text is not found when the set has no elements.
    EXPECT_FALSE(StringInSet("", {}));

    // The braces fix the argument types, and with them the overload that is called.
    EXPECT_EQ(iif(true, int32_t{1}, int32_t{2}), 1);
    // 1 << 40 does not fit in 32 bits, so this call needs the 64-bit overload, even though the
    // value chosen is the small one.
    EXPECT_EQ(iif(false, int64_t{1} << 40, int64_t{2}), 2);
    EXPECT_DOUBLE_EQ(iif(true, 1.5, 2.5), 1.5);
}

TEST(OrvekUtilTextoTest, MascaraInsertsLiteralsOfTheVisitedPositions)
{
    struct Caso {
        const char* nome;
        // In the "CEP completo" row the value grows to 10 characters, one more than the mask, yet
        // nothing is deleted because the places still to visit hold digits. In "máscara curta" the
        // point goes in at index 1, and the walk stops at index 3, where the mask has ended.
        std::string valor, mascara, esperado;
    } casos[] = {
        // 14 positions are visited; the dash's place (16) lies behind them.
        {"CNPJ sem traço", "12345678000195", "99.999.999/9999-99", "12.345.678/000195"},
        {"CEP", "12345678", "99999-999", "12345-678"},
        {"CEP completo", "123456789", "99999-999", "12345-6789"},
        {"não dígito removido", "a1", "9", "1"},
        {"não dígito fica quando o tamanho não é máscara + 1", "a12", "9", "a12"},
        {"máscara curta", "123456", "9.9", "1.23456"},
        {"vazio", "", "99.99", ""},
    };
    // Each row is independent: Mascara takes its arguments by const reference and returns a new
    // text.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(Mascara(caso.valor, caso.mascara), caso.esperado);
    }
}

TEST(OrvekUtilTextoTest, GetNumeroEndereco)
{
    // There are two separators, so the result shows that the last one splits: "10" stays in the
    // address.
    std::string endereco = "Rua A, 10, 123";
    // The starting value "antes" tells an assigned number from an untouched one.
    std::string numero = "antes";
    GetNumeroEndereco(endereco, numero);
    EXPECT_EQ(endereco, "Rua A, 10");
    EXPECT_EQ(numero, "123");

    // A comma without a blank is no separator, so both variables must keep what they held.
    endereco = "Rua B,10";
    numero = "antes";
    GetNumeroEndereco(endereco, numero);
    EXPECT_EQ(endereco, "Rua B,10");
    EXPECT_EQ(numero, "antes");

    // Blanks surround both parts. The split takes the comma and one blank, and trimming has to
    // remove the others. numero still holds "antes" here, so it must be replaced.
    endereco = " Rua C ,   s/n  ";
    GetNumeroEndereco(endereco, numero);
    EXPECT_EQ(endereco, "Rua C");
    EXPECT_EQ(numero, "s/n");
}

} // namespace
