// TLocalizadorRecursoVersao: finds the version resource block in an ELF or PE file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class TLocalizadorRecursoVersao {
public:
    // The name of the ELF section in which the kit's programs carry the block.
    static constexpr std::string_view kSecaoElf = ".orvek_versioninfo";

    // The bytes of the version resource in pConteudo, the whole contents of an
    // executable: the ELF section kSecaoElf, or the first RT_VERSION resource
    // (first name, first language) of a PE file. nullopt when the file is of
    // neither kind, has no such block, or a header, table or offset on the way
    // points outside the contents. At most 64 KiB are given (a block's length
    // is 16-bit). Does no IO.
    static std::optional<std::string> Localizar(std::string_view pConteudo);

    // As Localizar over the file (native path), reading only the headers,
    // tables and block it needs; nullopt also when the file cannot be read.
    static std::optional<std::string> LerDoArquivo(const std::string& pArquivoNativo);
};
