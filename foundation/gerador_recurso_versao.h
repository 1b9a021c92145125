// TGeradorRecursoVersao: builds the VS_VERSIONINFO block that every deliverable carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What goes into a version resource. The defaults are those of the kit's
// programs: one string table 040904E4 with FileDescription, FileVersion,
// ProductName and ProductVersion, translation 0409/04E4, no flags, operating
// system 4 (Win32), file type 1 (application).
struct TDadosRecursoVersao {
    std::string Nome;              // FileDescription and ProductName
    std::string Versao = "3.0.0.1"; // FileVersion, ProductVersion and the fixed part
    // When not empty, these key/value pairs (in order) replace the four keys.
    std::vector<std::pair<std::string, std::string>> Textos;
    std::string Tabela = "040904E4";
    bool ComTraducao = true;
    uint16_t Idioma = 0x0409;
    uint16_t CodigoPagina = 0x04E4;
    bool ComInfoFixa = true;
    uint32_t Flags = 0;
    uint32_t SistemaOperacional = 4;
    uint32_t TipoArquivo = 1;
    uint32_t SubtipoArquivo = 0;
};

class TGeradorRecursoVersao {
public:
    // The block, in the Windows layout (UTF-16LE keys and values, 4-byte
    // alignment). nullopt when Versao is not four dot-separated numbers of 0 to
    // 65535 or the block would exceed 65535 bytes. Does no IO.
    static std::optional<std::string> Gerar(const TDadosRecursoVersao& pDados);

    // C++ source that places pBloco in the ELF section ".orvek_versioninfo" of
    // the program it is linked into. Does no IO.
    static std::string FonteCpp(const std::string& pBloco, const std::string& pNome);
};
