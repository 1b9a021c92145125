// Tests of the folder listing and of a file's date, size and attributes.
#include "foundation/manipular_arquivos_lista.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "foundation/manipular_arquivos_info.h"
#include "testing/scoped_orvek_root.h"

namespace {
namespace fs = std::filesystem;

// Keeps the order of the list, so comparing the names also checks the sorting.
std::vector<std::string> names(const std::vector<TArquivo>& list)
{
    std::vector<std::string> out;
    for (const TArquivo& a : list)
        out.push_back(a.Nome);
    return out;
}

// Each test gets its own root with the same files, so changed permissions or added files do not
// carry over.
class ListaTest : public ::testing::Test {
protected:
    orvek::testing::ScopedOrvekRoot root{false};
    void SetUp() override
    {
        // Each file contains its own name, so its size is the length of that name: 6 for LEIAME, 8
        // for prog.exe.
        for (const char* name : {"a.log", "b.LOG", "c.logx", "LEIAME", "prog.exe", "prog1.exe", "x.log.bak", ".oculto.log"})
            root.writeFile(std::string("C:\\L\\") + name, name);
        // A folder whose name fits "*.log", to show that the listing leaves out folders even when
        // the mask matches.
        fs::create_directories(root.native("C:\\L\\pasta.log"));
    }
};

// A file has to pass two tests, the mask without regard to case and then the extension with it, so
// the rows include names that pass only the first. LEIAME between c.logx and prog.exe shows that
// the order ignores case.
TEST_F(ListaTest, MasksTable)
{
    struct Case {
        const char* pasta;
        const char* mascara;
        bool ok;
        std::vector<std::string> expected;
    } cases[] = {
        {"C:\\L\\", "*", true, {"a.log", "b.LOG", "c.logx", "LEIAME", "prog.exe", "prog1.exe", "x.log.bak"}},
        {"c:\\l", "*.*", true, {"a.log", "b.LOG", "c.logx", "LEIAME", "prog.exe", "prog1.exe", "x.log.bak"}},
        {"C:\\L\\", "*.log", true, {"a.log"}},     // b.LOG: found, then dropped by the case-sensitive test
        {"C:\\L\\", "*.LOG", true, {"b.LOG"}},
        {"C:\\L\\", "prog?.exe", true, {"prog.exe", "prog1.exe"}},
        {"C:\\L\\", "*.exe;*.log", true, {}},      // one mask, not a list
        {"C:\\L\\", "LEIAME", true, {}},           // no extension: only "*.*" keeps it
        {" C:\\L ", "*.bak", true, {"x.log.bak"}},
        {"C:\\L\\", "  ", false, {}},
        {"C:\\NAO\\EXISTE\\", "*", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pasta) + " " + c.mascara);
        std::vector<TArquivo> list;
        EXPECT_EQ(TManipularArquivos::Get_ListaPasta(c.pasta, c.mascara, list), c.ok);
        EXPECT_EQ(names(list), c.expected);
    }
    // Eight files are created and the hidden one is not counted, which leaves 7; the folder
    // pasta.log is not counted either.
    EXPECT_EQ(TManipularArquivos::Get_QuantidadeFilesPasta("C:\\L\\"), 7);
    EXPECT_EQ(TManipularArquivos::Get_QuantidadeFilesPasta("C:\\NADA"), 0);
    std::vector<TArquivo> nativa;
    // A path that begins with "/" gets a "/" appended instead of a backslash before the mask is
    // added.
    EXPECT_TRUE(TManipularArquivos::Get_ListaPasta(root.native("C:\\L").string(), "prog*.exe", nativa));
    EXPECT_EQ(names(nativa), (std::vector<std::string>{"prog.exe", "prog1.exe"})) << "a native folder works too";
}

TEST_F(ListaTest, RecordsAndAppends)
{
    // Starts with one record, so a listing that cleared the vector or wrote from index 0 would be
    // noticed.
    std::vector<TArquivo> list(1);
    list[0].Nome = "anterior";
    // Without a write bit the code is 33, which must come out as tmSoLer, while the untouched
    // prog1.exe stays tmArqNormal.
    fs::permissions(root.native("C:\\L\\prog.exe"), fs::perms(0444));
    const auto quando = fs::file_time_type::clock::now() - std::chrono::hours(50);
    fs::last_write_time(root.native("C:\\L\\prog.exe"), quando);
    ASSERT_TRUE(TManipularArquivos::Get_ListaPasta("C:\\L", "*.exe", list));
    // Asserted rather than expected, because the lines below index the list at 1 and 2.
    ASSERT_EQ(names(list), (std::vector<std::string>{"anterior", "prog.exe", "prog1.exe"})) << "not cleared first";
    EXPECT_EQ(list[1].Tamanho, 8.0);
    EXPECT_EQ(list[1].Atributo, TAtribFiles::tmSoLer);
    EXPECT_EQ(list[2].Atributo, TAtribFiles::tmArqNormal);
    // The listing fills name, date, size and attribute; the version and the group keep the values
    // of a new record.
    EXPECT_EQ(list[1].Versao, 0);
    EXPECT_EQ(list[1].Grupo, "");
    // Date-times count days, so 50 hours are 50 / 24, about 2.083. The tolerance of 5 seconds
    // covers the time the test takes to get here.
    const double esperado = orvek::platform::nowDateTime() - 50.0 / 24.0;
    EXPECT_NEAR(list[1].DataCriacao, esperado, 1.0 / 86400 * 5);
    EXPECT_NEAR(TManipularArquivos::UltimaAlteracao("C:\\L\\prog.exe"), esperado, 1.0 / 86400 * 5);
}

TEST_F(ListaTest, InformationOfMissingLargeAndSpecialFiles)
{
    const double ano1 = *orvek::platform::encodeDateTime({1, 1, 1, 0, 0, 0, 0});
    EXPECT_EQ(TManipularArquivos::UltimaAlteracao("C:\\L\\nada"), ano1);
    EXPECT_EQ(orvek::platform::formatDateTime("dd/mm/yyyy hh:nn:ss", ano1), "01/01/0001 00:00:00");
    EXPECT_EQ(TManipularArquivos::TamanhoArquivo("C:\\L\\nada"), 0);
    EXPECT_EQ(TManipularArquivos::TamanhoArquivo("C:\\L\\LEIAME"), 6);
    const fs::path grande = root.native("C:\\L\\grande.bin");
    // 3 x 2^30 = 3221225472 is above the signed 32-bit maximum of 2147483647, so a size cut to 32
    // bits would fail. Extending by truncate needs no 3 GiB of data to be written.
    ASSERT_EQ(::truncate(root.writeFile("C:\\L\\grande.bin", "").c_str(), 3LL << 30), 0) << "a sparse 3 GiB file";
    EXPECT_EQ(TManipularArquivos::TamanhoArquivo("C:\\L\\grande.bin"), 3LL << 30);

    struct Case {
        const char* nome;
        TAtribFiles atributo;
    } cases[] = {
        {"C:\\L\\LEIAME", TAtribFiles::tmArqNormal},
        {"C:\\L\\pasta.log", TAtribFiles::tmDiretorio},
        {"C:\\L\\.oculto.log", TAtribFiles::tmNenhum}, // hidden archive: 34, no kind of its own
        {"C:\\L\\nada", TAtribFiles::tmDesconhecido},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(TManipularArquivos::GetAtributoArquivo(c.nome), c.atributo);
    }
    // Archive 32 plus hidden 2. The combined code is still reported here although
    // GetAtributoArquivo has no kind for it.
    EXPECT_EQ(TManipularArquivos::CodigoAtributoArquivo("C:\\L\\.oculto.log"), 34u);
}

// Follows one file there and back: read-only turns 0755 into 0555, and the normal kind gives the
// owner the write bit again, which makes 0755.
TEST_F(ListaTest, ChangesAttributes)
{
    const std::string arquivo = "C:\\L\\prog.exe";
    fs::permissions(root.native(arquivo), fs::perms(0755));
    EXPECT_TRUE(TManipularArquivos::MudarAtributoArquivo(arquivo, TAtribFiles::tmSoLer));
    EXPECT_EQ(fs::status(root.native(arquivo)).permissions() & fs::perms::all, fs::perms(0555));
    EXPECT_TRUE(TManipularArquivos::MudarAtributoArquivo(arquivo, TAtribFiles::tmArqNormal));
    EXPECT_EQ(fs::status(root.native(arquivo)).permissions() & fs::perms::all, fs::perms(0755));
    // prog.exe does not start with a point, so reading the attribute back cannot give tmOculto,
    // whatever mode was set.
    EXPECT_FALSE(TManipularArquivos::MudarAtributoArquivo(arquivo, TAtribFiles::tmOculto)) << "cannot be hidden here";
    EXPECT_FALSE(TManipularArquivos::MudarAtributoArquivo("C:\\L\\nada", TAtribFiles::tmSoLer));
}

} // namespace
