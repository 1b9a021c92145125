// Tests of TVersionamentoSistema on generated ELF and PE files and on this program itself.
#include "foundation/versionamento_sistema.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "foundation/gerador_recurso_versao.h"
#include "foundation/recurso_versao_fixture.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_tz.h"

// Forwards to the private list helpers, so they can be tested on made-up lists. It must stay
// outside the unnamed namespace, because the class befriends the global struct of this name.
struct TVersionamentoSistemaTeste {
    static std::string SomenteDigitos(const std::string& t) { return TVersionamentoSistema::SomenteDigitos(t); }
    static std::string Versao(const std::vector<std::string>& l) { return TVersionamentoSistema::VersaoDaLista(l); }
    static std::string Nome(const std::vector<std::string>& l) { return TVersionamentoSistema::NomeDaLista(l); }
};

namespace {

namespace fs = std::filesystem;
using orvek::platform::DateTime;
using orvek::testing::elfComBloco;
using orvek::testing::gravarLE;
using orvek::testing::peComBloco;
using orvek::testing::ScopedOrvekRoot;

using Linhas = std::vector<std::string>;

using orvek::testing::ScopedTz;

// The generator's result is dereferenced directly, so the data passed in must be such that a block
// can be made from it.
std::string blocoDe(TDadosRecursoVersao dados) { return *TGeradorRecursoVersao::Gerar(dados); }

std::string blocoDe(const std::string& nome)
{
    TDadosRecursoVersao dados;
    dados.Nome = nome;
    return blocoDe(dados);
}

// Puts the file's last-write time at a known local moment: 14/03/2024 10:20:31.
DateTime fixarData(const fs::path& arquivo)
{
    // The parts are read in the time zone in force at the call, so the zone must be set before a
    // file is dated. The odd second is there to show whether a reader rounds it.
    const DateTime local = *orvek::platform::encodeDateTime({2024, 3, 14, 10, 20, 31, 0});
    const auto quando = std::chrono::file_clock::from_sys(orvek::platform::toTimePoint(local));
    fs::last_write_time(arquivo, quando);
    return local;
}

// Tests write a generated file through arquivo, which also fixes its date, and then read it back
// by its Windows path. This makes the date line predictable in every expected list.
class VersionamentoSistemaTest : public ::testing::Test {
protected:
    // In this notation the number counts hours west of UTC, so BRT3 is UTC-3 without daylight
    // saving. RetornarDataExe then has nothing to shift, unless a test sets another zone.
    ScopedTz m_tz{"BRT3"};
    ScopedOrvekRoot m_root{false};

    // Writes the bytes to C:\K\<nome> with the known date; gives the Windows path.
    std::string arquivo(const std::string& nome, const std::string& bytes)
    {
        const std::string caminho = "C:\\K\\" + nome;
        // writeFile gives back the native path, which is what the file-time call needs. A second
        // call with the same name replaces the file.
        fixarData(m_root.writeFile(caminho, bytes));
        return caminho;
    }
};

TEST_F(VersionamentoSistemaTest, DeliverableResourceInElfAndPe)
{
    // Four string lines, two from the fixed part and the date. No flag is set, so there is no
    // "Atributos" line.
    const Linhas esperado{"OrvekUpdateService", "3.0.0.1", "OrvekUpdateService", "3.0.0.1",
                          "Plataforma (OS): Win32 API", "Tipo de Arquivo: Aplicacao", "14/03/2024 10:20:30"};
    const std::string bloco = blocoDe("OrvekUpdateService");
    // The same block goes into both containers, so any difference between the two results comes
    // from how the resource is located.
    for (const std::string& caminho : {arquivo("a.exe", elfComBloco(bloco).bytes), arquivo("b.exe", peComBloco(bloco).bytes)}) {
        SCOPED_TRACE(caminho);
        const Linhas linhas = TVersionamentoSistema::GetVersao(caminho);
        EXPECT_EQ(linhas, esperado) << "the date keeps even seconds only";
        EXPECT_EQ(TVersionamentoSistema::VersaoEXE(caminho), "3.0.0.1");
        EXPECT_EQ(TVersionamentoSistemaTeste::Versao(linhas), "3.0.0.1");
        EXPECT_EQ(TVersionamentoSistemaTeste::Nome(linhas), "OrvekUpdateService");
    }
}

TEST_F(VersionamentoSistemaTest, MissingFileResourceAndTranslation)
{
    EXPECT_EQ(TVersionamentoSistema::GetVersao("C:\\K\\nao_existe.exe"), Linhas(10, "0"));
    // VersaoEXE treats a blank name differently: there it stands for the running program.
    EXPECT_EQ(TVersionamentoSistema::GetVersao(""), Linhas(10, "0")) << "a blank name is no file here";
    EXPECT_EQ(TVersionamentoSistema::VersaoEXE("C:\\K\\nao_existe.exe"), "");

    // The file exists but is neither ELF nor PE, so the list is empty rather than ten "0" lines.
    const std::string texto = arquivo("texto.exe", "nada de versão aqui");
    EXPECT_EQ(TVersionamentoSistema::GetVersao(texto), Linhas{});
    EXPECT_EQ(TVersionamentoSistema::VersaoEXE(texto), "");

    TDadosRecursoVersao semTraducao;
    semTraducao.Nome = "X";
    // Without a translation the list skips the fixed part as well, yet VersaoEXE reads that part
    // directly and still finds the version.
    semTraducao.ComTraducao = false;
    const std::string sem = arquivo("sem.exe", elfComBloco(blocoDe(semTraducao)).bytes);
    EXPECT_EQ(TVersionamentoSistema::GetVersao(sem), Linhas{"14/03/2024 10:20:30"});
    EXPECT_EQ(TVersionamentoSistema::VersaoEXE(sem), "3.0.0.1") << "the fixed part is still there";

    TDadosRecursoVersao semFixa;
    semFixa.Nome = "Y";
    // The reverse case: the strings stay, the two lines of the fixed part go, and VersaoEXE has
    // nothing to read.
    semFixa.ComInfoFixa = false;
    const std::string semF = arquivo("semfixa.exe", peComBloco(blocoDe(semFixa)).bytes);
    EXPECT_EQ(TVersionamentoSistema::GetVersao(semF), (Linhas{"Y", "3.0.0.1", "Y", "3.0.0.1", "14/03/2024 10:20:30"}));
    EXPECT_EQ(TVersionamentoSistema::VersaoEXE(semF), "");
}

TEST_F(VersionamentoSistemaTest, TruncatedAndLyingFilesNeverCrash)
{
    const std::string bloco = blocoDe("Orvek_Update");
    // The section is cut short: the block's own length lies about its bytes.
    auto curto = elfComBloco(bloco);
    // Only the eight-byte size field in the section header is halved; the bytes of the block stay
    // in the file. The section is still found, so the result is the date alone and not an empty
    // list.
    gravarLE(curto.bytes, curto.campoTamanhoSecao(), bloco.size() / 2, 8);
    const std::string cortado = arquivo("cortado.exe", curto.bytes);
    EXPECT_EQ(TVersionamentoSistema::GetVersao(cortado), Linhas{"14/03/2024 10:20:30"});
    EXPECT_EQ(TVersionamentoSistema::VersaoEXE(cortado), "");

    // The string table claims more than the block holds.
    std::string mentiroso = bloco;
    // The first child of the block starts at offset 92: 6 bytes of header, 32 of the UTF-16 key
    // with its NUL, 2 of padding and 52 of fixed part. Its two-byte length is what gets
    // overwritten. The fixed part lies before it, so VersaoEXE still succeeds.
    gravarLE(mentiroso, 92, 0xFFF0, 2);
    const std::string mente = arquivo("mente.exe", peComBloco(mentiroso).bytes);
    const Linhas linhas = TVersionamentoSistema::GetVersao(mente);
    EXPECT_EQ(linhas, Linhas{"14/03/2024 10:20:30"}) << "no translation can be reached past the broken node";
    EXPECT_EQ(TVersionamentoSistema::VersaoEXE(mente), "3.0.0.1");

    // A file that ends inside its headers.
    const std::string meio = arquivo("meio.exe", peComBloco(bloco).bytes.substr(0, 0x150));
    // Here no resource can be located at all, so even the date line is missing.
    EXPECT_EQ(TVersionamentoSistema::GetVersao(meio), Linhas{});
    EXPECT_EQ(TVersionamentoSistema::VersaoEXE(meio), "");
}

TEST_F(VersionamentoSistemaTest, EveryKeyFlagsAndTypesMoveTheLines)
{
    TDadosRecursoVersao dados;
    // All nine keys are present, in the order of the output. The spaces around " nota " must
    // survive, since values are listed untrimmed.
    dados.Textos = {{"CompanyName", "Empresa"},      {"FileDescription", "Desc"}, {"FileVersion", "1.2.3.4"},
                    {"InternalName", "Interno"},     {"LegalCopyright", "(c)"},  {"OriginalFilename", "o.exe"},
                    {"ProductName", "Produto"},      {"ProductVersion", "1.2"},  {"Comments", " nota "}};
    dados.Versao = "1.2.3.4";
    // All five named bits, 47 in total. The expected line shows them in the order of the flag
    // table, not in numeric order.
    dados.Flags = 1 | 2 | 4 | 8 | 32;
    dados.SistemaOperacional = 0x40004;
    dados.TipoArquivo = 3;
    dados.SubtipoArquivo = 4;
    const Linhas linhas = TVersionamentoSistema::GetVersao(arquivo("todas.exe", elfComBloco(blocoDe(dados)).bytes));
    // Nine strings, the flags, two lines of the fixed part and the date make thirteen lines.
    const Linhas esperado{"Empresa", "Desc", "1.2.3.4", "Interno", "(c)", "o.exe", "Produto", "1.2", " nota ",
                          "Atributos: *Debug* *Special Build* *Private Build* *Pre-Release Build* *Patched* ",
                          "Plataforma (OS): Win32 API", "Tipo de Arquivo: Device driver - Driver de Vídeo",
                          "14/03/2024 10:20:30"};
    EXPECT_EQ(linhas, esperado);
    // FileVersion moved to line 3: line 2 (FileDescription) holds no digit, so line 5 is taken.
    EXPECT_EQ(TVersionamentoSistemaTeste::Versao(linhas), "(c)");
    // The third line is taken as the name whatever it holds, and with every key present that is
    // FileVersion.
    EXPECT_EQ(TVersionamentoSistemaTeste::Nome(linhas), "1.2.3.4");

    // Besides known codes, the rows cover values outside the tables: font subtype 9 and driver
    // subtype 12 leave the name off, type 6 gives an empty text, and system 0x50000 is printed in
    // decimal as 327680.
    struct Caso {
        uint32_t os, tipo, subtipo;
        const char* plataforma;
        const char* tipoTexto;
    } casos[] = {
        {0, 0, 0, "Plataforma (OS): Desconhecido", "Tipo de Arquivo: Desconhecido"},
        {0x10001, 2, 0, "Plataforma (OS): 16-bit Windows sob MS-DOS", "Tipo de Arquivo: Dynamic-Link Lib."},
        {0x40000, 4, 3, "Plataforma (OS): Windows NT", "Tipo de Arquivo: Fonte - Fonte TrueType"},
        {0x30000, 4, 9, "Plataforma (OS): 32-bit OS/2", "Tipo de Arquivo: Fonte - Fonte "},
        {0x50000, 7, 0, "Plataforma (OS): Fora do Padrão. Código: 327680", "Tipo de Arquivo: Static-Link Lib."},
        {0x10000, 6, 0, "Plataforma (OS): MS-DOS", "Tipo de Arquivo: "},
        {0x20000, 3, 12, "Plataforma (OS): 16-bit OS/2", "Tipo de Arquivo: Device driver - Driver "},
    };
    for (const Caso& caso : casos) {
        TDadosRecursoVersao d;
        d.Nome = "Z";
        d.SistemaOperacional = caso.os;
        d.TipoArquivo = caso.tipo;
        d.SubtipoArquivo = caso.subtipo;
        const Linhas l = TVersionamentoSistema::GetVersao(arquivo("t.exe", peComBloco(blocoDe(d)).bytes));
        // Stops the test before the indexing below if the list is shorter than four strings, two
        // lines of the fixed part and the date.
        ASSERT_EQ(l.size(), 7u) << caso.plataforma;
        EXPECT_EQ(l[4], caso.plataforma);
        EXPECT_EQ(l[5], caso.tipoTexto);
    }
}

TEST_F(VersionamentoSistemaTest, TheRunningProgramCarriesItsOwnResource)
{
    // The build gives every test program a version resource named after it.
    EXPECT_EQ(TVersionamentoSistema::NomeSistema(), "foundation_tests");
    EXPECT_EQ(TVersionamentoSistema::RetornarVersao(), "3.0.0.1");
    // Blank names, empty or only spaces, both lead to the running executable.
    EXPECT_EQ(TVersionamentoSistema::VersaoEXE(""), "3.0.0.1");
    EXPECT_EQ(TVersionamentoSistema::VersaoEXE("   "), "3.0.0.1");
    EXPECT_EQ(TVersionamentoSistema::RetornarNome_Versao(), "foundation_tests - Versão.: 3.0.0.1");
    // GetVersao does not map a blank name to the running program, so the real path is read from
    // the link and passed in as a native name.
    const Linhas proprias = TVersionamentoSistema::GetVersao(fs::read_symlink("/proc/self/exe").string());
    ASSERT_EQ(proprias.size(), 7u);
    EXPECT_EQ(proprias[0], "foundation_tests");
}

TEST_F(VersionamentoSistemaTest, ShortListsAndDigits)
{
    EXPECT_EQ(TVersionamentoSistemaTeste::Versao({}), "");
    EXPECT_EQ(TVersionamentoSistemaTeste::Versao({"a", "sem"}), "");
    EXPECT_EQ(TVersionamentoSistemaTeste::Versao({"a", " 3.0.0.1 "}), "3.0.0.1");
    EXPECT_EQ(TVersionamentoSistemaTeste::Versao({"a", "b", "c", "d", " 9 "}), "9");
    EXPECT_EQ(TVersionamentoSistemaTeste::Nome({"a", "b"}), "");
    EXPECT_EQ(TVersionamentoSistemaTeste::Nome({"a", "b", "   "}), "");
    // The name keeps its spaces; trimming only decides whether it is blank.
    EXPECT_EQ(TVersionamentoSistemaTeste::Nome({"a", "b", " N "}), " N ");
    // The list for a missing file passes as a valid one, so its name comes out as "0".
    EXPECT_EQ(TVersionamentoSistemaTeste::Nome(Linhas(10, "0")), "0");

    EXPECT_EQ(TVersionamentoSistemaTeste::SomenteDigitos("Versão 3.0.0.1"), "3001");
    EXPECT_EQ(TVersionamentoSistemaTeste::SomenteDigitos("sem"), "");
    EXPECT_EQ(TVersionamentoSistemaTeste::SomenteDigitos(std::string(299, 'x') + "7"), "7");
}

TEST_F(VersionamentoSistemaTest, FileDateNormalisedToUtcMinus3)
{
    // A one-byte file has a date but no version resource, which is why the version below comes out
    // empty.
    const std::string caminho = arquivo("data.exe", "x");
    const fs::path nativo = m_root.native(caminho);
    // The stored time is a moment independent of any zone: 13:20:31 UTC.
    const auto emUtc = fs::last_write_time(nativo);
    const DateTime brasil = *orvek::platform::encodeDateTime({2024, 3, 14, 10, 20, 31, 0});
    // The odd second 31 is kept, unlike in the version list.
    EXPECT_DOUBLE_EQ(TVersionamentoSistema::RetornarDataExe(caminho), brasil);

    // At UTC0 the local time is 13:20:31 and three hours are taken off. CET is still on standard
    // time on 14 March, so 14:20:31 loses four. AMT4 shows 09:20:31 and gains one. All three end
    // at 10:20:31.
    struct Caso {
        const char* tz;
    } zonas[] = {{"UTC0"}, {"CET-1CEST,M3.5.0,M10.5.0/3"}, {"AMT4"}, {"IST-5:30"}};
    for (const Caso& zona : zonas) {
        SCOPED_TRACE(zona.tz);
        ScopedTz tz(zona.tz);
        fs::last_write_time(nativo, emUtc); // the same moment, now read in another zone
        // Every zone gives the moment as read in UTC-3 (IST: +5:30 counts as +5, so 30 minutes off).
        const DateTime obtido = TVersionamentoSistema::RetornarDataExe(caminho);
        // For IST the local time is 18:50:31; taking off 5 + 3 hours gives 10:50:31, half an hour
        // past the others.
        const double esperado = brasil + (std::string(zona.tz) == "IST-5:30" ? 0.5 / 24 : 0.0);
        // The tolerance is in days, about 9 milliseconds, and absorbs the rounding of the division
        // by 24.
        EXPECT_NEAR(obtido, esperado, 1e-7);
        // Starts with a value that cannot be the result, so the empty string below proves that the
        // output was written.
        std::string versao = "x";
        DateTime data = 0;
        EXPECT_TRUE(TVersionamentoSistema::RetornarVersaoDataExe(caminho, versao, data));
        EXPECT_EQ(versao, "");
        EXPECT_NEAR(data, esperado, 1e-7);
    }
    // A missing file gives exactly the zero date; no zone shift is applied to it.
    EXPECT_DOUBLE_EQ(TVersionamentoSistema::RetornarDataExe("C:\\K\\nao_existe.exe"), 0);
}

TEST(VersionamentoSistemaVersoes, SameVersionMeansTheSameFourNumbers)
{
    const struct {
        const char* a;
        const char* b;
        bool mesma;
    } casos[] = {
        {"3.0.0.2", "3.0.0.2", true},
        {"3.0.0.2 ", "3.0.0.2", true},          // a trailing blank of a listed version
        {" \t3.0.0.2\r\n", "3.0.0.2", true},
        {"3.0.0.02", "3.0.0.2", true},
        {"3.0.1.10", "3.0.11.0", false},        // the same digits without the dots
        {"3.0.0.2", "3.0.0.20", false},
        {"3.0.0", "3.0.0.0", false},            // three numbers are no version
        {"3.0.0.2.1", "3.0.0.2", false},
        {"3 .0.0.2", "3.0.0.2", false},         // a blank inside is no version
        {"3..0.2", "3.0.0.2", false},
        {"9999999999.0.0.2", "9999999999.0.0.2", true},  // no numbers: the same text
        {"abc ", "abc", true},
        {"", "", true},
        {"", "0.0.0.0", false},
        {"-3.0.0.2", "3.0.0.2", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(TVersionamentoSistema::MesmaVersao(c.a, c.b), c.mesma);
        EXPECT_EQ(TVersionamentoSistema::MesmaVersao(c.b, c.a), c.mesma);
    }
    EXPECT_EQ(TVersionamentoSistema::NumerosVersao(" 65535.0.4294.123456789 "),
              (std::array<uint32_t, 4>{65535, 0, 4294, 123456789}));
    EXPECT_FALSE(TVersionamentoSistema::NumerosVersao("1234567890.0.0.1"));
}

} // namespace
