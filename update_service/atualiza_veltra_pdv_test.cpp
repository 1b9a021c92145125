// Tests of the point-of-sale and back-office product update against the API
// test double, with real files, ZIP packages and a real SQLite Config.db.
#include "update_service/atualiza_veltra_pdv.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/dm_dados.h"
#include "foundation/versionamento_sistema.h"
#include "platform/database_connection.h"
#include "platform/database_value.h"
#include "platform/stop_request.h"
#include "testing/failing_file_operations.h"
#include "update_service/atualiza_veltra_pdv_fixture.h"
#include "update_service/texto_ciclo.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using orvek::testing::readFile;

using AtualizaVeltraPDVTest = AtualizaVeltraPDVFixture;

TEST_F(AtualizaVeltraPDVTest, InstallsANewPointOfSaleVersionAndItsRow)
{
    const auto dataAntes = TVersionamentoSistema::RetornarDataExe(kExePDV);
    root.writeFile(std::string(kCache) + "PDV_300.zip", "pacote anterior");
    api.serveFile(kCaminhoPDV, Zip({{"PDV.exe", "pdv novo"}, {"lib.dll", "lib nova"}, {"novo.txt", "n"},
                                    {"sub/fora.txt", "sub-folders are not copied"}}));

    ASSERT_TRUE(AtualizarPDV()) << ::testing::PrintToString(logs);
    EXPECT_EQ(exe, kExePDV);
    // Version and date of the executable as it was before the update.
    EXPECT_EQ(versao, "3.0.0.1");
    EXPECT_DOUBLE_EQ(data, dataAntes);

    const auto arquivos = Arquivos(kProgramas);
    EXPECT_EQ(arquivos.size(), 5u);
    EXPECT_EQ(arquivos.at("PDV.exe"), "pdv novo");
    EXPECT_EQ(arquivos.at("PDV.old"), kOriginal);
    EXPECT_EQ(arquivos.at("lib.dll"), "lib nova");
    EXPECT_EQ(arquivos.at("lib.old"), "lib antiga");
    EXPECT_EQ(arquivos.at("novo.txt"), "n");
    // The package folder holds exactly the package just downloaded.
    const auto cache = Arquivos(kCache);
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.begin()->first, "PDV_310.zip");
    EXPECT_TRUE(TrabalhoVazio());

    const auto dados = api.requestsTo("/api/VersaoSistema/Dados");
    ASSERT_EQ(dados.size(), 1u);
    EXPECT_EQ(dados[0].json()["Sistema"], "PDVORVEK");
    EXPECT_EQ(dados[0].json()["CNPJ"], kCNPJ);
    EXPECT_EQ(dados[0].json()["Versao"], "3.0.0.1");
    EXPECT_EQ(Pedidos("/ftp/pdv/PDV_310.zip"), 1u);
    EXPECT_TRUE(logs.empty()) << ::testing::PrintToString(logs);

    // The cycle records the installation through the data module.
    TDMDados dm;
    dm.FServidorIni = TDMDados::kSQLite;
    dm.SetFonteIdentidade([] { return TIdentidadeEstacao{"CAIXA01", "", "", "", "SER-1", ""}; });
    dm.SetFonteVersao([] { return std::string("3.0.0.1"); });
    ASSERT_EQ(dm.Conectar(), "");
    ASSERT_EQ(dm.GravarAtualizacaoBD(
                  {"PDVORVEK", TextoCiclo::NomeArquivo(exe), TextoCiclo::PastaArquivo(exe), versao, data}),
              "");
    dm.Desconectar();
    orvek::platform::DatabaseConnection outro;
    outro.params().set("DriverID", "SQLite");
    outro.params().set("Database", TDMDados::kConfigDb);
    const auto linhas =
        outro.execute("SELECT descricao, arquivo, destino, arq_versao, estacao FROM orvekupdate_atualizacao").rows;
    ASSERT_EQ(linhas.size(), 1u);
    std::vector<std::string> linha;
    for (const auto& v : linhas[0])
        linha.push_back(orvek::platform::valueAsString(v));
    EXPECT_EQ(linha, (std::vector<std::string>{"PDVORVEK", "PDV.exe", kProgramas, "3.0.0.1", "CAIXA01"}));
}

TEST_F(AtualizaVeltraPDVTest, TakesThePackageFromTheSharedFolderWithoutDownloading)
{
    const std::string pacote = Zip({{"PDV.exe", "pdv da pasta"}});
    root.writeFile(std::string(kCache) + "PDV_310.zip", pacote);
    root.writeFile(std::string(kCache) + "outro.txt", "fica");

    ASSERT_TRUE(AtualizarPDV());
    EXPECT_EQ(readFile(root.native(kExePDV)), "pdv da pasta");
    EXPECT_EQ(Pedidos("/ftp/pdv/PDV_310.zip"), 0u);
    // The package folder is left as it was.
    EXPECT_EQ(Arquivos(kCache), (std::map<std::string, std::string>{{"PDV_310.zip", pacote}, {"outro.txt", "fica"}}));
    EXPECT_TRUE(TrabalhoVazio());
}

TEST_F(AtualizaVeltraPDVTest, ACachedPackageThatDoesNotUnpackIsDroppedAndDownloadedAgain)
{
    const std::string bom = Zip({{"PDV.exe", "pdv baixado"}});
    const std::string escape = Zip({{"PDV.exe", "mal"}, {"../../../../evil.exe", "mal"}});
    const struct {
        const char* nome;
        std::string cache;
    } casos[] = {
        {"not a ZIP", "isto não é um zip"},
        {"empty", ""},
        {"truncated", bom.substr(0, bom.size() / 2)},
        {"entry climbing out", escape},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        root.writeFile(kExePDV, original);
        root.writeFile(std::string(kCache) + "PDV_310.zip", c.cache);
        api.serveFile(kCaminhoPDV, bom);
        logs.clear();
        const size_t pedidos = Pedidos("/ftp/pdv/PDV_310.zip");

        ASSERT_TRUE(AtualizarPDV());
        EXPECT_EQ(readFile(root.native(kExePDV)), "pdv baixado");
        EXPECT_EQ(Pedidos("/ftp/pdv/PDV_310.zip"), pedidos + 1);
        // The package folder now holds the package that unpacks.
        EXPECT_EQ(Arquivos(kCache), (std::map<std::string, std::string>{{"PDV_310.zip", bom}}));
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].rfind("[baixarAtualizar] Pacote da pasta de pacotes não descompacta, baixando de novo: " +
                                    std::string(kCache) + "PDV_310.zip",
                                0),
                  0u)
            << logs[0];
        EXPECT_TRUE(TrabalhoVazio());
    }

    // When the download does not unpack either, the error is raised and the
    // bad copy is gone all the same: the next cycle downloads again.
    root.writeFile(std::string(kCache) + "PDV_310.zip", "ruim");
    api.serveFile(kCaminhoPDV, "também ruim");
    const auto antes = Arquivos(kProgramas);
    EXPECT_THROW(AtualizarPDV(), std::runtime_error);
    EXPECT_EQ(Arquivos(kProgramas), antes);
    EXPECT_TRUE(Arquivos(kCache).empty());
    EXPECT_TRUE(TrabalhoVazio());
}

TEST_F(AtualizaVeltraPDVTest, AStopDuringTheUnpackKeepsTheCachedPackage)
{
    // A good package in the shared folder, whose unpack a stop of the service
    // ends after its first file: that says nothing of the package, which the
    // other stations still use, so it stays.
    const std::string pacote = Zip({{"PDV.exe", "pdv da pasta"}, {"PDV.dll", "biblioteca"}});
    root.writeFile(std::string(kCache) + "PDV_310.zip", pacote);
    const size_t pedidos = Pedidos("/ftp/pdv/PDV_310.zip");
    {
        orvek::testing::FailingFileOperations ops;
        // The first file created is the unpack's first (the package comes from the folder).
        ops.beforeEachCall([](int, orvek::testing::FailingFileOperations::Op op, const std::filesystem::path&) {
            if (op == orvek::testing::FailingFileOperations::Op::kCreateFile)
                orvek::platform::requestStop();
        });
        try {
            AtualizarPDV();
        } catch (const std::exception&) {
            // the stage ends either way
        }
        orvek::platform::resetStopRequest();
    }
    EXPECT_EQ(readFile(root.native(kExePDV)), original);
    EXPECT_EQ(Pedidos("/ftp/pdv/PDV_310.zip"), pedidos);
    EXPECT_EQ(Arquivos(kCache), (std::map<std::string, std::string>{{"PDV_310.zip", pacote}}));
}

TEST_F(AtualizaVeltraPDVTest, InstallsTheBackOfficeFromAnAbsoluteAddressWithoutCache)
{
    const std::string absoluto = api.url("/ftp/veltra/VELTRA_31.zip");
    Versoes({Versao("VELTRA", "3.1.0.0", absoluto)});
    api.serveFile("veltra/VELTRA_31.zip", Zip({{"VELTRA.exe", "veltra novo"}}));

    exe = "ignorado";
    ASSERT_TRUE(Novo().AtualizarVeltra(kCNPJ, exe, versao, data)) << ::testing::PrintToString(logs);
    EXPECT_EQ(exe, std::string(kPastaVeltra) + "VELTRA.exe");
    EXPECT_EQ(versao, "3.0.0.1");
    EXPECT_EQ(readFile(root.native(exe)), "veltra novo");
    EXPECT_EQ(Arquivos(kPastaVeltra).at("VELTRA.old"), kOriginal);
    EXPECT_EQ(api.requestsTo("/api/VersaoSistema/Dados").at(0).json()["Sistema"], "VELTRA");
    EXPECT_TRUE(Arquivos("C:\\REZ7\\VELTRA\\SERVER\\UPDATEPACK\\").empty());
    EXPECT_TRUE(TrabalhoVazio());

    // Update origin local network: only the installed server program is read.
    std::string v;
    orvek::platform::DateTime d = 0;
    ASSERT_TRUE(TAtualizaVeltraPDV::LerVersaoVeltraServidor(v, d));
    EXPECT_EQ(v, "");  // the new "program" has no version resource
    EXPECT_GT(d, 0);
    fs::remove(root.native(exe));
    v = "antes";
    EXPECT_FALSE(TAtualizaVeltraPDV::LerVersaoVeltraServidor(v, d));
    EXPECT_EQ(v, "antes");
}

TEST_F(AtualizaVeltraPDVTest, NothingToInstallGivesFalseAndTouchesNothing)
{
    struct Caso {
        const char* nome;
        std::vector<json> versoes;
        const char* pastaPDV;
        bool apagarExe;
        bool senhaErrada;
        size_t pedidosDados;
    } casos[] = {
        {"unchanged version", {Versao("PDVORVEK", "3.0.0.1", kCaminhoPDV)}, kPastaPDV, false, false, 1},
        {"no answer object", {}, kPastaPDV, false, false, 1},
        {"null download path", {Versao("PDVORVEK", "3.1.0.0", nullptr)}, kPastaPDV, false, false, 1},
        {"blank download path", {Versao("PDVORVEK", "3.1.0.0", "  ")}, kPastaPDV, false, false, 1},
        {"failed log-in", {Versao("PDVORVEK", "3.1.0.0", kCaminhoPDV)}, kPastaPDV, false, true, 0},
        {"empty folder: no request", {Versao("PDVORVEK", "3.1.0.0", kCaminhoPDV)}, "", false, false, 0},
        {"no executable: no request", {Versao("PDVORVEK", "3.1.0.0", kCaminhoPDV)}, kPastaPDV, true, false, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Versoes(c.versoes);
        root.writeFile(kExePDV, original);
        if (c.apagarExe)
            fs::remove(root.native(kExePDV));
        root.setDeploy("ApiAtualizacao", "Senha", c.senhaErrada ? "senha-errada-secreta" : "teste-senha-api");
        const auto antes = Arquivos(kProgramas);
        const size_t dadosAntes = Pedidos("/api/VersaoSistema/Dados");
        const size_t loginAntes = Pedidos("/api/LoginService/Login");
        logs.clear();

        exe = c.pastaPDV;
        EXPECT_FALSE(Novo().AtualizarPDV(kCNPJ, kCache, exe, versao, data));
        EXPECT_EQ(Arquivos(kProgramas), antes);
        EXPECT_EQ(Pedidos("/api/VersaoSistema/Dados") - dadosAntes, c.pedidosDados);
        EXPECT_EQ(Pedidos("/ftp/pdv/PDV_310.zip"), 0u);
        if (c.senhaErrada) {
            // Logged, not silent, and without the password.
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_NE(logs[0].find("[buscarVersaoAPI] Falha no login"), std::string::npos) << logs[0];
            EXPECT_EQ(logs[0].find("senha-errada-secreta"), std::string::npos) << logs[0];
        } else {
            EXPECT_TRUE(logs.empty()) << ::testing::PrintToString(logs);
        }
        if (std::string(c.pastaPDV).empty()) {
            EXPECT_EQ(Pedidos("/api/LoginService/Login"), loginAntes);
        }
    }
}

TEST_F(AtualizaVeltraPDVTest, ABlankCNPJIsRefusedBeforeAnything)
{
    for (const char* cnpj : {"", "   "}) {
        SCOPED_TRACE(cnpj);
        exe = kPastaPDV;
        try {
            Novo().AtualizarPDV(cnpj, kCache, exe, versao, data);
            ADD_FAILURE() << "a blank CNPJ must raise";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Informe o CNPJ para atualizar");
        }
        EXPECT_THROW(Novo().AtualizarVeltra(cnpj, exe, versao, data), std::runtime_error);
    }
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(AtualizaVeltraPDVTest, ABadPackageIsRefusedAndNothingIsReplaced)
{
    struct Caso {
        const char* nome;
        json caminho;          // the download path the API names
        const char* servido;   // "": nothing is served (404)
        std::string zip;
        std::string mensagem;  // the start of the raised message
    };
    const std::string unpack =
        "[DesCompactarAll] C:\\Windows\\Temp\\Orvek_Update\\PDV_310.zip -> C:\\SISTEMAS\\PDVORVEK\\PROGRAMS\\: ";
    const Caso casos[] = {
        {"404", kCaminhoPDV, "", "", "[baixarAtualizar] não foi possivel baixar/copiar o arquivo: pdv/PDV_310.zip"},
        // An address with user information: the message shows it without them
        // (nothing listens on port 9 of this machine).
        {"credentials in the address", "http://conta:segredo-ftp@127.0.0.1:9/pdv/PDV_310.zip", "", "",
         "[baixarAtualizar] não foi possivel baixar/copiar o arquivo: http://127.0.0.1:9/pdv/PDV_310.zip"},
        {"corrupt ZIP", kCaminhoPDV, "pdv/PDV_310.zip", "isto não é um zip", unpack + "arquivo ZIP inválido ou danificado"},
        {"empty file", kCaminhoPDV, "pdv/PDV_310.zip", "", unpack + "arquivo ZIP inválido ou danificado"},
        {"zip-slip", kCaminhoPDV, "pdv/PDV_310.zip", Zip({{"PDV.exe", "mal"}, {"../../../../evil.exe", "mal"}}),
         unpack + "entrada \"../../../../evil.exe\" recusada"},
        {"bad name inside", kCaminhoPDV, "pdv/PDV_310.zip", Zip({{"PDV.exe", "mal"}, {"ab:c.dll", "mal"}}),
         "[baixarAtualizar] Nome de arquivo inválido no pacote PDV_310.zip: \"ab:c.dll\""},
        {"name ends in a slash", "pdv/", "", "", "[baixarAtualizar] Nome de arquivo inválido no caminho de download"},
        {"name is ..", "pdv/..", "", "", "[baixarAtualizar] Nome de arquivo inválido no caminho de download"},
        {"name with a drive", "pdv/C:PDV.zip", "", "", "[baixarAtualizar] Nome de arquivo inválido no caminho"},
        {"control character", "pdv/PDV\x01.zip", "", "", "[baixarAtualizar] Nome de arquivo inválido no caminho"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Versoes({Versao("PDVORVEK", "3.1.0.0", c.caminho)});
        if (*c.servido)
            api.serveFile(c.servido, c.zip);
        const auto antes = Arquivos(kProgramas);
        try {
            AtualizarPDV();
            ADD_FAILURE() << "a bad package must raise";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.mensagem, 0), 0u) << e.what();
        }
        EXPECT_EQ(Arquivos(kProgramas), antes);
        EXPECT_TRUE(Arquivos(kCache).empty());
        EXPECT_TRUE(TrabalhoVazio());
        for (const auto& e : fs::recursive_directory_iterator(root.root()))
            EXPECT_NE(e.path().filename(), "evil.exe") << e.path();
    }
}

TEST_F(AtualizaVeltraPDVTest, APackageWithOnlySubFoldersInstallsNothing)
{
    api.serveFile(kCaminhoPDV, Zip({{"PROGRAMS/PDV.exe", "pdv"}, {"x/y/lib.dll", "lib"}}));
    const auto antes = Arquivos(kProgramas);
    EXPECT_FALSE(AtualizarPDV());
    EXPECT_EQ(Arquivos(kProgramas), antes);
    // Nothing installed: the package folder is not refreshed either.
    EXPECT_TRUE(Arquivos(kCache).empty());
    EXPECT_TRUE(TrabalhoVazio());
}

TEST_F(AtualizaVeltraPDVTest, AStaleUnpackFolderIsEmptiedFirst)
{
    // Left by an earlier run that was cut short.
    root.writeFile(TAtualizaVeltraPDV::PastaTrabalho() + "PDV_310\\resto.dll", "de antes");
    api.serveFile(kCaminhoPDV, Zip({{"PDV.exe", "pdv novo"}}));
    ASSERT_TRUE(AtualizarPDV());
    EXPECT_FALSE(fs::exists(root.native(std::string(kProgramas) + "resto.dll")));
    EXPECT_TRUE(TrabalhoVazio());
}

} // namespace
