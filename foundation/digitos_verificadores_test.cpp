// The check digits of CPF, CNPJ (numeric and alphanumeric), RENAVAM and CNH:
// published numbers pass, each check digit altered to any other value fails,
// and texts that only look like a number fail.
#include "foundation/digitos_verificadores.h"

#include <functional>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

namespace {

using Checagem = std::function<bool(std::string_view)>;

struct Documento {
    const char* tipo;
    Checagem valida;
};
const Documento kCPF{"CPF", TDigitosVerificadores::CPF};
const Documento kCNPJ{"CNPJ", TDigitosVerificadores::CNPJ};
const Documento kRENAVAM{"RENAVAM", TDigitosVerificadores::RENAVAM};
const Documento kCNH{"CNH", TDigitosVerificadores::CNH};

// Worked examples:
// RENAVAM 00639884962 (the 9-digit 639884962 completed to 11): 0,0,6,3,9,8,8,4,
//   9,6 times 3,2,9,8,7,6,5,4,3,2 = 284; 2840 mod 11 = 2.
// CNH 02650306461: 0,2,6,5,0,3,0,6,4 times 9..1 = 116, mod 11 = 6; times 1..9
//   = 144, mod 11 = 1.
// CNH 10000003600: times 9..1 = 21, mod 11 = 10, so 0 and the second digit
//   lowered by 2: times 1..9 = 79, mod 11 = 2, less 2 = 0.
// CNPJ 12.ABC.345/01DE-35 (the tax authority's alphanumeric example): A=17,
//   B=18, C=19, D=20, E=21; 1,2,17,18,19,3,4,5,0,1,20,21 times 5..2,9..2 = 459,
//   mod 11 = 8 -> 3; with the 3 times 6..2,9..2 = 534, mod 11 = 6 -> 5.
const struct Valido {
    const Documento& documento;
    const char* numero;
    std::initializer_list<size_t> dvs; // places of the check digits in numero
} kValidos[] = {
    {kCPF, "52998224725", {9, 10}},
    {kCPF, "111.444.777-35", {12, 13}},
    {kCNPJ, "11222333000181", {12, 13}},
    {kCNPJ, "60.701.190/0001-04", {16, 17}},
    {kCNPJ, "12ABC34501DE35", {12, 13}},
    {kCNPJ, "12.ABC.345/01DE-35", {16, 17}},
    {kRENAVAM, "00639884962", {10}},
    {kRENAVAM, "01234567897", {10}},
    {kRENAVAM, "60390908553", {10}},
    {kCNH, "02650306461", {9, 10}},
    {kCNH, "97625655678", {9, 10}},
    {kCNH, "10000003600", {9, 10}},
};

TEST(DigitosVerificadoresTest, PublishedNumbersPassAndAlteredCheckDigitsFail)
{
    for (const Valido& caso : kValidos) {
        SCOPED_TRACE(std::string(caso.documento.tipo) + " " + caso.numero);
        EXPECT_TRUE(caso.documento.valida(caso.numero));
        for (size_t lugar : caso.dvs)
            for (char outro = '0'; outro <= '9'; ++outro) {
                std::string alterado = caso.numero;
                if (alterado[lugar] == outro)
                    continue;
                alterado[lugar] = outro;
                EXPECT_FALSE(caso.documento.valida(alterado)) << alterado;
            }
    }
}

TEST(DigitosVerificadoresTest, TextsThatAreNoNumberFail)
{
    const struct {
        const Documento& documento;
        const char* nome;
        std::string texto;
    } casos[] = {
        {kCPF, "empty", ""},
        {kCNPJ, "empty", ""},
        {kRENAVAM, "empty", ""},
        {kCNH, "empty", ""},
        {kCPF, "one digit repeated", "11111111111"},
        {kCNPJ, "one digit repeated", "00000000000000"},
        {kRENAVAM, "one digit repeated", "00000000000"},
        {kCNH, "one digit repeated, right by the arithmetic", "11111111111"},
        {kCPF, "a letter", "5299822472A"},
        {kCPF, "letters where a CNPJ may have them", "52A98224725"},
        {kCNPJ, "a body letter in lower case", "12abc34501de35"},
        {kCNPJ, "a letter in a check digit's place", "12ABC34501DE3A"},
        {kCNPJ, "a letter outside A-Z", "12ÁBC34501DE35"},
        {kCNPJ, "a blank inside", "11222333 000181"},
        {kCNPJ, "15 characters", "112223330001810"},
        {kCNPJ, "13 characters", "1222333000181"},
        {kRENAVAM, "a separator", "0063988496-2"},
        {kRENAVAM, "9 digits, not completed to 11", "639884962"},
        {kRENAVAM, "letters", "ABCDEFGHIJK"},
        {kCNH, "a separator", "026503064-61"},
        {kCNH, "second digit below 0 after the lowering", "10000002800"},
        {kCNH, "12 digits", "026503064610"},
        {kCPF, "huge", std::string(1'000'000, '1')},
        {kCNPJ, "huge", std::string(1'000'000, 'A')},
        {kRENAVAM, "huge", std::string(1'000'000, '9')},
        {kCNH, "huge", std::string(1'000'000, '9')},
        {kCNPJ, "NUL inside", std::string("1122233300\0" "0181", 15)},
        {kCNH, "NUL inside", std::string("0265030646\0" "1", 12)},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.documento.tipo) + ": " + caso.nome);
        EXPECT_FALSE(caso.documento.valida(caso.texto));
    }
}

} // namespace
