// TUnidadeFederativa: see unidade_federativa.h.
#include "foundation/unidade_federativa.h"

#include <array>
#include <string_view>

namespace {

struct Unidade {
    std::string_view uf;
    int32_t codigo;
};

// The IBGE table, by region: North, North-east, South-east, South, Centre-west.
constexpr std::array<Unidade, 27> kUnidades{{
    {"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17},
    {"MA", 21}, {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27}, {"SE", 28}, {"BA", 29},
    {"MG", 31}, {"ES", 32}, {"RJ", 33}, {"SP", 35},
    {"PR", 41}, {"SC", 42}, {"RS", 43},
    {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53},
}};

} // namespace

namespace TUnidadeFederativa {

bool UFValida(const std::string& pUF) { return CodigoIBGE(pUF) != -1; }

int32_t CodigoIBGE(const std::string& pUF)
{
    for (const Unidade& u : kUnidades)
        if (u.uf == pUF)
            return u.codigo;
    return -1;
}

std::string UFDoCodigo(int32_t pCodigo)
{
    for (const Unidade& u : kUnidades)
        if (u.codigo == pCodigo)
            return std::string(u.uf);
    return {};
}

} // namespace TUnidadeFederativa
