// Check digits of CPF, CNPJ, RENAVAM and CNH: see digitos_verificadores.h.
#include "foundation/digitos_verificadores.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

bool Digito(char c) { return c >= '0' && c <= '9'; }
bool Separador(char c) { return c == '.' || c == '/' || c == '-'; }

// pDocumento without its separators when it has exactly pTamanho other
// characters, all digits but those of the first pComLetras places, which may
// also be upper-case letters; nothing otherwise.
std::optional<std::string> Caracteres(std::string_view pDocumento, size_t pTamanho, size_t pComLetras,
                                      bool pSeparadores)
{
    std::string texto;
    for (char c : pDocumento) {
        if (pSeparadores && Separador(c))
            continue;
        const bool letra = c >= 'A' && c <= 'Z' && texto.size() < pComLetras;
        if (texto.size() == pTamanho || !(Digito(c) || letra))
            return std::nullopt;
        texto += c;
    }
    if (texto.size() != pTamanho || std::all_of(texto.begin(), texto.end(), [&](char c) { return c == texto[0]; }))
        return std::nullopt;
    return texto;
}

int Valor(char c) { return c - '0'; }

// The modulo-11 check digit over the first pQuantidade characters with weights
// that run from pPesoInicial down to 2 and then start again at pPesoMaximo.
int DigitoModulo11(const std::string& pTexto, size_t pQuantidade, int pPesoInicial, int pPesoMaximo)
{
    int soma = 0;
    int peso = pPesoInicial;
    for (size_t i = 0; i < pQuantidade; ++i) {
        soma += Valor(pTexto[i]) * peso;
        peso = peso == 2 ? pPesoMaximo : peso - 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

} // namespace

namespace TDigitosVerificadores {

bool CPF(std::string_view pDocumento)
{
    const auto d = Caracteres(pDocumento, 11, 0, true);
    return d && DigitoModulo11(*d, 9, 10, 10) == Valor((*d)[9]) && DigitoModulo11(*d, 10, 11, 11) == Valor((*d)[10]);
}

bool CNPJ(std::string_view pDocumento)
{
    const auto d = Caracteres(pDocumento, 14, 12, true);
    return d && DigitoModulo11(*d, 12, 5, 9) == Valor((*d)[12]) && DigitoModulo11(*d, 13, 6, 9) == Valor((*d)[13]);
}

bool CNPJouCPF(std::string_view pDocumento) { return pDocumento.size() == 11 ? CPF(pDocumento) : CNPJ(pDocumento); }

bool RENAVAM(std::string_view pDocumento)
{
    const auto d = Caracteres(pDocumento, 11, 0, false);
    if (!d)
        return false;
    static constexpr int kPesos[] = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int soma = 0;
    for (size_t i = 0; i < 10; ++i)
        soma += Valor((*d)[i]) * kPesos[i];
    const int dv = soma * 10 % 11;
    return (dv == 10 ? 0 : dv) == Valor((*d)[10]);
}

bool CNH(std::string_view pDocumento)
{
    const auto d = Caracteres(pDocumento, 11, 0, false);
    if (!d)
        return false;
    int soma1 = 0;
    int soma2 = 0;
    for (int i = 0; i < 9; ++i) {
        soma1 += Valor((*d)[i]) * (9 - i);
        soma2 += Valor((*d)[i]) * (1 + i);
    }
    int dv1 = soma1 % 11;
    int desconto = 0;
    if (dv1 >= 10) {
        dv1 = 0;
        desconto = 2;
    }
    const int resto2 = soma2 % 11;
    const int dv2 = resto2 >= 10 ? 0 : resto2 - desconto; // below 0: no digit can match
    return dv1 == Valor((*d)[9]) && dv2 == Valor((*d)[10]);
}

} // namespace TDigitosVerificadores
