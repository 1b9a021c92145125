// Tests of TFrmAtualizadorAutomatico::AtualizacaoAutomatica: the name asked,
// the modal form and its Tag, and no form when nothing is found.
#include "updater/frm_atualizador_automatico.h"

#include <gtest/gtest.h>

#include "foundation/orvek_util_sistema.h"
#include "testing/api_test_double.h"
#include "testing/scoped_orvek_root.h"
#include "updater/janela_progresso_fake.h"

namespace {

using nlohmann::json;
using orvek::testing::ScriptedResponse;

struct TJanelaModalFalsa : TJanelaProgressoFalsa {
    int MostrarModal(const std::string& pTitulo) override
    {
        TitulosModais.push_back(pTitulo);
        return Tag;
    }
    std::vector<std::string> TitulosModais;
    int Tag = 0;
};

class FrmAtualizadorAutomaticoModalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TOrvekUtil::ExisteInternet())
            GTEST_SKIP() << "no network interface: the routine asks nothing";
        api.configure(root);
    }

    // The system name the routine asked for, after an answer naming an archive.
    std::string NomePerguntado(const std::string& pSistema, const std::string& pVersao)
    {
        api.script("/up/VersaoSistema/Versao",
                   {ScriptedResponse::wrapped(json::array(
                       {{{"Id", 1}, {"Versao", "9.0.0.0"}, {"nomeExe", "a.zip"}, {"CaminhoFTP", "kit/"}}}))});
        (void)form.AtualizacaoAutomatica(pSistema, pVersao);
        const auto pedidos = api.requestsTo("/up/VersaoSistema/Versao");
        return pedidos.empty() ? "" : pedidos.back().json().value("Projeto", "");
    }

    orvek::testing::ScopedOrvekRoot root;
    orvek::testing::ApiTestDouble api;
    TJanelaModalFalsa janela;
    TFrmAtualizadorAutomatico form{janela, "C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Update.exe"};
};

TEST_F(FrmAtualizadorAutomaticoModalTest, AsksWithTheSixRuleWithoutABackslashAndNoThirteen)
{
    // The settings folder has no trailing backslash: the routine joins
    // "Base0001\BD_DEF.dat" straight to it, so it reads C:\REZ7\VELTRABase0001\...
    root.writeFile("C:\\rez7\\Veltra\\Programs\\Servidor.ini", "[Servidor]\r\nPath=C:\\REZ7\\VELTRA\r\n");
    root.writeFile("C:\\REZ7\\VELTRA\\Base0001\\BD_DEF.dat", "[GERAL]\r\nVersao_Retaguarda=5.02e\r\n");
    struct Caso {
        const char* nome;
        const char* sistema;
        const char* versao;
        const char* perguntado;
    } casos[] = {
        {"the file beside the folder is not found", "Quevrin", "2.9.9.9", "Quevrin6"},
        {"the other back-office system", "Talmuse", "1.0.0.0", "Talmuse6"},
        {"version 3000 or more: neither 6 nor 13", "Quevrin", "3.0.0.0", "Quevrin"},
        {"the kit's own programs: no 13", "Orvek_Update", "3.0.0.1", "Orvek_Update"},
        {"another system below 3000", "PDVORVEK", "2.0.0.0", "PDVORVEK"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(NomePerguntado(caso.sistema, caso.versao), caso.perguntado);
    }
    // Where the joined text names the file, its version keeps the name.
    root.writeFile("C:\\REZ7\\VELTRABase0001\\BD_DEF.dat", "[GERAL]\r\nVersao_Retaguarda=5.02e\r\n");
    EXPECT_EQ(NomePerguntado("Quevrin", "2.9.9.9"), "Quevrin");
}

TEST_F(FrmAtualizadorAutomaticoModalTest, ShowsTheFormModallyAndGivesItsTag)
{
    const json versao = {{"Id", 1}, {"Versao", "3.0.0.2"}, {"nomeExe", "Orvek_Update.zip"}, {"CaminhoFTP", "kit/"}};
    api.script("/up/VersaoSistema/Versao", {ScriptedResponse::wrapped(json::array({versao}))});
    EXPECT_FALSE(form.AtualizacaoAutomatica("Orvek_Update", "3.0.0.1")) << "nothing sets the Tag";
    ASSERT_EQ(janela.TitulosModais.size(), 1u);
    EXPECT_EQ(janela.TitulosModais[0], "Atualização automática");

    janela.Tag = 1;
    api.script("/up/VersaoSistema/Versao", {ScriptedResponse::wrapped(json::array({versao}))});
    EXPECT_TRUE(form.AtualizacaoAutomatica("Orvek_Update", "3.0.0.1"));
    EXPECT_TRUE(api.requestsTo("/ftp/kit/Orvek_Update.zip").empty()) << "the routine downloads nothing";

    // Nothing found, or an error: no form.
    const ScriptedResponse semArquivo[] = {ScriptedResponse::wrapped(json::array()),
                                           ScriptedResponse::error(500, "Erro", "falhou"),
                                           {200, "{\"value\": [", "application/json"}};
    for (const auto& resposta : semArquivo) {
        api.script("/up/VersaoSistema/Versao", {resposta});
        EXPECT_FALSE(form.AtualizacaoAutomatica("Orvek_Update", "3.0.0.1"));
    }
    EXPECT_EQ(janela.TitulosModais.size(), 2u);
}

} // namespace
