// Black-box tests of Orvek_Update.exe under a private ORVEK_ROOT, with the API
// test double and the real service manager: the single instance, command
// lines that are refused, the maintenance run and the self-update's restart.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/orvek_update_config.h"
#include "foundation/orvek_util_criptografia.h"
#include "foundation/verifica_processo.h"
#include "platform/date_time.h"
#include "platform/instance_lock.h"
#include "platform/ini_file.h"
#include "platform/network_state.h"
#include "platform/process_launcher.h"
#include "platform/service_registry.h"
#include "testing/api_test_double.h"
#include "testing/program_output.h"
#include "testing/programa_com_versao.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_running_program.h"
#include "testing/scoped_stand_in_service.h"
#include "testing/test_files.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvek::platform::ServiceRegistry;
using orvek::platform::ServiceState;
using orvek::testing::ScriptedResponse;

constexpr const char* kKit = "C:\\ORVEKSISTEMAS\\Orvek_Update\\";
const std::string kLegado = "[Path]\r\nWork=C:\\REZ7\\VELTRA\\PROGRAMS\r\n";

class OrvekUpdateExeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        api.configure(root);
        updater = root.native(std::string(kKit) + "Orvek_Update.exe");
        fs::copy_file(ORVEK_UPDATE_EXE, updater);
        ini = root.writeFile(TOrvek_UpdateConfig::kConfigIni, kLegado);
    }

    int Rodar(const std::vector<std::string>& pArgumentos = {})
    {
        std::vector<std::string> argv{updater.string()};
        argv.insert(argv.end(), pArgumentos.begin(), pArgumentos.end());
        auto codigo = orvek::platform::runAndWait(argv);
        return codigo ? *codigo : -1;
    }
    std::string Logs() const
    {
        std::string todos;
        for (const auto& [nome, texto] : orvek::testing::filesBelow(root.native(std::string(kKit) + "LogOrvek_Update\\")))
            todos += texto;
        return todos;
    }
    // The next version query lists a newer kit, whose archive is pArquivo.
    void Publicar(const std::string& pArquivo)
    {
        api.script("/up/VersaoSistema/Versao", {ScriptedResponse::wrapped(json::array({{{"Sistema", "Orvek_Update13"},
                                                                                        {"Versao", "3.0.0.2"},
                                                                                        {"nomeExe", "Orvek_Update.zip"},
                                                                                        {"CaminhoFTP", "ftp/kit/"}}}))});
        api.serveFile("kit/Orvek_Update.zip", pArquivo);
    }
    bool Migrado() const { return !orvek::platform::iniReadValue(ini, "Path", "Work"); }
    // Waits (up to twenty seconds) until no updater of this kit runs any more
    // (the one that replaced itself runs from its backup's name).
    bool SemUpdater() const
    {
        const std::string backup = fs::path(updater).replace_extension(".old").string();
        for (int i = 0; i < 400; ++i) {
            if (!TVerificaProcesso::Existe(updater.string()) && !TVerificaProcesso::Existe(backup))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // No other test may run a program of the updater's name meanwhile.
    orvek::testing::ProcessNameLock lock{"Orvek_Update.exe"};
    orvek::testing::ScopedOrvekRoot root;
    orvek::testing::ApiTestDouble api;
    fs::path updater, ini;
};

TEST_F(OrvekUpdateExeTest, ASecondInstanceEndsAtOnceAndChangesNothing)
{
    const orvek::platform::InstanceLock primeira("Orvek_Update.exe");
    ASSERT_TRUE(primeira.acquired()) << primeira.error();
    EXPECT_EQ(Rodar(), 0);
    EXPECT_EQ(orvek::testing::readFile(ini), kLegado);
    EXPECT_TRUE(api.requests().empty());
    EXPECT_TRUE(Logs().empty()) << Logs();
}

TEST_F(OrvekUpdateExeTest, HelpPrintsTheUsageAndDoesNothingElse)
{
    for (const char* ajuda : {"--help", "-h", "/?"}) {
        SCOPED_TRACE(ajuda);
        int codigo = -1;
        const std::string saida = orvek::testing::outputOf({updater.string(), ajuda}, codigo);
        EXPECT_EQ(codigo, 0);
        EXPECT_EQ(saida.rfind("uso: Orvek_Update.exe", 0), 0u) << saida;
        EXPECT_EQ(orvek::testing::readFile(ini), kLegado);
        EXPECT_TRUE(api.requests().empty());
        EXPECT_TRUE(Logs().empty()) << Logs();
    }
}

TEST_F(OrvekUpdateExeTest, ShortStaleOrForeignCommandLinesDoNothing)
{
    const std::string hoje = orvek::platform::dateToStr(orvek::platform::nowDateTime());
    const std::string ontem = orvek::platform::dateToStr(orvek::platform::nowDateTime() - 1);
    auto C = [](const std::string& t) { return TOrvekUtil::Criptografia("C", t); };
    const std::vector<std::string> resto = {C("3.0.0.1"), C("OrvekSistemasUpdateService"), C("OrvekUpdateService.exe")};
    struct Caso {
        const char* nome;
        std::vector<std::string> palavras;
        const char* motivo;
    };
    const Caso casos[] = {
        {"one word", {C(hoje)}, "1 palavra(s), são precisas cinco"},
        {"three words", {C(hoje), C("Orvek_Update13"), C("3.0.0.1")}, "3 palavra(s)"},
        {"four words", {C(hoje), C("Orvek_Update13"), C("3.0.0.1"), C("OrvekSistemasUpdateService")}, "4 palavra(s)"},
        {"yesterday's", {C(ontem), C("Orvek_Update13"), resto[0], resto[1], resto[2]}, "não é a data de hoje"},
        {"another system", {C(hoje), C("OutroSistema"), resto[0], resto[1], resto[2]}, "não é Orvek_Update"},
        {"words in clear", {hoje, "Orvek_Update13", "3.0.0.1", "OrvekSistemasUpdateService", "x"}, "data de hoje"},
        {"an empty service name", {C(hoje), C("Orvek_Update13"), resto[0], "", resto[2]}, "está vazia"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all(root.native(std::string(kKit) + "LogOrvek_Update\\"));
        EXPECT_EQ(Rodar(caso.palavras), 0);
        EXPECT_EQ(orvek::testing::readFile(ini), kLegado);   // no maintenance run either
        EXPECT_TRUE(api.requests().empty());
        // One log entry, which says why.
        const auto entradas = orvek::testing::filesBelow(root.native(std::string(kKit) + "LogOrvek_Update\\"));
        ASSERT_EQ(entradas.size(), 1u) << Logs();
        EXPECT_NE(Logs().find("Linha de comando recusada, nada foi feito: "), std::string::npos) << Logs();
        EXPECT_NE(Logs().find(caso.motivo), std::string::npos) << Logs();
    }
    // Today's five words (and a sixth, ignored) go to the named service's update.
    EXPECT_EQ(Rodar({C(hoje), C("Orvek_Update13"), resto[0], resto[1], resto[2], "sexta"}), 0);
    EXPECT_EQ(api.requestsTo("/up/LoginService/Login").size(), 1u);
    EXPECT_EQ(orvek::testing::readFile(ini), kLegado);
}

TEST_F(OrvekUpdateExeTest, AFailedNamedServiceUpdateIsLoggedAndEndsWithExitCode1)
{
    auto C = [](const std::string& t) { return TOrvekUtil::Criptografia("C", t); };
    const std::vector<std::string> palavras = {C(orvek::platform::dateToStr(orvek::platform::nowDateTime())),
                                               C("Orvek_Update13"), C("3.0.0.1"), C("OrvekSistemasUpdateService"),
                                               C("OrvekUpdateService.exe")};
    api.script("/up/VersaoSistema/Versao", {ScriptedResponse::wrapped(json::array({{{"Sistema", "Orvek_Update13"},
                                                                                    {"Versao", "3.0.0.2"},
                                                                                    {"nomeExe", "Falta.zip"},
                                                                                    {"CaminhoFTP", "/orveksistemas1/Web/ftp/kit/"}}}))});
    EXPECT_EQ(Rodar(palavras), 1);
    EXPECT_NE(Logs().find("404"), std::string::npos) << Logs();
    EXPECT_NE(Logs().find("[BaixarArquivo][Erro]"), std::string::npos) << Logs();
    EXPECT_FALSE(fs::exists(root.native(std::string(kKit) + "temp_api")));
}

TEST_F(OrvekUpdateExeTest, MaintenanceRunRetiresTheOldServiceMovesTheKeysAndStartsTheServices)
{
    if (!ServiceRegistry::isPrivileged())
        GTEST_SKIP() << "installing and starting services needs root";
    // The retired service, running from the file its program had.
    orvek::testing::ScopedStandInService antigo(root.native(std::string(kKit) + "OrvekUpdateServico.exe"),
                                                "OrvekSistemasUpdate");
    ASSERT_TRUE(antigo.install());
    ASSERT_TRUE(antigo.start());
    // The update service's program, not installed yet.
    orvek::testing::ScopedStandInService servico(root.native(std::string(kKit) + "OrvekUpdateService.exe"));

    EXPECT_EQ(Rodar(), 0);
    EXPECT_EQ(ServiceRegistry::queryState("OrvekSistemasUpdate"), ServiceState::kNotInstalled);
    EXPECT_EQ(ServiceRegistry::queryState("OrvekSistemasUpdateService"), ServiceState::kRunning);
    EXPECT_TRUE(Migrado());
    EXPECT_EQ(orvek::platform::iniReadString(ini, "Pasta", "Veltra", ""), "C:\\REZ7\\VELTRA");
    // No fiscal service in this kit yet: said in every maintenance run.
    const std::string logs = Logs();
    EXPECT_NE(logs.find("[InstalaIniciaDLLFila][IniciaServico]: Arquivo "
                        "C:\\ORVEKSISTEMAS\\ORVEKFISCAL_DLL\\OrvekFiscalServico.exe não exite"),
              std::string::npos)
        << logs;
    EXPECT_EQ(logs.find("[InstalaIniciaService]"), std::string::npos) << logs;
    // The version was asked without a log-in; nothing newer was listed.
    EXPECT_TRUE(api.requestsTo("/up/LoginService/Login").empty());
    EXPECT_EQ(api.requestsTo("/up/VersaoSistema/Versao").size(), 1u);

    // A second run finds everything in place and only says the same again.
    EXPECT_EQ(Rodar(), 0);
    EXPECT_EQ(ServiceRegistry::queryState("OrvekSistemasUpdateService"), ServiceState::kRunning);
}

TEST_F(OrvekUpdateExeTest, SelfUpdateRestartsTheNewUpdaterOnceTheOldOneHasEnded)
{
    if (!orvek::platform::isConnected())
        GTEST_SKIP() << "the self-update asks nothing without a network interface";
    // The archive carries this very updater stamped as the listed 3.0.0.2 (so
    // that the new one runs) and one file more. The double's scenario lists
    // it and answers the query that carries no log-in and no bearer header.
    const std::string programa = orvek::testing::readFile(updater);
    const std::string novo = orvek::testing::programaComOutraVersao(programa, "Orvek_Update", "3.0.0.1", "3.0.0.2");
    orvek::testing::ApiScenario cenario = orvek::testing::ApiScenario::exampleDeploy();
    cenario.versoesSistema = json::array({{{"Sistema", "Orvek_Update13"},
                                           {"Versao", "3.0.0.2"},
                                           {"nomeExe", "Orvek_Update.zip"},
                                           {"CaminhoFTP", "ftp/kit/"}}});
    cenario.arquivos["kit/Orvek_Update.zip"] =
        orvek::testing::zipOfBytes({{"Orvek_Update.exe", novo}, {"marca.txt", "versão nova"}});
    api.setScenario(cenario);
    EXPECT_EQ(Rodar(), 0);
    // This instance ended right after the swap, before its other steps.
    EXPECT_FALSE(Migrado());
    EXPECT_EQ(orvek::testing::readFile(root.native(std::string(kKit) + "marca.txt")), "versão nova");
    EXPECT_EQ(orvek::testing::readFile(root.native(std::string(kKit) + "Atualiza.bat")),
              "sleep 1\n'" + updater.string() + "' &\nexit\n");
    // The instance the script starts (3.0.0.2) finds nothing newer listed and
    // does the rest of the maintenance run.
    for (int i = 0; i < 400 && !Migrado(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(Migrado());
    EXPECT_TRUE(SemUpdater());
    const auto consultas = api.requestsTo("/up/VersaoSistema/Versao");
    ASSERT_EQ(consultas.size(), 2u);
    for (const auto& c : consultas)
        EXPECT_FALSE(c.header("Authorization"));
    EXPECT_EQ(api.requestsTo("/ftp/kit/Orvek_Update.zip").size(), 1u);
    EXPECT_EQ(orvek::testing::readFile(updater), novo);
    EXPECT_EQ(orvek::testing::readFile(root.native(std::string(kKit) + "Orvek_Update.old")), programa);
    EXPECT_TRUE(fs::status(updater).permissions() == fs::status(ORVEK_UPDATE_EXE).permissions());
}

TEST_F(OrvekUpdateExeTest, AFailedSelfUpdateKeepsTheKitTheRunGoesOnAndTheExitCodeSaysSo)
{
    if (!orvek::platform::isConnected())
        GTEST_SKIP() << "the self-update asks nothing without a network interface";
    const std::string programa = orvek::testing::readFile(updater);
    struct Caso {
        const char* nome;
        std::optional<std::string> arquivo;   // nullopt: the download answers 404
        const char* log;
    };
    const Caso casos[] = {
        {"cut archive", std::string("PK\x03\x04 cortado"), "[AtualizarVersao][Erro]: "},
        {"download not found", std::nullopt, "[AtualizarVersao][Erro]: não foi possível baixar a atualização"},
        {"archive entry leaving the kit", orvek::testing::zipOfBytes({{"../fora.txt", "x"}}), "[AtualizarVersao][Erro]: "},
        // The archive still carries this very updater, 3.0.0.1, not the listed 3.0.0.2.
        {"the old updater in the archive", orvek::testing::zipOfBytes({{"Orvek_Update.exe", programa}}),
         "não será baixada de novo"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        root.writeFile(TOrvek_UpdateConfig::kConfigIni, kLegado);
        fs::remove_all(root.native(std::string(kKit) + "LogOrvek_Update\\"));
        Publicar(caso.arquivo.value_or(""));
        if (!caso.arquivo)
            api.script("/ftp/kit/Orvek_Update.zip", {ScriptedResponse::error(404, "NaoEncontrado", "")});
        EXPECT_EQ(Rodar(), 1);
        EXPECT_EQ(orvek::testing::readFile(updater), programa);
        EXPECT_FALSE(fs::exists(root.native(std::string(kKit) + "Orvek_Update.old")));
        EXPECT_FALSE(fs::exists(root.native(std::string(kKit) + "Atualiza.bat")));
        EXPECT_TRUE(Migrado());   // the same instance went on with its other steps
        EXPECT_NE(Logs().find(caso.log), std::string::npos) << Logs();
    }
    // The refused version is not fetched again: the next run ends well.
    const size_t baixados = api.requestsTo("/ftp/kit/Orvek_Update.zip").size();
    Publicar(orvek::testing::zipOfBytes({{"Orvek_Update.exe", programa}}));
    EXPECT_EQ(Rodar(), 0);
    EXPECT_EQ(api.requestsTo("/ftp/kit/Orvek_Update.zip").size(), baixados);
}

TEST_F(OrvekUpdateExeTest, ADisplayThatDoesNotAnswerLeavesTheTextFormAndTheRunGoesOn)
{
    // The session the updater was started from has gone: DISPLAY names an X
    // server nobody runs. The maintenance run still makes its steps.
    int numero = 5000 + ::getpid() % 900;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(numero)))
        ++numero;
    struct TAmbiente {
        std::vector<std::pair<std::string, std::optional<std::string>>> antes;
        void Definir(const char* nome, const char* valor)
        {
            const char* atual = ::getenv(nome);
            antes.emplace_back(nome, atual ? std::optional<std::string>(atual) : std::nullopt);
            if (valor)
                ::setenv(nome, valor, 1);
            else
                ::unsetenv(nome);
        }
        ~TAmbiente()
        {
            for (auto it = antes.rbegin(); it != antes.rend(); ++it)
                it->second ? ::setenv(it->first.c_str(), it->second->c_str(), 1) : ::unsetenv(it->first.c_str());
        }
    } ambiente;
    ambiente.Definir("DISPLAY", (":" + std::to_string(numero)).c_str());
    ambiente.Definir("QT_QPA_PLATFORM", nullptr);
    ambiente.Definir("WAYLAND_DISPLAY", nullptr);
    ambiente.Definir("XDG_RUNTIME_DIR", root.root().c_str());

    // The progress form is made before the version query, so every run meets the display.
    EXPECT_EQ(Rodar(), 0) << Logs();
    EXPECT_TRUE(Migrado());
}

} // namespace
