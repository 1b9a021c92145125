// The per-state rules behind TInscricaoEstadual::Valida and the arithmetic they
// share. Each rule takes the registration's digits only (the São Paulo rule
// also its leading "P") and checks length, prefix and check digits.
#pragma once

#include <initializer_list>
#include <string_view>

namespace TInscricaoEstadualRegras {

using Pesos = std::initializer_list<int>;

// The value of the digit at pPosicao (from 0).
inline int Digito(std::string_view pDigitos, size_t pPosicao) { return pDigitos[pPosicao] - '0'; }

// The sum of the first pPesos.size() digits, each times its weight.
int Soma(std::string_view pDigitos, Pesos pPesos);

// 11 less the remainder of pSoma by 11; 0 when the remainder is 0 or 1. The
// check digit of most states.
int DvModulo11(int pSoma);

// True when the digit at pPosicao equals pDv.
inline bool Confere(std::string_view pDigitos, size_t pPosicao, int pDv) { return Digito(pDigitos, pPosicao) == pDv; }

// The rule that most states share: 9 digits, weights 9 to 2, DvModulo11.
bool NoveDigitos(std::string_view d);

// 13 digits whose last two are check digits, the 12th over the first 11 and
// the 13th over the first 12 (Acre, Federal District).
bool TrezeDigitosDoisDv(std::string_view d);

// 11 less the remainder of pSoma by 11, less 10 when that is 10 or 11.
int DvModulo11Menos10(int pSoma);

// North.
bool ValidaAC(std::string_view d);
bool ValidaAM(std::string_view d);
bool ValidaAP(std::string_view d);
bool ValidaPA(std::string_view d);
bool ValidaRO(std::string_view d);
bool ValidaRR(std::string_view d);
bool ValidaTO(std::string_view d);
// North-east.
bool ValidaAL(std::string_view d);
bool ValidaBA(std::string_view d);
bool ValidaCE(std::string_view d);
bool ValidaMA(std::string_view d);
bool ValidaPB(std::string_view d);
bool ValidaPE(std::string_view d);
bool ValidaPI(std::string_view d);
bool ValidaRN(std::string_view d);
bool ValidaSE(std::string_view d);
// Centre-west, South-east and South.
bool ValidaDF(std::string_view d);
bool ValidaGO(std::string_view d);
bool ValidaMS(std::string_view d);
bool ValidaMT(std::string_view d);
bool ValidaES(std::string_view d);
bool ValidaMG(std::string_view d);
bool ValidaRJ(std::string_view d);
bool ValidaSP(std::string_view d);
bool ValidaPR(std::string_view d);
bool ValidaRS(std::string_view d);
bool ValidaSC(std::string_view d);

} // namespace TInscricaoEstadualRegras
