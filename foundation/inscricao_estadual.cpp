// TInscricaoEstadual: see inscricao_estadual.h. The rules of the states are in
// inscricao_estadual_norte.cpp, _nordeste.cpp and _centro_sul.cpp.
#include "foundation/inscricao_estadual.h"

#include <array>

#include "foundation/inscricao_estadual_regras.h"

namespace TInscricaoEstadualRegras {

// Strips a state registration of its separators, finds the state in a table and hands the
// remaining characters to that state's function. The helpers here are shared by those functions:
// Soma adds the weighted digits, one of the modulus 11 functions turns the sum into the expected
// digit, and Confere checks it at a given position. Valida passes on 1 to 14 characters, all
// digits except a possible leading "P" for "SP", so the state functions test length and prefix
// themselves.
int Soma(std::string_view pDigitos, Pesos pPesos)
{
    int soma = 0;
    size_t i = 0;
    for (int peso : pPesos)
        soma += Digito(pDigitos, i++) * peso;
    return soma;
}

// Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0. A sum of
// 25 leaves 3 and gives 8.
int DvModulo11(int pSoma)
{
    const int resto = pSoma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

bool NoveDigitos(std::string_view d)
{
    return d.size() == 9 && Confere(d, 8, DvModulo11(Soma(d, {9, 8, 7, 6, 5, 4, 3, 2})));
}

bool TrezeDigitosDoisDv(std::string_view d)
{
    // The length test comes first so that no digit past the end is read. The second sum takes in
    // the first check digit.
    return d.size() == 13 && Confere(d, 11, DvModulo11(Soma(d, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))) &&
           Confere(d, 12, DvModulo11(Soma(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

// Differs from DvModulo11 only for a remainder of 0, which gives 1 here instead of 0.
int DvModulo11Menos10(int pSoma)
{
    const int dv = 11 - pSoma % 11;
    return dv >= 10 ? dv - 10 : dv;
}

} // namespace TInscricaoEstadualRegras

namespace {

using namespace TInscricaoEstadualRegras;

struct Regra {
    std::string_view uf;
    bool (*valida)(std::string_view);
};

constexpr std::array<Regra, 27> kRegras{{
    {"AC", ValidaAC}, {"AM", ValidaAM}, {"AP", ValidaAP}, {"PA", ValidaPA}, {"RO", ValidaRO}, {"RR", ValidaRR},
    {"TO", ValidaTO}, {"AL", ValidaAL}, {"BA", ValidaBA}, {"CE", ValidaCE}, {"MA", ValidaMA}, {"PB", ValidaPB},
    {"PE", ValidaPE}, {"PI", ValidaPI}, {"RN", ValidaRN}, {"SE", ValidaSE}, {"DF", ValidaDF}, {"GO", ValidaGO},
    {"MS", ValidaMS}, {"MT", ValidaMT}, {"ES", ValidaES}, {"MG", ValidaMG}, {"RJ", ValidaRJ}, {"SP", ValidaSP},
    {"PR", ValidaPR}, {"RS", ValidaRS}, {"SC", ValidaSC},
}};

// The longest registration of any state (Acre, Minas Gerais, ...: 14 with
// Rondônia's and Pernambuco's old form); anything longer is refused unread.
constexpr size_t kMaiorInscricao = 14;

} // namespace

namespace TInscricaoEstadual {

bool Valida(const std::string& pInscricao, const std::string& pUF)
{
    std::string digitos;
    for (char c : pInscricao) {
        if (c == '.' || c == '-' || c == '/' || c == ' ')
            continue;
        // São Paulo's rural producers carry a leading "P".
        const bool produtorRural = digitos.empty() && (c == 'P' || c == 'p') && pUF == "SP";
        if (!produtorRural && (c < '0' || c > '9'))
            return false;
        // Tested before appending, so separators do not count towards the limit.
        if (digitos.size() == kMaiorInscricao)
            return false;
        digitos += produtorRural ? 'P' : c;
    }
    if (digitos.empty())
        return false;
    for (const Regra& regra : kRegras)
        if (regra.uf == pUF)
            return regra.valida(digitos);
    return false;
}

} // namespace TInscricaoEstadual
