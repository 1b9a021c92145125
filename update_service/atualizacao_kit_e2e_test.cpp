// End to end: the update service's hand-over starts the real updater, which
// replaces the service's program from the download area and starts the
// service again, under a private ORVEK_ROOT with the real service manager and
// the environment a service runs with (its fixed PATH holds no kit folder).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "foundation/orvek_update_config.h"
#include "foundation/verifica_processo.h"
#include "platform/process_table.h"
#include "platform/service_control.h"
#include "platform/service_registry.h"
#include "testing/api_test_double.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_running_program.h"
#include "testing/scoped_stand_in_service.h"
#include "testing/test_files.h"
#include "update_service/ciclo_atualizacao_kit.h"

namespace {

namespace fs = std::filesystem;
using orvek::platform::ServiceRegistry;
using orvek::platform::ServiceState;
using orvek::testing::ApiScenario;

constexpr const char* kKit = "C:\\ORVEKSISTEMAS\\Orvek_Update\\";

TEST(AtualizacaoKitE2ETest, TheCycleHandsOverAndTheUpdaterReplacesAndRestartsTheService)
{
    if (!ServiceRegistry::isPrivileged())
        GTEST_SKIP() << "installing and starting services needs root";
    const orvek::testing::ProcessNameLock lock("Orvek_Update.exe");
    orvek::testing::ScopedOrvekRoot root;
    const fs::path kit = root.native(kKit);
    fs::create_directories(kit);
    fs::copy_file(ORVEK_UPDATE_EXE, kit / "Orvek_Update.exe");
    orvek::testing::ScopedStandInService servico(kit / "OrvekUpdateService.exe");
    ASSERT_TRUE(servico.install());
    ASSERT_TRUE(servico.start());
    const int pidAntes = servico.pid();

    // A newer kit: the service's program (the same program, so that it runs) and one file more.
    const std::string programa = orvek::testing::ScopedStandInService::programBytes();
    ApiScenario cenario = ApiScenario::exampleDeploy();
    cenario.versoesSistema = nlohmann::json::array({{{"Id", 7},
                                                     {"Sistema", "Orvek_Update13"},
                                                     {"Versao", "3.0.0.2"},
                                                     {"nomeExe", "OrvekUpdate.zip"},
                                                     {"CaminhoFTP", "/orveksistemas1/Web/ftp/kit/"}}});
    cenario.arquivos["kit/OrvekUpdate.zip"] =
        orvek::testing::zipOfBytes({{"OrvekUpdateService.exe", programa}, {"Novidade.txt", "kit 3.0.0.2"}});
    orvek::testing::ApiTestDouble api(cenario);
    api.configure(root);

    // Whatever happens, no updater of this test outlives it. Only this test's
    // own, known by its image in this test's kit folder: a program of that
    // file name elsewhere on the machine (a station's updater, another
    // engineer's copy) is neither waited for nor ended.
    const fs::path updater = kit / "Orvek_Update.exe";
    struct TFimUpdater {
        const fs::path& programa;
        ~TFimUpdater()
        {
            for (const auto& p : orvek::platform::listProcesses())
                if (!p.exePath.empty() && fs::path(p.exePath) == programa)
                    (void)orvek::platform::terminateProcess(p.pid);
        }
    } fimUpdater{updater};
    // What the manager gives the update service, so what its updater inherits.
    struct TAmbienteServico {
        std::string path = ::getenv("PATH") ? ::getenv("PATH") : "";
        TAmbienteServico() { ::setenv("PATH", std::string(orvek::platform::kServicePath).c_str(), 1); }
        ~TAmbienteServico() { ::setenv("PATH", path.c_str(), 1); }
    } ambiente;
    TCicloAtualizacaoKit ciclo;
    std::vector<bool> relatos;
    ciclo.AtualizarVersaoAPP([&](bool email) { relatos.push_back(email); });
    EXPECT_TRUE(relatos.empty());

    // The updater runs on its own; wait until it has ended (its stop wait alone
    // may last 157 s when another program of the service's name runs on the machine).
    auto novoKit = [&] { return fs::exists(kit / "Novidade.txt") && fs::exists(kit / "OrvekUpdateService.old"); };
    for (int i = 0; i < 4000 && !(novoKit() && !TVerificaProcesso::ExistePrograma(updater.string())); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(novoKit());
    EXPECT_FALSE(TVerificaProcesso::ExistePrograma(updater.string()));
    EXPECT_EQ(orvek::testing::readFile(kit / "Novidade.txt"), "kit 3.0.0.2");
    EXPECT_EQ(orvek::testing::readFile(kit / "OrvekUpdateService.old"), programa);
    EXPECT_EQ(ServiceRegistry::queryState("OrvekSistemasUpdateService"), ServiceState::kRunning);
    EXPECT_NE(servico.pid(), pidAntes);
    EXPECT_EQ(api.requestsTo("/ftp/kit/OrvekUpdate.zip").size(), 1u);
    TOrvek_UpdateConfig::ReleaseInstance();
}

} // namespace
