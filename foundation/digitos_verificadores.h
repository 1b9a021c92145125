// TDigitosVerificadores: the check digits of the Brazilian document numbers the
// kit handles (CPF, CNPJ, RENAVAM, CNH). The state registration has its own
// per-state rules in inscricao_estadual.h.
#pragma once

#include <string_view>

// Numbers of one repeated character pass the arithmetic of some of these rules
// but are no document: every check refuses them. Does no IO.
namespace TDigitosVerificadores {

// 11 digits, the last two modulo-11 check digits (weights 10..2, then 11..2).
// The separators ".", "/" and "-" are ignored anywhere; any other character
// makes it invalid.
bool CPF(std::string_view pDocumento);

// 14 characters: the first 12 digits or upper-case letters A to Z (the
// alphanumeric CNPJ), the last two the check digits, each a modulo-11 digit
// over the characters before it with weights 2..9 from the right, each
// character worth its code less 48 ("0" is 0, "A" is 17). An all-digit CNPJ is
// the special case it always was. Separators as for CPF.
bool CNPJ(std::string_view pDocumento);

// The customer's document as the kit keeps it: a text of exactly 11
// characters is judged as a CPF, any other as a CNPJ.
bool CNPJouCPF(std::string_view pDocumento);

// 11 digits and nothing else, the last the check digit: the first ten times
// 3,2,9,8,7,6,5,4,3,2, the sum times 10 modulo 11, 10 giving 0.
bool RENAVAM(std::string_view pDocumento);

// 11 digits and nothing else, the last two check digits: the first over the
// first nine digits with weights 9..1 (a remainder of 10 gives 0 and lowers
// the second by 2), the second over the same nine with weights 1..9.
bool CNH(std::string_view pDocumento);

} // namespace TDigitosVerificadores
