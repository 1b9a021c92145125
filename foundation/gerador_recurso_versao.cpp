// Building the version resource block: see gerador_recurso_versao.h.
#include "foundation/gerador_recurso_versao.h"

#include <charconv>

#include "platform/text_codec.h"

namespace {

// Serialises a version description into nested binary nodes, and separately prints a finished
// block as C++ source. Gerar parses the version first, then builds from the innermost nodes
// outward, because a node's header holds its total length and so needs its children complete.
// Numbers are appended low byte first to std::string buffers that serve as raw byte arrays, so the
// result does not depend on the byte order of the machine that builds it.
void poe16(std::string& b, uint16_t v)
{
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}

void poe32(std::string& b, uint32_t v)
{
    poe16(b, static_cast<uint16_t>(v & 0xFFFF));
    poe16(b, static_cast<uint16_t>(v >> 16));
}

// Counts from the start of the buffer, so the padding is right only if the buffer itself ends up
// at an aligned offset. A size of 5 grows to 8; a size of 8 stays.
void alinhar(std::string& b)
{
    while (b.size() % 4 != 0)
        b += '\0';
}

// The terminator is part of the returned bytes: "AB" gives 6 bytes, not 4.
std::string utf16z(const std::string& pTexto)
{
    std::string b;
    for (char16_t c : orvek::platform::utf8ToUtf16(pTexto))
        poe16(b, c);
    poe16(b, 0);
    return b;
}

// One node: header, key, value and children, each child at a 4-byte boundary
// relative to the node's start (nodes always start aligned). wLength leaves out
// the padding after the node's last byte.
std::string no(const std::string& pChave, const std::string& pValor, uint16_t pComprimentoValor, uint16_t pTipo,
               const std::vector<std::string>& pFilhos)
{
    // Holds the place of three 16-bit fields (length, value length, type), filled in below once
    // the size is known.
    std::string b(6, '\0');
    b += utf16z(pChave);
    // The value must start aligned too: "Translation" ends at 6 + 24 = 30, so two zero bytes bring
    // its value to offset 32.
    alinhar(b);
    b += pValor;
    for (const std::string& f : pFilhos) {
        alinhar(b);
        b += f;
    }
    // Only 16 bits of the size are stored. Gerar's limit on the outermost block covers the inner
    // nodes as well, since none is longer than its parent.
    const std::size_t tamanho = b.size();
    b[0] = static_cast<char>(tamanho & 0xFF);
    b[1] = static_cast<char>((tamanho >> 8) & 0xFF);
    b[2] = static_cast<char>(pComprimentoValor & 0xFF);
    b[3] = static_cast<char>(pComprimentoValor >> 8);
    b[4] = static_cast<char>(pTipo & 0xFF);
    b[5] = static_cast<char>(pTipo >> 8);
    return b;
}

std::optional<std::pair<uint32_t, uint32_t>> versao(const std::string& pTexto)
{
    uint32_t partes[4] = {};
    const char* p = pTexto.data();
    const char* const fim = p + pTexto.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == fim || *p != '.')
                return std::nullopt;
            ++p;
        }
        const auto [resto, erro] = std::from_chars(p, fim, partes[i]);
        // An unsigned from_chars takes no sign or blank, so "-1" and " 1" fail here. The upper
        // limit keeps a part from spilling into its neighbour when packed.
        if (erro != std::errc() || resto == p || partes[i] > 0xFFFF)
            return std::nullopt;
        p = resto;
    }
    // Refuses a tail after the fourth number, as in "3.0.0.1.5".
    if (p != fim)
        return std::nullopt;
    return std::make_pair(partes[0] << 16 | partes[1], partes[2] << 16 | partes[3]);
}

} // namespace

std::optional<std::string> TGeradorRecursoVersao::Gerar(const TDadosRecursoVersao& pDados)
{
    // Versao must parse even when Textos replaces the default keys and ComInfoFixa is false.
    const auto numeros = versao(pDados.Versao);
    if (!numeros)
        return std::nullopt;

    std::vector<std::pair<std::string, std::string>> textos = pDados.Textos;
    if (textos.empty())
        textos = {{"FileDescription", pDados.Nome},
                  {"FileVersion", pDados.Versao},
                  {"ProductName", pDados.Nome},
                  {"ProductVersion", pDados.Versao}};
    std::vector<std::string> strings;
    for (const auto& [chave, valor] : textos) {
        const std::string bytes = utf16z(valor);
        strings.push_back(no(chave, bytes, static_cast<uint16_t>(bytes.size() / 2), 1, {}));
    }
    std::vector<std::string> filhos{no("StringFileInfo", "", 0, 1, {no(pDados.Tabela, "", 0, 1, strings)})};
    if (pDados.ComTraducao) {
        std::string traducao;
        poe16(traducao, pDados.Idioma);
        poe16(traducao, pDados.CodigoPagina);
        filhos.push_back(no("VarFileInfo", "", 0, 1, {no("Translation", traducao, 4, 0, {})}));
    }

    std::string fixa;
    if (pDados.ComInfoFixa) {
        poe32(fixa, 0xFEEF04BD);  // signature
        poe32(fixa, 0x00010000);  // structure version 1.0
        poe32(fixa, numeros->first);
        poe32(fixa, numeros->second);
        poe32(fixa, numeros->first);  // product version
        poe32(fixa, numeros->second);
        poe32(fixa, 0x3F);        // flags mask
        poe32(fixa, pDados.Flags);
        poe32(fixa, pDados.SistemaOperacional);
        poe32(fixa, pDados.TipoArquivo);
        poe32(fixa, pDados.SubtipoArquivo);
        poe32(fixa, 0);           // file date
        poe32(fixa, 0);
    }
    // Thirteen 32-bit fields make a value of 52 bytes; without the fixed part the value is empty
    // and its length 0.
    std::string bloco = no("VS_VERSION_INFO", fixa, static_cast<uint16_t>(fixa.size()), 0, filhos);
    if (bloco.size() > 0xFFFF)
        return std::nullopt;
    return bloco;
}

std::string TGeradorRecursoVersao::FonteCpp(const std::string& pBloco, const std::string& pNome)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string fonte = "// Generated at build time: the version resource of " + pNome + ".\n"
                        "// The version reader finds it in the ELF section \".orvek_versioninfo\";\n"
                        "// no code refers to it, so it is kept when unused sections are dropped.\n"
                        "extern \"C\" __attribute__((section(\".orvek_versioninfo\"), used, retain, aligned(4)))\n"
                        "const unsigned char orvek_recurso_versao[" +
                        std::to_string(pBloco.size()) + "] = {";
    for (std::size_t i = 0; i < pBloco.size(); ++i) {
        // Unsigned, so that a byte above 0x7F does not turn into a negative index into kHex.
        const auto byte = static_cast<unsigned char>(pBloco[i]);
        fonte += i % 16 == 0 ? "\n    " : " ";
        fonte += "0x";
        fonte += kHex[byte >> 4];
        fonte += kHex[byte & 0x0F];
        fonte += ',';
    }
    fonte += "\n};\n";
    return fonte;
}
