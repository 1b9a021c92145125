// Tests of the station report against the API test double.
#include "update_service/enviar_estacao.h"

#include <gtest/gtest.h>

#include "foundation/api_erro.h"
#include "foundation/maquina_util.h"
#include "testing/api_test_double.h"
#include "testing/scoped_orvek_root.h"

namespace {

using orvek::testing::ApiTestDouble;
using orvek::testing::ScriptedResponse;

// Checks the station report by sending it to an API double and reading back what arrived, or what
// was raised. This function gives each test the same filled report, so a test can alter its own
// copy or call it again to get the expected values. versao_veltra is left unset on purpose of
// comparison with the filled fields: it must arrive as an empty string.
TEnviarEstacao relatorio()
{
    TEnviarEstacao r;
    r.empresa_cnpj = "12345678000190";
    r.versao_pdv = "5.1.0.2";
    r.dt_pdv = orvek::platform::encodeDateTime({2024, 3, 1, 10, 0, 0, 0}).value();
    r.config_ini = "[Tempo]\r\nMinutos=30\r\n[Geral]\r\nCNPJ=0012AB\r\nFalhaPG=3";
    r.config_origem = 0;
    r.config_banco = 1;
    r.config_pdv = "C:\\SISTEMAS\\PDVORVEK\\";
    r.config_tempo = 30;
    r.config_pasta_atualiza = "UPDATEPACK\\";
    r.dt_iniciado = orvek::platform::encodeDateTime({2024, 3, 15, 8, 0, 0, 0}).value();
    return r;
}

// The members are destroyed in reverse order, so the double goes away before the root folder it
// was configured with.
class EnviarEstacaoTest : public ::testing::Test {
protected:
    void SetUp() override { api.configure(root); }
    orvek::testing::ScopedOrvekRoot root;
    ApiTestDouble api;
};

TEST_F(EnviarEstacaoTest, SendsTheStationWithTheReportToken)
{
    ASSERT_NO_THROW(relatorio().enviar());
    const auto requests = api.requestsTo("/api/Emp/EmpresaEstacao");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer teste-token-estacao");
    EXPECT_TRUE(api.requestsTo("/api/LoginService/Login").empty()); // no login for this call

    const auto reports = api.stationReports();
    ASSERT_EQ(reports.size(), 1u);
    const nlohmann::json& e = reports[0];
    EXPECT_EQ(e["empresa_cnpj"], "12345678000190");
    EXPECT_EQ(e["serialhd"], TMaquinaUtil::Dados().SerialHD);
    EXPECT_EQ(e["estacao"], TMaquinaUtil::Dados().Estacao);
    EXPECT_EQ(e["versao_pdv"], "5.1.0.2");
    EXPECT_EQ(e["versao_veltra"], "");
    // The CR LF pairs inside the text must survive the trip through JSON unchanged.
    EXPECT_EQ(e["config_ini"], relatorio().config_ini);
    EXPECT_EQ(e["config_banco"], 1);
    EXPECT_EQ(e["config_tempo"], 30);
    EXPECT_EQ(e["dt_iniciado"], "2024-03-15T08:00:00");
    EXPECT_EQ(e["dt_pdv"], "2024-03-01T10:00:00");
}

TEST_F(EnviarEstacaoTest, BlankCnpjIsRefusedBeforeAnyRequest)
{
    TEnviarEstacao r = relatorio();
    r.empresa_cnpj = "   ";
    try {
        r.enviar();
        // Without this, a call that raises nothing would skip the catch block and its check.
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Informe o CNPJ");
    }
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(EnviarEstacaoTest, ServerErrorsRaiseAndAFalseAnswerDoesNot)
{
    // The scripted answers are used up in order: the first call below gets the 500 and raises, the
    // second gets a successful reply whose value is false and must return normally.
    api.script("/api/Emp/EmpresaEstacao", {ScriptedResponse::error(500, "E1", "falhou"),
                                           ScriptedResponse::wrapped(false)});
    EXPECT_THROW(relatorio().enviar(), std::exception);
    EXPECT_NO_THROW(relatorio().enviar());
}

TEST_F(EnviarEstacaoTest, TheTokenNeverAppearsInTheError)
{
    api.script("/api/Emp/EmpresaEstacao", {ScriptedResponse::error(401, "401", "token inválido")});
    try {
        relatorio().enviar();
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        // The 401 makes the client build its error while it holds the station token, so the text
        // is searched for that token.
        EXPECT_EQ(std::string(e.what()).find("teste-token-estacao"), std::string::npos) << e.what();
    }
}

} // namespace
