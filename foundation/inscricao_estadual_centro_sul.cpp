// State registration rules of the Centre-west, South-east and South regions:
// DF, GO, MS, MT, ES, MG, RJ, SP, PR, RS, SC.
#include "foundation/inscricao_estadual_regras.h"

#include <string>

namespace TInscricaoEstadualRegras {

namespace {

bool Prefixo(std::string_view d, std::string_view p) { return d.substr(0, p.size()) == p; }

} // namespace

// 13 digits starting "07" or "08", two check digits.
bool ValidaDF(std::string_view d) { return (Prefixo(d, "07") || Prefixo(d, "08")) && TrezeDigitosDoisDv(d); }

// 9 digits starting 10, 11, 15 or 20 to 29. A remainder of 1 gives 1 only for
// bases from 10103105 to 10119997; the base 11094402 takes 0 or 1.
bool ValidaGO(std::string_view d)
{
    if (d.size() != 9)
        return false;
    const int prefixo = Digito(d, 0) * 10 + Digito(d, 1);
    if (prefixo != 10 && prefixo != 11 && prefixo != 15 && (prefixo < 20 || prefixo > 29))
        return false;
    const long base = std::stol(std::string(d.substr(0, 8)));
    if (base == 11094402)
        return d[8] == '0' || d[8] == '1';
    const int resto = Soma(d, {9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    int dv = 11 - resto;
    if (resto == 0)
        dv = 0;
    else if (resto == 1)
        dv = base >= 10103105 && base <= 10119997 ? 1 : 0;
    return Confere(d, 8, dv);
}

// 9 digits starting "28" or "50".
bool ValidaMS(std::string_view d)
{
    return (Prefixo(d, "28") || Prefixo(d, "50")) && NoveDigitos(d);
}

// 11 digits.
bool ValidaMT(std::string_view d)
{
    return d.size() == 11 && Confere(d, 10, DvModulo11(Soma(d, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool ValidaES(std::string_view d) { return NoveDigitos(d); }

// 13 digits: municipality (3), order (6), establishment (2), two check digits.
// The first: a "0" put after the municipality, the twelve digits times 1, 2,
// 1, 2, ..., the digits of those products added, and what that sum lacks to
// the next ten. The second: modulus 11 over the first twelve digits.
bool ValidaMG(std::string_view d)
{
    if (d.size() != 13)
        return false;
    const std::string com0 = std::string(d.substr(0, 3)) + "0" + std::string(d.substr(3, 8));
    int soma = 0;
    for (size_t i = 0; i < com0.size(); ++i) {
        const int produto = Digito(com0, i) * (i % 2 == 0 ? 1 : 2);
        soma += produto / 10 + produto % 10;
    }
    return Confere(d, 11, (10 - soma % 10) % 10) &&
           Confere(d, 12, DvModulo11(Soma(d, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2})));
}

// 8 digits.
bool ValidaRJ(std::string_view d)
{
    return d.size() == 8 && Confere(d, 7, DvModulo11(Soma(d, {2, 7, 6, 5, 4, 3, 2})));
}

// 12 digits for trade and industry, with check digits in the 9th and 12th
// places; a rural producer's "P", 8 digits, a check digit and 3 more. Each
// check digit is the units of the remainder by 11.
bool ValidaSP(std::string_view d)
{
    if (d.size() == 13 && d[0] == 'P') {
        const std::string_view p = d.substr(1);
        return Confere(p, 8, Soma(p, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10);
    }
    if (d.size() != 12 || d[0] == 'P')
        return false;
    return Confere(d, 8, Soma(d, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10) &&
           Confere(d, 11, Soma(d, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10);
}

// 10 digits, two check digits.
bool ValidaPR(std::string_view d)
{
    return d.size() == 10 && Confere(d, 8, DvModulo11(Soma(d, {3, 2, 7, 6, 5, 4, 3, 2}))) &&
           Confere(d, 9, DvModulo11(Soma(d, {4, 3, 2, 7, 6, 5, 4, 3, 2})));
}

// 10 digits.
bool ValidaRS(std::string_view d)
{
    return d.size() == 10 && Confere(d, 9, DvModulo11(Soma(d, {2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool ValidaSC(std::string_view d) { return NoveDigitos(d); }

} // namespace TInscricaoEstadualRegras
