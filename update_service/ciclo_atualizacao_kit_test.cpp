// Tests of the real program's stage collaborator: one cycle on a real SQLite
// Config.db through the data module, with the stages that are not wired
// reported, never passed as done.
#include "update_service/ciclo_atualizacao_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "foundation/orvek_update_config.h"
#include "platform/ini_file.h"
#include "testing/fake_loop_clock.h"
#include "testing/scoped_orvek_root.h"
#include "update_service/orvek_sistemas_update_service.h"

namespace {

namespace fs = std::filesystem;

class CicloAtualizacaoKitTest : public ::testing::Test {
protected:
    void SetUp() override { TOrvek_UpdateConfig::ReleaseInstance(); }
    void TearDown() override { TOrvek_UpdateConfig::ReleaseInstance(); }

    std::vector<std::string> Logs() const
    {
        std::vector<fs::path> arquivos;
        const fs::path raiz = root.native(TOrvekSistemasUpdateService::kPastaLog);
        if (fs::exists(raiz))
            for (const auto& f : fs::recursive_directory_iterator(raiz))
                if (f.path().extension() == ".log")
                    arquivos.push_back(f.path());
        std::sort(arquivos.begin(), arquivos.end());
        std::vector<std::string> textos;
        for (const auto& a : arquivos)
            textos.push_back(orvek::testing::readFile(a));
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

TEST_F(CicloAtualizacaoKitTest, ACycleOnSQLiteConnectsCreatesTheTablesAndReportsWhatIsNotWired)
{
    const fs::path ini = root.native(TOrvek_UpdateConfig::kConfigIni);
    ASSERT_TRUE(orvek::platform::iniWriteString(ini, "Geral", "Banco", "1").ok());
    ASSERT_TRUE(orvek::platform::iniWriteString(ini, "Pasta", "PDVORVEK", "C:\\SISTEMAS\\PDVORVEK\\").ok());

    TCicloAtualizacaoKit ciclo;
    TOrvekSistemasUpdateService servico(loop, ciclo);
    servico.Executar();

    // Connected: Config.db with the kit's tables, no failure counted.
    const fs::path db = root.native(TOrvekSistemasUpdateService::kConfigDb);
    ASSERT_TRUE(fs::exists(db));
    EXPECT_NE(orvek::testing::readFile(db).find("orvekupdate_estacao"), std::string::npos);
    EXPECT_EQ(orvek::platform::iniReadString(ini, "Geral", "FalhaSQLite", "<ausente>"), "<ausente>");
    EXPECT_FALSE(AlgumLogTem("Ponto Aproximado do Local: Conectar ao Banco de dados"));

    // What is not wired says so under its stage, and the cycle still closes.
    EXPECT_TRUE(AlgumLogTem("Ponto Aproximado do Local: [AtualizaPDV][ERRO] Atualiza PDV\r\n"
                            "Atualiza PDV: etapa não disponível nesta versão do serviço"));
    EXPECT_TRUE(AlgumLogTem("Ponto Aproximado do Local: [AtualizaPacotes][ERRO] Atualiza Pacotes\r\n"));
    EXPECT_TRUE(AlgumLogTem("Ponto Aproximado do Local: Grava Fim Estação BD\r\n"));
    EXPECT_FALSE(AlgumLogTem("[Executar][ERRO]"));
    EXPECT_FALSE(ciclo.DMDados().FDConx.connected());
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
