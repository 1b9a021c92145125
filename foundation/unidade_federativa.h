// TUnidadeFederativa: the 27 federation units (states and the Federal District)
// with their IBGE codes.
#pragma once

#include <cstdint>
#include <string>

// Abbreviations are compared exactly, with case ("SP", not "sp"). Does no IO.
namespace TUnidadeFederativa {

// True for one of the 27 abbreviations.
bool UFValida(const std::string& pUF);

// The IBGE code of the abbreviation (35 for "SP"); -1 when it is not one.
int32_t CodigoIBGE(const std::string& pUF);

// The abbreviation of an IBGE code ("SP" for 35); "" when it is not one.
std::string UFDoCodigo(int32_t pCodigo);

} // namespace TUnidadeFederativa
