// TValidacoesDocumentos: the check of a Brazilian CNPJ or CPF typed by the user.
#pragma once

#include <string>

class TValidacoesDocumentos {
public:
    // True when pDocumento is a valid CPF (exactly 11 characters) or CNPJ (any
    // other length) and, where it holds the 11-digit (CPF) or 14-digit (CNPJ)
    // run of its kind, also has the plain or formatted shape of the named
    // pattern "CNPJCPF". The text is taken as passed: only the separators ".",
    // "/" and "-" are ignored by the check digits, blanks are not; an empty
    // text and numbers of one repeated digit fail. Does no IO.
    static bool ValidarCNPJ_CPF(const std::string& pDocumento);

    // The check digits alone, on the digits and separators of pDocumento.
    static bool CPFValido(const std::string& pDocumento);
    static bool CNPJValido(const std::string& pDocumento);
};
