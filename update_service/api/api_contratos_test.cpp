// Tests of the update API's contracts against the API test double: request
// shapes, the bearer header, results and errors as the calling stages see them.
#include "update_service/api/api_contratos.h"

#include <gtest/gtest.h>

#include "foundation/api_json.h"
#include "testing/api_test_double.h"
#include "testing/scoped_orvek_root.h"

namespace {

using nlohmann::json;
using orvek::platform::encodeDateTime;
using orvek::testing::ApiScenario;
using orvek::testing::ApiTestDouble;
using orvek::testing::ScriptedResponse;

// Runs the real client and proxies against ApiTestDouble and checks both ends: the values or
// errors the caller gets, and the requests the double recorded. The fixture loads one product and
// one package into the example scenario and configures the root for the double, after which each
// test makes its own clients. Where a test needs an unusual answer, it scripts one for that route
// just before the call.
json Produto()
{
    // The .123 fraction must survive as milliseconds and the null dt_alt must read as an absent
    // optional; the log-in test checks both.
    return {{"Id", 12}, {"Sistema", "PDVORVEK"}, {"Versao", "3.1.0.0"}, {"DataLancamento", "2026-10-01T09:00:00.123"},
            {"CaminhoFTP", "pdv/PDV_310.zip"}, {"dt_inc", "2026-10-01T09:00:00"}, {"usu_inc", 1},
            {"dt_alt", nullptr}, {"usu_alt", 0}};
}

// The package list test decodes this same JSON for its expected value, so a change here moves both
// sides together, except for descricao and criar, which are also checked against literals.
json Pacote()
{
    return {{"id", 5}, {"versao", 7}, {"descricao", "Meu Pacote"}, {"ativo", true},
            {"caminho", "C:\\SISTEMAS\\PDVORVEK\\"}, {"url", "meu_pacote_7.zip"}, {"nr_arquivo", 2},
            {"arq_versao", "Meu_Pacote.ini"}, {"arq_executar", ""}, {"criar", true}};
}

class ApiContratosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ApiScenario s = ApiScenario::exampleDeploy();
        s.versoesProduto = json::array({Produto()});
        s.pacotes = json::array({Pacote()});
        double_.setScenario(s);
        // Clients read their settings when they are made or logged in, so this has to come before
        // the test body creates one.
        double_.configure(root_);
    }

    // Declared before double_, so it is built first and destroyed last, and outlives the double
    // configured with it.
    orvek::testing::ScopedOrvekRoot root_;
    ApiTestDouble double_;
};

TEST_F(ApiContratosTest, LogsInThenAsksForTheProductWithTheBearer)
{
    TApiCliente cliente = ApiAtualizacao::NovoCliente();
    // The expected token comes from a fresh exampleDeploy(), so that scenario must give the same
    // token on each call.
    EXPECT_EQ(ApiAtualizacao::Autenticar(cliente), ApiScenario::exampleDeploy().token);
    const auto data = *encodeDateTime({2026, 9, 1, 8, 30, 0, 0});
    const auto v = ApiAtualizacao::VersaoSistema(cliente)->Dados("12345678000199", "PDVORVEK", "3.0.0.9", data);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->Id, 12);
    EXPECT_EQ(v->CaminhoFTP, "pdv/PDV_310.zip");
    // The comparison allows for floating-point rounding, which the fraction of a second can bring
    // into a DateTime.
    EXPECT_DOUBLE_EQ(*v->DataLancamento, *encodeDateTime({2026, 10, 1, 9, 0, 0, 123}));
    EXPECT_FALSE(v->dt_alt.has_value());

    const auto login = double_.requestsTo("/api/LoginService/Login");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].json(), json({{"Emp", "teste"}, {"chave", "teste-senha-api"}}));
    EXPECT_FALSE(login[0].header("Authorization").has_value());
    const auto dados = double_.requestsTo("/api/VersaoSistema/Dados");
    ASSERT_EQ(dados.size(), 1u);
    EXPECT_EQ(dados[0].header("Authorization"), "Bearer " + ApiScenario::exampleDeploy().token);
    // With zero milliseconds the date is sent without a fraction. Member order does not matter in
    // this comparison.
    EXPECT_EQ(dados[0].json(), json({{"CNPJ", "12345678000199"}, {"Sistema", "PDVORVEK"}, {"Versao", "3.0.0.9"},
                                     {"DataLancamento", "2026-09-01T08:30:00"}}));

    // The installed version is the current one: no object (204).
    EXPECT_FALSE(ApiAtualizacao::VersaoSistema(cliente)->Dados("12345678000199", "PDVORVEK", "3.1.0.0", data));
    // The second way to have no object: the answer has a body, but its result is null.
    double_.script("/api/VersaoSistema/Dados", {ScriptedResponse::wrapped(nullptr)});
    EXPECT_FALSE(ApiAtualizacao::VersaoSistema(cliente)->Dados("12345678000199", "VELTRA", "1.0.0.0", data));

    // A second log-in on a client that holds a token still goes without the header.
    EXPECT_EQ(ApiAtualizacao::Autenticar(cliente), ApiScenario::exampleDeploy().token);
    EXPECT_FALSE(double_.requestsTo("/api/LoginService/Login").back().header("Authorization").has_value());
}

TEST_F(ApiContratosTest, ReadsThePackageList)
{
    TApiCliente cliente = ApiAtualizacao::NovoCliente();
    ApiAtualizacao::Autenticar(cliente);
    const auto pacotes = ApiAtualizacao::VersaoSistema(cliente)->Pacotes("12345678000199", "SERIAL-1");
    ASSERT_EQ(pacotes.size(), 1u);
    // The defaulted operator== compares every field, so one wrongly mapped member fails here.
    EXPECT_EQ(pacotes[0], TApiJson::EntidadeDeJson<TVersao_Pacote>(Pacote()));
    EXPECT_EQ(pacotes[0].descricao, "Meu Pacote");
    EXPECT_TRUE(pacotes[0].criar);
    EXPECT_EQ(double_.requestsTo("/api/VersaoSistema/Pacotes").at(0).json(),
              json({{"CNPJ", "12345678000199"}, {"Serial", "SERIAL-1"}}));
}

TEST_F(ApiContratosTest, SendsTheStationReportWithTheConfiguredToken)
{
    // Fields left unset matter too: dt_pdv stays 0 and config_banco stays empty, and both are
    // checked in the recorded report.
    TEmpresa_Estacao e;
    e.empresa_cnpj = "12345678000199";
    e.estacao = "CAIXA01";
    e.WinVersao = "Debian 12";
    e.dt_veltra = *encodeDateTime({2026, 1, 2, 3, 4, 5, 0});
    e.config_origem = 0;
    e.config_tempo = 30;
    e.dt_iniciado = *encodeDateTime({2026, 12, 21, 7, 0, 0, 0});

    TApiCliente cliente = ApiAtualizacao::NovoClienteEstacao();
    EXPECT_TRUE(ApiAtualizacao::Emp(cliente)->EmpresaEstacao(e));

    const auto pedidos = double_.requestsTo("/api/Emp/EmpresaEstacao");
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].header("Authorization"), "Bearer teste-token-estacao");
    EXPECT_TRUE(double_.requestsTo("/api/LoginService/Login").empty());
    const auto recebidas = double_.stationReports();
    ASSERT_EQ(recebidas.size(), 1u);
    // The JSON key is the property name "WinVersao", not the mapped column "winversao".
    EXPECT_EQ(recebidas[0]["WinVersao"], "Debian 12");
    EXPECT_EQ(recebidas[0]["dt_veltra"], "2026-01-02T03:04:05");
    // DateTime 0 is 1899-12-30, so an unset date that is not optional still travels as a date,
    // while the unset optional config_banco travels as null.
    EXPECT_EQ(recebidas[0]["dt_pdv"], "1899-12-30T00:00:00");
    // A set optional holding 0 must arrive as 0, distinct from the null of an empty one.
    EXPECT_EQ(recebidas[0]["config_origem"], 0);
    EXPECT_TRUE(recebidas[0]["config_banco"].is_null());
    // Round trip: decoding the recorded report must give back the whole entity, with null read as
    // an empty optional.
    EXPECT_EQ(TApiJson::EntidadeDeJson<TEmpresa_Estacao>(recebidas[0]), e);

    // A false answer is an answer, not an error.
    double_.script("/api/Emp/EmpresaEstacao", {ScriptedResponse::json(false)});
    EXPECT_FALSE(ApiAtualizacao::Emp(cliente)->EmpresaEstacao(e));
}

TEST_F(ApiContratosTest, CompaniesKeepTheMembersTheServerSent)
{
    TApiCliente cliente = ApiAtualizacao::NovoCliente();
    ApiAtualizacao::Autenticar(cliente);
    double_.script("/api/Emp/getEmpresas",
                   {ScriptedResponse::wrapped(json::array({{{"$id", "1"}, {"id", 3}, {"cnpj", "12345678000199"}}}))});
    const auto empresas = ApiAtualizacao::Emp(cliente)->getEmpresas("cnpj", "12345678000199");
    ASSERT_EQ(empresas.size(), 1u);
    EXPECT_EQ(empresas[0].id, 3);
    EXPECT_EQ(empresas[0].Dados, json({{"cnpj", "12345678000199"}}));
    EXPECT_EQ(double_.requestsTo("/api/Emp/getEmpresas").at(0).json(),
              json({{"campo", "cnpj"}, {"valor", "12345678000199"}}));

    double_.script("/api/Emp/getEmpresas", {ScriptedResponse::wrapped(json::array({{{"id", "3"}}}))});
    EXPECT_THROW((void)ApiAtualizacao::Emp(cliente)->getEmpresas("id", "3"), EApiErro);
}

TEST_F(ApiContratosTest, RefusalsAndBadAnswersRaiseWithoutSecrets)
{
    // Autenticar reads Senha when it runs, so changing the setting after SetUp is enough to get a
    // refusal.
    root_.setDeploy("ApiAtualizacao", "Senha", "senha-errada-secreta");
    TApiCliente cliente = ApiAtualizacao::NovoCliente();
    try {
        ApiAtualizacao::Autenticar(cliente);
        // Reached only when nothing was thrown; it records a failure but lets the rest of the test
        // run.
        ADD_FAILURE() << "no error";
    } catch (const EApiErro& e) {
        EXPECT_EQ(e.Tipo, teaHttp);
        EXPECT_EQ(e.StatusHttp, 401);
        EXPECT_EQ(std::string(e.what()).find("senha-errada-secreta"), std::string::npos);
    }

    // Without a token the client sends no header, and the server refuses the query.
    root_.setDeploy("ApiAtualizacao", "Senha", "teste-senha-api");
    // The log-in succeeds but brings an empty token, so Autenticar returns it without calling
    // DefinirToken.
    double_.script("/api/LoginService/Login", {ScriptedResponse::wrapped("")});
    TApiCliente semToken = ApiAtualizacao::NovoCliente();
    EXPECT_EQ(ApiAtualizacao::Autenticar(semToken), "");
    EXPECT_THROW((void)ApiAtualizacao::VersaoSistema(semToken)->Pacotes("1", "2"), EApiErro);
    // The refused query still reached the double, so back() is that request.
    EXPECT_FALSE(double_.requestsTo("/api/VersaoSistema/Pacotes").back().header("Authorization").has_value());

    TApiCliente c = ApiAtualizacao::NovoCliente();
    ApiAtualizacao::Autenticar(c);
    // A single object where a list is expected: the request itself succeeds, so the error must be
    // teaResposta and not teaHttp.
    double_.script("/api/VersaoSistema/Pacotes", {ScriptedResponse::wrapped(Pacote())});
    try {
        (void)ApiAtualizacao::VersaoSistema(c)->Pacotes("1", "2");
        ADD_FAILURE() << "no error";
    } catch (const EApiErro& e) {
        EXPECT_EQ(e.Tipo, teaResposta);
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the route.
        EXPECT_EQ(std::string(e.what()).rfind("[VersaoSistema/Pacotes] ", 0), 0u) << e.what();
    }
}

TEST_F(ApiContratosTest, AMissingSettingIsNamed)
{
    // The token is read while the client is being made, so the error comes from NovoClienteEstacao
    // itself, before any request. Url is read first and is still configured, which is why the
    // message names TokenEstacao.
    root_.setDeploy("ApiAtualizacao", "TokenEstacao", "");
    try {
        (void)ApiAtualizacao::NovoClienteEstacao();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("[ApiAtualizacao] TokenEstacao"), std::string::npos) << e.what();
    }
}

} // namespace
