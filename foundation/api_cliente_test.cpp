// Tests of TApiCliente against the API test double: the wire form, the
// result forms, error answers, limits and that secrets stay out of messages.
#include "foundation/api_cliente.h"

#include <gtest/gtest.h>

#include <thread>

#include "testing/api_test_double.h"
#include "testing/scoped_orvek_root.h"

namespace {

using nlohmann::json;
using orvek::testing::ApiTestDouble;
using orvek::testing::ScriptedResponse;

constexpr const char* kRota = "/up/LoginService/Login";
// The value of chave doubles as the secret that Falha registers and that the tests look for in
// error texts.
const json kLogin = {{"Emp", "00000000000191"}, {"chave", "segredo-da-chave"}, {"disp", "ORvekServico"}};

class ApiClienteTest : public ::testing::Test {
protected:
    // The limits are process-wide, so the short time-outs one test sets would otherwise reach
    // whichever test runs next in the same process.
    void SetUp() override { TApiCliente::DefinirLimites({}); }
    void TearDown() override { TApiCliente::DefinirLimites({}); }

    // Calls the log-in route with the scripted answer; the error raised, if any.
    std::optional<EApiErro> Falha(ScriptedResponse r)
    {
        double_.script(kRota, {std::move(r)});
        // A new client for each call carries no token and no state from an earlier case. The key
        // is registered before the call, because masking works only on secrets the client already
        // knows. An empty result means that the call succeeded, so callers assert has_value before
        // they read the error.
        TApiCliente c(double_.versionApiUrl());
        c.OcultarEmErros("segredo-da-chave");
        try {
            (void)c.Invocar("ILoginService", "Login", kLogin);
        } catch (const EApiErro& e) {
            return e;
        }
        return std::nullopt;
    }

    // Each client reads the deployment settings in its constructor, so root_ has to exist before
    // any client is made.
    orvek::testing::ScopedOrvekRoot root_;
    ApiTestDouble double_;
};

TEST_F(ApiClienteTest, SendsTheNamedArgumentsAsOneObjectAndTheBearerAfterTheToken)
{
    double_.script(kRota, {ScriptedResponse::wrapped("t1"), ScriptedResponse::wrapped("t2")});
    TApiCliente c(double_.versionApiUrl() + "/");   // a trailing slash is dropped
    (void)c.Invocar("ILoginService", "Login", kLogin);
    // The token applies to later requests only: the first call went out without the header, and
    // the second must carry it.
    c.DefinirToken("abc.def.ghi");
    // The double refuses a log-in that carries the header, and records the fault.
    EXPECT_THROW((void)c.Invocar("ILoginService", "Login", kLogin), EApiErro);

    const auto pedidos = double_.requestsTo(kRota);
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].method, "POST");
    // Compared as parsed JSON, so spacing and the order of the members do not matter.
    EXPECT_EQ(pedidos[0].json(), kLogin);
    // rfind from position 0 is a prefix test that lets a charset follow the type. A missing header
    // becomes "" and fails the check instead of stopping the test with an exception.
    EXPECT_EQ(pedidos[0].header("Content-Type").value_or("").rfind("application/json", 0), 0u);
    EXPECT_FALSE(pedidos[0].header("Authorization").has_value());
    EXPECT_EQ(pedidos[1].header("Authorization"), "Bearer abc.def.ghi");
    const auto falhas = double_.takeFailures();
    // The second log-in broke the double's rule on purpose; exactly one fault shows that the first
    // request gave no cause for another.
    ASSERT_EQ(falhas.size(), 1u);
    EXPECT_NE(falhas[0].find("Authorization"), std::string::npos);
}

TEST_F(ApiClienteTest, AcceptsWrappedBareAndEmptyResults)
{
    struct Case {
        const char* name;
        ScriptedResponse resposta;
        json esperado;
    };
    ScriptedResponse vazio;
    // Blanks alone are not valid JSON, so Invocar must recognise them before it parses; otherwise
    // this would raise teaResposta instead of giving null.
    vazio.body = " \r\n";
    // The pair to compare is "$id" and "Id". The first is an annotation and does not stop
    // unwrapping, so the result is "tok"; the second is an ordinary member, so the object comes
    // back whole, with its "value" still inside. Null is reached in four ways: status 204, a bare
    // null, a wrapped null and a blank body.
    const Case cases[] = {
        {"wrapped", ScriptedResponse::wrapped("tok"), "tok"},
        {"wrapped beside annotations", ScriptedResponse::json({{"@xdata.context", "x"}, {"$id", 1}, {"value", "tok"}}),
         "tok"},
        {"bare text", ScriptedResponse::json("tok"), "tok"},
        {"bare list", ScriptedResponse::json(json::array({1, 2})), json::array({1, 2})},
        {"object with value and other members is bare",
         ScriptedResponse::json({{"value", 1}, {"Id", 2}}), json({{"value", 1}, {"Id", 2}})},
        {"204", ScriptedResponse::noContent(), nullptr},
        {"null", ScriptedResponse::json(nullptr), nullptr},
        {"wrapped null", ScriptedResponse::wrapped(nullptr), nullptr},
        {"blank body", vazio, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double_.script(kRota, {c.resposta});
        TApiCliente cliente(double_.versionApiUrl());
        EXPECT_EQ(cliente.Invocar("ILoginService", "Login", kLogin), c.esperado);
    }
}

TEST_F(ApiClienteTest, ErrorAnswersRaiseWithStatusCodeAndServerMessage)
{
    ScriptedResponse html;
    html.status = 502;
    // This body is not JSON, so no part of it may be shown: the message ends after the status and
    // the address, and Codigo stays empty.
    html.body = "<html>Bad Gateway</html>";
    html.contentType = "text/html";
    ScriptedResponse redirect;
    // 302 lies outside 200 to 299 and is raised as it is. A client that followed redirects would
    // report the status of some other answer.
    redirect.status = 302;
    struct Case {
        const char* name;
        ScriptedResponse resposta;
        long status;
        const char* codigo;
        const char* trecho;
    };
    const Case cases[] = {
        {"401 with error object", ScriptedResponse::error(401, "LoginInvalido", "chave recusada"), 401,
         "LoginInvalido", "HTTP 401"},
        {"500 with error object", ScriptedResponse::error(500, "Erro", "falha interna"), 500, "Erro", "falha interna"},
        {"502 without JSON", html, 502, "", "HTTP 502"},
        {"404 with empty body", ScriptedResponse::json(nullptr, 404), 404, "", "HTTP 404"},
        {"redirect is not followed", redirect, 302, "", "HTTP 302"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = Falha(c.resposta);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->Tipo, teaHttp);
        EXPECT_EQ(e->StatusHttp, c.status);
        EXPECT_EQ(e->Codigo, c.codigo);
        const std::string texto = e->what();
        // The prefix carries the contract name without its I, just as the route does, and must
        // stand at the very start of the text.
        EXPECT_EQ(texto.rfind("[LoginService/Login] ", 0), 0u) << texto;
        EXPECT_NE(texto.find(c.trecho), std::string::npos) << texto;
    }
}

TEST_F(ApiClienteTest, SecretsNeverAppearInErrorTexts)
{
    // A server that echoes the key, in its error and in a malformed answer.
    const auto e1 = Falha(ScriptedResponse::error(403, "segredo-da-chave", "chave segredo-da-chave recusada"));
    ASSERT_TRUE(e1.has_value());
    ScriptedResponse malformado;
    // The closing brace is missing, so the answer passes the status check and fails in the parse.
    // That error gives only the byte count and the address, which is why the echoed key cannot
    // appear in it.
    malformado.body = "{\"value\": \"segredo-da-chave\"";
    const auto e2 = Falha(malformado);
    ASSERT_TRUE(e2.has_value());
    EXPECT_EQ(e2->Tipo, teaResposta);
    // Pointers let both errors go through the same checks without copying them. Codigo is checked
    // separately because callers can show it on its own, and the first server sent the key as its
    // code.
    for (const auto* e : {&*e1, &*e2}) {
        EXPECT_EQ(std::string(e->what()).find("segredo-da-chave"), std::string::npos) << e->what();
        EXPECT_EQ(e->Codigo.find("segredo-da-chave"), std::string::npos);
    }
    // The mask must be visible in the first error, which shows that the server's text was reported
    // and not merely left out.
    EXPECT_NE(std::string(e1->what()).find("***"), std::string::npos) << e1->what();

    // The key across the 300-byte cut of the server's text: masked before the
    // cut, so not even its start shows.
    const auto e3 = Falha(ScriptedResponse::error(401, "E", std::string(290, 'x') + "segredo-da-chave recusada"));
    // After 290 x, a cut at 300 bytes would keep "segredo-da", the first 10 bytes of the key.
    // Masking after the cut would look for the whole key and miss that piece, so the search below
    // is for "segredo" alone.
    ASSERT_TRUE(e3.has_value());
    EXPECT_EQ(std::string(e3->what()).find("segredo"), std::string::npos) << e3->what();
}

TEST_F(ApiClienteTest, ServerTextCannotStartALineOfItsOwn)
{
    // The NUL is added as a single char because a NUL inside the literal would end the string
    // there. The code and the message each carry control characters, since both go into the error
    // text.
    const auto e = Falha(ScriptedResponse::error(
        500, "E1\r\nSerialHD: FORJADO", std::string("falha") + '\0' + "\nStatus: OK\x1B[0mção"));
    ASSERT_TRUE(e.has_value());
    const std::string texto = e->what();
    for (const char c : {'\r', '\n', '\0', '\x1B'})
        EXPECT_EQ(texto.find(c), std::string::npos) << int(c) << " in " << texto;
    // CR, LF, NUL and ESC become \x0D, \x0A, \x00 and \x1B, while the bytes of "ção" lie above 127
    // and stay as they are. The ": " after FORJADO is the client's own separator between code and
    // message.
    EXPECT_NE(texto.find("E1\\x0D\\x0ASerialHD: FORJADO: falha\\x00\\x0AStatus: OK\\x1B[0mção"), std::string::npos)
        << texto;
    EXPECT_EQ(e->Codigo.find('\n'), std::string::npos);
    // A cut never splits a character: 299 bytes, then a two-byte letter.
    const auto longo = Falha(ScriptedResponse::error(500, "E", std::string(299, 'a') + "çççç"));
    // Byte 299 starts the first ç and byte 300 is its second half. The cut at 300 would fall
    // between them, so Curto steps back to 299 and adds "...".
    ASSERT_TRUE(longo.has_value());
    EXPECT_NE(std::string(longo->what()).find(std::string(299, 'a') + "..."), std::string::npos) << longo->what();
}

TEST_F(ApiClienteTest, DeepOrStructuredAnswersAreInvalidAnswersNotCrashes)
{
    // Nested a few hundred thousand levels, each answer would exhaust the stack
    // of a parse, a copy or a dump that recurses once a level.
    const size_t kNiveis = 400000;
    // The brackets balance, so this is well-formed JSON of 800000 bytes and only its depth can be
    // the reason to refuse it.
    const std::string fundo = std::string(kNiveis, '[') + std::string(kNiveis, ']');
    // The status decides first: an error body that is too deep is dropped unread, and the error
    // stays teaHttp with an empty code. The same depth in a 2xx answer is teaResposta, because
    // there the body was the result.
    ScriptedResponse erroFundo;
    erroFundo.status = 500;
    erroFundo.body = R"({"error":{"code":)" + fundo + R"(,"message":"x"}})";
    ScriptedResponse sucessoFundo;
    sucessoFundo.body = R"({"value":)" + fundo + "}";
    ScriptedResponse codigoLista;
    codigoLista.status = 401;
    // A list as the code makes the whole error object invalid, so the readable message beside it
    // is not shown either. The next answer has the same fault in its message.
    codigoLista.body = R"({"error":{"code":["LoginInvalido"],"message":"chave recusada"}})";
    ScriptedResponse mensagemObjeto;
    mensagemObjeto.status = 401;
    mensagemObjeto.body = R"({"error":{"code":"E1","message":{"texto":"chave recusada"}}})";
    struct Case {
        const char* name;
        ScriptedResponse resposta;
        TTipoErroApi tipo;
        const char* trecho;
    };
    const Case cases[] = {
        {"deep error code", erroFundo, teaHttp, "HTTP 500"},
        {"deep result", sucessoFundo, teaResposta, "aninhada além de 64 níveis"},
        {"code is a list", codigoLista, teaHttp, "objeto de erro inválido"},
        {"message is an object", mensagemObjeto, teaHttp, "objeto de erro inválido"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = Falha(c.resposta);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->Tipo, c.tipo);
        EXPECT_EQ(e->Codigo, "");
        const std::string texto = e->what();
        // Shortened so that a failing check does not print a huge text; the limit of 400 bytes
        // below shows that the body itself is never quoted.
        EXPECT_NE(texto.find(c.trecho), std::string::npos) << texto.substr(0, 400);
        EXPECT_LT(texto.size(), 400u);
    }
}

TEST_F(ApiClienteTest, TransportFailuresRaiseWithoutHanging)
{
    // Each case must hit its own limit. The 500 ms total ends the request long before the answer
    // delayed by 20 seconds, and a stall limit of 5 seconds cannot come first.
    orvek::platform::HttpLimits limites;
    limites.connectMs = 2000;
    limites.totalMs = 500;
    limites.stallSeconds = 5;
    limites.maxResponseBytes = 64 * 1024;
    TApiCliente::DefinirLimites(limites);

    ScriptedResponse lento = ScriptedResponse::wrapped("tok");
    lento.delay = std::chrono::seconds(20);
    ScriptedResponse enorme;
    // 200 KiB and two quotes against a cap of 64 * 1024 = 65536 bytes, the number expected in the
    // message.
    enorme.body = "\"" + std::string(200 * 1024, 'x') + "\"";
    // 4000 bytes stay well under the cap, so the broken connection is what makes this case fail.
    ScriptedResponse cortado = ScriptedResponse::wrapped(std::string(4000, 'y'));
    cortado.breakConnection = true;
    struct Case {
        const char* name;
        ScriptedResponse resposta;
        const char* trecho;
    };
    const Case cases[] = {
        {"slow server", lento, "falha na requisição"},
        {"body over the cap", enorme, "maior que o limite de 65536 bytes"},
        {"connection broken mid-body", cortado, "falha na requisição"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = Falha(c.resposta);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->Tipo, teaTransporte);
        EXPECT_NE(std::string(e->what()).find(c.trecho), std::string::npos) << e->what();
    }
}

TEST_F(ApiClienteTest, RefusedConnectionAndBadAddressesRaiseTransportErrors)
{
    // The inner block starts a double only to learn a port number and then destroys it, so nothing
    // of the test listens there when the client connects.
    int porta = 0;
    {
        ApiTestDouble fechado;
        porta = fechado.port();
    }
    // The constructor accepts each address without checking it; the refused port and the two
    // schemes other than HTTP all show up as teaTransporte in Invocar.
    for (const std::string& url : {"http://127.0.0.1:" + std::to_string(porta) + "/up",
                                  std::string("ftp://127.0.0.1/up"), std::string("file:///etc/up")}) {
        SCOPED_TRACE(url);
        TApiCliente c(url);
        try {
            (void)c.Invocar("ILoginService", "Login", kLogin);
            // Without this, a call that returned normally would skip the catch block and the test
            // would pass.
            ADD_FAILURE() << "no error";
        } catch (const EApiErro& e) {
            EXPECT_EQ(e.Tipo, teaTransporte) << e.what();
        }
    }
}

TEST_F(ApiClienteTest, MissingCaFileOfTheSettingsIsNamed)
{
    // Must come before the client is made, because the constructor reads the setting. It does not
    // raise there: it keeps the reason, and Invocar raises it.
    root_.setDeploy("Seguranca", "ArquivoCA", "C:\\ORVEKSISTEMAS\\nao-existe.pem");
    TApiCliente c(double_.versionApiUrl());
    try {
        (void)c.Invocar("ILoginService", "Login", kLogin);
        ADD_FAILURE() << "no error";
    } catch (const EApiErro& e) {
        EXPECT_EQ(e.Tipo, teaTransporte);
        EXPECT_NE(std::string(e.what()).find("[Seguranca] ArquivoCA"), std::string::npos) << e.what();
    }
    // Invocar raises before it builds the request, so the log-in data never leaves when the
    // configured CA file is missing.
    EXPECT_TRUE(double_.requests().empty());
}

} // namespace
