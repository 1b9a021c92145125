// Tests of the API test double itself: its strict checks must catch a
// client's faults, and its scenario file must give what the demo serves.
#include "testing/api_test_double.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "platform/http_request.h"
#include "testing/scoped_orvek_root.h"

namespace {

using nlohmann::json;
using orvek::testing::ApiScenario;
using orvek::testing::ApiTestDouble;

// Sends a body as JSON to one route of a running double through the program's own HTTP client and
// gives back the status. An HTTP error status has to count as ok here, because callers expect
// answers such as 401. With no response the EXPECT marks the test failed but lets it go on, and 0
// comes back, which matches no status a caller expects.
long Post(const ApiTestDouble& d, const std::string& path, const json& body,
          std::vector<std::pair<std::string, std::string>> headers = {})
{
    orvek::platform::HttpPost p;
    p.url = d.url(path);
    p.body = body.dump();
    p.headers = std::move(headers);
    auto r = orvek::platform::httpPost(p);
    EXPECT_TRUE(r.ok()) << r.status();
    return r ? r->status : 0;
}

TEST(ApiTestDoubleTest, APortThatIsTakenIsRefusedNotShared)
{
    // Port 0 by default, so the system picks a free one; this double must stay alive through the
    // test to keep that port taken.
    const ApiTestDouble primeiro;
    ApiTestDouble::Options options;
    options.port = primeiro.port();
    try {
        const ApiTestDouble segundo(ApiScenario::exampleDeploy(), options);
        // Reached only when the constructor did not throw. It raises no exception itself, so the
        // catch below cannot hide it.
        ADD_FAILURE() << "a second double listened on the port of the first";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(std::to_string(primeiro.port())), std::string::npos) << e.what();
    }
}

TEST(ApiTestDoubleTest, FlagsRequestsThatDoNotMatchTheContract)
{
    const json login = {{"Emp", "00000000000191"}, {"chave", "teste-chave-versao"}, {"disp", "ORvekServico"}};
    struct Case {
        const char* name;
        const char* path;
        json body;
        std::vector<std::pair<std::string, std::string>> headers;
        const char* problem;
    };
    // "Disp" differs from the accepted "disp" only by case, so this case also holds member names
    // to their exact letter case.
    json extra = login;
    extra["Disp"] = "x";
    json missing = login;
    missing.erase("disp");
    json wrongType = login;
    wrongType["chave"] = 5;
    json station = {{"estacao", {{"id", 0}}}};
    const Case cases[] = {
        {"unknown member", "/up/LoginService/Login", extra, {}, "unknown member \"Disp\""},
        {"missing member", "/up/LoginService/Login", missing, {}, "missing member \"disp\""},
        {"wrong type", "/up/LoginService/Login", wrongType, {}, "\"chave\" has the wrong type"},
        {"other device", "/up/LoginService/Login", {{"Emp", "1"}, {"chave", "2"}, {"disp", "X"}}, {}, "ORvekServico"},
        {"log-in with a bearer", "/up/LoginService/Login", login, {{"Authorization", "Bearer x"}}, "Authorization"},
        {"date in another form", "/api/VersaoSistema/Dados",
         {{"CNPJ", "1"}, {"Sistema", "PDVORVEK"}, {"Versao", "1"}, {"DataLancamento", "01/02/2026"}}, {},
         "\"DataLancamento\" has the wrong type"},
        {"incomplete station", "/api/Emp/EmpresaEstacao", station, {}, "estacao: missing member \"empresa_cnpj\""},
        {"unknown route", "/api/LoginService/Logon", login, {}, "unknown route"},
    };
    // Each case gets a fresh double, so the counts of one failure and one request belong to that
    // case alone. Each request carries a single fault; a second one could break the exact count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApiTestDouble d;
        EXPECT_GE(Post(d, c.path, c.body, c.headers), 400);
        // Taking the failures also clears them; left in place, they would be reported as gtest
        // failures when the double is destroyed.
        const auto failures = d.takeFailures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find(c.problem), std::string::npos) << failures[0];
        ASSERT_EQ(d.requests().size(), 1u);
        // A refused request must still be recorded, with its body unchanged.
        EXPECT_EQ(d.requests()[0].json(), c.body);
    }
    // The control: the unaltered log-in passes, so the log-in variants above were refused for
    // their one change.
    ApiTestDouble d;
    EXPECT_EQ(Post(d, "/up/LoginService/Login", login), 200);
    EXPECT_TRUE(d.takeFailures().empty());
}

TEST(ApiTestDoubleTest, TheVersionQueryIsOpenWithoutABearerAndRefusesAWrongOne)
{
    ApiScenario s = ApiScenario::exampleDeploy();
    s.versoesSistema = json::array({{{"Sistema", "Orvek_Update13"}, {"Versao", "3.0.0.2"}}});
    ApiTestDouble d(s);
    const json versao = {{"Projeto", "Orvek_Update13"}, {"Revisao", "3.0.0.1"}, {"data", ""}};
    const json dados = {{"CNPJ", "1"}, {"Sistema", "PDVORVEK"}, {"Versao", "1"}, {"DataLancamento", "2026-01-02T00:00:00"}};
    using Cabecalhos = std::vector<std::pair<std::string, std::string>>;
    // The last row limits the exemption: a missing header gives 200 on the version query but 401
    // on another operation. A header that is present must carry the right token even where none is
    // required.
    const struct {
        const char* name;
        const char* path;
        json body;
        Cabecalhos headers;
        long status;
    } cases[] = {
        {"the self-update's query, no header", "/up/VersaoSistema/Versao", versao, {}, 200},
        {"the hand-over's query, its token", "/up/VersaoSistema/Versao", versao,
         {{"Authorization", "Bearer " + s.tokenVersao}}, 200},
        {"a wrong token", "/up/VersaoSistema/Versao", versao, {{"Authorization", "Bearer outro"}}, 401},
        {"another operation, no header", "/api/VersaoSistema/Dados", dados, {}, 401},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Post(d, c.path, c.body, c.headers), c.status);
    }
    // Post gives back only the status, so a plain client is used to look into the "value" wrapper
    // of the answer.
    httplib::Client c("127.0.0.1", d.port());
    auto r = c.Post("/up/VersaoSistema/Versao", versao.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(json::parse(r->body)["value"][0]["Versao"], "3.0.0.2") << r->body;
    // Covers every request above: the 401 answers are ordinary replies and must not count as
    // contract failures.
    EXPECT_TRUE(d.takeFailures().empty());
}

TEST(ApiTestDoubleTest, ServesTheScenarioFileWithItsDownloadArea)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("api_double_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the scenario is read.
    std::ofstream(dir / "leia.txt") << "conteudo";
    // The two ways to give a download: "zip" builds an archive from entry names and texts,
    // "arquivo" names a file relative to the scenario's folder.
    const json scenario = {
        {"versao", {{"versoes", json::array({{{"Sistema", "Orvek_Update13"}, {"Versao", "3.0.0.2"}}})}}},
        {"arquivos",
         {{"pdv/PDV_310.zip", {{"zip", {{"PDV.exe", "novo"}, {"sub/x.txt", "x"}}}}},
          {"OrvekUpdate/Pacotes/leia.txt", {{"arquivo", "leia.txt"}}}}}};
    std::ofstream(dir / "cenario.json") << scenario.dump(2);

    ApiTestDouble d(ApiScenario::fromFile(dir / "cenario.json"));
    httplib::Client c("127.0.0.1", d.port());
    auto zip = c.Get("/ftp/pdv/PDV_310.zip");
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->status, 200);
    // rfind with position 0 can match only at the start, so this tests for the signature of a ZIP
    // local file header as a prefix.
    EXPECT_EQ(zip->body.rfind("PK\x03\x04", 0), 0u);
    // Entry names stand uncompressed in the local headers.
    EXPECT_NE(zip->body.find("PDV.exe"), std::string::npos);
    EXPECT_NE(zip->body.find("sub/x.txt"), std::string::npos);
    EXPECT_EQ(ApiScenario::zip({{"a.txt", "1"}}).rfind("PK\x03\x04", 0), 0u);
    EXPECT_THROW((void)ApiScenario::zip({{"a.txt", 1}}), std::runtime_error);
    auto file = c.Get("/ftp/OrvekUpdate/Pacotes/leia.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->body, "conteudo");
    auto missing = c.Get("/ftp/nao/existe.zip");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_TRUE(d.takeFailures().empty());   // a missing file is an answer, not a fault

    // The entry x holds a number instead of text. The error must give the whole way to it, joined
    // by dots: arquivos, then the key a.zip, then zip, then x.
    std::ofstream(dir / "ruim.json") << R"({"arquivos": {"a.zip": {"zip": {"x": 1}}}})";
    try {
        (void)ApiScenario::fromFile(dir / "ruim.json");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("arquivos.a.zip.zip.x"), std::string::npos) << e.what();
    }
    // Nested past what a recursive copy survives: refused by its depth, before parsing.
    std::ofstream(dir / "fundo.json") << R"({"api": {"versoes": )" << std::string(400000, '[')
                                      << std::string(400000, ']') << "}}";
    // The brackets balance, so a syntax error cannot be the reason for refusal: two objects around
    // 400000 arrays make 400002 levels against a limit of 64.
    try {
        (void)ApiScenario::fromFile(dir / "fundo.json");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("nests deeper than 64 levels"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(dir);
}

TEST(ApiTestDoubleTest, TheDemoScenarioServesAProductAndAPackage)
{
    // The first parent_path drops the settings file's name, the second its folder; the demo
    // scenario is found from there, whatever the working directory.
    const auto file =
        orvek::testing::exampleDeploySettings().parent_path().parent_path() / "testing" / "scenarios" / "demo.json";
    const ApiScenario s = ApiScenario::fromFile(file);
    // These two are ASSERTs because element 0 is read below.
    ASSERT_EQ(s.versoesProduto.size(), 1u);
    ASSERT_EQ(s.pacotes.size(), 1u);
    // A product's path is itself the key below "/ftp/", while a package's "url" is relative to
    // OrvekUpdate/Pacotes/; a wrong one would make the demo's download answer 404.
    EXPECT_EQ(s.arquivos.count(s.versoesProduto[0]["CaminhoFTP"].get<std::string>()), 1u);
    EXPECT_EQ(s.arquivos.count("OrvekUpdate/Pacotes/" + s.pacotes[0]["url"].get<std::string>()), 1u);
    // The accounts are those of the example deployment settings.
    EXPECT_EQ(s.usuario, ApiScenario::exampleDeploy().usuario);
    EXPECT_EQ(s.cnpjVersao, ApiScenario::exampleDeploy().cnpjVersao);
}

} // namespace
