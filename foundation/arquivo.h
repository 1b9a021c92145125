// TArquivo: one file of a folder listing (Get_ListaPasta).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/atributos_conv.h"
#include "platform/date_time.h"

class TArquivo {
public:
    std::string Nome;                        // file name without folder
    orvek::platform::DateTime DataCriacao = 0; // last-write date-time, local time
    double Tamanho = 0;                      // size in bytes
    TAtribFiles Atributo = TAtribFiles::tmNenhum;
    int32_t Versao = 0;                      // not filled by the listing; for callers
    std::string Grupo;                       // not filled by the listing; for callers
};
