// Tests of the error list.
#include "foundation/log_erros.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/scoped_orvek_root.h"

namespace {
namespace fs = std::filesystem;
using orvek::testing::readFile;

TEST(LogErrosTest, SavesAndLoadsLines)
{
    orvek::testing::ScopedOrvekRoot root;
    fs::create_directories(root.native("C:\\LOG"));
    TLogErros log;
    EXPECT_EQ(log.Count(), 0);
    // Saving an empty list succeeds and leaves a file of zero bytes.
    EXPECT_TRUE(log.SetLogEmTXT("C:\\LOG\\vazio.txt"));
    EXPECT_EQ(readFile(root.native("C:\\LOG\\vazio.txt")), "");

    log.InserirErro("primeira");
    log.InserirListaErros({"", "ação"});
    log.GetLog().push_back("pela lista");
    ASSERT_TRUE(log.SetLogEmTXT("C:\\LOG\\e.txt"));
    // The empty entry becomes a bare CRLF, so it survives the round trip, and the entry pushed
    // through GetLog is saved like the others.
    EXPECT_EQ(readFile(root.native("C:\\LOG\\e.txt")), "primeira\r\n\r\nação\r\npela lista\r\n");

    TLogErros loaded;
    loaded.CarregarLogDeTXT("C:\\LOG\\e.txt");
    // Loading appends, so the same four lines read twice make eight.
    loaded.CarregarLogDeTXT("C:\\LOG\\e.txt");
    EXPECT_EQ(loaded.Count(), 8);
    loaded.CarregarLogDeTXT("C:\\LOG\\nao-existe.txt");
    EXPECT_EQ(loaded.Count(), 8);
    loaded.limparErros();
    // The list was cleared first, so the returned reference shows only the four lines of this
    // load.
    EXPECT_EQ(loaded.GetLogDeTxt("C:\\LOG\\e.txt").size(), 4u);

    // SetLogEmTXT does not create missing folders.
    EXPECT_FALSE(log.SetLogEmTXT("C:\\NAO\\EXISTE\\e.txt"));
}

TEST(LogErrosTest, AFileThatCannotBeReadIsTheCallersErrorNotAnEmptyList)
{
    // /proc/self/mem is a regular file whose first bytes fail to read (EIO).
    orvek::testing::ScopedOrvekRoot root;
    fs::create_directories(root.native("C:\\LOG"));
    // The link gives the unreadable file a .txt name inside the folder, so that CarregarLogPastas
    // meets it as well.
    fs::create_symlink("/proc/self/mem", root.native("C:\\LOG\\ilegivel.txt"));
    TLogErros log;
    log.InserirErro("antes");
    for (const char* origem : {"/proc/self/mem", "C:\\LOG\\ilegivel.txt"}) {
        SCOPED_TRACE(origem);
        try {
            log.CarregarLogDeTXT(origem);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // The message must quote the path as the caller wrote it, not its native form.
            EXPECT_NE(std::string(e.what()).find(origem), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(log.CarregarLogPastas("C:\\LOG"), std::runtime_error);
    // None of the three failed loads may add or remove an entry.
    EXPECT_EQ(log.GetLog(), std::vector<std::string>{"antes"});
}

TEST(LogErrosTest, GathersAndDeletesTheTextFilesOfAFolder)
{
    orvek::testing::ScopedOrvekRoot root;
    root.writeFile("C:\\LOG\\a.txt", "a1\r\na2\r\n");
    // A little-endian byte-order mark, then "b" in UTF-16 with no line end. The explicit length
    // keeps the final zero byte, and the split literal stops b from joining the hexadecimal
    // escape.
    root.writeFile("C:\\LOG\\B.TXT", std::string_view("\xFF\xFE" "b\0", 4));
    root.writeFile("C:\\LOG\\c.log", "c\r\n");
    root.writeFile("C:\\LOG\\so-leitura.txt", "r\r\n");
    fs::permissions(root.native("C:\\LOG\\so-leitura.txt"), fs::perms(0444));
    // A folder whose name fits the mask: loading must skip it and deleting must leave it.
    fs::create_directories(root.native("C:\\LOG\\pasta.txt"));

    TLogErros log;
    log.CarregarLogPastas("C:\\LOG");
    // Capital B sorts before the small letters, so the UTF-16 file comes first; c.log does not fit
    // the mask.
    EXPECT_EQ(log.GetLog(), (std::vector<std::string>{"b", "a1", "a2", "r"}));

    log.ApagarArquivosErrosDaPasta("C:\\LOG");
    EXPECT_FALSE(fs::exists(root.native("C:\\LOG\\a.txt")));
    EXPECT_FALSE(fs::exists(root.native("C:\\LOG\\B.TXT")));
    EXPECT_TRUE(fs::exists(root.native("C:\\LOG\\c.log")));
    // POSIX lets a file of mode 0444 be deleted from a writable folder, so this holds only because
    // removeFile itself refuses it.
    EXPECT_TRUE(fs::exists(root.native("C:\\LOG\\so-leitura.txt"))) << "a read-only file is passed over";
    EXPECT_TRUE(fs::is_directory(root.native("C:\\LOG\\pasta.txt")));

    TLogErros none;
    // A folder that does not exist adds nothing and raises no error.
    none.CarregarLogPastas("C:\\VAZIA");
    EXPECT_EQ(none.Count(), 0);
}

} // namespace
