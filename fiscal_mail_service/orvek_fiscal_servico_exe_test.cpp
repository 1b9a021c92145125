// Black-box test of ORVEKFISCAL_DLL\OrvekFiscalServico.exe under a private
// ORVEK_ROOT: install, start, stop and uninstall with the real program and
// orvek-sc.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fiscal_mail_service/embaralhado_fixo_teste.h"
#include "platform/deploy_settings.h"
#include "platform/process_launcher.h"
#include "platform/service_registry.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_running_program.h"

namespace {

namespace fs = std::filesystem;
using orvek::platform::ServiceRegistry;
using orvek::platform::ServiceState;

constexpr const char* kServico = "OrvekFiscalFila";

// No exit code from runAndWait becomes -1, which matches neither the 0 nor the 2 expected below,
// yet still counts as non-zero where a start must be refused.
int Rodar(const std::vector<std::string>& argv)
{
    auto r = orvek::platform::runAndWait(argv);
    return r ? *r : -1;
}

class OrvekFiscalServicoExeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ServiceRegistry::isPrivileged())
            GTEST_SKIP() << "installing and starting services needs root";
        exe = root.native("C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\OrvekFiscalServico.exe");
        fs::create_directories(exe.parent_path());
        // The service is installed from this copy inside the private root, so the path the
        // registry must report is exe and not the build output.
        fs::copy_file(ORVEK_FISCAL_SERVICO_EXE, exe);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT or a skip, when the service may still be up or
        // was never installed. The pid > 0 test matters because kill with 0 signals the test's own
        // process group.
        if (auto st = ServiceRegistry::status(kServico); st && st->pid > 0)
            ::kill(st->pid, SIGKILL);
    }
    int Sc(const std::string& verbo) { return Rodar({ORVEK_SC_EXE, verbo, kServico}); }

    // Other tests look for running programs of this name.
    orvek::testing::ProcessNameLock lock{"OrvekFiscalServico.exe"};
    // Declared after the lock and so destroyed before it: the program name stays reserved until
    // the root is gone.
    orvek::testing::ScopedOrvekRoot root;
    fs::path exe;
};

TEST_F(OrvekFiscalServicoExeTest, InstallStartStopUninstall)
{
    EXPECT_EQ(Rodar({exe.string(), "/bogus"}), 2);
    // ASSERT rather than EXPECT, since each later step needs the service to be installed.
    ASSERT_EQ(Rodar({exe.string(), "/install", "/silent"}), 0);
    auto entrada = ServiceRegistry::entry(kServico);
    ASSERT_TRUE(entrada.ok()) << entrada.status();
    EXPECT_EQ(entrada->displayName, kServico);
    EXPECT_EQ(entrada->executable, exe);

    // A deployment the passes cannot work with is said at start.
    const std::string chave = *orvek::platform::DeploySettings::optional("Seguranca", "Chave");
    root.setDeploy("Seguranca", "Chave", "curta");
    // A refused start must show in three places: the exit code of orvek-sc, the state left in the
    // registry and a stored error naming the setting.
    EXPECT_NE(Sc("start"), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kStopped);
    EXPECT_NE(ServiceRegistry::startError(kServico).find("[Seguranca] Chave"), std::string::npos)
        << ServiceRegistry::startError(kServico);
    // So is a key of the right form that is not the fiscal library's.
    root.setDeploy("Seguranca", "Chave", chave);
    root.writeFile("C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\Orvek_DLL.ini",
                   "[EMAIL]\r\nSenhaSMTP=" + EmbaralhadoFixo("segredo") + "\r\n");
    // Changed only after SenhaSMTP was written, so the stored password belongs to the earlier key
    // and cannot be restored with this one.
    root.setAnotherScramblerKey();
    EXPECT_NE(Sc("start"), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kStopped);
    EXPECT_NE(ServiceRegistry::startError(kServico).find("[EMAIL] SenhaSMTP não restaura um texto legível"),
              std::string::npos)
        << ServiceRegistry::startError(kServico);
    // The good key goes back before the start that has to succeed.
    root.setDeploy("Seguranca", "Chave", chave);

    ASSERT_EQ(Sc("start"), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kRunning);
    // The start handler makes the log folder.
    EXPECT_TRUE(fs::is_directory(root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update")));

    // Taken while the service runs, because the check after the stop needs the pid of that very
    // process.
    const int pid = ServiceRegistry::status(kServico)->pid;
    ASSERT_EQ(Sc("pause"), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kPaused);
    ASSERT_EQ(Sc("continue"), 0);
    ASSERT_EQ(Sc("stop"), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kStopped);
    // The registry saying stopped is not enough: the process itself must no longer be there as the
    // service.
    EXPECT_FALSE(ServiceRegistry::isServiceProcess(pid, exe));

    ASSERT_EQ(Rodar({exe.string(), "/uninstall", "/silent"}), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kNotInstalled);
}

} // namespace
