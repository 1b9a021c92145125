// Tests of TVerificaProcesso against real processes.
#include "foundation/verifica_processo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "testing/scoped_orvek_root.h"
#include "testing/scoped_running_program.h"

namespace {
namespace fs = std::filesystem;
using orvek::testing::ScopedRunningProgram;

// Starts real programs under chosen names and checks which names Existe finds among the running
// processes. A ScopedRunningProgram lives as long as its variable, so the block it stands in
// decides when the process ends. Where a test takes a ProcessNameLock, it does so before starting
// its programs; locals are destroyed in reverse order, so the programs go first and the name is
// released last.
TEST(VerificaProcessoTest, MatchesByFileNameOrWholePath)
{
    orvek::testing::ScopedOrvekRoot root(false);
    const fs::path pasta = root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\");
    orvek::testing::ProcessNameLock lock("Orvek_Update.exe");
    ScopedRunningProgram updater(pasta, "Orvek_Update.exe");
    ScopedRunningProgram acentuado(pasta, "Atualização.exe");
    // Stops the test if the program did not start, as the rows expecting true would then fail for
    // the wrong reason.
    ASSERT_TRUE(updater.running());

    struct Row {
        const char* name;
        std::string nomeExe;
        bool existe;
    } rows[] = {
        {"same name", "Orvek_Update.exe", true},
        {"upper case", "ORVEK_UPDATE.EXE", true},
        {"without extension", "Orvek_Update", false},
        {"native full path", updater.path().string(), true},
        {"Windows-form full path, other case", "c:\\orveksistemas\\ORVEK_UPDATE\\orvek_update.exe", true},
        {"suffix of the path", "Orvek_Update\\Orvek_Update.exe", false},
        {"suffix of the name", "Update.exe", false},
        {"ASCII letters fold", "ATUALIZAçãO.EXE", true},
        {"accented letters do not", "ATUALIZAÇÃO.EXE", false},
        {"empty", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The folded row keeps "ç" and "ã" as they are in the file name and changes only ASCII
        // letters. "Ç" and "Ã" are other UTF-8 bytes, so that row must not match.
        EXPECT_EQ(TVerificaProcesso::Existe(row.nomeExe), row.existe) << row.nomeExe;
    }
}

TEST(VerificaProcessoTest, SeveralCopiesAndAReplacedFileStillCount)
{
    orvek::testing::ScopedOrvekRoot root(false);
    const fs::path pasta = root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\");
    ScopedRunningProgram um(pasta, "OrvekUpdateService.exe");
    // The second copy runs from a subfolder, so the two share only their file name.
    ScopedRunningProgram dois(pasta / "outra", "OrvekUpdateService.exe");
    EXPECT_TRUE(TVerificaProcesso::Existe("OrvekUpdateService.exe"));

    // The updater replaces the file while the old program runs on.
    fs::remove(um.path());
    fs::remove(dois.path());
    EXPECT_TRUE(TVerificaProcesso::Existe("OrvekUpdateService.exe"));
}

TEST(VerificaProcessoTest, AFirstArgumentThatIsNotTheImageDoesNotCount)
{
    // Any local user can start a program under the updater's name; only the
    // file that runs names the process.
    orvek::testing::ScopedOrvekRoot root(false);
    orvek::testing::ProcessNameLock lock("Orvek_Update.exe");
    const fs::path pasta = root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\");
    // The last argument becomes the program's first argument, while the file that runs is
    // dorminhoco_teste.
    ScopedRunningProgram falso(root.root() / "tmp", "dorminhoco_teste", (pasta / "Orvek_Update.exe").string());
    ASSERT_TRUE(falso.running());
    // One name for each way Existe can match: file name, native path and Windows-form path.
    for (const std::string& nome : {std::string("Orvek_Update.exe"), (pasta / "Orvek_Update.exe").string(),
                                    std::string("C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Update.exe")}) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(TVerificaProcesso::Existe(nome));
    }
    // Finding the real image name shows that the process was listed, so the false results above
    // are due to the name.
    EXPECT_TRUE(TVerificaProcesso::Existe("dorminhoco_teste"));
}

TEST(VerificaProcessoTest, AnEndedProgramNoLongerCounts)
{
    orvek::testing::ScopedOrvekRoot root(false);
    {
        ScopedRunningProgram p(root.root() / "bin", "Terminado_Teste.exe");
        EXPECT_TRUE(TVerificaProcesso::Existe("Terminado_Teste.exe"));
    }
    // The destructor killed it; wait for the reaper before asking again.
    for (int i = 0; i < 500 && TVerificaProcesso::Existe("Terminado_Teste.exe"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait ends after 500 rounds of 10 ms, about five seconds, so a process that stays listed
    // fails here instead of hanging the test.
    EXPECT_FALSE(TVerificaProcesso::Existe("Terminado_Teste.exe"));
}

} // namespace
