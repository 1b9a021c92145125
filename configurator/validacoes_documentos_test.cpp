// The document checks of the configurator: the CNPJ/CPF check on published
// numbers and on texts that only look like one, and the three other checks
// reaching foundation's rules as passed.
#include "configurator/validacoes_documentos.h"

#include <string>

#include <gtest/gtest.h>

TEST(ValidacoesDocumentosTest, ValidarCNPJ_CPF) {
    struct Caso {
        const char* nome;
        std::string documento;
        bool valido;
    };
    const Caso casos[] = {
        // Published numbers (check digits worked out modulo 11).
        {"CNPJ 11.222.333/0001-81 plain", "11222333000181", true},
        {"CNPJ 00.000.000/0001-91", "00000000000191", true},
        {"CNPJ 33.000.167/0001-01", "33000167000101", true},
        {"CNPJ 60.701.190/0001-04", "60701190000104", true},
        {"CNPJ formatted", "11.222.333/0001-81", true},
        {"CPF 529.982.247-25 plain", "52998224725", true},
        {"CPF 111.444.777-35", "11144477735", true},
        {"CPF 123.456.789-09", "12345678909", true},
        {"alphanumeric CNPJ 12.ABC.345/01DE-35 plain", "12ABC34501DE35", true},
        {"alphanumeric CNPJ formatted", "12.ABC.345/01DE-35", true},
        {"alphanumeric CNPJ second digit off", "12ABC34501DE36", false},
        {"alphanumeric CNPJ in lower case", "12abc34501de35", false},
        // Wrong check digits.
        {"CNPJ second digit off", "11222333000182", false},
        {"CNPJ first digit off", "11222333000191", false},
        {"CPF second digit off", "52998224726", false},
        {"CPF first digit off", "52998224715", false},
        // Repeated digits pass the arithmetic but are no document.
        {"CPF of ones", "11111111111", false},
        {"CPF of zeros", "00000000000", false},
        {"CNPJ of zeros", "00000000000000", false},
        // Length decides the kind: 11 characters are a CPF, all else a CNPJ.
        {"formatted CPF is 14 characters, so a CNPJ", "529.982.247-25", false},
        {"11 characters holding a CNPJ prefix", "11222333000", false},
        {"CPF with a blank is 12 characters", " 52998224725", false},
        {"CNPJ with a trailing blank", "11222333000181 ", false},
        {"empty", "", false},
        {"letters", "abcdefghijk", false},
        {"digits too few", "1234", false},
        {"digits too many", "112223330001810", false},
        {"huge", std::string(100000, '1'), false},
        {"NUL inside", std::string("1122233300\0" "0181", 15), false},
        // The digit run present but a shape the pattern refuses.
        {"separator after the run", "11222333000181-", false},
        {"separator before the run", "-11222333000181", true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(TValidacoesDocumentos::ValidarCNPJ_CPF(caso.documento), caso.valido);
    }
}

TEST(ValidacoesDocumentosTest, RenavamCnhAndStateRegistration) {
    EXPECT_TRUE(TValidacoesDocumentos::ValidarRENAVAN("00639884962"));
    EXPECT_FALSE(TValidacoesDocumentos::ValidarRENAVAN("00639884963"));
    EXPECT_FALSE(TValidacoesDocumentos::ValidarRENAVAN(""));
    EXPECT_TRUE(TValidacoesDocumentos::Validar_CNH("02650306461"));
    EXPECT_FALSE(TValidacoesDocumentos::Validar_CNH("02650306462"));
    EXPECT_FALSE(TValidacoesDocumentos::Validar_CNH(""));
    EXPECT_TRUE(TValidacoesDocumentos::Validar_InscEst("110.042.490.114", "SP"));
    EXPECT_FALSE(TValidacoesDocumentos::Validar_InscEst("110.042.490.115", "SP"));
    EXPECT_FALSE(TValidacoesDocumentos::Validar_InscEst("110.042.490.114", "MG")); // the state's rule decides
    EXPECT_TRUE(TValidacoesDocumentos::Validar_InscEst("101.62521-3", "RO"));
    EXPECT_FALSE(TValidacoesDocumentos::Validar_InscEst("ISENTO", "SP"));
    EXPECT_FALSE(TValidacoesDocumentos::Validar_InscEst("", "SP"));
}
