// Tests of the dated log-file names.
#include "foundation/orvek_util_arquivo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win_path.h"
#include "testing/scoped_orvek_root.h"

namespace {
namespace fs = std::filesystem;

// Checks the log names against fixed moments and the current time, and the directory search
// against files written into a private root. Fixed moments let the whole name be compared, while
// the current-time test can compare only the length and the agreement of folder and stamp. Each
// name is also checked for its side effect: the folder appears, the file does not.
TEST(OrvekUtilArquivoTest, GetNomeArqLogNamesTheFileInTheMonthFolder)
{
    orvek::testing::ScopedOrvekRoot root(false);
    const auto momento = orvek::platform::encodeDateTime({2024, 3, 15, 8, 5, 9, 123});
    ASSERT_TRUE(momento);
    struct Row {
        const char* name;
        std::string path, alias, nome, pasta;
    } rows[] = {
        {"no alias", "C:\\Logs\\", "", "C:\\Logs\\2024\\03\\20240315080509123.log", "C:\\Logs\\2024\\03\\"},
        {"alias names the sub-folder", "C:\\Logs\\", "Fiscal", "C:\\Logs\\2024\\03\\Fiscal\\20240315080509123.log",
         "C:\\Logs\\2024\\03\\Fiscal\\"},
        {"native path", (root.root() / "n").string() + "/", "",
         (root.root() / "n").string() + "/2024/03/20240315080509123.log", (root.root() / "n/2024/03").string()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TOrvekUtil::GetNomeArqLogEm(row.path, row.alias, *momento), row.nome);
        EXPECT_TRUE(orvek::platform::directoryExists(row.pasta));
        EXPECT_FALSE(orvek::platform::pathExists(row.nome));   // the file itself is not made
    }
    // Midnight and single-digit fields keep their widths.
    const auto virada = orvek::platform::encodeDateTime({2025, 1, 2, 0, 0, 0, 7});
    // Millisecond 7 must appear as "007" and midnight as "000000", or the stamp would lose its
    // fixed width.
    EXPECT_EQ(TOrvekUtil::GetNomeArqLogEm("C:\\L\\", "", *virada), "C:\\L\\2025\\01\\20250102000000007.log");
}

TEST(OrvekUtilArquivoTest, GetNomeArqLogUsesTheCurrentMonth)
{
    orvek::testing::ScopedOrvekRoot root(false);
    const std::string nome = TOrvekUtil::GetNomeArqLog("C:\\Logs\\", "");
    // The fixed offsets below hold only for this exact length, so a mismatch stops the test here.
    ASSERT_EQ(nome.size(), std::string("C:\\Logs\\2024\\03\\20240315080509123.log").size()) << nome;
    // The month folder and the stamp's year and month agree.
    EXPECT_EQ(nome.substr(8, 4), nome.substr(16, 4));
    // "C:\Logs\" takes 8 characters, so the folder's year starts at 8 and its month at 13; the
    // stamp starts at 16, with its month at 20.
    EXPECT_EQ(nome.substr(13, 2), nome.substr(20, 2));
}

TEST(OrvekUtilArquivoTest, FileExistNetworkSearchesLikeADirectorySearch)
{
    orvek::testing::ScopedOrvekRoot root(false);
    root.writeFile("C:\\Dados\\Pacote.ZIP", "x");
    root.writeFile("C:\\Dados\\.oculto", "x");
    EXPECT_TRUE(TOrvekUtil::FileExistNetwork("C:\\Dados"));
    // The file was written as "Pacote.ZIP", so this match depends on letter case being ignored.
    EXPECT_TRUE(TOrvekUtil::FileExistNetwork("C:\\Dados\\pacote.zip"));
    EXPECT_TRUE(TOrvekUtil::FileExistNetwork("C:\\Dados\\*.zip"));
    EXPECT_TRUE(TOrvekUtil::FileExistNetwork("C:\\Dados\\.ocult?"));
    EXPECT_FALSE(TOrvekUtil::FileExistNetwork("C:\\Dados\\*.exe"));
    // The folder itself is missing here, which must give false just like a pattern without
    // matches.
    EXPECT_FALSE(TOrvekUtil::FileExistNetwork("C:\\Nada\\*"));
}

} // namespace
