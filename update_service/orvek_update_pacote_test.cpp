// Tests of the package synchronisation against the API test double and a real
// database: new, unchanged, changed and deactivated packages, failed
// downloads and moves, names the kit refuses, and API answers that end the stage.
#include "update_service/orvek_update_pacote.h"

#include <gtest/gtest.h>

#include "foundation/orvek_util_ini.h"
#include "platform/text_case.h"
#include "update_service/orvek_update_pacote_fixture.h"

namespace {
using orvek::testing::ScriptedResponse;
using Tabela = std::vector<std::vector<std::string>>;
using Lista = std::vector<std::string>;

constexpr const char* kPastaMeu = "C:\\REZ7\\VELTRA\\SERVER\\UPDATEPACK\\Meu Pacote\\";

// A new package on both engines: row, shared folder with its version file,
// unpacked files, its program run in the target folder, the installation row.
class OrvekUpdatePacoteNovoTest : public OrvekUpdatePacoteFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { Preparar(GetParam()); }
};

TEST_P(OrvekUpdatePacoteNovoTest, ANewPackageIsStoredInstalledRunAndRecorded)
{
    auto p = Pacote(10, 2, "Meu Pacote", "tabelas/meu_pacote_2.zip");
    p["arq_executar"] = "instalar.sh";
    Pacotes({p});
    const std::string zip = ZipComPrograma();
    Servir("tabelas/meu_pacote_2.zip", zip);

    EXPECT_EQ(Rodar(), Lista{});

    // The log-in, then the list for this customer and station with the token.
    const auto pedidos = api.requestsTo("/api/VersaoSistema/Pacotes");
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].json(), (nlohmann::json{{"CNPJ", kCNPJ}, {"Serial", TMaquinaUtil::Dados().SerialHD}}));
    EXPECT_EQ(pedidos[0].header("Authorization"), "Bearer " + orvek::testing::ApiScenario::exampleDeploy().token);

    EXPECT_EQ(Linhas("SELECT id, versao, descricao, ativo, caminho, arquivo, nr_arquivo, arq_versao, arq_executar, "
                     "criar FROM orvekupdate_pacote"),
              (Tabela{{"10", "2", "Meu Pacote", "T", kDestino, "meu_pacote_2.zip", "1", "versao.ini", "instalar.sh",
                       "T"}}));
    EXPECT_EQ(Linhas("SELECT dt_inc IS NOT NULL, dt_alt IS NULL FROM orvekupdate_pacote"),
              (Tabela{{"1", "1"}}));
    // The version file keeps the blank of the folder name as "_".
    EXPECT_EQ(Arquivos(kPastaMeu), (std::map<std::string, std::string>{{"Meu_Pacote.ini", "[Pacote]\r\nVersao=2\r\n"},
                                                                       {"meu_pacote_2.zip", zip}}));
    const auto instalados = Arquivos(kDestino);
    EXPECT_EQ(instalados.at("tabela.txt"), "tabela nova");
    EXPECT_EQ(TOrvekUtil::LerIntegerIni(std::string(kDestino) + "versao.ini", "Pacote", "Versao", 0), 2);
    EXPECT_TRUE(Aguardar(std::string(kDestino) + "executou")) << "the package's program did not run in its folder";
    EXPECT_EQ(Linhas("SELECT descricao, arquivo, destino, arq_versao, serialhd FROM orvekupdate_atualizacao"),
              (Tabela{{"Meu Pacote", "versao.ini", kDestino, "2", TMaquinaUtil::Dados().SerialHD}}));
    EXPECT_EQ(Linhas("SELECT dt_arquivo IS NOT NULL FROM orvekupdate_atualizacao"),
              (Tabela{{"1"}}));
    EXPECT_TRUE(TrabalhoVazio());

    // The same list again: no download, no write, no installation.
    const size_t downloads = Downloads();
    EXPECT_EQ(Rodar(), Lista{});
    EXPECT_EQ(Downloads(), downloads);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM orvekupdate_pacote WHERE dt_alt IS NOT NULL"), (Tabela{{"0"}}));
    EXPECT_EQ(Instalacoes(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Bancos, OrvekUpdatePacoteNovoTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

using OrvekUpdatePacoteTest = OrvekUpdatePacoteFixture;

TEST_F(OrvekUpdatePacoteTest, ServerChangesUpdateTheRowOnlyWhenTheyMatter)
{
    auto p = Pacote(1, 3, "Tabela", "tabela_3.zip");
    Pacotes({p});
    Servir("tabela_3.zip", Zip({{"a.txt", "a"}}));
    ASSERT_EQ(Rodar(), Lista{});
    const size_t downloads = Downloads();
    const auto dtAlt = [this] { return Linhas("SELECT dt_alt IS NULL FROM orvekupdate_pacote")[0][0] == "1"; };

    // Only the target folder changed, same version: nothing is written.
    p["caminho"] = "C:\\OUTRO\\";
    Pacotes({p});
    EXPECT_EQ(Rodar(), Lista{});
    EXPECT_TRUE(dtAlt());
    EXPECT_EQ(Linhas("SELECT caminho FROM orvekupdate_pacote"), (Tabela{{kDestino}}));

    // Only the program changed: the row is updated (the new target folder with
    // it), nothing downloaded; the package is then installed in that folder.
    p["arq_executar"] = "novo.exe";
    Pacotes({p});
    EXPECT_EQ(Rodar(), Lista{});
    EXPECT_FALSE(dtAlt());
    EXPECT_EQ(Linhas("SELECT arq_executar, caminho FROM orvekupdate_pacote"), (Tabela{{"novo.exe", "C:\\OUTRO\\"}}));
    EXPECT_EQ(Downloads(), downloads);
    EXPECT_EQ(Arquivos("C:\\OUTRO\\").at("a.txt"), "a");
    EXPECT_EQ(Instalacoes(), 2u);

    // Deactivated: "F" once; later lists write nothing; nothing is uninstalled.
    p["ativo"] = false;
    Pacotes({p});
    EXPECT_EQ(Rodar(), Lista{});
    EXPECT_EQ(Linhas("SELECT ativo FROM orvekupdate_pacote"), (Tabela{{"F"}}));
    con->execute("UPDATE orvekupdate_pacote SET dt_alt = NULL");
    EXPECT_EQ(Rodar(), Lista{});
    EXPECT_TRUE(dtAlt());
    EXPECT_EQ(Arquivos(kDestino).at("a.txt"), "a");
    EXPECT_EQ(Downloads(), downloads);

    // A newer version: downloaded again and installed.
    p["ativo"] = true;
    p["versao"] = 4;
    p["caminho"] = kDestino;
    p["url"] = "tabela_4.zip";
    Pacotes({p});
    Servir("tabela_4.zip", Zip({{"a.txt", "a4"}}));
    EXPECT_EQ(Rodar(), Lista{});
    EXPECT_EQ(Arquivos(kDestino).at("a.txt"), "a4");
    EXPECT_EQ(Arquivos(kDestino).at("a.old"), "a");
    EXPECT_EQ(Instalacoes(), 3u);
}

TEST_F(OrvekUpdatePacoteTest, AFailedDownloadOrMoveIsReportedAndTheNextPackageGoesOn)
{
    // Package 1 is not on the download area; package 2's folder in the shared
    // folder is a file; package 3 is fine.
    Pacotes({Pacote(1, 1, "Falta", "falta.zip"), Pacote(2, 1, "Bloqueado", "bloq.zip"),
             Pacote(3, 1, "Bom", "bom.zip")});
    root.writeFile(std::string(kPastaAtualiza) + "Bloqueado", "um arquivo onde devia estar a pasta");
    Servir("bloq.zip", Zip({{"b.txt", "b"}}));
    Servir("bom.zip", Zip({{"c.txt", "c"}}));

    const Lista erros = Rodar();
    ASSERT_EQ(erros.size(), 4u) << ::testing::PrintToString(erros);
    EXPECT_EQ(erros[0], "HTTP/1.1 404 Not Found (falta.zip)");
    EXPECT_EQ(erros[1], "[AtualizaPacoteBD] não foi possivel baixar pacote: falta.zip");
    const std::string temp = TOrvek_UpdatePacote::PastaTemp();
    EXPECT_EQ(erros[2], "[AtualizaPacoteBD] Não possível mover o arquivo: " + temp + "bloq.zip para: " +
                            kPastaAtualiza + "Bloqueado\\bloq.zip");
    EXPECT_NE(erros[3].find("Opção: mDeleteForced"), std::string::npos) << erros[3];
    // Only the good package has a row and is installed.
    EXPECT_EQ(Linhas("SELECT id FROM orvekupdate_pacote"), (Tabela{{"3"}}));
    EXPECT_EQ(Arquivos(kDestino), (std::map<std::string, std::string>{{"c.txt", "c"},
                                                                      {"versao.ini", "[Pacote]\r\nVersao=1\r\n"}}));
    EXPECT_TRUE(TrabalhoVazio());

    // The next cycle tries again: the missing package is fetched once it is there.
    Servir("falta.zip", Zip({{"f.txt", "f"}}));
    std::filesystem::remove(root.native(std::string(kPastaAtualiza) + "Bloqueado"));
    EXPECT_EQ(Rodar(), Lista{});
    EXPECT_EQ(Linhas("SELECT id FROM orvekupdate_pacote ORDER BY id"), (Tabela{{"1"}, {"2"}, {"3"}}));
}

TEST_F(OrvekUpdatePacoteTest, NamesThatAreNotOnePlainNameAreRefused)
{
    struct Caso {
        const char* campo;
        nlohmann::json valor;
    };
    const Caso casos[] = {
        {"descricao", "..\\fora"}, {"descricao", "a/b"},       {"descricao", ""},        {"descricao", "C:x"},
        {"descricao", "linha\r\n[Executar][ERRO] forjada"}, {"descricao", "."},      {"url", "x/.."},          {"url", "pacotes/"},
        {"url", ""},                 {"arq_versao", "..\\versao.ini"}, {"arq_versao", "sub\\versao.ini"},
        // The maker's API speaks Windows paths: a native or relative folder would land outside the drives.
        {"caminho", "/tmp/fora/"},   {"caminho", "PROGRAMAS\\"}, {"caminho", ""},
        // A version the installation row cannot record would be installed and then reported as failed.
        {"versao", 2147483647},      {"versao", 12345678},
    };
    std::vector<nlohmann::json> lista;
    int id = 100;
    for (const Caso& c : casos) {
        ++id;
        auto p = Pacote(id, 1, "Pacote " + std::to_string(id), "p.zip");
        p[c.campo] = c.valor;
        lista.push_back(p);
    }
    lista.push_back(Pacote(1, 1, "Bom", "bom.zip"));
    Pacotes(lista);
    Servir("bom.zip", Zip({{"c.txt", "c"}}));
    Servir("p.zip", Zip({{"x.txt", "x"}}));

    const Lista erros = Rodar();
    ASSERT_EQ(erros.size(), std::size(casos)) << ::testing::PrintToString(erros);
    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(std::string(casos[i].campo) + " = " + casos[i].valor.dump());
        EXPECT_EQ(erros[i].rfind("[AtualizaPacoteBD] Pacote " + std::to_string(101 + i) + " recusado, nome inválido: ", 0),
                  0u)
            << erros[i];
        // The field at fault is named: "url" is the file name of the address.
        const std::string campo = std::string(casos[i].campo) == "url" ? "arquivo" : casos[i].campo;
        EXPECT_NE(erros[i].find(campo + " "), std::string::npos) << erros[i];
        // The server's text cannot start a report line of its own.
        EXPECT_EQ(erros[i].find_first_of("\r\n"), std::string::npos) << erros[i];
    }
    EXPECT_NE(erros[4].find("linha\\x0D\\x0A[Executar]"), std::string::npos) << erros[4];
    // Nothing of a refused package was fetched, stored or written.
    EXPECT_EQ(api.requestsTo("/ftp/OrvekUpdate/Pacotes/p.zip").size(), 0u);
    EXPECT_EQ(Linhas("SELECT id FROM orvekupdate_pacote"), (Tabela{{"1"}}));
    EXPECT_EQ(Arquivos(kPastaAtualiza).size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(root.native("C:\\REZ7\\VELTRA\\SERVER\\fora")));
    EXPECT_FALSE(std::filesystem::exists("/TMP/FORA"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/fora"));

    // A row with such a name, written by someone else, is not installed either.
    con->execute("INSERT INTO orvekupdate_pacote (id, versao, descricao, ativo, caminho, arquivo, nr_arquivo, "
                 "arq_versao, arq_executar, criar) VALUES (7, 1, '..', 'T', 'C:\\ORVEK\\', 'p.zip', 1, 'v.ini', '', "
                 "'T')");
    TOrvek_UpdateConfig::GetInstance().SetOrigem(1);
    EXPECT_EQ(Rodar(), (Lista{"[AtualizaPacoteLocal] Pacote 7 recusado, nome inválido: descricao \"..\""}));
}

// Answers of the API that end the stage: the installation is skipped too.
TEST_F(OrvekUpdatePacoteTest, AFailingOrMalformedApiAnswerEndsTheStage)
{
    // An installable row is waiting; it must not be installed in these runs.
    Pacotes({Pacote(1, 1, "Bom", "bom.zip")});
    Servir("bom.zip", Zip({{"c.txt", "c"}}));
    TOrvek_UpdateConfig::GetInstance().SetOrigem(0);
    ASSERT_EQ(Rodar(), Lista{});
    std::filesystem::remove_all(root.native(kDestino));

    struct Caso {
        const char* nome;
        const char* rota;
        ScriptedResponse resposta;
        const char* mensagem;   // part of the raised message
    };
    const Caso casos[] = {
        {"empty token", "/api/LoginService/Login", ScriptedResponse::wrapped(""),
         "Não foi possivel buscar o token do servidor remoto"},
        {"log-in refused", "/api/LoginService/Login", ScriptedResponse::error(401, "login", "recusado"), "401"},
        {"list not JSON", "/api/VersaoSistema/Pacotes", {200, "{não é json"}, "[VersaoSistema/Pacotes]"},
        {"list of the wrong shape", "/api/VersaoSistema/Pacotes", ScriptedResponse::wrapped(5),
         "[VersaoSistema/Pacotes]"},
        {"member of the wrong type", "/api/VersaoSistema/Pacotes",
         ScriptedResponse::wrapped(nlohmann::json::array({{{"id", "um"}}})), "id"},
        {"server error", "/api/VersaoSistema/Pacotes", ScriptedResponse::error(500, "erro", "falhou"), "500"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        api.script(c.rota, {c.resposta});
        try {
            Rodar();
            ADD_FAILURE() << "the stage must raise";
        } catch (const std::exception& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find(c.mensagem), std::string::npos) << m;
            EXPECT_EQ(m.find(orvek::testing::ApiScenario::exampleDeploy().senha), std::string::npos) << m;
        }
        EXPECT_FALSE(std::filesystem::exists(root.native(kDestino)));
    }
    EXPECT_EQ(Instalacoes(), 1u);
}

TEST_F(OrvekUpdatePacoteTest, OriginLocalNetworkMakesNoRequestAndInstallsFromTheSharedFolder)
{
    Pacotes({Pacote(1, 1, "Bom", "bom.zip")});
    Servir("bom.zip", Zip({{"c.txt", "c"}}));
    ASSERT_EQ(Rodar(), Lista{});
    // Another station of the customer: its target folder is still empty.
    std::filesystem::remove_all(root.native(kDestino));
    const size_t pedidos = api.requests().size();

    TOrvek_UpdateConfig::GetInstance().SetOrigem(1);
    EXPECT_EQ(Rodar(), Lista{});
    EXPECT_EQ(api.requests().size(), pedidos);
    EXPECT_EQ(Arquivos(kDestino).at("c.txt"), "c");
    EXPECT_EQ(Instalacoes(), 2u);

    // No active row: nothing happens, nothing is reported.
    con->execute("UPDATE orvekupdate_pacote SET ativo = 'F'");
    std::filesystem::remove_all(root.native(kDestino));
    EXPECT_EQ(Rodar(), Lista{});
    EXPECT_FALSE(std::filesystem::exists(root.native(kDestino)));
}

// Without the back-office server folder the package folder is "UPDATEPACK\"
// alone: each package says where it could not be put.
TEST_F(OrvekUpdatePacoteTest, APackageFolderWithoutTheServerFolderIsNamedInTheLines)
{
    Pacotes({Pacote(1, 1, "Bom", "bom.zip")});
    Servir("bom.zip", Zip({{"c.txt", "c"}}));
    TOrvek_UpdateConfig::GetInstance().SetPastaAtualiza("UPDATEPACK\\");
    const Lista erros = Rodar();
    ASSERT_EQ(erros.size(), 2u) << ::testing::PrintToString(erros);
    EXPECT_EQ(erros[0], "[AtualizaPacoteBD] Não possível mover o arquivo: " + TOrvek_UpdatePacote::PastaTemp() +
                            "bom.zip para: UPDATEPACK\\Bom\\bom.zip");
    EXPECT_TRUE(Linhas("SELECT id FROM orvekupdate_pacote").empty());
    EXPECT_TRUE(TrabalhoVazio());
}

TEST_F(OrvekUpdatePacoteTest, AnAbsoluteDownloadPathIsFetchedAsItStands)
{
    Pacotes({Pacote(1, 1, "Abs", api.url("/ftp/outro/abs.zip"))});
    api.serveFile("outro/abs.zip", Zip({{"c.txt", "c"}}));
    EXPECT_EQ(Rodar(), Lista{});
    EXPECT_EQ(api.requestsTo("/ftp/outro/abs.zip").size(), 1u);
    EXPECT_EQ(Linhas("SELECT arquivo FROM orvekupdate_pacote"), (Tabela{{"abs.zip"}}));
    EXPECT_EQ(Arquivos(kDestino).at("c.txt"), "c");
}

TEST_F(OrvekUpdatePacoteTest, AddressCredentialsAreHiddenInMessages)
{
    EXPECT_EQ(TOrvek_UpdatePacote::OcultarCredenciais("x https://eu:segredo@host/a.zip (http://h/b)"),
              "x https://***@host/a.zip (http://h/b)");
    auto p = Pacote(1, 1, "Bom", "http://eu:segredo@127.0.0.1:1/bom.zip");
    Pacotes({p});
    const Lista erros = Rodar();
    ASSERT_FALSE(erros.empty());
    for (const std::string& e : erros)
        EXPECT_EQ(e.find("segredo"), std::string::npos) << e;
}

} // namespace
