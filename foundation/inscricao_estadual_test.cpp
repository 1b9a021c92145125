// Tests of the state registration check and the state-code table: for each of
// the 27 states, registrations built by its published rule (some worked out
// below) pass, and the same numbers with a check digit altered fail.
#include "foundation/inscricao_estadual.h"

#include <string>

#include <gtest/gtest.h>

#include "foundation/unidade_federativa.h"

namespace {

struct Caso {
    const char* uf;
    const char* inscricao;
    // Places (from 0) of its check digits: each altered in turn must fail.
    std::initializer_list<size_t> dvs;
};

// Worked examples:
// SP 110042490114: 1st digit (9th place) over 11004249 with weights
//   1,3,4,5,6,7,8,10: 1+3+0+0+24+14+32+90 = 164; 164 mod 11 = 10 -> units 0.
//   2nd (12th place) over 11004249011 with 3,2,10,9,8,7,6,5,4,3,2:
//   3+2+0+0+32+14+24+45+0+3+2 = 125; 125 mod 11 = 4 -> 4.
// MG 0623079040081: a 0 after the municipality gives 062030790400; times
//   1,2,1,2,...: 0,12,2,0,3,0,7,18,0,8,0,0; their digits add to 32; 40 - 32
//   = 8. Then 062307904008 with 3,2,11,10,9,8,7,6,5,4,3,2: 219; 219 mod 11 =
//   10 -> 11 - 10 = 1.
// BA 61234557 (first digit 6: modulus 11): the last digit first, over 612345
//   with 7..2: 92; 92 mod 11 = 4 -> 7. Then 6123457 with 8..2: 127; 127 mod
//   11 = 6 -> 5.
// BA 100000306 (9 digits, second digit 0: modulus 10): 1000003 with 8..2: 14
//   -> 10 - 4 = 6; then 10000036 with 9..2: 30 -> 0.
// AP 030123459: 03012345 lies below 03017000, so 5 is added to the weighted
//   sum 0+24+0+6+10+12+12+10 = 74: 79; 79 mod 11 = 2 -> 11 - 2 = 9.
// AP 030170071: 03017007 lies from 03017001 to 03019022, so 9 is added and a
//   result of 11 gives 1: 0+24+0+6+35+0+0+14 = 79, plus 9 = 88; 88 mod 11 =
//   0 -> 11 -> 1.
// GO 101031051: 10103105 with 9..2: 45; 45 mod 11 = 1, and the base lies from
//   10103105 to 10119997, so the digit is 1 (0 elsewhere).
// RR 240066281: weights 1..8: 2+8+0+0+30+36+14+64 = 154; 154 mod 9 = 1.
// RN 200400401: 2*9 + 4*6 + 4*3 = 54; 540 mod 11 = 1.
// RO 00000000625213: 6*6 + 2*5 + 5*4 + 2*3 + 1*2 = 74; 74 mod 11 = 8 -> 3.
// RO 101625213 (the 9-digit form before 2000): municipality 101 stays out,
//   62521 with 6..2 gives the same 74 -> 3.
// TO 29010227836: the kind "01" stays out: 29022783 with 9..2: 170; 170 mod
//   11 = 5 -> 6.
const Caso kValidas[] = {
    {"AC", "01.004.823/001-12", {11, 12}},
    {"AL", "240000048", {8}},
    {"AP", "030123459", {8}},
    {"AP", "030170071", {8}},
    {"AM", "04.123.456-1", {8}},
    {"BA", "123456-63", {6, 7}},
    {"BA", "61234557", {6, 7}},
    {"BA", "1000003-06", {7, 8}},
    {"CE", "06000001-5", {8}},
    {"DF", "07300001001-09", {11, 12}},
    {"ES", "082560013", {8}},
    {"GO", "10.987.654-7", {8}},
    {"GO", "101031051", {8}},
    {"MA", "120000385", {8}},
    {"MT", "0013000001-9", {10}},
    {"MS", "283123451", {8}},
    {"MG", "062.307.904/0081", {11, 12}},
    {"PA", "15-999999-5", {8}},
    {"PB", "06000001-5", {8}},
    {"PR", "123.45678-50", {8, 9}},
    {"PE", "0321418-40", {7, 8}},
    {"PE", "18.1.001.0000004-9", {13}},
    {"PI", "012345679", {8}},
    {"RJ", "99.999.99-3", {7}},
    {"RN", "20.040.040-1", {8}},
    {"RN", "20.0.040.040-0", {9}},
    {"RS", "224/3658792", {9}},
    {"RO", "0000000062521-3", {13}},
    {"RO", "101.62521-3", {8}},
    {"RR", "24006628-1", {8}},
    {"SC", "251.040.852", {8}},
    {"SP", "110.042.490.114", {8, 11}},
    {"SP", "P-01100424.3/002", {9}},
    {"SE", "27123456-3", {8}},
    {"TO", "29010227836", {10}},
    {"TO", "290227836", {8}},
};

// The registration's digits (and the "P"), as the check sees them.
std::string Limpa(const std::string& pTexto)
{
    std::string d;
    for (char c : pTexto)
        if ((c >= '0' && c <= '9') || c == 'P')
            d += c;
    return d;
}

TEST(InscricaoEstadualTest, PublishedRegistrationsPassAndAlteredCheckDigitsFail)
{
    for (const Caso& caso : kValidas) {
        SCOPED_TRACE(std::string(caso.uf) + " " + caso.inscricao);
        EXPECT_TRUE(TInscricaoEstadual::Valida(caso.inscricao, caso.uf));
        const std::string limpa = Limpa(caso.inscricao);
        EXPECT_TRUE(TInscricaoEstadual::Valida(limpa, caso.uf));
        for (size_t lugar : caso.dvs) {
            for (char outro = '0'; outro <= '9'; ++outro) {
                if (outro == limpa[lugar])
                    continue;
                std::string alterada = limpa;
                alterada[lugar] = outro;
                EXPECT_FALSE(TInscricaoEstadual::Valida(alterada, caso.uf)) << alterada;
            }
        }
    }
}

TEST(InscricaoEstadualTest, EveryStateHasARule)
{
    int estados = 0;
    for (int codigo = 0; codigo < 100; ++codigo) {
        const std::string uf = TUnidadeFederativa::UFDoCodigo(codigo);
        if (uf.empty())
            continue;
        ++estados;
        bool temCaso = false;
        for (const Caso& caso : kValidas)
            temCaso = temCaso || uf == caso.uf;
        EXPECT_TRUE(temCaso) << uf;
    }
    EXPECT_EQ(estados, 27);
}

TEST(InscricaoEstadualTest, PrefixesAndHostileInput)
{
    const struct {
        const char* name;
        std::string inscricao;
        const char* uf;
    } casos[] = {
        // Check digits right for the rule, the fixed prefix wrong: "25" gives
        // 2*9 + 5*8 + 4*2 = 66, 660 mod 11 = 0.
        {"Alagoas without 24", "250000040", "AL"},
        // 2*9 + 4*8 + 1*7 + 4*2 = 65, 650 mod 11 = 1.
        {"Alagoas company kind 1", "241000041", "AL"},
        {"Sao Paulo of 11 digits", "11004249011", "SP"},
        {"Rio de Janeiro of 9 digits", "999999930", "RJ"},
        {"Tocantins kind 04", "29040227836", "TO"},
        {"Rondonia of 10 digits", "1016252130", "RO"},
        {"empty", "", "SP"},
        {"only punctuation", "..-/", "SP"},
        {"exempt", "ISENTO", "SP"},
        {"letters", "11004249011A", "SP"},
        {"rural P outside Sao Paulo", "P011004243002", "MG"},
        {"P in the middle", "0110P4243002", "SP"},
        {"state in lower case", "110042490114", "sp"},
        {"unknown state", "110042490114", "XX"},
        {"no state", "110042490114", ""},
        {"huge", std::string(100000, '1'), "SP"},
        {"NUL inside", std::string("1100424\0" "90114", 12), "SP"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.name);
        EXPECT_FALSE(TInscricaoEstadual::Valida(caso.inscricao, caso.uf));
    }
    EXPECT_TRUE(TInscricaoEstadual::Valida("p011004243002", "SP"));
    // Goiás: the base 11094402 takes 0 or 1.
    EXPECT_TRUE(TInscricaoEstadual::Valida("110944020", "GO"));
    EXPECT_TRUE(TInscricaoEstadual::Valida("110944021", "GO"));
}

TEST(UnidadeFederativaTest, CodesBothWays)
{
    const struct {
        const char* uf;
        int32_t codigo;
    } casos[] = {{"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17},
                 {"MA", 21}, {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27},
                 {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32}, {"RJ", 33}, {"SP", 35}, {"PR", 41},
                 {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.uf);
        EXPECT_EQ(TUnidadeFederativa::CodigoIBGE(caso.uf), caso.codigo);
        EXPECT_EQ(TUnidadeFederativa::UFDoCodigo(caso.codigo), caso.uf);
        EXPECT_TRUE(TUnidadeFederativa::UFValida(caso.uf));
    }
    for (const char* invalida : {"sp", "XX", "", "SP ", "EX"}) {
        SCOPED_TRACE(invalida);
        EXPECT_EQ(TUnidadeFederativa::CodigoIBGE(invalida), -1);
        EXPECT_FALSE(TUnidadeFederativa::UFValida(invalida));
    }
    EXPECT_EQ(TUnidadeFederativa::UFDoCodigo(34), "");
}

} // namespace
