// Locating the version resource in ELF and PE files: see localizador_recurso_versao.h.
#include "foundation/localizador_recurso_versao.h"

#include <cstdint>
#include <algorithm>
#include <fstream>
#include <utility>

namespace {

// The bytes being searched: a block in memory or a file read piece by piece
// (an executable with debug information may be large, and the log asks for the
// program's own version on every entry).
class TFonte {
public:
    // Leaves FArquivo null, which is how Bytes knows to serve from memory. Only a view is kept, so
    // the caller's contents must outlive this object.
    explicit TFonte(std::string_view pDados) : FDados(pDados), FTamanho(pDados.size()) {}
    TFonte(std::ifstream& pArquivo, uint64_t pTamanho) : FArquivo(&pArquivo), FTamanho(pTamanho) {}

    uint64_t Tamanho() const { return FTamanho; }
    // Compares by subtraction because pInicio + pTamanho could wrap around for offsets taken from
    // a file. With FTamanho 100, a start of 96 and a size of 8 fail because 8 > 4; the first test
    // keeps the subtraction from going below zero.
    bool Cabe(uint64_t pInicio, uint64_t pTamanho) const { return pInicio <= FTamanho && pTamanho <= FTamanho - pInicio; }

    // pTamanho bytes from pInicio; nullopt when they lie outside or cannot be read.
    std::optional<std::string> Bytes(uint64_t pInicio, uint64_t pTamanho) const
    {
        if (!Cabe(pInicio, pTamanho))
            return std::nullopt;
        if (!FArquivo)
            return std::string(FDados.substr(pInicio, pTamanho));
        std::string saida(pTamanho, '\0');
        // A read that ran short leaves the stream in a failed state, in which seekg does nothing.
        // Clearing it first keeps one failed read from spoiling the later ones.
        FArquivo->clear();
        FArquivo->seekg(static_cast<std::streamoff>(pInicio));
        // A short read counts as a failure, so callers get the full pTamanho bytes or nothing.
        if (!FArquivo->read(saida.data(), static_cast<std::streamsize>(pTamanho)))
            return std::nullopt;
        return saida;
    }

private:
    std::string_view FDados;
    std::ifstream* FArquivo = nullptr;
    uint64_t FTamanho = 0;
};

// Little- or big-endian reads at checked offsets.
class TLeitor {
public:
    TLeitor(const TFonte& pFonte, bool pBigEndian) : FFonte(pFonte), FBig(pBigEndian) {}

    bool Cabe(uint64_t pInicio, uint64_t pTamanho) const { return FFonte.Cabe(pInicio, pTamanho); }
    std::optional<uint64_t> Ler(uint64_t pInicio, unsigned pBytes) const
    {
        const auto bytes = FFonte.Bytes(pInicio, pBytes);
        if (!bytes)
            return std::nullopt;
        uint64_t v = 0;
        // Shifts bytes in from the most significant one, whatever the file's order. Little-endian
        // bytes 10 00 are taken as index 1, then index 0, giving 0x0010; big-endian takes them as
        // they lie and gives 0x1000. pBytes may be at most 8, the width of the result.
        for (unsigned i = 0; i < pBytes; ++i)
            v = v << 8 | static_cast<unsigned char>((*bytes)[FBig ? i : pBytes - 1 - i]);
        return v;
    }
    std::optional<std::string> Bytes(uint64_t pInicio, uint64_t pTamanho) const
    {
        return FFonte.Bytes(pInicio, pTamanho);
    }

private:
    // A reference, not a copy: the source must outlive the reader. Both finders below build the
    // reader locally over the source they were given.
    const TFonte& FFonte;
    bool FBig;
};

// Where the block lies: offset and size in the source.
using TTrecho = std::pair<uint64_t, uint64_t>;

// A version resource has a 16-bit length, so more than this is never needed.
constexpr uint64_t kMaiorBloco = 0x10000;
// Section-name tables of real programs are a few KiB.
constexpr uint64_t kMaiorTabelaNomes = 1u << 20;

// Reads the section header table, loads the table of section names it points to, then walks the
// sections until one bears kSecaoElf. The 32-bit and 64-bit layouts differ only in field offsets
// and in the width of offsets and sizes, so one body serves both.
std::optional<TTrecho> secaoElf(const TFonte& f)
{
    const auto ident = f.Bytes(0, 16);
    // The literal is split after \x7F because the E that follows is a hexadecimal digit and would
    // be taken into the escape.
    if (!ident || ident->substr(0, 4) != "\x7F" "ELF")
        return std::nullopt;
    const unsigned classe = static_cast<unsigned char>((*ident)[4]);  // 1: 32-bit, 2: 64-bit
    const unsigned ordem = static_cast<unsigned char>((*ident)[5]);   // 1: little, 2: big endian
    if ((classe != 1 && classe != 2) || (ordem != 1 && ordem != 2))
        return std::nullopt;
    const bool e64 = classe == 2;
    const TLeitor l(f, ordem == 2);
    const unsigned palavra = e64 ? 8 : 4;

    const auto shoff = l.Ler(e64 ? 0x28 : 0x20, palavra);
    const auto shentsize = l.Ler(e64 ? 0x3A : 0x2E, 2);
    const auto shnum = l.Ler(e64 ? 0x3C : 0x30, 2);
    const auto shstrndx = l.Ler(e64 ? 0x3E : 0x32, 2);
    const uint64_t minimoEntrada = e64 ? 0x40 : 0x28;
    // An entry size below the minimum would make the fields of one header overlap the next.
    // Requiring the name index to be below the count also rules out a count of zero. Both factors
    // of the product are 16-bit, so it cannot overflow, and once this passes each header with an
    // index below the count lies inside the source.
    if (!shoff || !shentsize || !shnum || !shstrndx || *shoff == 0 || *shentsize < minimoEntrada ||
        *shstrndx >= *shnum || !l.Cabe(*shoff, *shnum * *shentsize))
        return std::nullopt;

    struct TSecao {
        uint64_t nome = 0, tipo = 0, deslocamento = 0, tamanho = 0;
    };
    // Steps by the entry size the file declares, which may exceed the minimum. In a 64-bit file
    // with the table at 0x1000 and entries of 0x40, section 3 starts at 0x10C0, with its offset
    // field at 0x10D8 and its size at 0x10E0.
    const auto secao = [&](uint64_t i) -> std::optional<TSecao> {
        const uint64_t e = *shoff + i * *shentsize;
        const auto nome = l.Ler(e, 4);
        const auto tipo = l.Ler(e + 4, 4);
        const auto deslocamento = l.Ler(e + (e64 ? 0x18 : 0x10), palavra);
        const auto tamanho = l.Ler(e + (e64 ? 0x20 : 0x14), palavra);
        if (!nome || !tipo || !deslocamento || !tamanho)
            return std::nullopt;
        return TSecao{*nome, *tipo, *deslocamento, *tamanho};
    };
    const auto nomes = secao(*shstrndx);
    constexpr uint64_t kSemBits = 8; // SHT_NOBITS: no bytes in the file
    // The size comes from the file and decides how much memory Bytes allocates, so it is capped
    // before the read.
    if (!nomes || nomes->tipo == kSemBits || nomes->tamanho > kMaiorTabelaNomes)
        return std::nullopt;
    const auto tabela = l.Bytes(nomes->deslocamento, nomes->tamanho);
    if (!tabela)
        return std::nullopt;
    const std::string_view tabelaNomes = *tabela;

    for (uint64_t i = 0; i < *shnum; ++i) {
        const auto s = secao(i);
        // One unusable header does not end the search; the wanted section may still follow.
        if (!s || s->nome >= tabelaNomes.size())
            continue;
        const std::string_view resto = tabelaNomes.substr(s->nome);
        const std::size_t fimNome = resto.find('\0');
        // The name must end inside the table and match in full, so a longer name that merely
        // starts with kSecaoElf is not taken.
        if (fimNome == std::string_view::npos || resto.substr(0, fimNome) != TLocalizadorRecursoVersao::kSecaoElf)
            continue;
        if (s->tipo == kSemBits || !l.Cabe(s->deslocamento, s->tamanho))
            return std::nullopt;
        // The cap comes after the full declared size was checked, so a section that runs past the
        // file is refused rather than cut.
        return TTrecho(s->deslocamento, std::min(s->tamanho, kMaiorBloco));
    }
    return std::nullopt;
}

// Follows the chain from the DOS header to the PE signature, the optional header and its resource
// directory, then down the resource tree to the data entry. Tree offsets count from the resource
// root, while the directory and the data entry give image addresses, which emArquivo must
// translate.
std::optional<TTrecho> recursoPe(const TFonte& f)
{
    const TLeitor l(f, false);
    const auto mz = l.Bytes(0, 2);
    // The 0x40 bytes of the DOS header include the field at 0x3C that holds the offset of the PE
    // signature.
    if (!mz || *mz != "MZ" || !l.Cabe(0, 0x40))
        return std::nullopt;
    const auto pe = l.Ler(0x3C, 4);
    const auto assinatura = pe ? l.Bytes(*pe, 4) : std::nullopt;
    // The length 4 is given because the literal holds zero bytes that would otherwise end it. The
    // 24 bytes are the signature plus the 20-byte COFF header, which contains both fields read
    // just below.
    if (!assinatura || *assinatura != std::string_view("PE\0\0", 4) || !l.Cabe(*pe, 24))
        return std::nullopt;
    const uint64_t coff = *pe + 4;
    const uint64_t nSecoes = *l.Ler(coff + 2, 2);
    const uint64_t tamanhoOpcional = *l.Ler(coff + 16, 2);
    const uint64_t opcional = coff + 20;
    const auto magia = l.Ler(opcional, 2);
    if (!magia || (*magia != 0x10B && *magia != 0x20B))
        return std::nullopt;
    // The directories start after the fixed fields, whose length depends on the magic, and their
    // count is the 4 bytes just before them. Entries are 8 bytes, so number 2 ends 24 bytes in:
    // with the 96-byte form, the optional header must be at least 120 bytes long.
    const uint64_t diretorios = opcional + (*magia == 0x20B ? 112 : 96);
    const auto nDiretorios = l.Ler(diretorios - 4, 4);
    constexpr uint64_t kRecursos = 2; // IMAGE_DIRECTORY_ENTRY_RESOURCE
    if (!nDiretorios || *nDiretorios <= kRecursos || diretorios + 8 * (kRecursos + 1) > opcional + tamanhoOpcional)
        return std::nullopt;
    const auto rvaRecursos = l.Ler(diretorios + 8 * kRecursos, 4);
    if (!rvaRecursos || *rvaRecursos == 0)
        return std::nullopt;

    // Maps an address of the loaded image to its offset in the file.
    const uint64_t tabelaSecoes = opcional + tamanhoOpcional;
    if (!l.Cabe(tabelaSecoes, 40 * nSecoes))
        return std::nullopt; // a section table that runs past the file is no PE file
    const auto emArquivo = [&](uint64_t pRva, uint64_t pTamanho) -> std::optional<uint64_t> {
        for (uint64_t i = 0; i < nSecoes; ++i) {
            const uint64_t s = tabelaSecoes + 40 * i;
            const auto tamanhoVirtual = l.Ler(s + 8, 4);
            const auto endereco = l.Ler(s + 12, 4);
            const auto tamanhoBruto = l.Ler(s + 16, 4);
            const auto bruto = l.Ler(s + 20, 4);
            if (!tamanhoVirtual || !endereco || !tamanhoBruto || !bruto)
                return std::nullopt;
            // The larger of the two sizes decides which section owns the address; whether the file
            // has bytes for it is tested separately. For a section at address 0x4000 with raw size
            // 0x600 and file offset 0x2400, address 0x4120 is 0x120 inside and maps to 0x2520.
            const uint64_t extensao = std::max(*tamanhoVirtual, *tamanhoBruto);
            if (pRva >= *endereco && pRva - *endereco < extensao) {
                const uint64_t dentro = pRva - *endereco;
                // Testing pTamanho first keeps the subtraction that follows from wrapping.
                if (pTamanho > *tamanhoBruto || dentro > *tamanhoBruto - pTamanho)
                    return std::nullopt; // not backed by file bytes
                const uint64_t deslocamento = *bruto + dentro;
                return l.Cabe(deslocamento, pTamanho) ? std::optional<uint64_t>(deslocamento) : std::nullopt;
            }
        }
        return std::nullopt;
    };
    // 16 bytes is the fixed part of a resource directory; its entries are checked as they are
    // read.
    const auto raiz = emArquivo(*rvaRecursos, 16);
    if (!raiz)
        return std::nullopt;

    // Three levels: type (RT_VERSION = 16), then the first name, then the first
    // language. Entry offsets are relative to the resource root; the high bit
    // marks a subdirectory. A fixed depth means no loop can be made to cycle.
    const auto entrada = [&](uint64_t pDiretorio, std::optional<uint32_t> pId) -> std::optional<uint64_t> {
        const auto nomeados = l.Ler(pDiretorio + 12, 2);
        const auto numerados = l.Ler(pDiretorio + 14, 2);
        if (!nomeados || !numerados)
            return std::nullopt;
        for (uint64_t i = 0; i < *nomeados + *numerados; ++i) {
            const auto id = l.Ler(pDiretorio + 16 + 8 * i, 4);
            const auto destino = l.Ler(pDiretorio + 20 + 8 * i, 4);
            if (!id || !destino)
                return std::nullopt;
            // Named entries come before numbered ones, and their first field is a name offset, not
            // an id. The index test keeps such an offset from passing for type 16. Without pId the
            // first entry of either kind wins, and an empty directory gives nullopt.
            if (!pId || (i >= *nomeados && *id == *pId))
                return *destino;
        }
        return std::nullopt;
    };
    uint64_t atual = *raiz;
    const std::optional<uint32_t> ids[3] = {16u, std::nullopt, std::nullopt};
    for (int nivel = 0; nivel < 3; ++nivel) {
        const auto destino = entrada(atual, ids[nivel]);
        const bool subdiretorio = destino && (*destino & 0x80000000u);
        // Levels 0 and 1 must lead to a subdirectory and level 2 to a data entry; any other shape
        // is refused.
        if (!destino || subdiretorio != (nivel < 2))
            return std::nullopt;
        // Drops the marker bit before adding the root: 0x80000018 leads to the directory 0x18
        // bytes after it. The next check asks for 16 bytes, the size of both a directory's fixed
        // part and a data entry.
        atual = *raiz + (*destino & 0x7FFFFFFFu);
        if (!l.Cabe(atual, 16))
            return std::nullopt;
    }
    const auto rvaDados = l.Ler(atual, 4);
    const auto tamanho = l.Ler(atual + 4, 4);
    if (!rvaDados || !tamanho)
        return std::nullopt;
    // Capped before the mapping, so only the bytes that will be returned need to be backed by the
    // file.
    const uint64_t usado = std::min(*tamanho, kMaiorBloco);
    const auto dados = emArquivo(*rvaDados, usado);
    if (!dados)
        return std::nullopt;
    return TTrecho(*dados, usado);
}

std::optional<std::string> localizar(const TFonte& pFonte)
{
    // The order does not affect the result: the two formats start with different bytes, so an ELF
    // file without the section is turned away by the MZ test.
    auto trecho = secaoElf(pFonte);
    if (!trecho)
        trecho = recursoPe(pFonte);
    if (!trecho)
        return std::nullopt;
    return pFonte.Bytes(trecho->first, trecho->second);
}

} // namespace

std::optional<std::string> TLocalizadorRecursoVersao::Localizar(std::string_view pConteudo)
{
    // The temporary source lives until the call returns, and the result owns its bytes, so nothing
    // refers to it afterwards.
    return localizar(TFonte(pConteudo));
}

std::optional<std::string> TLocalizadorRecursoVersao::LerDoArquivo(const std::string& pArquivoNativo)
{
    std::ifstream arquivo(pArquivoNativo, std::ios::binary);
    if (!arquivo)
        return std::nullopt;
    arquivo.seekg(0, std::ios::end);
    const std::streamoff tamanho = arquivo.tellg();
    // A failed tellg gives -1, which the unsigned cast below would turn into an enormous size that
    // lets every bounds check pass.
    if (tamanho < 0)
        return std::nullopt;
    return localizar(TFonte(arquivo, static_cast<uint64_t>(tamanho)));
}
