// Minimal ELF and PE files for the version reader's tests: see recurso_versao_fixture.h.
#include "foundation/recurso_versao_fixture.h"

namespace orvek::testing {

void gravarLE(std::string& pDados, uint64_t pOffset, uint64_t pValor, unsigned pBytes)
{
    if (pDados.size() < pOffset + pBytes)
        pDados.resize(pOffset + pBytes, '\0');
    for (unsigned i = 0; i < pBytes; ++i)
        pDados[pOffset + i] = static_cast<char>((pValor >> (8 * i)) & 0xFF);
}

namespace {

void alinhar(std::string& b, std::size_t pPasso)
{
    while (b.size() % pPasso != 0)
        b += '\0';
}

void secao(std::string& b, uint32_t pNome, uint32_t pTipo, uint64_t pOffset, uint64_t pTamanho)
{
    const uint64_t e = b.size();
    b.resize(e + 64, '\0');
    gravarLE(b, e + 0x00, pNome, 4);
    gravarLE(b, e + 0x04, pTipo, 4);
    gravarLE(b, e + 0x18, pOffset, 8);
    gravarLE(b, e + 0x20, pTamanho, 8);
    gravarLE(b, e + 0x30, 1, 8); // alignment
}

} // namespace

ElfFixture elfComBloco(const std::string& pBloco, const std::string& pSecao)
{
    ElfFixture f;
    std::string& b = f.bytes;
    b.assign(64, '\0');
    b.replace(0, 4, "\x7F" "ELF");
    b[4] = 2; // 64-bit
    b[5] = 1; // little endian
    b[6] = 1;
    gravarLE(b, 0x10, 2, 2);    // executable
    gravarLE(b, 0x12, 0x3E, 2); // x86-64
    gravarLE(b, 0x14, 1, 4);
    gravarLE(b, 0x34, 64, 2);   // header size

    const std::string nomes = std::string("\0.shstrtab\0", 11) + pSecao + '\0';
    const uint64_t nomesOffset = b.size();
    b += nomes;
    alinhar(b, 4);
    f.blocoOffset = b.size();
    b += pBloco;
    alinhar(b, 8);
    f.shoff = b.size();
    secao(b, 0, 0, 0, 0);                                     // the null section
    secao(b, 1, 3, nomesOffset, nomes.size());                // .shstrtab (SHT_STRTAB)
    secao(b, 11, 1, f.blocoOffset, pBloco.size());            // the block (SHT_PROGBITS)
    gravarLE(b, 0x28, f.shoff, 8);
    gravarLE(b, 0x3A, 64, 2); // entry size
    gravarLE(b, 0x3C, 3, 2);  // entries
    gravarLE(b, 0x3E, 1, 2);  // names section
    return f;
}

PeFixture peComBloco(const std::string& pBloco, uint32_t pTipo)
{
    PeFixture f;
    std::string& b = f.bytes;
    b.assign(0x40, '\0');
    b.replace(0, 2, "MZ");
    gravarLE(b, 0x3C, 0x40, 4);
    b += std::string("PE\0\0", 4);
    const uint64_t coff = b.size();
    b.resize(coff + 20, '\0');
    gravarLE(b, coff + 0, 0x14C, 2); // i386
    gravarLE(b, coff + 2, 1, 2);     // one section
    gravarLE(b, coff + 16, 224, 2);  // optional header size
    gravarLE(b, coff + 18, 0x0102, 2);
    const uint64_t opcional = b.size();
    b.resize(opcional + 224, '\0');
    gravarLE(b, opcional + 0, 0x10B, 2); // PE32
    gravarLE(b, opcional + 92, 16, 4);   // data directories
    const uint64_t rvaSecao = 0x1000;
    const uint64_t tamanhoSecao = 0x58 + pBloco.size();
    gravarLE(b, opcional + 96 + 2 * 8, rvaSecao, 4);
    gravarLE(b, opcional + 96 + 2 * 8 + 4, tamanhoSecao, 4);
    const uint64_t tabela = b.size();
    b.resize(tabela + 40, '\0');
    b.replace(tabela, 5, ".rsrc");
    gravarLE(b, tabela + 8, tamanhoSecao, 4);  // virtual size
    gravarLE(b, tabela + 12, rvaSecao, 4);
    gravarLE(b, tabela + 16, tamanhoSecao, 4); // raw size
    gravarLE(b, tabela + 20, f.rsrc, 4);
    gravarLE(b, tabela + 36, 0x40000040, 4);

    b.resize(f.rsrc, '\0');
    // Type directory -> name directory -> language directory -> data entry -> block.
    const uint64_t r = f.rsrc;
    b.resize(r + 0x58, '\0');
    gravarLE(b, r + 0x0E, 1, 2);
    gravarLE(b, r + 0x10, pTipo, 4);
    gravarLE(b, r + 0x14, 0x80000000u | 0x18, 4);
    gravarLE(b, r + 0x18 + 0x0E, 1, 2);
    gravarLE(b, r + 0x18 + 0x10, 1, 4);
    gravarLE(b, r + 0x18 + 0x14, 0x80000000u | 0x30, 4);
    gravarLE(b, r + 0x30 + 0x0E, 1, 2);
    gravarLE(b, r + 0x30 + 0x10, 0x0409, 4);
    gravarLE(b, r + 0x30 + 0x14, 0x48, 4);
    gravarLE(b, r + 0x48, rvaSecao + 0x58, 4);
    gravarLE(b, r + 0x48 + 4, pBloco.size(), 4);
    b += pBloco;
    return f;
}

} // namespace orvek::testing
