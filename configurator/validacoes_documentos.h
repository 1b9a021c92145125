// TValidacoesDocumentos: the checks of Brazilian document numbers typed by the
// user. The arithmetic is foundation's (digitos_verificadores.h,
// inscricao_estadual.h), shared with the fiscal mail queue service.
#pragma once

#include <string>

class TValidacoesDocumentos {
public:
    // True when pDocumento is a valid CPF (exactly 11 characters) or CNPJ (any
    // other length, numeric or alphanumeric) and, where it holds the 11-digit
    // (CPF) or 14-digit (CNPJ) run of its kind, also has the plain or
    // formatted shape of the named pattern "CNPJCPF". The text is taken as
    // passed: only the separators ".", "/" and "-" are ignored by the check
    // digits, blanks are not; an empty text and numbers of one repeated digit
    // fail. Does no IO.
    static bool ValidarCNPJ_CPF(const std::string& pDocumento);

    // The check digits alone, on the characters and separators of pDocumento.
    static bool CPFValido(const std::string& pDocumento);
    static bool CNPJValido(const std::string& pDocumento);

    // The vehicle register number: 11 digits, nothing else, its check digit.
    static bool ValidarRENAVAN(const std::string& pDocumento);

    // The driving licence number: 11 digits, nothing else, its two check digits.
    static bool Validar_CNH(const std::string& pDocumento);

    // The state registration pInscricao under the rule of the state pUF (an
    // upper-case abbreviation such as "SP"), as the fiscal service checks an
    // issuer's; empty, "ISENTO" and an unknown state fail.
    static bool Validar_InscEst(const std::string& pInscricao, const std::string& pUF);
};
