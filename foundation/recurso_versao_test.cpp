// Tests of the version resource block: building, reading and finding it in ELF and PE files.
#include "foundation/recurso_versao.h"

#include <gtest/gtest.h>

#include <random>

#include "foundation/gerador_recurso_versao.h"
#include "foundation/localizador_recurso_versao.h"
#include "foundation/recurso_versao_fixture.h"

namespace {

using orvek::testing::elfComBloco;
using orvek::testing::gravarLE;
using orvek::testing::peComBloco;

// Checks the version block in three stages: generating and parsing it, finding it inside ELF and
// PE images, and giving both readers damaged input. Most tests get a block from blocoDe, which
// relies on the default version being accepted because it dereferences the result unchecked. The
// fixtures wrap that block in a file, and Localizar must return exactly its bytes or nothing.
// Damaged input is made by overwriting fields of a good file or block, or by cutting it short.
std::string blocoDe(const std::string& pNome)
{
    TDadosRecursoVersao dados;
    dados.Nome = pNome;
    return *TGeradorRecursoVersao::Gerar(dados);
}

TEST(RecursoVersaoTest, BuildsAndReadsTheDeliverablesBlock)
{
    const std::string bloco = blocoDe("Orvek_Update");
    EXPECT_EQ(bloco.size() % 4, 0u);
    // The first 16-bit word, low byte first, is the length of the whole block. The casts keep
    // bytes above 0x7F from being sign-extended.
    EXPECT_EQ(static_cast<unsigned char>(bloco[0]) | static_cast<unsigned char>(bloco[1]) << 8, int(bloco.size()));
    const auto lido = TRecursoVersao::Ler(bloco);
    ASSERT_TRUE(lido);
    const auto fixa = lido->InfoFixa();
    ASSERT_TRUE(fixa);
    EXPECT_EQ(fixa->VersaoArquivoMS, 0x00030000u);
    EXPECT_EQ(fixa->VersaoArquivoLS, 0x00000001u);
    EXPECT_EQ(fixa->Flags, 0u);
    EXPECT_EQ(fixa->SistemaOperacional, 4u);
    EXPECT_EQ(fixa->TipoArquivo, 1u);
    const auto traducao = lido->PrimeiraTraducao();
    ASSERT_TRUE(traducao);
    // Language and code page, written as four hex digits each, form the table name "040904E4" used
    // in the lookups below.
    EXPECT_EQ(traducao->Idioma, 0x0409);
    EXPECT_EQ(traducao->CodigoPagina, 0x04E4);
    EXPECT_EQ(lido->Texto("040904E4", "FileDescription"), "Orvek_Update");
    EXPECT_EQ(lido->Texto("040904e4", "fileversion"), "3.0.0.1") << "names compare ignoring case";
    EXPECT_EQ(lido->Texto("040904E4", "ProductName"), "Orvek_Update");
    EXPECT_EQ(lido->Texto("040904E4", "ProductVersion"), "3.0.0.1");
    // A string that was not generated must be absent, which differs from being present and empty.
    for (const char* ausente : {"CompanyName", "InternalName", "LegalCopyright", "OriginalFilename", "Comments"})
        EXPECT_FALSE(lido->Texto("040904E4", ausente)) << ausente;
    // Asking for another language must not fall back to the table that exists.
    EXPECT_FALSE(lido->Texto("041604E4", "FileVersion"));
}

TEST(RecursoVersaoTest, RefusesBadVersionsAndKeepsUnicodeValues)
{
    // A version needs exactly four decimal parts from 0 to 65535. The entries break this by part
    // count, a letter, a value one too large, an empty text, an empty part and a sign.
    for (const char* ruim : {"3.0.0", "3.0.0.1.2", "3.0.0.x", "65536.0.0.0", "", "3..0.1", "-1.0.0.0"}) {
        TDadosRecursoVersao dados;
        dados.Nome = "X";
        dados.Versao = ruim;
        EXPECT_FALSE(TGeradorRecursoVersao::Gerar(dados)) << ruim;
    }
    TDadosRecursoVersao dados;
    dados.Nome = "Configuração";
    // 65535 is the largest part that fits in 16 bits; the halves become 0xFFFF0001 and 0x00020003.
    dados.Versao = "65535.1.2.3";
    const auto bloco = TGeradorRecursoVersao::Gerar(dados);
    ASSERT_TRUE(bloco);
    const auto lido = TRecursoVersao::Ler(*bloco);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->Texto("040904E4", "ProductName"), "Configuração");
    EXPECT_EQ(lido->InfoFixa()->VersaoArquivoMS, 0xFFFF0001u);
    EXPECT_EQ(lido->InfoFixa()->VersaoArquivoLS, 0x00020003u);
}

// Every prefix of a block, and blocks whose lengths lie, are read without
// reading outside them (the sanitizer build checks that no byte outside is touched).
TEST(RecursoVersaoTest, TruncatedAndLyingBlocksAreRefusedOrReadPartly)
{
    const std::string bloco = blocoDe("OrvekUpdateService");
    // The full length is left out of the loop because the whole block is readable.
    for (std::size_t tamanho = 0; tamanho < bloco.size(); ++tamanho) {
        const std::string cortado = bloco.substr(0, tamanho);
        // The root claims more bytes than there are: the block is not read.
        EXPECT_FALSE(TRecursoVersao::Ler(cortado)) << tamanho;
    }

    // Offset 0 holds the root's total length, offset 2 its value length, and offset 92 the total
    // length of its first child.
    struct Caso {
        const char* nome;
        std::size_t offset;
        uint16_t valor;
    } casos[] = {
        {"raiz curta demais", 0, 4},
        {"raiz sem fim de chave", 0, 20},
        {"valor fixo maior que a raiz", 2, 0xFFFF},
        {"StringFileInfo maior que a raiz", 92, 0xFFF0},
        {"StringFileInfo de tamanho zero", 92, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::string mentiroso = bloco;
        gravarLE(mentiroso, caso.offset, caso.valor, 2);
        const auto lido = TRecursoVersao::Ler(mentiroso);
        // Refusing the block is as acceptable as reading part of it, so neither outcome is
        // demanded for a particular case.
        if (!lido)
            continue;
        // Whatever is still read must be the true value; the rest is missing.
        const auto texto = lido->Texto("040904E4", "FileVersion");
        EXPECT_TRUE(!texto || *texto == "3.0.0.1");
        (void)lido->InfoFixa();
        (void)lido->PrimeiraTraducao();
    }
    // The offsets used above: the root key ends at 6 + 32 = 38, padded to 40;
    // the fixed part runs to 92, where StringFileInfo starts.
    EXPECT_EQ(static_cast<unsigned char>(bloco[92 + 6]), 'S');

    std::string semAssinatura = bloco;
    // Offset 40 is the signature of the fixed part. A wrong one leaves the block readable but
    // makes the fixed information absent.
    gravarLE(semAssinatura, 40, 0x12345678, 4);
    ASSERT_TRUE(TRecursoVersao::Ler(semAssinatura));
    EXPECT_FALSE(TRecursoVersao::Ler(semAssinatura)->InfoFixa());

    std::string outraRaiz = bloco;
    // The root key begins after three 16-bit words, so byte 6 belongs to its first character.
    outraRaiz[6] = 'X';
    EXPECT_FALSE(TRecursoVersao::Ler(outraRaiz));
}

TEST(RecursoVersaoTest, FindsTheBlockInElfAndPeFiles)
{
    const std::string bloco = blocoDe("OrvekFiscalServico");
    // The comparison is exact, so the padding that follows the block in the ELF file must not be
    // returned with it.
    EXPECT_EQ(TLocalizadorRecursoVersao::Localizar(elfComBloco(bloco).bytes), bloco);
    EXPECT_EQ(TLocalizadorRecursoVersao::Localizar(peComBloco(bloco).bytes), bloco);
    EXPECT_EQ(TLocalizadorRecursoVersao::Localizar(elfComBloco(bloco, ".orvek_versioninfo", false, true).bytes), bloco)
        << "32-bit big-endian ELF";
    EXPECT_EQ(TLocalizadorRecursoVersao::Localizar(elfComBloco(bloco, ".orvek_versioninfo", false, false).bytes), bloco)
        << "32-bit little-endian ELF";
    // The block's content is intact here; the unexpected section name alone must hide it.
    EXPECT_FALSE(TLocalizadorRecursoVersao::Localizar(elfComBloco(bloco, ".outra").bytes));
    EXPECT_FALSE(TLocalizadorRecursoVersao::Localizar(peComBloco(bloco, 3).bytes)) << "an icon, not a version";
    EXPECT_FALSE(TLocalizadorRecursoVersao::Localizar("texto qualquer"));
    EXPECT_FALSE(TLocalizadorRecursoVersao::Localizar(""));
}

// One field of a file overwritten with a lying value.
struct Remendo {
    const char* nome;
    uint64_t offset;
    uint64_t valor;
    unsigned bytes;
};

// Each patched copy of `arquivo`, and every prefix `passo` bytes apart, has no
// version block.
template <std::size_t N>
void EsperaRecusados(const std::string& arquivo, const Remendo (&casos)[N], std::size_t passo)
{
    // Each case starts from a fresh copy, so a refusal comes from that one lie and not from an
    // earlier patch.
    for (const Remendo& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::string bytes = arquivo;
        gravarLE(bytes, caso.offset, caso.valor, caso.bytes);
        EXPECT_FALSE(TLocalizadorRecursoVersao::Localizar(bytes));
    }
    // Any cut loses something needed: the ELF fixture ends with its section table and the PE
    // fixture ends with the block itself.
    for (std::size_t tamanho = 0; tamanho < arquivo.size(); tamanho += passo)
        EXPECT_FALSE(TLocalizadorRecursoVersao::Localizar(arquivo.substr(0, tamanho))) << tamanho;
}

TEST(RecursoVersaoTest, ElfFilesThatLieAreRefused)
{
    const std::string bloco = blocoDe("OrvekUpdateServico");
    const auto base = elfComBloco(bloco);
    // The offsets are those of the 64-bit header. The two huge values aim at sums that wrap: a
    // table at 2^64 - 5 plus three 64-byte entries comes to 187, which looks like a position
    // inside the file.
    const Remendo casos[] = {
        {"tabela de seções fora do arquivo", 0x28, base.bytes.size() - 8, 8},
        {"tabela de seções em endereço enorme", 0x28, ~uint64_t(0) - 4, 8},
        {"índice de nomes fora da tabela", 0x3E, 7, 2},
        {"entrada curta demais", 0x3A, 16, 2},
        {"muitas seções", 0x3C, 0xFFFF, 2},
        {"seção além do fim", base.campoOffsetSecao(), base.bytes.size(), 8},
        {"tamanho que estoura", base.campoTamanhoSecao(), ~uint64_t(0), 8},
        {"classe desconhecida", 4, 3, 1},
    };
    // An odd step puts cuts both on and off aligned boundaries.
    EsperaRecusados(base.bytes, casos, 7);
}

TEST(RecursoVersaoTest, PeFilesThatLieAreRefused)
{
    const std::string bloco = blocoDe("OrvekUpdateConfigurador");
    const auto base = peComBloco(bloco);
    // The section ends with the block, so one extra byte already passes its end. A subdirectory
    // offset of 0x80000000 leads back to the type directory itself, and 0x48 lacks the directory
    // bit at a level where a directory is required.
    const Remendo casos[] = {
        {"cabeçalho PE fora do arquivo", 0x3C, 0xFFFFFFF0u, 4},
        {"dados maiores que a seção", base.campoTamanhoDados(), bloco.size() + 1, 4},
        {"dados em endereço sem seção", base.campoRvaDados(), 0x9000, 4},
        {"subdiretório fora da seção", base.campoSubdiretorioNome(), 0x80000000u | 0x7FFF0000u, 4},
        {"entrada que aponta para si", base.campoSubdiretorioNome(), 0x80000000u, 4},
        {"dados onde devia haver diretório", base.campoSubdiretorioNome(), 0x48, 4},
        {"muitas seções", base.campoNumeroSecoes(), 0xFFFF, 2},
    };
    EsperaRecusados(base.bytes, casos, 5);
}

// Random damage to the files and blocks (fixed seed, so a failure repeats):
// whatever the bytes say, reading stays inside them. The sanitizer build turns
// any read outside into a failure.
TEST(RecursoVersaoTest, RandomDamageIsReadSafely)
{
    const std::string bloco = blocoDe("OrvekUpdateService");
    // The bare block is included so that damage also reaches the parser directly, without the
    // locator rejecting the file first.
    const std::string arquivos[] = {elfComBloco(bloco).bytes, peComBloco(bloco).bytes, bloco};
    std::mt19937 aleatorio(20240315);
    int lidos = 0;
    for (int rodada = 0; rodada < 3000; ++rodada) {
        std::string bytes = arquivos[rodada % 3];
        const int danos = 1 + static_cast<int>(aleatorio() % 4);
        // From C++17 on, the new byte is drawn before the position, so the fixed seed gives the
        // same damage with each compiler. Several hits may land on the same byte.
        for (int d = 0; d < danos; ++d)
            bytes[aleatorio() % bytes.size()] = static_cast<char>(aleatorio());
        // About one round in five is also cut, to anything from zero bytes to one less than the
        // full size.
        if (aleatorio() % 5 == 0)
            bytes.resize(aleatorio() % bytes.size());
        // Rounds with remainder 2 hold the bare block and skip the locator.
        const auto achado = rodada % 3 == 2 ? std::optional<std::string>(bytes) : TLocalizadorRecursoVersao::Localizar(bytes);
        if (!achado)
            continue;
        if (const auto lido = TRecursoVersao::Ler(*achado)) {
            ++lidos;
            (void)lido->InfoFixa();
            (void)lido->PrimeiraTraducao();
            (void)lido->Texto("040904E4", "FileVersion");
            (void)lido->Texto("040904E4", "ProductName");
        }
    }
    // Without this check the test would pass even if no round got as far as reading a block.
    EXPECT_GT(lidos, 0) << "some damage leaves the block readable";
}

} // namespace
