// Tests of the folder routines.
#include "foundation/manipular_arquivos_pastas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/date_time.h"
#include "testing/failing_file_operations.h"
#include "testing/scoped_orvek_root.h"

namespace {
namespace fs = std::filesystem;
using orvek::testing::FailingFileOperations;
using Op = FailingFileOperations::Op;

// Checks the folder routines against a temporary root, reading the results back from the disk
// through root.native. FailingFileOperations adds up the requested pauses and makes chosen
// operations fail for paths holding a given text. That lets the tests count the passes and see how
// a refused create or move is reported.
TEST(ManipularArquivosPastasTest, CreatesFoldersWithBoundedPasses)
{
    orvek::testing::ScopedOrvekRoot root(false);
    FailingFileOperations ops;
    EXPECT_TRUE(TManipularArquivos::CriarPasta("C:\\A\\B\\C", 0));
    EXPECT_TRUE(fs::is_directory(root.native("C:\\A\\B\\C")));
    EXPECT_EQ(ops.paused().count(), 300) << "a count of 0 makes one pass";
    // Five passes are allowed, but the folder is already there, so the pause total must stay at
    // 300.
    EXPECT_TRUE(TManipularArquivos::CriarPasta("C:\\A\\B\\C", 5));
    EXPECT_EQ(ops.paused().count(), 300) << "an existing folder needs no pass";
    ops.failOn(Op::kCreateDirectories, "TRANCADA");
    EXPECT_FALSE(TManipularArquivos::CriarPasta("C:\\TRANCADA", 3));
    // The three refused passes add 3 x 300 ms to the 300 ms of the first call.
    EXPECT_EQ(ops.paused().count(), 300 + 900);
}

TEST(ManipularArquivosPastasTest, RenamesFolderOnlyWhenTheNewOneExists)
{
    orvek::testing::ScopedOrvekRoot root(false);
    root.writeFile("C:\\V\\velha\\a.txt", "a");
    root.writeFile("C:\\V\\ocupada\\b.txt", "b");
    EXPECT_FALSE(TManipularArquivos::RenomearPasta("C:\\V\\velha", "C:\\V\\ocupada")) << "never merged or replaced";
    // A refused rename must leave the source folder and its content where they were.
    EXPECT_TRUE(fs::exists(root.native("C:\\V\\velha\\a.txt")));
    {
        // The failing operations live only in this block, so the same rename can succeed right
        // after it.
        FailingFileOperations ops;
        ops.failOn(Op::kMove, "velha");
        EXPECT_FALSE(TManipularArquivos::RenomearPasta("C:\\V\\velha", "C:\\V\\nova"));
    }
    EXPECT_TRUE(TManipularArquivos::RenomearPasta("C:\\V\\velha", "C:\\V\\nova"));
    EXPECT_TRUE(fs::exists(root.native("C:\\V\\nova\\a.txt")));
    // With neither folder present the source counts as gone, yet the missing target still makes
    // the result false.
    EXPECT_FALSE(TManipularArquivos::RenomearPasta("C:\\V\\nao-existe", "C:\\V\\outra"));
}

TEST(ManipularArquivosPastasTest, FolderTexts)
{
    // Covers a trailing blank, a backslash already there, the empty text and blanks on both sides.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"C:\\A ", "C:\\A\\"}, {"C:\\A\\", "C:\\A\\"}, {"", "\\"}, {"  C:\\A\\B  ", "C:\\A\\B\\"}};
    for (const Case& c : cases)
        EXPECT_EQ(TManipularArquivos::InsereBarraPasta(c.in), c.out) << c.in;

    orvek::testing::ScopedOrvekRoot root(false);
    // This format has no closing backslash, so the expected path below adds it.
    const std::string hoje = orvek::platform::formatDateTime("yyyy\"\\\"mm\"\\\"dd", orvek::platform::nowDateTime());
    const std::string pasta = TManipularArquivos::CriarSubPastaData(" C:\\LOGS ");
    EXPECT_EQ(pasta, "C:\\LOGS\\" + hoje + "\\");
    EXPECT_TRUE(fs::is_directory(root.native(pasta)));
    const std::string log = TManipularArquivos::NomeArqLog("C:\\LOGS\\", "_svc");
    // The stamp changes with each call, so only its shape is matched: the day's folders, 17
    // digits, the alias and the extension.
    EXPECT_TRUE(std::regex_match(log, std::regex(R"(C:\\LOGS\\\d{4}\\\d{2}\\\d{2}\\\d{17}_svc\.log)"))) << log;

    EXPECT_EQ(TManipularArquivos::GetPastaTemp(), "C:\\Windows\\Temp\\");
    EXPECT_TRUE(fs::is_directory(root.native("C:\\Windows\\Temp")));
    EXPECT_EQ(TManipularArquivos::GetPastaWin32(), "C:\\Windows\\System32");
}

} // namespace
