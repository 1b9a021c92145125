// TRecursoVersao: a VS_VERSIONINFO block read with every length checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The fixed part of a version resource (VS_FIXEDFILEINFO).
struct TInfoFixaVersao {
    uint32_t VersaoArquivoMS = 0; // major << 16 | minor
    uint32_t VersaoArquivoLS = 0; // release << 16 | build
    uint32_t VersaoProdutoMS = 0;
    uint32_t VersaoProdutoLS = 0;
    uint32_t MascaraFlags = 0;
    uint32_t Flags = 0;
    uint32_t SistemaOperacional = 0;
    uint32_t TipoArquivo = 0;
    uint32_t SubtipoArquivo = 0;
};

// One translation entry of "\VarFileInfo\Translation".
struct TTraducaoVersao {
    uint16_t Idioma = 0;
    uint16_t CodigoPagina = 0;
};

// Reads the Windows layout of a version resource: nodes of wLength,
// wValueLength, wType, a NUL-ended UTF-16LE key, a value and children, each at a
// 4-byte boundary. A node whose lengths reach past its parent (or the block) is
// not read, and neither is anything after it among its siblings; nothing is read
// outside the block. Holds a view of the bytes, which must outlive it.
class TRecursoVersao {
public:
    // nullopt when pBloco does not start with a readable "VS_VERSION_INFO" node.
    static std::optional<TRecursoVersao> Ler(std::string_view pBloco);

    // The fixed part; nullopt when it is missing, short or lacks the signature.
    std::optional<TInfoFixaVersao> InfoFixa() const;

    // The first entry of "\VarFileInfo\Translation"; nullopt when missing.
    std::optional<TTraducaoVersao> PrimeiraTraducao() const;

    // The value (UTF-8) of "\StringFileInfo\<pTabela>\<pChave>", names compared
    // ignoring ASCII case; nullopt when missing.
    std::optional<std::string> Texto(std::string_view pTabela, std::string_view pChave) const;

private:
    explicit TRecursoVersao(std::string_view pBloco) : FBloco(pBloco) {}
    std::string_view FBloco; // exactly the root node
};
