// The CNPJ/CPF check on published numbers and on texts that only look like one.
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
