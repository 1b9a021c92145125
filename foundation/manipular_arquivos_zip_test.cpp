// Tests of the ZIP routines as the update programs call them.
#include "foundation/manipular_arquivos_zip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "testing/failing_file_operations.h"
#include "testing/scoped_orvek_root.h"

namespace {
namespace fs = std::filesystem;
using orvek::testing::readFile;

// Runs the ZIP routines on real files below a temporary root. The first test packs one archive and
// unpacks it into several folders, so its later steps need the archive made at the start. The
// second goes through a table of failing calls and looks for a known piece of text in each
// exception message.
TEST(ManipularArquivosZipTest, PacksBareNamesAndUnpacksOverOlderCopies)
{
    orvek::testing::ScopedOrvekRoot root(false);
    root.writeFile("C:\\SRC\\bin\\Prog.exe", "programa novo");
    root.writeFile("C:\\SRC\\dados\\config.ini", "[novo]");
    // The target name is already taken by a file that is no archive, so packing works only if it
    // is replaced.
    root.writeFile("C:\\PKG\\antigo.zip", "será substituído");
    // The middle name does not exist and must be skipped without failing the call.
    ASSERT_TRUE(TManipularArquivos::CompactarArquivo(
        {"C:\\SRC\\bin\\Prog.exe", "C:\\SRC\\nao-existe.dll", "C:\\SRC\\dados\\config.ini"}, "C:\\PKG\\antigo.zip"));

    // The old copy differs from the packed "Prog.exe" in case, and the new content must still
    // reach it under its existing name.
    root.writeFile("C:\\APP\\PROG.EXE", "programa velho");
    root.writeFile("C:\\APP\\meu.dat", "fica");
    ASSERT_TRUE(TManipularArquivos::DesCompactarAll("C:\\PKG\\antigo.zip", "C:\\APP\\"));
    EXPECT_EQ(readFile(root.native("C:\\APP\\PROG.EXE")), "programa novo");
    EXPECT_EQ(readFile(root.native("C:\\APP\\config.ini")), "[novo]");
    // A file that is not in the archive must survive the unpacking.
    EXPECT_EQ(readFile(root.native("C:\\APP\\meu.dat")), "fica");

    // A new target folder is created with its parents.
    ASSERT_TRUE(TManipularArquivos::DesCompactarAll("C:\\PKG\\antigo.zip", "C:\\NOVA\\SUB\\"));
    EXPECT_TRUE(fs::exists(root.native("C:\\NOVA\\SUB\\Prog.exe")));
    // With false, only the folder part "C:\X\" counts; no qualquer.txt is needed.
    ASSERT_TRUE(TManipularArquivos::DesCompactarArquivo("C:\\PKG\\antigo.zip", "C:\\X\\qualquer.txt", false));
    EXPECT_TRUE(fs::exists(root.native("C:\\X\\config.ini")));
    ASSERT_TRUE(TManipularArquivos::DesCompactarArquivo("C:\\PKG\\antigo.zip", "C:\\X\\sub", true));
    EXPECT_TRUE(fs::exists(root.native("C:\\X\\sub\\config.ini")));

    // Nothing to pack still gives a valid (empty) archive.
    ASSERT_TRUE(TManipularArquivos::CompactarArquivo({"C:\\SRC\\nao-existe.dll"}, "C:\\PKG\\vazio.zip"));
    // A ZIP without entries consists only of its end-of-central-directory record, which is 22
    // bytes without a comment.
    EXPECT_EQ(readFile(root.native("C:\\PKG\\vazio.zip")).size(), 22u);
    EXPECT_TRUE(TManipularArquivos::DesCompactarAll("C:\\PKG\\vazio.zip", "C:\\VAZIO\\"));
}

TEST(ManipularArquivosZipTest, FailuresRaiseMessagesNamingTheArchive)
{
    orvek::testing::ScopedOrvekRoot root(false);
    root.writeFile("C:\\PKG\\ruim.zip", "não é zip");
    // expected is a part of the message, not all of it, so system-dependent endings don't matter.
    struct Case {
        const char* label;
        std::function<void()> call;
        const char* expected;
    } cases[] = {
        {"missing archive", [] { TManipularArquivos::DesCompactarAll("C:\\PKG\\nada.zip", "C:\\D\\"); },
         "[DesCompactarAll] C:\\PKG\\nada.zip -> C:\\D\\: não foi possível abrir o arquivo ZIP"},
        {"not an archive", [] { TManipularArquivos::DesCompactarAll("C:\\PKG\\ruim.zip", "C:\\D\\"); },
         "arquivo ZIP inválido ou danificado"},
        {"relative path", [] { TManipularArquivos::DesCompactarAll("pacote.zip", "C:\\D\\"); },
         "caminho inválido"},
        {"archive in a missing folder",
         [] { TManipularArquivos::CompactarArquivo({"C:\\PKG\\ruim.zip"}, "C:\\NAO\\EXISTE\\p.zip"); },
         "[CompactarArquivo] C:\\NAO\\EXISTE\\p.zip: não foi possível"},
        {"empty archive in a missing folder",
         [] { TManipularArquivos::CompactarArquivo({}, "C:\\NAO\\EXISTE\\p.zip"); }, "[CompactarArquivo]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.call();
            // Reached only when the call returned normally, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            // Printing the whole message on a mismatch shows what was raised instead.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

} // namespace
