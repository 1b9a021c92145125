// A minimal ELF file carrying a version block: see programa_com_versao.h.
#include "testing/programa_com_versao.h"

#include <cstdint>
#include <stdexcept>

#include "foundation/gerador_recurso_versao.h"

namespace orvek::testing {
namespace {

// Builds a small ELF image in a string, or swaps the version block inside an existing program's
// bytes. programaComVersao lays out header, section names, version block and section headers in
// that order, noting each offset as it appends, and fills in the header fields that depend on them
// last. programaComOutraVersao generates the old and new blocks with the same generator and
// replaces one by the other in place.
void gravar(std::string& b, uint64_t pOffset, uint64_t pValor, unsigned pBytes)
{
    // Grows the buffer with zeros when the field ends past it, so callers may write at any offset.
    if (b.size() < pOffset + pBytes)
        b.resize(pOffset + pBytes, '\0');
    // Lowest byte first, whatever the host's byte order: 0x3E in 2 bytes becomes 3E 00.
    for (unsigned i = 0; i < pBytes; ++i)
        b[pOffset + i] = static_cast<char>((pValor >> (8 * i)) & 0xFF);
}

void alinhar(std::string& b, std::size_t pPasso)
{
    // Adds nothing when already aligned; a size of 94 with a step of 4 becomes 96.
    while (b.size() % pPasso != 0)
        b += '\0';
}

// Appends one 64-byte section header.
void secao(std::string& b, uint32_t pNome, uint32_t pTipo, uint64_t pOffset, uint64_t pTamanho)
{
    // Taken before the resize, since the field offsets below count from the start of this header.
    // pNome is a position in the names table, not text.
    const uint64_t e = b.size();
    b.resize(e + 64, '\0');
    gravar(b, e + 0x00, pNome, 4);
    gravar(b, e + 0x04, pTipo, 4);
    gravar(b, e + 0x18, pOffset, 8);
    gravar(b, e + 0x20, pTamanho, 8);
    gravar(b, e + 0x30, 1, 8); // alignment
}

} // namespace

std::string programaComVersao(const std::string& pNome, const std::string& pVersao)
{
    TDadosRecursoVersao dados;
    dados.Nome = pNome;
    dados.Versao = pVersao;
    const auto bloco = TGeradorRecursoVersao::Gerar(dados);
    if (!bloco)
        throw std::runtime_error("invalid program version \"" + pVersao + "\" (expected A.B.C.D, each 0 to 65535)");

    std::string b(64, '\0');
    // The literal is split because "\x7FE" would read the E as another hex digit.
    b.replace(0, 4, "\x7F" "ELF");
    b[4] = 2; // 64-bit
    b[5] = 1; // little-endian
    b[6] = 1; // ELF version
    gravar(b, 0x10, 2, 2);    // executable
    gravar(b, 0x12, 0x3E, 2); // x86-64
    gravar(b, 0x14, 1, 4);
    gravar(b, 0x34, 64, 2);   // header size

    // The explicit length keeps the leading NUL, which would otherwise end the string at once. The
    // names start at 1 and 11, the values given to secao below.
    const std::string nomes = std::string("\0.shstrtab\0.orvek_versioninfo\0", 30);
    const uint64_t nomesOffset = b.size();
    b += nomes;
    alinhar(b, 4);
    const uint64_t blocoOffset = b.size();
    b += *bloco;
    alinhar(b, 8);
    // The three headers must follow one another from here, and their order sets their indexes: 0
    // null, 1 names, 2 version block.
    const uint64_t shoff = b.size();
    secao(b, 0, 0, 0, 0);                             // the null section
    secao(b, 1, 3, nomesOffset, nomes.size());        // .shstrtab (SHT_STRTAB)
    secao(b, 11, 1, blocoOffset, bloco->size());      // the version block (SHT_PROGBITS)
    gravar(b, 0x28, shoff, 8);
    gravar(b, 0x3A, 64, 2); // section header size
    gravar(b, 0x3C, 3, 2);  // sections
    gravar(b, 0x3E, 1, 2);  // the names section
    return b;
}

std::string programaComOutraVersao(const std::string& pPrograma, const std::string& pNome, const std::string& pDe,
                                   const std::string& pPara)
{
    TDadosRecursoVersao de, para;
    de.Nome = para.Nome = pNome;
    de.Versao = pDe;
    para.Versao = pPara;
    const auto blocoDe = TGeradorRecursoVersao::Gerar(de);
    const auto blocoPara = TGeradorRecursoVersao::Gerar(para);
    // Also reached when the generator rejects either version. Equal sizes matter because a longer
    // or shorter block would shift the bytes after it and break offsets stored in the program.
    if (!blocoDe || !blocoPara || blocoDe->size() != blocoPara->size())
        throw std::runtime_error("versions \"" + pDe + "\" and \"" + pPara + "\" do not give blocks of one size");
    // Searches for the whole generated block, so the name and old version must match exactly; only
    // the first occurrence is replaced.
    const std::size_t onde = pPrograma.find(*blocoDe);
    if (onde == std::string::npos)
        throw std::runtime_error("the program carries no version block of " + pNome + " " + pDe);
    std::string programa = pPrograma;
    programa.replace(onde, blocoPara->size(), *blocoPara);
    return programa;
}

} // namespace orvek::testing
