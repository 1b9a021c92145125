// Black-box test of OrvekUpdateService.exe under a private ORVEK_ROOT: install,
// start, pause, continue, stop and uninstall with the real program and
// orvek-sc, reading the start-up report and the settings file it wrote.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/orvek_update_config.h"
#include "platform/ini_file.h"
#include "platform/process_launcher.h"
#include "platform/service_registry.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_running_program.h"

namespace {

namespace fs = std::filesystem;
using orvek::platform::ServiceRegistry;
using orvek::platform::ServiceState;

constexpr const char* kServico = "OrvekSistemasUpdateService";

int Rodar(const std::vector<std::string>& argv)
{
    auto r = orvek::platform::runAndWait(argv);
    return r ? *r : -1;
}

class OrvekUpdateServiceExeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ServiceRegistry::isPrivileged())
            GTEST_SKIP() << "installing and starting services needs root";
        // The service runs as a program of the kit, from the kit's folder.
        exe = root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\OrvekUpdateService.exe");
        fs::copy_file(ORVEK_UPDATE_SERVICE_EXE, exe);
    }
    void TearDown() override
    {
        // Never leave a service running in a removed folder.
        if (auto st = ServiceRegistry::status(kServico); st && st->pid > 0)
            ::kill(st->pid, SIGKILL);
    }
    int Sc(const std::string& verbo) { return Rodar({ORVEK_SC_EXE, verbo, kServico}); }

    std::vector<fs::path> Logs() const
    {
        std::vector<fs::path> logs;
        const fs::path raiz = root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update\\");
        if (fs::exists(raiz))
            for (const auto& f : fs::recursive_directory_iterator(raiz))
                if (f.path().extension() == ".log")
                    logs.push_back(f.path());
        return logs;
    }

    // Other test programs check for, or run, a process of this name.
    orvek::testing::ProcessNameLock lock{"OrvekUpdateService.exe"};
    orvek::testing::ScopedOrvekRoot root;
    fs::path exe;
};

TEST_F(OrvekUpdateServiceExeTest, InstallStartPauseContinueStopUninstall)
{
    EXPECT_EQ(Rodar({exe.string()}), 2); // no switch: how to use it
    ASSERT_EQ(Rodar({exe.string(), "/INSTALL", "/Silent"}), 0);
    EXPECT_EQ(Rodar({exe.string(), "/install", "/silent"}), 1); // already installed
    auto entrada = ServiceRegistry::entry(kServico);
    ASSERT_TRUE(entrada.ok()) << entrada.status();
    EXPECT_EQ(entrada->displayName, kServico);
    EXPECT_EQ(entrada->executable, exe);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kStopped);
    EXPECT_TRUE(Logs().empty());

    ASSERT_EQ(Sc("start"), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kRunning);
    EXPECT_EQ(Sc("query"), 0);
    EXPECT_EQ(Sc("start"), 2); // already started, as "net start" answers

    // The start-up report: logged at once, the first cycle a minute away.
    const auto logs = Logs();
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = orvek::testing::readFile(logs[0]);
    EXPECT_NE(log.find("\r\n-----------------\r\nTimer Tempo: 1min\r\nTimer Status: Off\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Ponto Aproximado do Local: Service Start\r\n"), std::string::npos) << log;
    EXPECT_EQ(logs[0].filename().string().size(), 18u + 4u);
    // The settings file the first start created, with its defaults.
    const fs::path ini = root.native(TOrvek_UpdateConfig::kConfigIni);
    EXPECT_EQ(orvek::platform::iniReadString(ini, "Tempo", "Minutos", ""), "30");
    EXPECT_EQ(orvek::platform::iniReadString(ini, "Estacao", "Data", ""), "30/12/1899");
    EXPECT_EQ(orvek::platform::iniReadString(ini, "Geral", "Banco", ""), "0");

    ASSERT_EQ(Sc("pause"), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kPaused);
    EXPECT_EQ(Sc("pause"), 2);
    ASSERT_EQ(Sc("continue"), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kRunning);

    const int pid = ServiceRegistry::status(kServico)->pid;
    EXPECT_EQ(Rodar({exe.string(), "/uninstall", "/silent"}), 1); // running: refused
    ASSERT_EQ(Sc("stop"), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kStopped);
    EXPECT_FALSE(ServiceRegistry::isServiceProcess(pid, exe));
    EXPECT_EQ(Sc("stop"), 2); // not started

    ASSERT_EQ(Rodar({exe.string(), "/uninstall", "/silent"}), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kNotInstalled);
    EXPECT_EQ(Sc("query"), 2);
    EXPECT_EQ(Rodar({ORVEK_SC_EXE, "start", "../etc"}), 2);
}

TEST_F(OrvekUpdateServiceExeTest, AKilledServiceReadsStoppedAndStartsAgain)
{
    ASSERT_EQ(Rodar({exe.string(), "/install", "/silent"}), 0);
    ASSERT_EQ(Sc("start"), 0);
    const int pid = ServiceRegistry::status(kServico)->pid;
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    for (int i = 0; i < 500 && ServiceRegistry::queryState(kServico) != ServiceState::kStopped; ++i)
        ::usleep(10000);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kStopped);
    ASSERT_EQ(Sc("start"), 0);
    ASSERT_EQ(Sc("stop"), 0);
    ASSERT_EQ(Rodar({exe.string(), "/uninstall", "/silent"}), 0);
}

TEST_F(OrvekUpdateServiceExeTest, ASignalStormLeavesTheRegistryWholeAndAStopStillEndsIt)
{
    ASSERT_EQ(Rodar({exe.string(), "/install", "/silent"}), 0);
    ASSERT_EQ(Sc("start"), 0);
    const int pid = ServiceRegistry::status(kServico)->pid;
    for (int i = 0; i < 300; ++i)
        ::kill(pid, i % 3 == 0 ? SIGUSR1 : i % 3 == 1 ? SIGUSR2 : SIGHUP);
    ::kill(pid, SIGPIPE);
    ::usleep(200000);
    const ServiceState depois = ServiceRegistry::queryState(kServico);
    EXPECT_TRUE(depois == ServiceState::kRunning || depois == ServiceState::kPaused) << depois;
    EXPECT_TRUE(ServiceRegistry::isServiceProcess(pid, exe));
    ASSERT_EQ(Sc("stop"), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kStopped);
    ASSERT_EQ(Rodar({exe.string(), "/uninstall", "/silent"}), 0);
}

} // namespace
