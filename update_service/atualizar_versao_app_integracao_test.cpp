// The updater hand-over as the service program runs it: the version-check API
// test double on loopback, a stub updater that records its command line, and
// the real process check.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/orvek_update_config.h"
#include "foundation/orvek_util_criptografia.h"
#include "testing/api_test_double.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_running_program.h"
#include "update_service/ciclo_atualizacao_kit.h"

namespace {
namespace fs = std::filesystem;
using orvek::testing::ApiScenario;
using orvek::testing::ApiTestDouble;
using orvek::testing::ScriptedResponse;

// Runs the cycle object and judges the outcome by what it leaves behind: the requests recorded by
// the API double, the files the stub writes beside itself and the status reports gathered in
// relatos. SetUp must point the settings at the double and install the stub before a cycle runs.
// The updater is detached, so a start is awaited through its .args file, while a start that must
// not happen is looked for after a short pause.
constexpr const char* kUpdater = "C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Update.exe";

ApiScenario cenarioComNovaVersao()
{
    ApiScenario s = ApiScenario::exampleDeploy();
    s.versoesSistema = nlohmann::json::array({{{"Id", 7},
                                               {"IDEmpresa", 1},
                                               {"Sistema", "Orvek_Update13"},
                                               {"Versao", "3.0.0.2"},
                                               {"nomeExe", "Orvek_Update.exe"},
                                               {"CaminhoFTP", "/orveksistemas1/Web/Orvek_Update.zip"}}});
    return s;
}

class AtualizarVersaoAPPIntegracaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        api.configure(root);
        // The stub updater writes its arguments and working folder, then ends.
        const fs::path stub = root.writeFile(kUpdater, "#!/bin/sh\npwd > \"$0.pwd\"\nprintf '%s\\n' \"$@\" > \"$0.tmp\"\n"
                                                       "mv \"$0.tmp\" \"$0.args\"\n");
        // The stub is a shell script started as a program, so it needs execute permission.
        fs::permissions(stub, fs::perms::owner_all);
        // The stub fills .tmp and renames it to .args as its last step, so once .args exists it is
        // complete.
        argsFile = stub.string() + ".args";
    }
    // The settings object is shared through GetInstance; releasing it keeps one test's values out
    // of the next.
    void TearDown() override { TOrvek_UpdateConfig::ReleaseInstance(); }

    void rodar()
    {
        kit.AtualizarVersaoAPP([this](bool email) { relatos.push_back(email); });
    }

    // The updater's restored words, once it has run (waits up to twenty seconds).
    std::vector<std::string> palavras() const
    {
        for (int i = 0; i < 400 && !fs::exists(argsFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<std::string> out;
        // If the wait ran out, the file does not open and the list comes back empty, so the
        // caller's comparison fails instead of hanging.
        std::ifstream in(argsFile);
        for (std::string linha; std::getline(in, linha);)
            out.push_back(TOrvekUtil::Criptografia("D", linha));
        return out;
    }

    // No other test may run a program of the updater's name meanwhile.
    orvek::testing::ProcessNameLock lock{"Orvek_Update.exe"};
    // Members are built in this order and destroyed in reverse: the name lock is held before the
    // root exists, and the root and the API double outlive the cycle object.
    orvek::testing::ScopedOrvekRoot root;
    ApiTestDouble api{cenarioComNovaVersao()};
    TCicloAtualizacaoKit kit;
    std::string argsFile;
    std::vector<bool> relatos;
};

TEST_F(AtualizarVersaoAPPIntegracaoTest, NewerKitStartsTheUpdaterOnce)
{
    rodar();
    const std::vector<std::string> esperado = {orvek::platform::dateToStr(orvek::platform::nowDateTime()),
                                               "Orvek_Update13", "3.0.0.1", "OrvekSistemasUpdateService",
                                               "OrvekUpdateService.exe"};
    EXPECT_EQ(palavras(), esperado);
    EXPECT_EQ(orvek::testing::readFile(argsFile + "").empty(), false);
    // Can be read without a wait of its own: palavras() has waited for .args, and the stub writes
    // .pwd before that.
    const std::string pwd = orvek::testing::readFile(root.native(kUpdater).string() + ".pwd");
    // The shell's pwd prints the folder without a trailing separator and ends the line with a
    // newline.
    EXPECT_EQ(pwd, root.native("C:\\ORVEKSISTEMAS\\Orvek_Update").string() + "\n");

    const auto login = api.requestsTo("/up/LoginService/Login");
    const auto versao = api.requestsTo("/up/VersaoSistema/Versao");
    ASSERT_EQ(login.size(), 1u);
    ASSERT_EQ(versao.size(), 1u);
    // The login goes out without a token; the version query then carries the bearer token of the
    // scenario.
    EXPECT_EQ(login[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(versao[0].header("Authorization"), "Bearer " + ApiScenario::exampleDeploy().tokenVersao);
    EXPECT_EQ(versao[0].json()["Projeto"], "Orvek_Update13");
    EXPECT_TRUE(relatos.empty());

    // Within 240 minutes nothing is asked again.
    fs::remove(argsFile);
    // Uses the same cycle object, because the time of the last check is kept per object. With the
    // old .args file removed, a second start would show up as a new one.
    rodar();
    EXPECT_EQ(api.requestsTo("/up/VersaoSistema/Versao").size(), 1u);
    // Gives a wrongly started stub time to write its file before its absence is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(argsFile));
}

TEST_F(AtualizarVersaoAPPIntegracaoTest, OnlyTheKitsOwnRunningUpdaterHoldsTheHandOverBack)
{
    {
        // Any local user may run a program of the updater's name, in any case,
        // from a folder of their own: it is not the kit's updater.
        orvek::testing::ScopedRunningProgram outro(root.root() / "outra", "ORVEK_UPDATE.EXE");
        orvek::testing::ScopedRunningProgram disfarce(root.root() / "outra", "dorminhoco",
                                                      root.native(kUpdater).string());
        rodar();
        EXPECT_EQ(palavras().size(), 5u);
    }
    // The kit's own updater running: nothing is asked or started.
    fs::remove(argsFile);
    const size_t pedidos = api.requests().size();
    orvek::testing::ScopedRunningProgram updater(root.native(kUpdater).parent_path(), "Orvek_Update.exe");
    ASSERT_TRUE(updater.running());
    TCicloAtualizacaoKit novo;
    novo.AtualizarVersaoAPP([this](bool email) { relatos.push_back(email); });
    EXPECT_EQ(api.requests().size(), pedidos);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(argsFile));
    EXPECT_TRUE(relatos.empty());
}

TEST_F(AtualizarVersaoAPPIntegracaoTest, MissingUpdaterStartsNothing)
{
    // SetUp has installed the stub, so it is taken away again for this case.
    fs::remove(root.native(kUpdater));
    rodar();
    EXPECT_TRUE(api.requests().empty());
    EXPECT_TRUE(relatos.empty());
}

TEST_F(AtualizarVersaoAPPIntegracaoTest, RefusedLoginOrEmptyListStartsAndMailsNothing)
{
    struct Row {
        const char* name;
        std::function<void(ApiTestDouble&)> script;
    } rows[] = {
        {"login refused", [](ApiTestDouble& a) { a.script("/up/LoginService/Login", {ScriptedResponse::error(401, "401", "negado")}); }},
        {"empty list", [](ApiTestDouble& a) { a.script("/up/VersaoSistema/Versao", {ScriptedResponse::wrapped(nlohmann::json::array())}); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh object for each row starts with an open time gate; a shared one would skip the
        // second row.
        TCicloAtualizacaoKit novo;
        row.script(api);
        novo.AtualizarVersaoAPP([this](bool email) { relatos.push_back(email); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The stub is installed and idle here, so only the scripted answer keeps it from starting.
        EXPECT_FALSE(fs::exists(argsFile));
        EXPECT_TRUE(relatos.empty());
    }
}

} // namespace
