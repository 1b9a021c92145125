// Tests of the real program's stage collaborator: one cycle on a real SQLite
// Config.db through the data module and every wired stage.
#include "update_service/ciclo_atualizacao_kit.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "foundation/orvek_update_config.h"
#include "platform/ini_file.h"
#include "testing/api_test_double.h"
#include "testing/fake_loop_clock.h"
#include "testing/scoped_orvek_root.h"
#include "testing/test_files.h"
#include "update_service/orvek_sistemas_update_service.h"

namespace {

namespace fs = std::filesystem;

class CicloAtualizacaoKitTest : public ::testing::Test {
protected:
    void SetUp() override { TOrvek_UpdateConfig::ReleaseInstance(); }
    void TearDown() override { TOrvek_UpdateConfig::ReleaseInstance(); }

    std::vector<std::string> Logs() const
    {
        std::vector<std::string> textos;
        for (const auto& [nome, texto] : orvek::testing::filesBelow(root.native(TOrvekSistemasUpdateService::kPastaLog)))
            if (fs::path(nome).extension() == ".log")
                textos.push_back(texto);
        return textos;
    }
    bool AlgumLogTem(const std::string& trecho) const
    {
        for (const auto& t : Logs())
            if (t.find(trecho) != std::string::npos)
                return true;
        return false;
    }

    orvek::testing::ScopedOrvekRoot root;
    orvek::platform::EventLoop loop{std::make_shared<orvek::testing::FakeLoopClock>()};
};

TEST_F(CicloAtualizacaoKitTest, ACycleOnSQLiteConnectsStampsTheStationAndRunsEveryStage)
{
    const fs::path ini = root.native(TOrvek_UpdateConfig::kConfigIni);
    ASSERT_TRUE(orvek::platform::iniWriteString(ini, "Geral", "Banco", "1").ok());
    ASSERT_TRUE(orvek::platform::iniWriteString(ini, "Pasta", "PDVORVEK", "C:\\SISTEMAS\\PDVORVEK\\").ok());

    // The update API refuses every log-in.
    orvek::testing::ApiTestDouble api;
    api.configure(root);
    api.scriptAlways("/api/LoginService/Login",
                     orvek::testing::ScriptedResponse::error(401, "401", "acesso negado"));

    TCicloAtualizacaoKit ciclo;
    TOrvekSistemasUpdateService servico(loop, ciclo);
    servico.Executar();

    // Connected: Config.db with the kit's tables, no failure counted.
    const fs::path db = root.native(TOrvekSistemasUpdateService::kConfigDb);
    ASSERT_TRUE(fs::exists(db));
    EXPECT_NE(orvek::testing::readFile(db).find("orvekupdate_estacao"), std::string::npos);
    EXPECT_EQ(orvek::platform::iniReadString(ini, "Geral", "FalhaSQLite", "<ausente>"), "<ausente>");
    EXPECT_FALSE(AlgumLogTem("Ponto Aproximado do Local: Conectar ao Banco de dados"));

    // The product stage runs for real: without a CNPJ it says so under its tag.
    EXPECT_TRUE(AlgumLogTem("Ponto Aproximado do Local: [AtualizaPDV][ERRO] Atualiza PDV\r\n"
                            "Informe o CNPJ para atualizar"));
    // The package stage runs too: its synchronisation cannot log in to the
    // update API, which ends the cycle after the closing steps, as an
    // escaping error.
    EXPECT_FALSE(AlgumLogTem("Ponto Aproximado do Local: Grava"));
    EXPECT_TRUE(AlgumLogTem("Ponto Aproximado do Local: [Executar][ERRO] Fechando conexão com Banco de Dados\r\n"
                            "[LoginService/Login]"));
    EXPECT_FALSE(ciclo.DMDados().FDConx.connected());
    // Every entry carries the station header of the application log.
    for (const std::string& log : Logs())
        EXPECT_NE(log.find("\r\nSerialHD: "), std::string::npos) << log;

    // The station row: stamped at the start and the end of work, now not in use.
    sqlite3* banco = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &banco, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* consulta = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(banco, "select emuso, inicio_trabalho is not null, fim_trabalho is not null "
                                        "from orvekupdate_estacao", -1, &consulta, nullptr), SQLITE_OK)
        << sqlite3_errmsg(banco);
    ASSERT_EQ(sqlite3_step(consulta), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(consulta, 0)), "N");
    EXPECT_EQ(sqlite3_column_int(consulta, 1), 1);
    EXPECT_EQ(sqlite3_column_int(consulta, 2), 1);
    EXPECT_EQ(sqlite3_step(consulta), SQLITE_DONE);
    sqlite3_finalize(consulta);
    sqlite3_close(banco);
}

TEST_F(CicloAtualizacaoKitTest, ConnectionParametersNeverCarryThePassword)
{
    TCicloAtualizacaoKit ciclo;
    ciclo.DMDados().FDConx.params().set("DriverID", "PG");
    ciclo.DMDados().FDConx.params().set("Password", "segredo");
    ciclo.DMDados().FDConx.params().set("Server", "127.0.0.1");
    EXPECT_EQ(ciclo.ParametrosConexao(), (std::vector<std::string>{"DriverID=PG", "Server=127.0.0.1"}));
}

} // namespace
