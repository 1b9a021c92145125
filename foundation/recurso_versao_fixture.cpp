// Minimal ELF and PE files for the version reader's tests: see recurso_versao_fixture.h.
#include "foundation/recurso_versao_fixture.h"

namespace orvek::testing {

// Builds small ELF and PE images in a string by appending one part after another and using the
// current size as the offset of the next part. gravarLE is the primitive beneath both builders:
// the PE builder calls it directly, while the ELF builder goes through TEscritor to choose the
// byte order. Fields that point forward in the file, such as the ELF section table offset, are
// filled once the part they point to has a position.
void gravarLE(std::string& pDados, uint64_t pOffset, uint64_t pValor, unsigned pBytes)
{
    // The string grows when needed and never shrinks, so patching a field inside a finished file
    // keeps its length.
    if (pDados.size() < pOffset + pBytes)
        pDados.resize(pOffset + pBytes, '\0');
    // 0x0102 in 2 bytes becomes 02 01; higher bytes of the value are dropped. pBytes must not
    // exceed 8, the width of pValor.
    for (unsigned i = 0; i < pBytes; ++i)
        pDados[pOffset + i] = static_cast<char>((pValor >> (8 * i)) & 0xFF);
}

namespace {

void alinhar(std::string& b, std::size_t pPasso)
{
    while (b.size() % pPasso != 0)
        b += '\0';
}

// Writes in the byte order of the ELF file being built.
struct TEscritor {
    bool big;
    void operator()(std::string& b, uint64_t pOffset, uint64_t pValor, unsigned pBytes) const
    {
        // This write only makes the range exist, since the loop below indexes without growing.
        // With big set, 0x3E in 2 bytes then becomes 00 3E.
        gravarLE(b, pOffset, 0, pBytes);
        for (unsigned i = 0; i < pBytes; ++i)
            b[pOffset + (big ? pBytes - 1 - i : i)] = static_cast<char>((pValor >> (8 * i)) & 0xFF);
    }
};

void secao(std::string& b, const TEscritor& w, bool e64, uint32_t pNome, uint32_t pTipo, uint64_t pOffset,
           uint64_t pTamanho)
{
    const uint64_t e = b.size();
    b.resize(e + (e64 ? 64 : 40), '\0');
    w(b, e + 0x00, pNome, 4);
    w(b, e + 0x04, pTipo, 4);
    // Flags and address come before this field and are 8 bytes wide in the 64-bit layout but 4 in
    // the 32-bit one, hence the shifted offsets.
    w(b, e + (e64 ? 0x18 : 0x10), pOffset, e64 ? 8 : 4);
    w(b, e + (e64 ? 0x20 : 0x14), pTamanho, e64 ? 8 : 4);
}

} // namespace

ElfFixture elfComBloco(const std::string& pBloco, const std::string& pSecao, bool p64, bool pBigEndian)
{
    const TEscritor w{pBigEndian};
    ElfFixture f;
    std::string& b = f.bytes;
    b.assign(p64 ? 64 : 52, '\0');
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7F escape.
    b.replace(0, 4, "\x7F" "ELF");
    b[4] = p64 ? 2 : 1;
    b[5] = pBigEndian ? 2 : 1;
    b[6] = 1;
    w(b, 0x10, 2, 2);    // executable
    w(b, 0x12, 0x3E, 2); // machine
    w(b, 0x14, 1, 4);
    w(b, p64 ? 0x34 : 0x28, b.size(), 2); // header size

    // The explicit length keeps both NULs. Index 0 is the empty name, index 1 is ".shstrtab", and
    // 1 + 9 + 1 = 11 is where pSecao starts; the section headers below rely on these indexes.
    const std::string nomes = std::string("\0.shstrtab\0", 11) + pSecao + '\0';
    const uint64_t nomesOffset = b.size();
    b += nomes;
    alinhar(b, 4);
    f.blocoOffset = b.size();
    b += pBloco;
    alinhar(b, 8);
    f.shoff = b.size();
    secao(b, w, p64, 0, 0, 0, 0);                          // the null section
    secao(b, w, p64, 1, 3, nomesOffset, nomes.size());     // .shstrtab (SHT_STRTAB)
    secao(b, w, p64, 11, 1, f.blocoOffset, pBloco.size()); // the block (SHT_PROGBITS)
    w(b, p64 ? 0x28 : 0x20, f.shoff, p64 ? 8 : 4);
    w(b, p64 ? 0x3A : 0x2E, p64 ? 64 : 40, 2); // entry size
    w(b, p64 ? 0x3C : 0x30, 3, 2);             // entries
    w(b, p64 ? 0x3E : 0x32, 1, 2);             // names section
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
    // 0x58 is the resource tree before the block: three directories of 0x18 bytes (a 16-byte
    // header and one 8-byte entry), then a 16-byte data entry.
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

    // The headers end at 0x160, so this only pads up to the section's file offset.
    b.resize(f.rsrc, '\0');
    // Type directory -> name directory -> language directory -> data entry -> block.
    const uint64_t r = f.rsrc;
    b.resize(r + 0x58, '\0');
    gravarLE(b, r + 0x0E, 1, 2);
    gravarLE(b, r + 0x10, pTipo, 4);
    // The high bit marks an offset to another directory; without it, as with 0x48 below, the
    // offset leads to a data entry.
    gravarLE(b, r + 0x14, 0x80000000u | 0x18, 4);
    gravarLE(b, r + 0x18 + 0x0E, 1, 2);
    gravarLE(b, r + 0x18 + 0x10, 1, 4);
    gravarLE(b, r + 0x18 + 0x14, 0x80000000u | 0x30, 4);
    gravarLE(b, r + 0x30 + 0x0E, 1, 2);
    gravarLE(b, r + 0x30 + 0x10, 0x0409, 4);
    gravarLE(b, r + 0x30 + 0x14, 0x48, 4);
    // Directory offsets count from the section start, but a data entry holds a memory address:
    // 0x1058 here corresponds to file offset 0x258.
    gravarLE(b, r + 0x48, rvaSecao + 0x58, 4);
    gravarLE(b, r + 0x48 + 4, pBloco.size(), 4);
    b += pBloco;
    return f;
}

} // namespace orvek::testing
