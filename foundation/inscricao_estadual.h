// TInscricaoEstadual: the check digits of a state registration (inscrição
// estadual) under the published rules of each of the 27 federation units.
#pragma once

#include <string>

namespace TInscricaoEstadual {

// True when pInscricao is a well-formed registration of pUF (an exact
// abbreviation, see unidade_federativa.h): the length, fixed prefix and check
// digits of that state's rule. Points, hyphens, slashes and blanks are ignored;
// any other character (but the "P" of a São Paulo rural producer) makes it
// invalid. An empty registration, "ISENTO" and an unknown state are invalid.
// Does no IO.
bool Valida(const std::string& pInscricao, const std::string& pUF);

} // namespace TInscricaoEstadual
