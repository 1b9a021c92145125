// Tests of TServiceVersaoSistema against the API test double.
#include "foundation/service_versao_sistema.h"

#include <gtest/gtest.h>

#include "foundation/api_cliente.h"
#include "foundation/api_erro.h"
#include "testing/api_test_double.h"
#include "testing/http_test_server.h"
#include "testing/scoped_orvek_root.h"

namespace {

using nlohmann::json;
using orvek::testing::ApiScenario;
using orvek::testing::ApiTestDouble;
using orvek::testing::ScriptedResponse;

constexpr const char* kLogin = "/up/LoginService/Login";
constexpr const char* kVersao = "/up/VersaoSistema/Versao";

// Builds one list entry under the service's own member names. Only the id and the version vary, so
// a test can tell by them which entry came back.
json Versao(int id, const char* versao)
{
    return {{"Id", id}, {"IDEmpresa", 1}, {"Sistema", "Orvek_Update13"}, {"Versao", versao},
            {"UsuarioFTP", "ftp"}, {"SenhaFTP", "senha-ftp"}, {"nomeExe", "Orvek_Update.exe"},
            {"CaminhoFTP", "/orveksistemas1/Web/Orvek_Update.zip"}, {"dataExecutavel", "2026-11-30T10:20:30.000"}};
}

// Gives each test its own settings root and API double. root_ is declared first, so it is
// destroyed after double_.
class ServiceVersaoSistemaTest : public ::testing::Test {
protected:
    // Points the deployment settings in root_ at the double; without it the service would not find
    // the double's address.
    void SetUp() override { double_.configure(root_); }

    orvek::testing::ScopedOrvekRoot root_;
    ApiTestDouble double_;
};

TEST_F(ServiceVersaoSistemaTest, ReturnsACopyOfTheLastListedVersionAfterLoggingIn)
{
    // The last element wins even though an earlier one is higher.
    double_.script(kVersao, {ScriptedResponse::wrapped({Versao(1, "3.0.0.9"), Versao(2, "3.0.0.2"), Versao(3, "3.0.0.5")})});
    TSemVersao motivo;
    const auto v = TServiceVersaoSistema::BuscarVersaoSistema("Orvek_Update13", "3.0.0.1", &motivo);
    ASSERT_TRUE(v.has_value()) << motivo.Mensagem;
    EXPECT_EQ(v->Id, 3);
    EXPECT_EQ(v->Versao, "3.0.0.5");
    EXPECT_EQ(v->CaminhoFTP, "/orveksistemas1/Web/Orvek_Update.zip");
    EXPECT_EQ(motivo.Motivo, msvNenhum);

    // The count is asserted before login[0] is read, since indexing an empty list would be
    // undefined. It also proves that one call logs in once.
    const auto login = double_.requestsTo(kLogin);
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].json(), json({{"Emp", "00000000000191"}, {"chave", "teste-chave-versao"}, {"disp", "ORvekServico"}}));
    // The token exists only after this request, so the log-in itself must go out without a bearer
    // header.
    EXPECT_FALSE(login[0].header("Authorization").has_value());
    const auto consulta = double_.requestsTo(kVersao);
    ASSERT_EQ(consulta.size(), 1u);
    EXPECT_EQ(consulta[0].header("Authorization"), "Bearer " + ApiScenario::exampleDeploy().tokenVersao);
    EXPECT_EQ(consulta[0].json(), json({{"Projeto", "Orvek_Update13"}, {"Revisao", "3.0.0.1"}, {"data", ""}}));
}

TEST_F(ServiceVersaoSistemaTest, AnswersFromTheServersListOfNewerVersions)
{
    ApiScenario s = ApiScenario::exampleDeploy();
    s.versoesSistema = json::array({Versao(9, "3.0.0.2")});
    double_.setScenario(s);
    TSemVersao motivo;
    EXPECT_TRUE(TServiceVersaoSistema::ExisteAtualizacao("Orvek_Update13", "3.0.0.1", &motivo));
    EXPECT_FALSE(TServiceVersaoSistema::ExisteAtualizacao("Orvek_Update13", "3.0.0.2", &motivo));
    EXPECT_EQ(motivo.Motivo, msvNenhumaVersao);
    // The only entry belongs to "Orvek_Update13", so another system name gets no version.
    EXPECT_FALSE(TServiceVersaoSistema::ExisteAtualizacao("Orvek_Update", "3.0.0.1", &motivo));
}

TEST_F(ServiceVersaoSistemaTest, AFailedLoginReturnsNothingAndSaysWhy)
{
    // The inner block destroys the double as it ends, which leaves a port number where nothing
    // listens and a connection is refused.
    int fechada = 0;
    {
        ApiTestDouble outro;
        fechada = outro.port();
    }
    ScriptedResponse malformado;
    // Truncated JSON, which cannot be parsed, as opposed to the later case of valid JSON with the
    // wrong type.
    malformado.body = "{token";
    struct Case {
        const char* name;
        // Runs inside the loop, not while the table is built, so each case changes the settings or
        // the script just before its own call.
        std::function<void()> preparar;
        TMotivoSemVersao motivo;
    };
    const Case cases[] = {
        {"wrong key", [&] { root_.setDeploy("ApiVersao", "Chave", "chave-errada"); }, msvLoginRecusado},
        {"wrong CNPJ", [&] { root_.setDeploy("ApiVersao", "CNPJ", "11111111000111"); }, msvLoginRecusado},
        {"server error", [&] { double_.script(kLogin, {ScriptedResponse::error(500, "Erro", "falhou")}); },
         msvLoginRecusado},
        {"empty token", [&] { double_.script(kLogin, {ScriptedResponse::wrapped("")}); }, msvLoginRecusado},
        {"malformed answer", [&] { double_.script(kLogin, {malformado}); }, msvRespostaInvalida},
        {"a list instead of the token", [&] { double_.script(kLogin, {ScriptedResponse::wrapped(json::array())}); },
         msvRespostaInvalida},
        {"refused connection",
         [&] { root_.setDeploy("ApiVersao", "Url", "http://127.0.0.1:" + std::to_string(fechada) + "/up"); },
         msvFalhaRede},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This and the next two lines undo the previous case. Otherwise the "chave-errada" of the
        // first case would still be set in the second, which would then fail for the wrong reason.
        double_.configure(root_);
        root_.setDeploy("ApiVersao", "CNPJ", "00000000000191");
        root_.setDeploy("ApiVersao", "Chave", "teste-chave-versao");
        // Has to follow the resets, which would overwrite the wrong key, CNPJ or address it sets.
        c.preparar();
        // The double is shared by all cases, so the check compares against the count before the
        // call.
        const size_t antes = double_.requestsTo(kVersao).size();
        TSemVersao motivo;
        EXPECT_FALSE(TServiceVersaoSistema::BuscarVersaoSistema("Orvek_Update13", "3.0.0.1", &motivo).has_value());
        EXPECT_EQ(motivo.Motivo, c.motivo) << motivo.Mensagem;
        EXPECT_FALSE(motivo.Mensagem.empty());
        // The message may quote the failure but must not show the configured key.
        EXPECT_EQ(motivo.Mensagem.find("teste-chave-versao"), std::string::npos) << motivo.Mensagem;
        EXPECT_EQ(double_.requestsTo(kVersao).size(), antes) << "no query after a failed log-in";
        // Omits pMotivo, so the call also runs with nowhere to write the reason.
        EXPECT_FALSE(TServiceVersaoSistema::ExisteAtualizacao("Orvek_Update13", "3.0.0.1"));
    }
}

TEST_F(ServiceVersaoSistemaTest, AFailedQueryAfterTheLoginRaises)
{
    // The three answers fail in different ways: a connection broken during a valid list, an error
    // status, and an intact object where a list is expected.
    ScriptedResponse cortado = ScriptedResponse::wrapped(json::array({Versao(1, "3.0.0.2")}));
    cortado.breakConnection = true;
    ScriptedResponse objeto = ScriptedResponse::wrapped(Versao(1, "3.0.0.2"));
    const ScriptedResponse respostas[] = {cortado, ScriptedResponse::error(500, "Erro", "consulta falhou"), objeto};
    for (const auto& r : respostas) {
        double_.script(kVersao, {r});
        // Returning false here would read as "no update", so the error has to come through
        // ExisteAtualizacao as well.
        EXPECT_THROW((void)TServiceVersaoSistema::ExisteAtualizacao("Orvek_Update13", "3.0.0.1"), EApiErro);
    }
}

TEST_F(ServiceVersaoSistemaTest, MembersWithoutValueStayWithoutValue)
{
    // Versao is null while CaminhoFTP and dataExecutavel are absent; both forms must end as empty
    // optionals. The extra "$id" must not make the reading fail.
    json v = {{"Id", 4}, {"IDEmpresa", 1}, {"Sistema", "Orvek_Update13"}, {"Versao", nullptr}, {"$id", "1"}};
    double_.script(kVersao, {ScriptedResponse::json(json::array({v}))});
    const auto r = TServiceVersaoSistema::BuscarVersaoSistema("Orvek_Update13", "3.0.0.1");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Sistema, "Orvek_Update13");
    EXPECT_FALSE(r->Versao.has_value());
    EXPECT_FALSE(r->CaminhoFTP.has_value());
    EXPECT_FALSE(r->dataExecutavel.has_value());
}

TEST_F(ServiceVersaoSistemaTest, AMissingSettingIsNamed)
{
    // A setting that is present but empty counts as missing.
    root_.setDeploy("ApiVersao", "CNPJ", "");
    try {
        (void)TServiceVersaoSistema::BuscarVersaoSistema("Orvek_Update13", "3.0.0.1");
        // Reached only when the call returns normally, which would otherwise let the test pass
        // without checking the message.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("[ApiVersao] CNPJ"), std::string::npos) << e.what();
    }
    // The settings are all read before the client is created, so not even a log-in goes out.
    EXPECT_TRUE(double_.requests().empty());
}

TEST_F(ServiceVersaoSistemaTest, OverHttpsTheCertificateIsVerifiedAgainstTheSystemStoreAndArquivoCA)
{
    ApiTestDouble::Options opcoes;
    // The certificate is its own issuer, so the system store cannot vouch for it.
    opcoes.certificate = orvek::testing::makeSelfSignedCertificate(root_.root() / "tls");
    ApiScenario s = ApiScenario::exampleDeploy();
    s.versoesSistema = json::array({Versao(9, "3.0.0.2")});
    ApiTestDouble https(s, opcoes);
    // Replaces the address that SetUp wrote, so the calls below go to this double and not to
    // double_.
    https.configure(root_);
    // Checks that the address starts with https; over plain HTTP the rest would prove nothing
    // about certificates.
    ASSERT_EQ(https.versionApiUrl().rfind("https://", 0), 0u);

    // A certificate no trusted authority signed: no log-in, and no query.
    TSemVersao motivo;
    EXPECT_FALSE(TServiceVersaoSistema::ExisteAtualizacao("Orvek_Update13", "3.0.0.1", &motivo));
    EXPECT_EQ(motivo.Motivo, msvFalhaRede) << motivo.Mensagem;
    // The connection fails during the TLS handshake, before the CNPJ and key are sent.
    EXPECT_TRUE(https.requests().empty());

    // Naming the self-signed certificate itself as the authority makes it verifiable. The next
    // call picks this up because each call creates a new client.
    root_.setDeploy("Seguranca", "ArquivoCA", opcoes.certificate->certFile.string());
    EXPECT_TRUE(TServiceVersaoSistema::ExisteAtualizacao("Orvek_Update13", "3.0.0.1", &motivo)) << motivo.Mensagem;
    // Exactly one, since the first attempt never got as far as a query.
    EXPECT_EQ(https.requestsTo(kVersao).size(), 1u);
}

} // namespace
