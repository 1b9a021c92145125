// State registration rules of the North-east region: AL, BA, CE, MA, PB, PE,
// PI, RN, SE.
#include "foundation/inscricao_estadual_regras.h"

namespace TInscricaoEstadualRegras {

namespace {

// The remainder of ten times the sum by 11; 10 gives 0.
int DvProduto10(int pSoma)
{
    const int resto = pSoma * 10 % 11;
    return resto == 10 ? 0 : resto;
}

} // namespace

// 9 digits starting "24", the third naming the kind of company.
bool ValidaAL(std::string_view d)
{
    if (d.size() != 9 || d.substr(0, 2) != "24")
        return false;
    const char tipo = d[2];
    if (tipo != '0' && tipo != '3' && tipo != '5' && tipo != '7' && tipo != '8')
        return false;
    return Confere(d, 8, DvProduto10(Soma(d, {9, 8, 7, 6, 5, 4, 3, 2})));
}

// 8 or 9 digits. The first digit (second for 9 digits) chooses modulus 10
// (0-5, 8) or 11 (6, 7, 9). The last check digit is worked out first, over the
// base; the one before it then over the base and that last digit.
bool ValidaBA(std::string_view d)
{
    if (d.size() != 8 && d.size() != 9)
        return false;
    const bool nove = d.size() == 9;
    const char escolha = nove ? d[1] : d[0];
    const bool modulo11 = escolha == '6' || escolha == '7' || escolha == '9';
    const auto dv = [modulo11](int soma) {
        if (modulo11)
            return DvModulo11(soma);
        const int resto = soma % 10;
        return resto == 0 ? 0 : 10 - resto;
    };
    const size_t base = nove ? 7 : 6;
    const int segundo = dv(nove ? Soma(d, {8, 7, 6, 5, 4, 3, 2}) : Soma(d, {7, 6, 5, 4, 3, 2}));
    if (!Confere(d, base + 1, segundo))
        return false;
    // The first check digit's sum counts the second one in the place of the first.
    const int primeiro = (nove ? Soma(d, {9, 8, 7, 6, 5, 4, 3}) : Soma(d, {8, 7, 6, 5, 4, 3})) + segundo * 2;
    return Confere(d, base, dv(primeiro));
}

bool ValidaCE(std::string_view d) { return NoveDigitos(d); }

// 9 digits starting "12".
bool ValidaMA(std::string_view d) { return d.substr(0, 2) == "12" && NoveDigitos(d); }

bool ValidaPB(std::string_view d) { return NoveDigitos(d); }

// 9 digits with two check digits, or the older 14 with one.
bool ValidaPE(std::string_view d)
{
    if (d.size() == 9)
        return Confere(d, 7, DvModulo11(Soma(d, {8, 7, 6, 5, 4, 3, 2}))) &&
               Confere(d, 8, DvModulo11(Soma(d, {9, 8, 7, 6, 5, 4, 3, 2})));
    return d.size() == 14 && Confere(d, 13, DvModulo11Menos10(Soma(d, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool ValidaPI(std::string_view d) { return NoveDigitos(d); }

// 9 or 10 digits starting "20".
bool ValidaRN(std::string_view d)
{
    if (d.substr(0, 2) != "20")
        return false;
    if (d.size() == 9)
        return Confere(d, 8, DvProduto10(Soma(d, {9, 8, 7, 6, 5, 4, 3, 2})));
    return d.size() == 10 && Confere(d, 9, DvProduto10(Soma(d, {10, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool ValidaSE(std::string_view d) { return NoveDigitos(d); }

} // namespace TInscricaoEstadualRegras
