// TManipularArquivos: a file's date, size and attributes.
//
// Attributes on this platform: read-only is a file without any write bit;
// hidden is a name starting with a point; folder is a folder; archive is set
// on every plain file (Windows sets it on every file written); system is never
// set. Setting read-only clears the write bits, clearing it gives the owner
// the write bit back; hidden and system cannot be set.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/atributos_conv.h"
#include "platform/date_time.h"

namespace TManipularArquivos {

// The Windows attribute code of a file or folder as above; 999 when missing.
uint32_t CodigoAtributoArquivo(const std::string& pNomeArquivo);

// The last-write date-time in local time; 01/01/0001 00:00:00 for a missing
// (or unreadable) file. Never throws.
orvek::platform::DateTime UltimaAlteracao(const std::string& pNomeArquivo);

// The size in bytes; 0 for a missing (or unreadable) file. 64-bit sizes.
int64_t TamanhoArquivo(const std::string& pNomeArquivo);

// UltimaAlteracao, TamanhoArquivo and CodigoAtributoArquivo of one file from
// a single look at it (a folder listing takes all three for every file).
struct TInfoArquivo {
    orvek::platform::DateTime Data;
    int64_t Tamanho;
    uint32_t Codigo;
};
TInfoArquivo InfoArquivo(const std::string& pNomeArquivo);

// The attribute kind of the code above (tmDesconhecido for a missing file).
// Throws std::runtime_error with the system's message when the file cannot be examined.
TAtribFiles GetAtributoArquivo(const std::string& pNomeArquivo);

// Sets the attributes of pAtributo, waits 200 ms and returns whether
// GetAtributoArquivo now gives pAtributo. False on any failure; never throws.
bool MudarAtributoArquivo(const std::string& pNomeArquivo, TAtribFiles pAtributo);

} // namespace TManipularArquivos
