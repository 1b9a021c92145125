// Tests of the package installation: the installed version, the target folder,
// ZIPs that cannot be unpacked or would leave their folder, a copy that fails
// in the middle, and the signature rule.
#include "update_service/orvek_update_pacote.h"

#include <gtest/gtest.h>

#include "foundation/orvek_util_ini.h"
#include "testing/chave_assinatura_teste.h"
#include "testing/failing_file_operations.h"
#include "update_service/orvek_update_pacote_fixture.h"

namespace {
namespace fs = std::filesystem;
using Chave = orvek::testing::ChaveAssinaturaTeste;
using Lista = std::vector<std::string>;
using Mapa = std::map<std::string, std::string>;

// The shared folder of a package is PastaAtualiza plus its descricao, so this must follow the
// fixture's kPastaAtualiza and the name "Bom".
constexpr const char* kPastaBom = "C:\\REZ7\\VELTRA\\SERVER\\UPDATEPACK\\Bom\\";

using OrvekUpdatePacoteInstalacaoTest = OrvekUpdatePacoteFixture;

TEST_F(OrvekUpdatePacoteInstalacaoTest, InstalledVersion)
{
    root.writeFile("C:\\V\\versao.ini", "[Pacote]\r\nVersao=5\r\n");
    root.writeFile("C:\\V\\OUTRA.INI", "[Outra]\r\nVersao=5\r\n");
    root.writeFile("C:\\V\\lib.dll", "sem recurso de versão");
    root.writeFile("C:\\V\\prog.exe", orvek::testing::readFile(ORVEK_UPDATE_SERVICE_EXE)); // 3.0.0.1
    // With no readable version, criar decides: false yields the package's own 9, which counts as
    // up to date and skips the installation; true yields 0, which is below 9 and lets it install.
    // OUTRA.INI has a Versao, but under another section, so it also yields 0.
    struct Caso {
        const char* arquivo;
        bool criar;
        std::int32_t esperado;   // the package's own version is 9
    } casos[] = {
        {"falta.ini", false, 9}, {"falta.ini", true, 0}, {"versao.ini", false, 5}, {"VERSAO.INI", true, 5},
        {"OUTRA.INI", true, 0},  {"lib.dll", false, 9},  {"lib.dll", true, 0},     {"prog.exe", false, 3001},
    };
    // The record is filled by hand, with no table or API involved, so only VersaoInstalada is
    // under test.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.arquivo + std::string(c.criar ? " criar" : ""));
        TVersao_Pacote p;
        p.versao = 9;
        p.caminho = "C:\\V\\";
        p.arq_versao = c.arquivo;
        p.criar = c.criar;
        EXPECT_EQ(TOrvek_UpdatePacote::VersaoInstalada(p), c.esperado);
    }
}

TEST_F(OrvekUpdatePacoteInstalacaoTest, TargetFolderOfTheDefaultPointOfSaleGoesToTheConfiguredOne)
{
    // The default folder is recognised in any letter case and replaced by the configured one, and
    // an empty setting replaces nothing. In the last case a blind replacement would double the
    // subfolder, giving C:\SISTEMAS\PDVORVEK\LOJA\LOJA\X\.
    struct Caso {
        const char* pdv;
        const char* caminho;
        const char* esperado;
    } casos[] = {
        {"C:\\LOJA\\PDV\\", "c:\\sistemas\\pdvorvek\\plugins\\", "C:\\LOJA\\PDV\\PLUGINS\\"},
        {"C:\\LOJA\\PDV\\", "C:\\OUTRO\\", "C:\\OUTRO\\"},
        {"", "c:\\sistemas\\pdvorvek\\x\\", "C:\\SISTEMAS\\PDVORVEK\\X\\"},
        // Already aimed at the configured folder: only upper-cased.
        {"C:\\SISTEMAS\\PDVORVEK\\LOJA\\", "C:\\SISTEMAS\\PDVORVEK\\LOJA\\x\\", "C:\\SISTEMAS\\PDVORVEK\\LOJA\\X\\"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho);
        // AjustaCaminho takes the folder from the singleton, so it has to be set before each call.
        TOrvek_UpdateConfig::GetInstance().SetPathPDV(c.pdv);
        EXPECT_EQ(TOrvek_UpdatePacote::AjustaCaminho(c.caminho), c.esperado);
    }

    // Installed there, while the table keeps the text the API sent.
    TOrvek_UpdateConfig::GetInstance().SetPathPDV(kPastaPDV);
    auto p = Pacote(1, 1, "Bom", "bom.zip");
    p["caminho"] = "C:\\SISTEMAS\\PDVORVEK\\Plugins\\";
    Pacotes({p});
    Servir("bom.zip", Zip({{"c.txt", "c"}}));
    EXPECT_EQ(Rodar(), Lista{});
    EXPECT_EQ(Arquivos("C:\\LOJA\\PDV\\PLUGINS\\").at("c.txt"), "c");
    // GravaPacoteBD stores the path as received and LerLinha adjusts it on reading, so the two
    // tables show different folders for the same package.
    EXPECT_EQ(Linhas("SELECT caminho FROM orvekupdate_pacote"),
              (std::vector<std::vector<std::string>>{{"C:\\SISTEMAS\\PDVORVEK\\Plugins\\"}}));
    EXPECT_EQ(Linhas("SELECT destino FROM orvekupdate_atualizacao"),
              (std::vector<std::vector<std::string>>{{"C:\\LOJA\\PDV\\PLUGINS\\"}}));
}

// Without versao.ini and with criar false, the installed version is taken to be the package's own:
// 1 >= 1 ends AtualizaPacoteLocal before anything is copied, executed or recorded.
TEST_F(OrvekUpdatePacoteInstalacaoTest, CriarFalseWithoutVersionFileInstallsNothing)
{
    auto p = Pacote(1, 1, "Bom", "bom.zip");
    p["criar"] = false;
    Pacotes({p});
    Servir("bom.zip", Zip({{"c.txt", "c"}}));
    EXPECT_EQ(Rodar(), Lista{});
    EXPECT_FALSE(fs::exists(root.native(kDestino)));
    EXPECT_EQ(Instalacoes(), 0u);
    // The package is still kept in the shared folder for the stations that have it.
    EXPECT_EQ(Arquivos(kPastaBom).size(), 2u);
}

// The ZIP and its unpack folder lie side by side in the work folder. "Tabela.ZIP" and "tabela.zip"
// differ only in case, so the folder becomes "Tabela.ZIP_unzip"; otherwise both would claim one
// name.
TEST_F(OrvekUpdatePacoteInstalacaoTest, ANameEqualToTheZipNameIsInstalled)
{
    Pacotes({Pacote(1, 1, "Tabela.ZIP", "tabela.zip")});
    Servir("tabela.zip", Zip({{"c.txt", "c"}}));
    EXPECT_EQ(Rodar(), Lista{});
    EXPECT_EQ(Arquivos(kDestino).at("c.txt"), "c");
    EXPECT_TRUE(TrabalhoVazio());
}

// Files are copied from the top level of the unpack folder only. An empty copy list is not a
// failure, so the version INI and the installation row are still written.
TEST_F(OrvekUpdatePacoteInstalacaoTest, AZipWithOnlyASubFolderCopiesNothingButIsStillRecorded)
{
    Pacotes({Pacote(1, 1, "Bom", "bom.zip")});
    Servir("bom.zip", Zip({{"sub/c.txt", "c"}}));
    EXPECT_EQ(Rodar(), Lista{});
    // Comparing the whole map also proves that sub/c.txt did not arrive.
    EXPECT_EQ(Arquivos(kDestino), (Mapa{{"versao.ini", "[Pacote]\r\nVersao=1\r\n"}}));
    EXPECT_EQ(Instalacoes(), 1u);
    EXPECT_TRUE(TrabalhoVazio());
}

// ZIPs that cannot be unpacked: reported, the cached ZIP dropped so that it is
// fetched again, nothing written into the target folder, no installation row.
TEST_F(OrvekUpdatePacoteInstalacaoTest, AZipThatCannotBeUnpackedIsDroppedAndFetchedAgain)
{
    // The zip-slip case puts a harmless entry before the escaping one, so it also shows that a
    // partly readable ZIP brings nothing into the target.
    struct Caso {
        const char* nome;
        std::string conteudo;
    } casos[] = {
        {"corrupt", "isto não é um zip"},
        {"empty file", ""},
        {"zip-slip", Zip({{"ok.txt", "ok"}, {"../../fora.txt", "fora"}})},
        {"absolute entry", Zip({{"/etc/fora.txt", "fora"}})},
    };
    int id = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new id and url per case keep the request counts below separate.
        const std::string url = "ruim" + std::to_string(++id) + ".zip";
        Pacotes({Pacote(id, 1, "Ruim", url)});
        Servir(url, c.conteudo);
        const Lista erros = Rodar();
        const std::string temp = TOrvek_UpdatePacote::PastaTemp();
        ASSERT_EQ(erros.size(), 1u) << ::testing::PrintToString(erros);
        // The CR LF after the path belongs to the check: the message has it only when unpacking
        // threw, because a plain false result ends at the file name.
        EXPECT_EQ(erros[0].rfind("[AtualizaPacoteLocal] Não foi possivel descompactar o arquivo: " + temp + url + "\r\n",
                                 0),
                  0u)
            << erros[0];
        EXPECT_FALSE(fs::exists(root.native(kDestino)));
        EXPECT_FALSE(fs::exists(root.native("C:\\REZ7\\VELTRA\\SERVER\\UPDATEPACK\\Ruim\\" + url)));
        EXPECT_FALSE(fs::exists(root.native("C:\\Windows\\fora.txt")));
        EXPECT_TRUE(TrabalhoVazio());
        EXPECT_EQ(Instalacoes(), 0u);
        // The next cycle downloads it again (its ZIP is missing from the folder).
        const size_t pedidos = api.requestsTo("/ftp/OrvekUpdate/Pacotes/" + url).size();
        (void)Rodar();
        // The second run fails as well and its errors are ignored; what matters is exactly one
        // more request for the ZIP.
        EXPECT_EQ(api.requestsTo("/ftp/OrvekUpdate/Pacotes/" + url).size(), pedidos + 1);
        // Active rows are what the installation loop works through, so a leftover one could add
        // its error to the next case, which expects exactly one.
        con->execute("DELETE FROM orvekupdate_pacote");
    }
}

TEST_F(OrvekUpdatePacoteInstalacaoTest, AFailedCopyPutsThePackageBackAndTheNextOneGoesOn)
{
    // The old content gives the rollback something to restore, and the later successful run
    // something to back up.
    root.writeFile(std::string(kDestino) + "a.txt", "a antigo");
    auto p1 = Pacote(1, 1, "Um", "um.zip");
    auto p2 = Pacote(2, 1, "Dois", "dois.zip");
    // A folder of its own keeps the second package's files out of the exact comparison of the
    // first target.
    p2["caminho"] = "C:\\ORVEK\\OUTRA\\";
    Pacotes({p1, p2});
    Servir("um.zip", Zip({{"a.txt", "a novo"}, {"b.txt", "b novo"}, {"z.txt", "z"}}));
    Servir("dois.zip", Zip({{"d.txt", "d"}}));
    Lista erros;
    {
        // The fault lasts only for this block, so the later run works with normal file operations.
        orvek::testing::FailingFileOperations falhas;
        // The pattern matches the staged name of z.txt in the first target, so a.txt, b.txt and
        // the second package are not hit directly. Package 1 must still be undone as a whole.
        falhas.failOn(orvek::testing::FailingFileOperations::Op::kMove, "TABELAS/.z.txt.");
        erros = Rodar();
    }
    // One error and not two: each package has its own try block, so the first failure does not
    // stop the second.
    ASSERT_EQ(erros.size(), 1u) << ::testing::PrintToString(erros);
    EXPECT_EQ(erros[0].rfind("[AtualizaPacoteLocal] Erro ao copiar arquivo: ", 0), 0u) << erros[0];
    EXPECT_NE(erros[0].find("Arquivos desta instalação restaurados dos backups .old"), std::string::npos) << erros[0];
    // Nothing of package 1 is half installed; package 2 is.
    EXPECT_EQ(Arquivos(kDestino), (Mapa{{"a.txt", "a antigo"}}));
    EXPECT_EQ(Arquivos("C:\\ORVEK\\OUTRA\\").at("d.txt"), "d");
    EXPECT_EQ(Linhas("SELECT descricao FROM orvekupdate_atualizacao"),
              (std::vector<std::vector<std::string>>{{"Dois"}}));
    EXPECT_TRUE(TrabalhoVazio());

    // The next cycle installs it.
    EXPECT_EQ(Rodar(), Lista{});
    // The failed run left no versao.ini, so the installed version still read as 0 and the package
    // was tried again. The backup takes the name a.old, replacing the extension, and stays after
    // success.
    EXPECT_EQ(Arquivos(kDestino).at("a.txt"), "a novo");
    EXPECT_EQ(Arquivos(kDestino).at("a.old"), "a antigo");
}

// The first run is needed to fill the table, since the second one does not synchronise.
TEST_F(OrvekUpdatePacoteInstalacaoTest, AMissingSharedZipIsReported)
{
    Pacotes({Pacote(1, 1, "Bom", "bom.zip")});
    Servir("bom.zip", Zip({{"c.txt", "c"}}));
    ASSERT_EQ(Rodar(), Lista{});
    // Removing the target also removes versao.ini. With it in place, 1 >= 1 would return before
    // the shared ZIP is looked for.
    fs::remove_all(root.native(kDestino));
    fs::remove(root.native(std::string(kPastaBom) + "bom.zip"));
    // With origin 1 the stage installs from the shared folder without fetching; with 0 it would
    // download the missing ZIP again and no error would appear.
    TOrvek_UpdateConfig::GetInstance().SetOrigem(1);
    EXPECT_EQ(Rodar(), (Lista{"[AtualizaPacoteLocal] Arquivo não contrato em: " + std::string(kPastaBom) + "bom.zip"}));
}


// Repeats the fixture with a public key configured, which switches the signature checks on for
// each test of the class.
class OrvekUpdatePacoteAssinaturaTest : public OrvekUpdatePacoteFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it configures the API double and the settings that
        // the following lines build on.
        OrvekUpdatePacoteFixture::SetUp();
        // The empty file is written first to create the folder and obtain its native path; the key
        // then goes into that path.
        const fs::path publica = root.writeFile("C:\\chaves\\publica.pem", "");
        chave.GravarPublica(publica);
        root.setDeploy("Seguranca", "ChavePublica", publica.string());
        Pacotes({Pacote(1, 1, "Bom", "bom.zip")});
    }

    Chave chave;
    // Built once, so the bytes signed, served and compared are the same.
    const std::string zip = Zip({{"c.txt", "c assinado"}});
};

TEST_F(OrvekUpdatePacoteAssinaturaTest, ASignedPackageIsStoredWithItsSignatureAndInstalled)
{
    Servir("bom.zip", zip);
    Servir("bom.zip.sig", chave.Assinar(zip));
    EXPECT_EQ(Rodar(), Lista{});
    // Assinar is called again for the expected value, so the test relies on equal input giving an
    // equal signature.
    EXPECT_EQ(Arquivos(kPastaBom),
              (Mapa{{"Bom.ini", "[Pacote]\r\nVersao=1\r\n"}, {"bom.zip", zip}, {"bom.zip.sig", chave.Assinar(zip)}}));
    EXPECT_EQ(Arquivos(kDestino).at("c.txt"), "c assinado");
    EXPECT_TRUE(TrabalhoVazio());

    // The same list again: the cached ZIP still verifies, nothing is fetched.
    const size_t downloads = Downloads();
    EXPECT_EQ(Rodar(), Lista{});
    EXPECT_EQ(Downloads(), downloads);

    // A ZIP replaced in the shared folder is not installed, and the
    // synchronising station fetches the signed one again.
    fs::remove_all(root.native(kDestino));
    // The replacement is a valid ZIP that would unpack without trouble, so only the signature can
    // stop it.
    root.writeFile(std::string(kPastaBom) + "bom.zip", Zip({{"c.txt", "trocado"}}));
    // Origin 1 keeps the stage from replacing the altered ZIP before the installation step meets
    // it. Going back to 0 below lets the synchronisation repair it.
    TOrvek_UpdateConfig::GetInstance().SetOrigem(1);
    const Lista erros = Rodar();
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].rfind("[AtualizaPacoteLocal] Assinatura do pacote recusada: " + std::string(kPastaBom), 0), 0u)
        << erros[0];
    EXPECT_FALSE(fs::exists(root.native(kDestino)));
    TOrvek_UpdateConfig::GetInstance().SetOrigem(0);
    EXPECT_EQ(Rodar(), Lista{});
    EXPECT_EQ(Arquivos(kDestino).at("c.txt"), "c assinado");
}

TEST_F(OrvekUpdatePacoteAssinaturaTest, AMissingOrBadSignatureKeepsThePackageOut)
{
    // A missing signature and a wrong one have different messages. The third case is well formed
    // but made over other bytes, so it fails on content and not on form.
    struct Caso {
        const char* nome;
        bool servir;
        std::string assinatura;
        const char* linha;
    } casos[] = {
        {"no signature", false, "", "[AtualizaPacoteBD] Assinatura do pacote não encontrada: bom.zip.sig"},
        {"bad signature", true, std::string(64, 'x'), "[AtualizaPacoteBD] Assinatura do pacote recusada (Bom): "},
        {"signature of another file", true, chave.Assinar("outro"),
         "[AtualizaPacoteBD] Assinatura do pacote recusada (Bom): "},
    };
    Servir("bom.zip", zip);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh scenario for each case, so a signature served for the previous one is not
        // carried over.
        api.setScenario([this] {
            auto s = orvek::testing::ApiScenario::exampleDeploy();
            s.pacotes = {Pacote(1, 1, "Bom", "bom.zip")};
            s.arquivos["OrvekUpdate/Pacotes/bom.zip"] = zip;
            return s;
        }());
        if (c.servir)
            Servir("bom.zip.sig", c.assinatura);
        const Lista erros = Rodar();
        ASSERT_FALSE(erros.empty());
        // Only the last line is compared, and only its start, since the reason that follows may
        // vary. The assertion above keeps back() from being called on an empty list.
        EXPECT_EQ(erros.back().rfind(c.linha, 0), 0u) << ::testing::PrintToString(erros);
        // The refusal comes in the synchronisation step, so neither the shared folder nor the
        // table receives the package and the installation loop has nothing to pick up.
        EXPECT_TRUE(Arquivos(kPastaBom).empty());
        EXPECT_EQ(Linhas("SELECT id FROM orvekupdate_pacote").size(), 0u);
        EXPECT_FALSE(fs::exists(root.native(kDestino)));
        EXPECT_TRUE(TrabalhoVazio());
    }
}

} // namespace
