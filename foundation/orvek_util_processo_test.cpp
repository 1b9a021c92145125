// Tests of the TOrvekUtil process routines with real programs.
#include "foundation/orvek_util_processo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "platform/process_launcher.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_running_program.h"

namespace {
namespace fs = std::filesystem;
using orvek::testing::readFile;
using orvek::testing::ScopedRunningProgram;

// Waits up to five seconds for a file to hold a complete last line.
std::string waitForLine(const fs::path& file)
{
    // 500 tries with 10 ms between them make the five seconds. A final newline is taken as the
    // sign that the writer has finished.
    for (int i = 0; i < 500; ++i) {
        const std::string text = readFile(file);
        if (!text.empty() && text.back() == '\n')
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After the time limit, whatever is there is returned, so the caller's comparison fails
    // showing the partial text.
    return readFile(file);
}

TEST(OrvekUtilProcessoTest, ExecuteAndWaitBlocksUntilTheProgramEnds)
{
    orvek::testing::ScopedOrvekRoot root(false);
    // A Windows-form, quoted program path with a blank in it.
    const fs::path sh = root.native("C:\\Program Files\\sh.exe");
    fs::create_directories(sh.parent_path());
    fs::copy_file("/bin/sh", sh);
    const fs::path marca = root.root() / "marca.txt";
    // The blanks at both ends test the trimming, and the quotes keep the path and the script each
    // as one argument. The 0.2 second sleep ensures that a call returning early would find no
    // file.
    TOrvekUtil::ExecuteAndWait("  \"C:\\Program Files\\sh.exe\" -c \"sleep 0.2; echo pronto > '" + marca.string() +
                               "'\"  ");
    // Read at once, without waitForLine: the file must already be complete when ExecuteAndWait
    // returns.
    EXPECT_EQ(readFile(marca), "pronto\n");
}

TEST(OrvekUtilProcessoTest, ExecuteAndWaitRaisesWhenNothingStarts)
{
    orvek::testing::ScopedOrvekRoot root(false);
    // A missing path, a name not found on PATH and a blank command line fail in different places
    // but must give the same error code.
    for (const std::string cmd : {"C:\\nada\\programa.exe /x", "programa_que_nao_existe_42", "   "}) {
        SCOPED_TRACE(cmd);
        try {
            TOrvekUtil::ExecuteAndWait(cmd);
            // Reached only when no exception came. It records the failure without stopping, so the
            // remaining commands are still tried.
            ADD_FAILURE() << "no error";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory) << e.what();
        }
    }
}

TEST(OrvekUtilProcessoTest, ExecuteShellRunsScriptsDetachedWithTheirParameters)
{
    orvek::testing::ScopedOrvekRoot root(false);
    // The script writes to a .tmp file and renames it at the end, so the waiting test never sees
    // half the output. The sixth field of /proc/$$/stat is the session id; it equals the shell's
    // own process id only when the shell leads its session.
    const fs::path saida = root.root() / "saida.txt";
    // Writes its parameters, then whether it leads its own session.
    const std::string script = "for a in \"$@\"; do echo \"$a\"; done > '" + saida.string() +
                               ".tmp'\n"
                               "read -r _ _ _ _ _ sid _ < /proc/$$/stat\n"
                               "[ \"$sid\" = \"$$\" ] && echo sessao-propria >> '" +
                               saida.string() + ".tmp'\nmv '" + saida.string() + ".tmp' '" + saida.string() + "'\n";
    // The second name has its extension in upper case, to show that letter case does not matter.
    for (const char* nome : {"C:\\ORVEKSISTEMAS\\Atualiza.bat", "C:\\ORVEKSISTEMAS\\roteiro.SH"}) {
        SCOPED_TRACE(nome);
        // Without this the second round could read the first round's output and pass wrongly.
        fs::remove(saida);
        root.writeFile(nome, script);   // not executable: run through /bin/sh
        // The quotes keep "a b" as one parameter, so the script must print two lines, not three.
        EXPECT_EQ(TOrvekUtil::ExecuteShell(nome, "\"a b\" c", 0, 0), TOrvekUtil::kShellIniciado);
        // ExecuteShell returns without waiting for the script, so the result has to be polled for.
        EXPECT_EQ(waitForLine(saida), "a b\nc\nsessao-propria\n");
    }
}

TEST(OrvekUtilProcessoTest, ExecuteShellTellsAFailedStartFromAStart)
{
    orvek::testing::ScopedOrvekRoot root(false);
    root.writeFile("C:\\docs\\leia.txt", "texto");
    EXPECT_EQ(TOrvekUtil::ExecuteShell("C:\\nada\\programa.exe", "", 0, 0), TOrvekUtil::kShellArquivoNaoEncontrado);
    // An empty name is not found either; it does not reach the launcher.
    EXPECT_EQ(TOrvekUtil::ExecuteShell("", "", 0, 0), TOrvekUtil::kShellArquivoNaoEncontrado);
    // Checked only where xdg-open is absent: elsewhere the call would really open the text file on
    // the machine running the tests.
    if (!orvek::platform::resolveProgram("xdg-open")) {
        EXPECT_EQ(TOrvekUtil::ExecuteShell("C:\\docs\\leia.txt", "", 0, 0), TOrvekUtil::kShellSemAssociacao);
    }

    ScopedRunningProgram p(root.root() / "bin", "Exec_Shell_Teste.exe");   // an executable starts itself
    EXPECT_EQ(TOrvekUtil::ExecuteShell(p.path().string(), "0", 0, 0), TOrvekUtil::kShellIniciado);
}

TEST(OrvekUtilProcessoTest, FinalizarProcessoEndsEveryMatchByFileName)
{
    orvek::testing::ScopedOrvekRoot root(false);
    // Two programs share a file name in different folders and both must end, while another name in
    // the first one's folder must survive: only the file name counts.
    ScopedRunningProgram um(root.root() / "a", "Finaliza_Teste.exe");
    ScopedRunningProgram dois(root.root() / "b", "Finaliza_Teste.exe");
    ScopedRunningProgram outro(root.root() / "a", "Outro_Teste.exe");
    ScopedRunningProgram disfarcado(root.root() / "a", "Disfarcado_Teste", "Finaliza_Teste.exe");   // argv[0] only

    EXPECT_EQ(TOrvekUtil::FinalizarProcesso("Nenhum_Teste.exe"), 0);
    // These two calls hold a separator and must be refused, which the check that um still runs
    // confirms before the real call.
    EXPECT_EQ(TOrvekUtil::FinalizarProcesso(um.path().string()), 0);             // a path matches nothing
    EXPECT_EQ(TOrvekUtil::FinalizarProcesso("C:\\a\\Finaliza_Teste.exe"), 0);
    EXPECT_TRUE(um.running());

    // The letter case differs from the real name in both the stem and the extension.
    EXPECT_EQ(TOrvekUtil::FinalizarProcesso("FINALIZA_teste.EXE"), 1);
    EXPECT_TRUE(um.waitUntilGone());
    EXPECT_TRUE(dois.waitUntilGone());
    EXPECT_TRUE(outro.running());
    EXPECT_TRUE(disfarcado.running()) << "a process is named by its image, not by its argv[0]";
}

// Run only as the child of the test below, from a copy of this program named
// Finaliza_Proprio.exe: it must end the other copy first, then itself.
TEST(OrvekUtilProcessoTest, DISABLED_FinalizaOProprioProcesso)
{
    // Without the variable the test skips itself, so running the disabled tests by hand does not
    // end the test program.
    if (std::getenv("ORVEK_FINALIZA_PROPRIO") == nullptr)
        GTEST_SKIP();
    TOrvekUtil::FinalizarProcesso("Finaliza_Proprio.exe");
    // A successful call kills this process, so reaching this line is itself the failure.
    ADD_FAILURE() << "the calling process was not ended";
}

TEST(OrvekUtilProcessoTest, FinalizarProcessoEndsTheCallerLast)
{
    orvek::testing::ScopedOrvekRoot root(false);
    ScopedRunningProgram outro(root.root() / "outro", "Finaliza_Proprio.exe");
    const fs::path copia = root.root() / "bin" / "Finaliza_Proprio.exe";
    fs::create_directories(copia.parent_path());
    // The child must run under the name being ended. The parent keeps its own file name, so it
    // does not match and lives to check the result.
    fs::copy_file(fs::read_symlink("/proc/self/exe"), copia);
    ::setenv("ORVEK_FINALIZA_PROPRIO", "1", 1);
    // The child inherits the variable set above. The filter picks the one helper test, and the
    // other option is needed because gtest skips DISABLED_ tests by default.
    auto fim = orvek::platform::runAndWait({copia.string(), "--gtest_also_run_disabled_tests",
                                            "--gtest_filter=OrvekUtilProcessoTest.DISABLED_FinalizaOProprioProcesso"});
    ::unsetenv("ORVEK_FINALIZA_PROPRIO");
    ASSERT_TRUE(fim.ok()) << fim.status();
    // 128 plus the signal number, 137 for SIGKILL, tells a killed child from one that finished its
    // test run normally.
    EXPECT_EQ(*fim, 128 + 9);   // killed by SIGKILL, after ...
    // Had the child ended itself first, this other copy would still be running.
    EXPECT_TRUE(outro.waitUntilGone());   // ... the other copy
}

} // namespace
