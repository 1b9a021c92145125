// Tests of TExecuteSistema: a real child process under a chosen file name, the
// instance lock, and a real window under a private X server and without one.
#include "updater/execute_sistema.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/instance_lock.h"
#include "platform/text_case.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_running_program.h"
#include "testing/scoped_xvfb.h"

namespace {

namespace fs = std::filesystem;

TEST(ExecuteSistemaTest, ProcessoExisteComparesFileNameAndWholeImage)
{
    orvek::testing::ScopedOrvekRoot root(false);
    orvek::testing::ScopedRunningProgram programa(root.root() / "bin", "Execute_Sistema_Teste.exe");
    ASSERT_TRUE(programa.running());

    struct Row {
        const char* name;
        std::string nomeExe;
        bool existe;
    } rows[] = {
        {"file name", "Execute_Sistema_Teste.exe", true},
        {"file name in other case", "EXECUTE_SISTEMA_TESTE.EXE", true},
        {"without extension", "Execute_Sistema_Teste", false},
        {"whole image path", programa.path().string(), true},
        {"whole image path in other case", orvek::platform::asciiUpper(programa.path().string()), true},
        {"a suffix of the path", "bin/Execute_Sistema_Teste.exe", false},
        {"another folder's path", (root.root() / "outra" / "Execute_Sistema_Teste.exe").string(), false},
        {"this program's own", "", true},
        {"a name nobody runs", "Nenhum_Programa_Teste.exe", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TExecuteSistema::ProcessoExiste(row.nomeExe), row.existe) << row.nomeExe;
    }
    EXPECT_TRUE(TExecuteSistema::ProcessoExiste(fs::read_symlink("/proc/self/exe").filename().string()));
}

TEST(ExecuteSistemaTest, TheEmptyNameIsTheSingleInstanceTest)
{
    orvek::testing::ScopedOrvekRoot root(false);
    const std::string nome = fs::read_symlink("/proc/self/exe").filename().string();
    {
        // Another instance holds the lock.
        const orvek::platform::InstanceLock outra(nome);
        ASSERT_TRUE(outra.acquired());
        EXPECT_TRUE(TExecuteSistema::AplicativoEmUso(""));
    }
    // Free: this process takes it and keeps it, so a later instance finds it
    // held while this one goes on reading False.
    EXPECT_FALSE(TExecuteSistema::AplicativoEmUso(""));
    EXPECT_EQ(orvek::platform::InstanceLock(nome).outcome(), orvek::platform::InstanceLock::Outcome::kHeldElsewhere);
    EXPECT_FALSE(TExecuteSistema::AplicativoEmUso(""));
}

TEST(ExecuteSistemaTest, TheProgramsOwnStartUpLockMakesItTheInstance)
{
    orvek::testing::ScopedOrvekRoot root(false);
    const std::string nome = fs::read_symlink("/proc/self/exe").filename().string();
    // As the updater's start-up does: its lock, taken first, is handed over.
    auto propria = std::make_unique<orvek::platform::InstanceLock>(nome);
    ASSERT_TRUE(propria->acquired());
    TExecuteSistema::ManterInstancia(std::move(propria));
    EXPECT_FALSE(TExecuteSistema::AplicativoEmUso("")) << "the program found its own lock held";
    EXPECT_EQ(orvek::platform::InstanceLock(nome).outcome(), orvek::platform::InstanceLock::Outcome::kHeldElsewhere);
}

TEST(ExecuteSistemaTest, ANamedApplicationIsAShownWindowOfThatClass)
{
    {
        orvek::testing::ScopedXvfb x;
        orvek::testing::ScopedXWindow janela("orvek_update", "TFrmExecuteSistemaTeste", true);
        EXPECT_TRUE(TExecuteSistema::AplicativoEmUso("TFrmExecuteSistemaTeste"));
        EXPECT_FALSE(TExecuteSistema::AplicativoEmUso("TOutraJanelaTeste"));
        janela.hide();
        EXPECT_FALSE(TExecuteSistema::AplicativoEmUso("TFrmExecuteSistemaTeste"));
    }
    ::unsetenv("DISPLAY");
    EXPECT_FALSE(TExecuteSistema::AplicativoEmUso("TFrmExecuteSistemaTeste"));
}

} // namespace
