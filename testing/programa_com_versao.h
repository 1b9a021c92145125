// programaComVersao: a small file that the version reader sees as a program of a given version.
#pragma once

#include <string>

namespace orvek::testing {

// A minimal 64-bit little-endian ELF file whose section ".orvek_versioninfo"
// holds the kit's version block (FileDescription and ProductName pNome,
// FileVersion and ProductVersion pVersao), as the build gives the kit's own
// programs. It is not runnable; it stands for a maker's program in the
// download area of the API test double. Throws std::runtime_error when pVersao
// is not four dot-separated numbers of 0 to 65535.
std::string programaComVersao(const std::string& pNome, const std::string& pVersao);

// The program pPrograma (the bytes of one of the kit's built programs, named
// pNome, version pDe) with its version block rewritten for version pPara, so
// that a real, runnable program reads as another version. pPara must be as
// long as pDe (the block keeps its size). Throws std::runtime_error when the
// block of pDe is not found or the versions differ in length.
std::string programaComOutraVersao(const std::string& pPrograma, const std::string& pNome, const std::string& pDe,
                                   const std::string& pPara);

} // namespace orvek::testing
