// TModeloSequencia: the issuer's default document series (model, series and
// next number), a plain value the fiscal library keeps with its issuer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TModeloSequencia {
public:
    TModeloSequencia() = default;
    virtual ~TModeloSequencia() = default;

    std::vector<std::string> Erros; // error lines
    int32_t sequencia = 0;          // next number of the series
    int32_t serie = 0;
    int32_t modelo = 0;             // document model
    int64_t id = 0;
    int32_t id_emitente = 0;
    int32_t codigofilial = 0;       // branch number

    // Zeroes id, modelo, id_emitente, serie and sequencia and empties Erros;
    // codigofilial keeps its value. Does no IO.
    void Limpar();
};
