// Test fixtures: minimal ELF and PE files that carry a version resource block.
#pragma once

#include <cstdint>
#include <string>

namespace orvek::testing {

// An ELF file (64-bit little-endian unless told otherwise) with the sections
// ".shstrtab" and pSecao (holding pBloco), section headers at the end of the
// file. The field offsets below are those of the 64-bit layout.
struct ElfFixture {
    std::string bytes;
    uint64_t shoff = 0;          // offset of the section header table
    uint64_t blocoOffset = 0;    // where pBloco lies in the file
    // File offsets of the fields of the block's section header.
    uint64_t campoOffsetSecao() const { return shoff + 2 * 64 + 0x18; }
    uint64_t campoTamanhoSecao() const { return shoff + 2 * 64 + 0x20; }
};
ElfFixture elfComBloco(const std::string& pBloco, const std::string& pSecao = ".orvek_versioninfo", bool p64 = true,
                       bool pBigEndian = false);

// A PE32 file with one ".rsrc" section whose resource tree holds pBloco as
// resource type pTipo (16 = RT_VERSION), name 1, language 0409.
struct PeFixture {
    std::string bytes;
    uint64_t rsrc = 0x200;                                   // file offset of the resource section
    uint64_t campoTamanhoDados() const { return rsrc + 0x48 + 4; } // the data entry's Size
    uint64_t campoRvaDados() const { return rsrc + 0x48; }
    uint64_t campoSubdiretorioNome() const { return rsrc + 0x14; } // the type entry's offset
    uint64_t campoNumeroSecoes() const { return 0x40 + 4 + 2; }
};
PeFixture peComBloco(const std::string& pBloco, uint32_t pTipo = 16);

// Writes pValor as pBytes little-endian bytes at pOffset of pDados.
void gravarLE(std::string& pDados, uint64_t pOffset, uint64_t pValor, unsigned pBytes);

} // namespace orvek::testing
