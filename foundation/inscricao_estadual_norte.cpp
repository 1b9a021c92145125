// State registration rules of the North region: AC, AM, AP, PA, RO, RR, TO.
#include "foundation/inscricao_estadual_regras.h"

#include <string>

namespace TInscricaoEstadualRegras {

// 13 digits starting "01", two check digits.
bool ValidaAC(std::string_view d) { return d.substr(0, 2) == "01" && TrezeDigitosDoisDv(d); }

// 9 digits; a sum below 11 gives 11 less the sum.
bool ValidaAM(std::string_view d)
{
    if (d.size() != 9)
        return false;
    const int soma = Soma(d, {9, 8, 7, 6, 5, 4, 3, 2});
    return Confere(d, 8, soma < 11 ? 11 - soma : DvModulo11(soma));
}

// 9 digits starting "03"; the range of the first eight digits adds a constant
// to the sum and decides the digit for a remainder of 0.
bool ValidaAP(std::string_view d)
{
    if (d.size() != 9 || d.substr(0, 2) != "03")
        return false;
    const long base = std::stol(std::string(d.substr(0, 8)));
    int p = 0;
    int dvResto0 = 0;
    if (base <= 3017000) {
        p = 5;
    } else if (base <= 3019022) {
        p = 9;
        dvResto0 = 1;
    }
    int dv = 11 - (p + Soma(d, {9, 8, 7, 6, 5, 4, 3, 2})) % 11;
    if (dv == 10)
        dv = 0;
    else if (dv == 11)
        dv = dvResto0;
    return Confere(d, 8, dv);
}

// 9 digits starting "15".
bool ValidaPA(std::string_view d) { return d.substr(0, 2) == "15" && NoveDigitos(d); }

// 14 digits, or the 9 of registrations issued before 2000: a 3-digit
// municipality, which stays out of the sum, 5 digits of the company and the
// check digit over those 5 with weights 6 to 2.
bool ValidaRO(std::string_view d)
{
    if (d.size() == 9)
        return Confere(d, 8, DvModulo11Menos10(Soma(d.substr(3), {6, 5, 4, 3, 2})));
    return d.size() == 14 && Confere(d, 13, DvModulo11Menos10(Soma(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

// 9 digits starting "24"; weights 1 to 8, the remainder by 9.
bool ValidaRR(std::string_view d)
{
    return d.size() == 9 && d.substr(0, 2) == "24" && Confere(d, 8, Soma(d, {1, 2, 3, 4, 5, 6, 7, 8}) % 9);
}

// 9 digits, or the older 11 whose third and fourth digits (01, 02, 03 or 99)
// name the kind of company and stay out of the sum.
bool ValidaTO(std::string_view d)
{
    if (d.size() == 9)
        return NoveDigitos(d);
    if (d.size() != 11)
        return false;
    const std::string_view tipo = d.substr(2, 2);
    if (tipo != "01" && tipo != "02" && tipo != "03" && tipo != "99")
        return false;
    const std::string semTipo = std::string(d.substr(0, 2)) + std::string(d.substr(4));
    return Confere(d, 10, DvModulo11(Soma(semTipo, {9, 8, 7, 6, 5, 4, 3, 2})));
}

} // namespace TInscricaoEstadualRegras
