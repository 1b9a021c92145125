// CNPJ and CPF check digits (modulo 11) and the shape rule of the named patterns.
#include "configurator/validacoes_documentos.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "foundation/expressao_regular.h"

namespace {

// The digits of pDocumento without the separators ".", "/" and "-";
// nothing when anything else is in it.
std::optional<std::vector<int>> Digitos(const std::string& pDocumento) {
    std::vector<int> digitos;
    for (char c : pDocumento) {
        if (c >= '0' && c <= '9')
            digitos.push_back(c - '0');
        else if (c != '.' && c != '/' && c != '-')
            return std::nullopt;
    }
    return digitos;
}

bool TodosIguais(const std::vector<int>& pDigitos) {
    return std::all_of(pDigitos.begin(), pDigitos.end(), [&](int d) { return d == pDigitos.front(); });
}

// The check digit over the first pQuantidade digits with weights that run
// from pPesoInicial down to 2 and, for a CNPJ, start again at 9.
int DigitoVerificador(const std::vector<int>& pDigitos, size_t pQuantidade, int pPesoInicial, int pPesoMaximo) {
    int soma = 0;
    int peso = pPesoInicial;
    for (size_t i = 0; i < pQuantidade; ++i) {
        soma += pDigitos[i] * peso;
        peso = peso == 2 ? pPesoMaximo : peso - 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

} // namespace

bool TValidacoesDocumentos::CPFValido(const std::string& pDocumento) {
    const auto digitos = Digitos(pDocumento);
    if (!digitos || digitos->size() != 11 || TodosIguais(*digitos))
        return false;
    return DigitoVerificador(*digitos, 9, 10, 10) == (*digitos)[9] &&
           DigitoVerificador(*digitos, 10, 11, 11) == (*digitos)[10];
}

bool TValidacoesDocumentos::CNPJValido(const std::string& pDocumento) {
    const auto digitos = Digitos(pDocumento);
    if (!digitos || digitos->size() != 14 || TodosIguais(*digitos))
        return false;
    return DigitoVerificador(*digitos, 12, 5, 9) == (*digitos)[12] &&
           DigitoVerificador(*digitos, 13, 6, 9) == (*digitos)[13];
}

bool TValidacoesDocumentos::ValidarCNPJ_CPF(const std::string& pDocumento) {
    const bool cpf = pDocumento.size() == 11;
    if (!(cpf ? CPFValido(pDocumento) : CNPJValido(pDocumento)))
        return false;
    // A text that holds the digit run of its kind must also have a shape the
    // pattern accepts (so no stray characters around the number).
    if (TExpressaoRegular::EncontraNaoVazio(cpf ? "ER9" : "ER8", pDocumento))
        return TExpressaoRegular::EncontraNaoVazio("CNPJCPF", pDocumento);
    return true;
}
