// Tests of TFrmAtualizadorAutomatico: the version query without log-in, the
// download address, the download with its headers, progress texts and cancel.
#include "updater/frm_atualizador_automatico.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/api_test_double.h"
#include "testing/scoped_orvek_root.h"
#include "updater/janela_progresso_fake.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvek::testing::ApiTestDouble;
using orvek::testing::ScriptedResponse;

// Runs the real form against a scripted API and a fake window that records what it is shown. This
// helper builds one element of a version answer; Perguntar scripts an answer and sends the query,
// which gives the form the path and name that the address and download tests then use. The
// download tests also point the form's zip into the temporary root before they start. The progress
// texts are static functions and are tested without the fixture.
json Versao(const json& pCaminho, const json& pNome, const std::string& pVersao = "3.0.0.2")
{
    return {{"Id", 7}, {"Sistema", "Orvek_Update13"}, {"Versao", pVersao}, {"nomeExe", pNome}, {"CaminhoFTP", pCaminho}};
}

class FrmAtualizadorAutomaticoTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the settings that lead the form to the API
    // double are written anew each time.
    void SetUp() override { api.configure(root); }

    // The form after a version answer `resposta` for Orvek_Update 3.0.0.1.
    bool Perguntar(const ScriptedResponse& resposta)
    {
        api.script("/up/VersaoSistema/Versao", {resposta});
        return form.ObterConfiguracoesFTP("Orvek_Update13", "3.0.0.1");
    }

    orvek::testing::ScopedOrvekRoot root;
    ApiTestDouble api;
    // Declared before form, which keeps a reference to it: members are built in this order and
    // destroyed in reverse, so the window outlives the form.
    TJanelaProgressoFalsa janela;
    // The constructor only takes the path apart, so this program need not exist on the test
    // machine.
    TFrmAtualizadorAutomatico form{janela, "C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Update.exe"};
};

TEST_F(FrmAtualizadorAutomaticoTest, AsksTheVersionWithoutLogInAndTakesOnlyAnotherVersion)
{
    // Both elements differ from the running version, so only the address checked next shows which
    // of them was kept.
    ASSERT_TRUE(Perguntar(ScriptedResponse::wrapped(json::array({Versao("x/", "velho.zip", "3.0.0.0"),
                                                                 Versao("/orveksistemas1/Web/ftp/kit/", "Orvek_Update.zip")}))));
    EXPECT_EQ(form.EnderecoArquivo(), api.url("/ftp/kit/Orvek_Update.zip"));   // the last element counts
    // No log-in request and no Authorization header together show that the query works without
    // credentials.
    EXPECT_TRUE(api.requestsTo("/up/LoginService/Login").empty());
    const auto pedidos = api.requestsTo("/up/VersaoSistema/Versao");
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_FALSE(pedidos[0].header("Authorization"));
    // The empty third argument of the query must still be sent, as "data".
    EXPECT_EQ(pedidos[0].json(), (json{{"Projeto", "Orvek_Update13"}, {"Revisao", "3.0.0.1"}, {"data", ""}}));

    struct Caso {
        const char* nome;
        ScriptedResponse resposta;
    };
    // Each answer must end as false without an exception. They cover empty answers, the running
    // version, names with a folder part, missing fields, values of the wrong type, a server error
    // and unreadable bodies. The deeply nested body is well-formed JSON with 100000 levels, enough
    // to exhaust the stack of code that recurses once per level.
    const Caso semAtualizacao[] = {
        {"empty list", ScriptedResponse::wrapped(json::array())},
        {"no content", ScriptedResponse::noContent()},
        {"the running version", ScriptedResponse::wrapped(json::array({Versao("kit/", "a.zip", "3.0.0.1")}))},
        {"a name with a folder", ScriptedResponse::wrapped(json::array({Versao("kit/", "../../bin/a.zip")}))},
        {"a backslash name", ScriptedResponse::wrapped(json::array({Versao("kit/", "..\\a.zip")}))},
        {"no name", ScriptedResponse::wrapped(json::array({Versao("kit/", nullptr)}))},
        {"no path", ScriptedResponse::wrapped(json::array({Versao(nullptr, "a.zip")}))},
        {"a number for the name", ScriptedResponse::wrapped(json::array({Versao("kit/", 12)}))},
        {"an object for the list", ScriptedResponse::wrapped(json{{"Versao", "9"}})},
        {"server error", ScriptedResponse::error(500, "Erro", "falhou")},
        {"not JSON", {200, "{\"value\": [", "application/json"}},
        {"deep nesting", {200, std::string(100000, '[') + std::string(100000, ']'), "application/json"}},
    };
    // The form already holds a good path and name from the first query, so a true here cannot be
    // excused by a fresh object; the result must come from the new answer alone.
    for (const auto& caso : semAtualizacao) {
        SCOPED_TRACE(caso.nome);
        EXPECT_FALSE(Perguntar(caso.resposta));
    }
}

TEST_F(FrmAtualizadorAutomaticoTest, TheAddressTakesTheDownloadBaseUnlessItHasAScheme)
{
    const std::string base = api.url("/");
    // The upper-case scheme must be recognised and yet stay as written: the test for it works on a
    // lower-cased copy. The last path has neither a scheme nor the known prefix, so it only gets
    // the base in front.
    const std::pair<const char*, std::string> casos[] = {
        {"/orveksistemas1/Web/ftp/kit/", base + "ftp/kit/"},
        {"http://outro/orveksistemas1/Web/ftp/kit/", "http://outro" + base + "ftp/kit/"},
        {"HTTPS://outro/kit/", "HTTPS://outro/kit/"},
        {"https://outro/kit/", "https://outro/kit/"},
        {"ftp/kit/", base + "ftp/kit/"},
    };
    for (const auto& [caminho, esperado] : casos) {
        SCOPED_TRACE(caminho);
        ASSERT_TRUE(Perguntar(ScriptedResponse::wrapped(json::array({Versao(caminho, "Orvek_Update.zip")}))));
        EXPECT_EQ(form.EnderecoArquivo(), esperado + "Orvek_Update.zip");
    }
    // A download base with a folder after the host is refused. EnderecoArquivo has no try of its
    // own, so the exception reaches the caller; in BaixarAtualizacao it would become a message.
    root.setDeploy("Download", "Url", api.url("/arquivos/"));
    EXPECT_THROW(form.EnderecoArquivo(), std::runtime_error);
}

TEST_F(FrmAtualizadorAutomaticoTest, DownloadsWithTheFormsHeadersAndShowsTheProgress)
{
    const std::string arquivo(300000, 'z');
    api.serveFile("kit/Orvek_Update.zip", arquivo);
    ASSERT_TRUE(Perguntar(ScriptedResponse::wrapped(json::array({Versao("/orveksistemas1/Web/ftp/kit/", "Orvek_Update.zip")}))));
    // The constructor's default lies in the folder of the made-up program, so the target is moved
    // into the temporary root.
    form.sNomeArquivoZip = (root.root() / "Orvek_Update.zip").string();
    { std::ofstream(form.sNomeArquivoZip) << "antigo"; }   // an older download is replaced
    form.FormShow();
    EXPECT_EQ(janela.Titulo, "Atualização automática");
    // The message is picked with a test for empty, because Mensagens[0] on an empty vector would
    // be undefined.
    ASSERT_TRUE(form.BaixarAtualizacao()) << (janela.Mensagens.empty() ? "" : janela.Mensagens[0]);
    // Comparing the whole content also proves that nothing of the older file is left.
    EXPECT_EQ(orvek::testing::readFile(form.sNomeArquivoZip), arquivo);

    const auto pedidos = api.requestsTo("/ftp/kit/Orvek_Update.zip");
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(pedidos[0].header("Accept"), "text/html;q=0.9,*/*;q=0.8");
    ASSERT_FALSE(janela.Status.empty());
    EXPECT_EQ(janela.Status.back(), "Atualização Recebida: 100%");
    // Both values come from AoTerminar, which shows FMaximo of FMaximo. They are 300000 only if
    // the size was announced during the transfer; an unknown size would leave them at 0.
    EXPECT_EQ(janela.Posicao, 300000);
    EXPECT_EQ(janela.Maximo, 300000);
    EXPECT_TRUE(janela.Mensagens.empty());
}

TEST_F(FrmAtualizadorAutomaticoTest, AFailedOrCancelledDownloadSaysSoAndLeavesNoFile)
{
    api.serveFile("kit/Orvek_Update.zip", std::string(300000, 'z'));
    ASSERT_TRUE(Perguntar(ScriptedResponse::wrapped(json::array({Versao("ftp/kit/", "Orvek_Update.zip")}))));
    form.sNomeArquivoZip = (root.root() / "baixado.zip").string();

    api.script("/ftp/kit/Orvek_Update.zip", {ScriptedResponse{404, "Not Found", "text/plain"}});
    EXPECT_FALSE(form.BaixarAtualizacao());
    ASSERT_EQ(janela.Mensagens.size(), 1u);
    EXPECT_EQ(janela.Mensagens[0].rfind("Não foi possível baixar a atualização: HTTP/1.1 404", 0), 0u)
        << janela.Mensagens[0];
    EXPECT_EQ(form.ErroDownload().rfind("HTTP/1.1 404", 0), 0u) << form.ErroDownload();

    api.script("/ftp/kit/Orvek_Update.zip", {ScriptedResponse{200, std::string(300000, 'z'), "application/zip", {}, true}});
    EXPECT_FALSE(form.BaixarAtualizacao());   // cut in the middle
    EXPECT_EQ(janela.Mensagens.size(), 2u);

    janela.CancelarAposStatus = 0;
    EXPECT_FALSE(form.BaixarAtualizacao());
    EXPECT_EQ(janela.Mensagens.back(), "Não foi possível baixar a atualização: transferência cancelada");
    EXPECT_EQ(form.ErroDownload(), "");   // a cancel is no failure
    EXPECT_FALSE(fs::exists(form.sNomeArquivoZip));
}

TEST(FrmAtualizadorAutomaticoTextoTest, ProgressTextTruncatesAndNeverDividesByZero)
{
    struct Caso {
        int64_t recebido, total;
        const char* texto;
    };
    // For the half-done case 1572864 * 100 / 3145728 is 50, and (1572864 * 1000 + 524288) /
    // 1048576 is 1500 thousandths, shown as "1,500". The 2000 bytes give 2 thousandths, so the
    // zeros before the 2 must be filled in. The last case is ten times 1024 units, beyond 32 bits,
    // and shows that both the percentage and the size are worked out in 64 bits; the thousands get
    // no separator.
    const Caso casos[] = {
        {0, 0, "Recebendo nova atualização 0% | Baixado 0,000 KBs"},
        {524288, 0, "Recebendo nova atualização 0% | Baixado 0,500 KBs"},          // size unknown
        {1572864, 3145728, "Recebendo nova atualização 50% | Baixado 1,500 KBs"},
        {999, 1000, "Recebendo nova atualização 99% | Baixado 0,001 KBs"},         // 99.9 truncated; 0.00095 rounded
        {2000, 1000, "Recebendo nova atualização 100% | Baixado 0,002 KBs"},       // more than announced
        {10737418240, 10737418240, "Recebendo nova atualização 100% | Baixado 10240,000 KBs"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.texto);
        EXPECT_EQ(TFrmAtualizadorAutomatico::TextoProgresso(caso.recebido, caso.total), caso.texto);
    }
}

} // namespace
