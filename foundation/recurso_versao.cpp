// Bounds-checked reading of a VS_VERSIONINFO block: see recurso_versao.h.
#include "foundation/recurso_versao.h"

#include "platform/text_codec.h"

namespace {

constexpr uint32_t kAssinaturaInfoFixa = 0xFEEF04BD;
// Thirteen fields of 4 bytes. InfoFixa reads up to offset 44, so a value of at least this size
// covers all its reads.
constexpr std::size_t kTamanhoInfoFixa = 52;
// Three 16-bit numbers: the node's length, its value's length and its type.
constexpr std::size_t kCabecalho = 6;

// Little-endian. The casts to unsigned char keep bytes from 0x80 up from being sign-extended.
// Nothing is checked here: the caller must know that p + 2 lies within b.
uint16_t u16(std::string_view b, std::size_t p)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(b[p]) | static_cast<unsigned char>(b[p + 1]) << 8);
}

uint32_t u32(std::string_view b, std::size_t p) { return u16(b, p) | static_cast<uint32_t>(u16(b, p + 2)) << 16; }

// Rounds up to a multiple of 4: 6 gives 8, and 8 stays 8. The offsets count from the start of the
// block, so its address in memory does not matter.
std::size_t alinhar4(std::size_t p) { return (p + 3) & ~std::size_t(3); }

// One node, as offsets into the block.
struct TNo {
    std::u16string chave;
    std::size_t inicio = 0;   // of the node
    std::size_t fim = 0;      // inicio + wLength
    std::size_t valor = 0;    // first byte of the value
    std::size_t tamanhoValor = 0; // bytes of the value that lie inside the node
    uint16_t tipo = 0;
    std::size_t filhos = 0;   // first child
};

// The node at pInicio, which must end by pLimite; nullopt when its lengths lie.
std::optional<TNo> lerNo(std::string_view b, std::size_t pInicio, std::size_t pLimite)
{
    // pInicio > pLimite has to be tested before the subtraction, which is unsigned and would wrap
    // to a huge number.
    if (pLimite > b.size() || pInicio > pLimite || pLimite - pInicio < kCabecalho)
        return std::nullopt;
    TNo no;
    no.inicio = pInicio;
    const std::size_t comprimento = u16(b, pInicio);
    // The lower bound also rejects a length of zero, so a node that is accepted always moves the
    // loop in filho forward.
    if (comprimento < kCabecalho || comprimento > pLimite - pInicio)
        return std::nullopt;
    no.fim = pInicio + comprimento;
    const std::size_t comprimentoValor = u16(b, pInicio + 2);
    no.tipo = u16(b, pInicio + 4);

    std::size_t p = pInicio + kCabecalho;
    for (;;) {
        // p never passes no.fim: it starts at most there and advances by 2 after this test has
        // found 2 bytes left.
        if (no.fim - p < 2)
            return std::nullopt; // the key has no end inside the node
        const char16_t c = u16(b, p);
        p += 2;
        if (c == 0)
            break;
        no.chave += c;
    }
    // Padding can reach past the end of a node without a value, hence the clamp. In the root, the
    // header and the 16 codes of the key end at 38, so the value starts at 40.
    no.valor = std::min(alinhar4(p), no.fim);
    // Text values count UTF-16 codes, though some writers count bytes; take
    // what lies inside the node either way.
    const std::size_t bytesValor = no.tipo == 1 ? comprimentoValor * 2 : comprimentoValor;
    // A binary value that is too long rejects the node, while a text value is cut to fit below.
    if (no.tipo != 1 && bytesValor > no.fim - no.valor)
        return std::nullopt;
    no.tamanhoValor = std::min(bytesValor, no.fim - no.valor);
    no.filhos = std::min(alinhar4(no.valor + no.tamanhoValor), no.fim);
    return no;
}

bool mesmoNome(std::u16string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i];
        char y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - u'a' + u'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        // Through unsigned char a byte from 0x80 up compares as 128 to 255, not as a negative
        // number.
        if (x != static_cast<unsigned char>(y))
            return false;
    }
    return true;
}

// The first child of pPai named pNome.
std::optional<TNo> filho(std::string_view b, const TNo& pPai, std::string_view pNome)
{
    // Rounding may carry p past pPai.fim, which ends the loop just as reaching it does.
    for (std::size_t p = pPai.filhos; p < pPai.fim;) {
        const auto no = lerNo(b, p, pPai.fim);
        // A node that can't be read has no reliable length, so the place of the next sibling is
        // unknown and the search ends.
        if (!no)
            return std::nullopt;
        if (mesmoNome(no->chave, pNome))
            return no;
        p = alinhar4(no->fim);
    }
    return std::nullopt;
}

} // namespace

std::optional<TRecursoVersao> TRecursoVersao::Ler(std::string_view pBloco)
{
    const auto raiz = lerNo(pBloco, 0, pBloco.size());
    // Unlike the names looked up through filho, this key must match in case too.
    if (!raiz || raiz->chave != u"VS_VERSION_INFO")
        return std::nullopt;
    // Bytes after the root node are cut off here, so the other methods can parse from 0 to the end
    // of FBloco and find the same root.
    return TRecursoVersao(pBloco.substr(0, raiz->fim));
}

std::optional<TInfoFixaVersao> TRecursoVersao::InfoFixa() const
{
    const auto raiz = lerNo(FBloco, 0, FBloco.size());
    // The size test stands before the signature test so that u32 reads inside the value.
    if (!raiz || raiz->tamanhoValor < kTamanhoInfoFixa || u32(FBloco, raiz->valor) != kAssinaturaInfoFixa)
        return std::nullopt;
    const std::size_t v = raiz->valor;
    TInfoFixaVersao info;
    // The file version starts at offset 8. Version 3.2 has 0x00030002 in this field.
    info.VersaoArquivoMS = u32(FBloco, v + 8);
    info.VersaoArquivoLS = u32(FBloco, v + 12);
    info.VersaoProdutoMS = u32(FBloco, v + 16);
    info.VersaoProdutoLS = u32(FBloco, v + 20);
    info.MascaraFlags = u32(FBloco, v + 24);
    info.Flags = u32(FBloco, v + 28);
    info.SistemaOperacional = u32(FBloco, v + 32);
    info.TipoArquivo = u32(FBloco, v + 36);
    info.SubtipoArquivo = u32(FBloco, v + 40);
    return info;
}

std::optional<TTraducaoVersao> TRecursoVersao::PrimeiraTraducao() const
{
    const auto raiz = lerNo(FBloco, 0, FBloco.size());
    if (!raiz)
        return std::nullopt;
    const auto var = filho(FBloco, *raiz, "VarFileInfo");
    if (!var)
        return std::nullopt;
    const auto traducao = filho(FBloco, *var, "Translation");
    // One entry takes 4 bytes, the language and then the code page; further entries are ignored.
    if (!traducao || traducao->tamanhoValor < 4)
        return std::nullopt;
    return TTraducaoVersao{u16(FBloco, traducao->valor), u16(FBloco, traducao->valor + 2)};
}

std::optional<std::string> TRecursoVersao::Texto(std::string_view pTabela, std::string_view pChave) const
{
    const auto raiz = lerNo(FBloco, 0, FBloco.size());
    if (!raiz)
        return std::nullopt;
    // Each level is searched inside the node found before it, so a name in another branch does not
    // match.
    const auto info = filho(FBloco, *raiz, "StringFileInfo");
    if (!info)
        return std::nullopt;
    const auto tabela = filho(FBloco, *info, pTabela);
    if (!tabela)
        return std::nullopt;
    const auto texto = filho(FBloco, *tabela, pChave);
    if (!texto)
        return std::nullopt;
    // The value ends at its NUL or at the end of the node, whichever comes first.
    std::u16string valor;
    // The node's end bounds the loop, not tamanhoValor, so a value length that is too small does
    // not shorten the text. An empty value gives "", not nullopt.
    for (std::size_t p = texto->valor; p + 2 <= texto->fim; p += 2) {
        const char16_t c = u16(FBloco, p);
        if (c == 0)
            break;
        valor += c;
    }
    return orvek::platform::utf16ToUtf8(valor);
}
