// Tests of TFrmAtualizador's command-line acceptance and of the move of the
// legacy settings keys.
#include "updater/frm_atualizador.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <string>

#include "foundation/orvek_update_config.h"
#include "foundation/orvek_util_criptografia.h"
#include "platform/ini_file.h"
#include "platform/service_registry.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_stand_in_service.h"
#include "testing/scoped_tempos_servico.h"
#include "testing/test_files.h"

namespace {

namespace fs = std::filesystem;

// Checks two static entry points of the updater's form. The command-line test passes scrambled
// words and a fixed day to AceitarLinhaComando, so its result does not depend on the clock. The
// fixture's tests write a settings file under a scoped root, call MigrarCaminhosIni and read the
// file back, releasing the settings instance before another file is tried. This helper scrambles
// one word in the form the command line expects.
std::string C(const std::string& pTexto) { return TOrvekUtil::Criptografia("C", pTexto); }

TEST(FrmAtualizadorTest, AcceptsOnlyTodaysCommandLineForTheKitsSystem)
{
    orvek::testing::ScopedOrvekRoot root;
    const std::string hoje = "26/12/2026";
    const std::vector<std::string> cinco = {C(hoje), C("Orvek_Update13"), C("3.0.0.1"), C("OrvekSistemasUpdateService"),
                                            C("OrvekUpdateService.exe")};
    auto linha = TFrmAtualizador::AceitarLinhaComando(cinco, hoje);
    ASSERT_TRUE(linha);
    EXPECT_EQ(linha->NomeSistema, "Orvek_Update13");
    EXPECT_EQ(linha->VersaoApp, "3.0.0.1");
    EXPECT_EQ(linha->NomeServico, "OrvekSistemasUpdateService");
    EXPECT_EQ(linha->ExeServico, "OrvekUpdateService.exe");

    auto seis = cinco;
    seis.push_back("qualquer coisa");
    EXPECT_TRUE(TFrmAtualizador::AceitarLinhaComando(seis, hoje));   // the sixth is ignored
    auto antigo = cinco;
    antigo[1] = C("Orvek_Update");
    EXPECT_TRUE(TFrmAtualizador::AceitarLinhaComando(antigo, hoje));

    struct Caso {
        const char* nome;
        std::vector<std::string> palavras;
    };
    auto com = [&](size_t i, std::string valor) {
        auto p = cinco;
        p[i] = std::move(valor);
        return p;
    };
    const Caso recusados[] = {
        {"no words", {}},
        {"four words", {cinco.begin(), cinco.begin() + 4}},
        {"yesterday", com(0, C("25/12/2026"))},
        {"the date in clear", com(0, hoje)},
        {"another system", com(1, C("Veltra"))},
        {"the system in clear", com(1, "Orvek_Update13")},
        {"not hexadecimal", com(0, "ZZZZ")},
        {"huge word", com(0, std::string(1 << 20, 'A'))},
        {"empty word", com(0, "")},
        {"an empty version", com(2, "")},
        {"an empty service name", com(3, "")},
        {"an empty executable", com(4, "")},
        {"an empty service name among six words", [&] { auto p = seis; p[3] = ""; return p; }()},
    };
    for (const auto& caso : recusados) {
        SCOPED_TRACE(caso.nome);
        EXPECT_FALSE(TFrmAtualizador::AceitarLinhaComando(caso.palavras, hoje));
    }
}

class MigrarCaminhosIniTest : public ::testing::Test {
protected:
    // googletest calls TearDown before it destroys the fixture's members, so the instance is
    // released while the root still exists, and the next test starts without it.
    void TearDown() override { TOrvek_UpdateConfig::ReleaseInstance(); }
    // Reads the file itself and not the settings instance, so the checks see what was really
    // saved. "<nenhum>" stands for a read that gave no value.
    std::string Ler(const char* pSecao, const char* pChave)
    {
        return orvek::platform::iniReadValue(ini, pSecao, pChave).value_or("<nenhum>");
    }
    orvek::testing::ScopedOrvekRoot root;
    // Must stay declared after root, since members are initialised in declaration order and this
    // path comes from it.
    fs::path ini = root.native(TOrvek_UpdateConfig::kConfigIni);
};

TEST_F(MigrarCaminhosIniTest, MovesTheLegacyFoldersWithoutPrograms)
{
    // Work also changes its name, to Veltra, while PDVORVEK keeps its own. The second path holds
    // PROGRAMS twice, in the middle and at the end, and both are dropped:
    // D:\PDV\PROGRAMS\X\PROGRAMS becomes D:\PDV\X.
    root.writeFile(TOrvek_UpdateConfig::kConfigIni,
                   "[Path]\r\nWork=C:\\REZ7\\VELTRA\\PROGRAMS\r\nPDVORVEK=D:\\PDV\\PROGRAMS\\X\\PROGRAMS\r\n");
    TFrmAtualizador::MigrarCaminhosIni();
    EXPECT_EQ(Ler("Pasta", "Veltra"), "C:\\REZ7\\VELTRA");
    EXPECT_EQ(Ler("Pasta", "PDVORVEK"), "D:\\PDV\\X");
    EXPECT_EQ(Ler("Path", "Work"), "<nenhum>");
    EXPECT_EQ(Ler("Path", "PDVORVEK"), "<nenhum>");
}

TEST_F(MigrarCaminhosIniTest, KeepsEverythingWhenAFolderIsSetOrTheSaveFails)
{
    const std::string legado = "[Path]\r\nWork=C:\\REZ7\\VELTRA\\PROGRAMS\r\n";
    // One folder set under [Pasta] is enough to stop the whole move: Work stays where it is
    // although Veltra has no value yet.
    root.writeFile(TOrvek_UpdateConfig::kConfigIni, legado + "[Pasta]\r\nPDVORVEK=C:\\PDV\\\r\n");
    const std::string antes = orvek::testing::readFile(ini);
    TFrmAtualizador::MigrarCaminhosIni();
    EXPECT_EQ(orvek::testing::readFile(ini), antes);
    // The second half writes a new settings file, so the instance used for the first one is
    // dropped before it.
    TOrvek_UpdateConfig::ReleaseInstance();

    // The settings cannot be written (their temporary file's name is taken
    // by a folder): the legacy key stays, and the failure is logged.
    root.writeFile(TOrvek_UpdateConfig::kConfigIni, legado);
    // The name carries the process number, for example ".tmp1234" for process 1234. It matches
    // because the save runs in this same process.
    fs::create_directory(ini.string() + ".tmp" + std::to_string(::getpid()));
    TFrmAtualizador::MigrarCaminhosIni();
    EXPECT_EQ(Ler("Path", "Work"), "C:\\REZ7\\VELTRA\\PROGRAMS");
    std::string logs;
    // Walks the whole log folder, so the test does not depend on how the log files are named or
    // nested.
    for (const auto& e : fs::recursive_directory_iterator(root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update\\")))
        if (e.is_regular_file())
            logs += orvek::testing::readFile(e.path());
    EXPECT_NE(logs.find("[MigrarCaminhosIni][Erro]: "), std::string::npos) << logs;
}

TEST_F(MigrarCaminhosIniTest, NoFileOrNoLegacyKeyChangesNothing)
{
    TFrmAtualizador::MigrarCaminhosIni();
    EXPECT_FALSE(fs::exists(ini));   // not even created
    // An empty Work counts as no legacy folder: the key is neither moved nor removed.
    root.writeFile(TOrvek_UpdateConfig::kConfigIni, "[Path]\r\nWork=\r\n");
    const std::string antes = orvek::testing::readFile(ini);
    TFrmAtualizador::MigrarCaminhosIni();
    EXPECT_EQ(orvek::testing::readFile(ini), antes);
}

// The maintenance steps over the real service manager, without their pauses.
class PassosServicosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!orvek::platform::ServiceRegistry::isPrivileged())
            GTEST_SKIP() << "installing and starting services needs root";
    }
    std::string Logs() const
    {
        std::string todos;
        for (const auto& [nome, texto] :
             orvek::testing::filesBelow(root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update\\")))
            todos += texto;
        return todos;
    }
    orvek::testing::ScopedOrvekRoot root;
    const orvek::testing::ScopedTemposServico tempos{std::chrono::seconds(1), std::chrono::seconds(5)};
};

TEST_F(PassosServicosTest, TheOldServiceStoppedIsUninstalledAndOneThatWillNotStopStaysAndIsLogged)
{
    {
        orvek::testing::ScopedStandInService antigo(root.native(TFrmAtualizador::kExeServicoAntigo),
                                                    TFrmAtualizador::kServicoAntigo);
        ASSERT_TRUE(antigo.install());
        TFrmAtualizador::RemoverServicoAntigo();
        EXPECT_EQ(orvek::platform::ServiceRegistry::queryState(TFrmAtualizador::kServicoAntigo),
                  orvek::platform::ServiceState::kNotInstalled);
    }
    orvek::testing::ScopedStandInService antigo(root.native(TFrmAtualizador::kExeServicoAntigo),
                                                TFrmAtualizador::kServicoAntigo, "hang-on-stop");
    ASSERT_TRUE(antigo.install());
    ASSERT_TRUE(antigo.start());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));   // its first tick, which never returns
    TFrmAtualizador::RemoverServicoAntigo();
    EXPECT_NE(orvek::platform::ServiceRegistry::queryState(TFrmAtualizador::kServicoAntigo),
              orvek::platform::ServiceState::kNotInstalled);
    EXPECT_NE(Logs().find("[InstalaIniciaServico]: Não foi possível para o serviço velho"), std::string::npos)
        << Logs();
}

TEST_F(PassosServicosTest, AServiceThatDoesNotStartIsLoggedUnderTheStepsTag)
{
    orvek::testing::ScopedStandInService servico(root.native(TFrmAtualizador::kExeServico),
                                                 TFrmAtualizador::kServico, "fail-start");
    TFrmAtualizador::InstalaIniciaService();
    EXPECT_NE(Logs().find("[InstalaIniciaService][IniciaServico]: Não foi possível iniciar o serviço, status atual: m"),
              std::string::npos)
        << Logs();
}

} // namespace
