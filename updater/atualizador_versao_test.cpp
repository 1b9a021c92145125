// Tests of TAtualizadorVersao: the self-update against the API test double,
// with the kit folder checked byte for byte after every failure, and with the
// real service manager for the service it stops and starts again.
#include "updater/atualizador_versao.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "foundation/enviar_email.h"
#include "foundation/registro_servico_atualizacao.h"
#include "platform/network_state.h"
#include "platform/service_registry.h"
#include "platform/win_path.h"
#include "testing/api_test_double.h"
#include "testing/chave_assinatura_teste.h"
#include "testing/child_test.h"
#include "testing/failing_file_operations.h"
#include "testing/fake_mail_transport.h"
#include "testing/programa_com_versao.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_stand_in_service.h"
#include "testing/scoped_tempos_servico.h"
#include "testing/test_files.h"
#include "updater/janela_progresso_fake.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvek::testing::ScriptedResponse;
using orvek::testing::filesBelow;
using orvek::testing::readFile;
using orvek::testing::zipOf;
using orvek::testing::zipOfBytes;

// The Windows form of the kit folder; root.native turns it into the real folder under the test's
// root. The closing separator lets a file name be appended directly.
constexpr const char* kKit = "C:\\ORVEKSISTEMAS\\Orvek_Update\\";

// The two folder states are the same; otherwise the names that differ (the
// contents may be programs, too long to print).
::testing::AssertionResult MesmoKit(const std::map<std::string, std::string>& pAgora,
                                    const std::map<std::string, std::string>& pEsperado)
{
    // The first pass collects files that are new or have other contents, the second those that are
    // missing, marked with "-". With a and b expected and a changed a and a new c found, the text
    // is " a c -b".
    std::string diferentes;
    for (const auto& [nome, texto] : pAgora)
        if (!pEsperado.count(nome) || pEsperado.at(nome) != texto)
            diferentes += " " + nome;
    for (const auto& [nome, texto] : pEsperado)
        if (!pAgora.count(nome))
            diferentes += " -" + nome;
    if (diferentes.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differ:" << diferentes;
}

class AtualizadorVersaoTest : public ::testing::Test {
protected:
    // A skip returns from here early, but gtest still calls TearDown, which therefore has to cope
    // with members that were never set.
    void SetUp() override
    {
        if (!orvek::platform::isConnected())
            GTEST_SKIP() << "the self-update asks nothing without a network interface";
        api.configure(root);
        kit = root.native(kKit);
        programa = root.writeFile(std::string(kKit) + "Orvek_Update.exe", programaAtual);
        root.writeFile(std::string(kKit) + "OrvekUpdateConfigurador.exe", "config antigo");
        root.writeFile(std::string(kKit) + "Orvek_Update.old", "backup de antes");
        root.writeFile(std::string(kKit) + "Atualiza.bat", "script de antes");
        // The private download folder goes into this test's own temporary
        // folder, outside ORVEK_ROOT as the system's is.
        temporaria = root.root().string() + "-tmp";
        fs::create_directories(temporaria);
        if (const char* t = ::getenv("TMPDIR"))
            tmpdirAnterior = t;
        ::setenv("TMPDIR", temporaria.c_str(), 1);
        // The fake form stands in for the default one; the maker it replaces is kept for TearDown.
        fabricaAnterior = TAtualizadorVersao::DefinirFabricaJanela([] { return std::make_unique<TJanelaProgressoFalsa>(); });
        mailAnterior = TEnviarEmail::DefinirTransportePadrao(mail);
    }
    void TearDown() override
    {
        // Null when SetUp skipped before the transport was replaced; there is then nothing to
        // restore.
        if (mailAnterior)
            TEnviarEmail::DefinirTransportePadrao(mailAnterior);
        TAtualizadorVersao::DefinirFabricaJanela(fabricaAnterior);
        if (tmpdirAnterior.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", tmpdirAnterior.c_str(), 1);
        std::error_code ec;
        fs::remove_all(temporaria, ec);
    }

    // Lists pVersao as the published version and serves pArquivo as its archive. pArquivo holds
    // the bytes, not a path, so a test can publish something that is no zip. Tests call it again
    // before a further run; ListarNoCenario suits the tests whose number of runs is not known
    // beforehand.
    void Publicar(const std::string& pArquivo, const std::string& pVersao = "3.0.0.2")
    {
        api.script("/up/VersaoSistema/Versao",
                   {ScriptedResponse::wrapped(json::array({{{"Sistema", "Orvek_Update13"},
                                                            {"Versao", pVersao},
                                                            {"nomeExe", "Orvek_Update.zip"},
                                                            {"CaminhoFTP", "/orveksistemas1/Web/ftp/kit/"}}}))});
        api.serveFile("kit/Orvek_Update.zip", pArquivo);
    }
    // The updater's listed version is 3.0.0.2, in the archive novo, answered
    // by the double's scenario: every run (a killed one, the next ones) gets
    // the same answer until the updater is 3.0.0.2.
    void ListarNoCenario()
    {
        orvek::testing::ApiScenario cenario = orvek::testing::ApiScenario::exampleDeploy();
        cenario.versoesSistema = json::array({{{"Sistema", "Orvek_Update13"},
                                               {"Versao", "3.0.0.2"},
                                               {"nomeExe", "Orvek_Update.zip"},
                                               {"CaminhoFTP", "/orveksistemas1/Web/ftp/kit/"}}});
        cenario.arquivos["kit/Orvek_Update.zip"] = novo;
        api.setScenario(cenario);
    }
    // The stand-in update service in the kit folder, installed and running.
    std::unique_ptr<orvek::testing::ScopedStandInService> ServicoRodando()
    {
        auto servico = std::make_unique<orvek::testing::ScopedStandInService>(kit / "OrvekUpdateService.exe");
        EXPECT_TRUE(servico->install());
        EXPECT_TRUE(servico->start());
        return servico;
    }
    // One self-update; falhou tells whether it reported a failure.
    bool Atualizar(const std::string& pServico = "")
    {
        // Starts as true so that a later EXPECT_FALSE(falhou) proves that AtualizarVersao wrote
        // the result, rather than finding a leftover from the previous run.
        falhou = true;
        return TAtualizadorVersao::AtualizarVersao(programa.string(), "OrvekUpdateService", pServico,
                                                   "Orvek_Update.zip", false, &falhou);
    }
    // The text of every log mail sent so far, joined.
    std::string Mails() const
    {
        std::string todos;
        for (const auto& m : mail->sent)
            todos += m.message.htmlBody + "\n";
        return todos;
    }
    // The kit folder without the log tree.
    std::map<std::string, std::string> Kit() const
    {
        // Keys are paths relative to the kit, such as "docs/leia.txt". The log tree lies inside
        // the kit and grows with a reported failure, so leaving it in would make the comparison
        // before and after fail for a kit that is otherwise unchanged.
        auto arquivos = filesBelow(kit);
        std::erase_if(arquivos, [](const auto& a) { return a.first.rfind("LogOrvek_Update/", 0) == 0; });
        return arquivos;
    }
    std::string Logs() const
    {
        // Joins all log files, so a test can search for a message without knowing the name of the
        // file that holds it.
        std::string todos;
        for (const auto& [nome, texto] : filesBelow(kit / "LogOrvek_Update"))
            todos += texto;
        return todos;
    }

    orvek::testing::ScopedOrvekRoot root;
    orvek::testing::ApiTestDouble api;
    fs::path kit, programa, temporaria;
    // Empty stands for a TMPDIR that was not set, in which case TearDown unsets it again.
    std::string tmpdirAnterior;
    TAtualizadorVersao::TFabricaJanela fabricaAnterior;
    std::shared_ptr<orvek::testing::FakeMailTransport> mail = std::make_shared<orvek::testing::FakeMailTransport>();
    std::shared_ptr<orvek::platform::MailTransport> mailAnterior;
    bool falhou = false;
    const std::string programaAtual = orvek::testing::programaComVersao("Orvek_Update", "3.0.0.1");
    // The listed version's updater, as the published archive carries it.
    const std::string programaNovo = orvek::testing::programaComVersao("Orvek_Update", "3.0.0.2");
    // Must be declared after programaNovo, since members are initialised in declaration order and
    // this archive packs its bytes. The entries cover three situations: a program with an older
    // backup in the way, a file without one, and a new file in a sub-folder the kit does not have
    // yet.
    const std::string novo = zipOfBytes({{"Orvek_Update.exe", programaNovo},
                                         {"OrvekUpdateConfigurador.exe", "config novo"},
                                         {"docs/leia.txt", "texto novo"}});
};

TEST_F(AtualizadorVersaoTest, SwapsTheKitKeepsBackupsAndStartsTheRestartScript)
{
    Publicar(novo);
    ASSERT_TRUE(Atualizar()) << Logs();
    EXPECT_FALSE(falhou);
    const auto depois = Kit();
    EXPECT_EQ(depois.at("Orvek_Update.exe"), programaNovo);
    EXPECT_EQ(depois.at("Orvek_Update.old"), programaAtual);
    EXPECT_EQ(depois.at("OrvekUpdateConfigurador.exe"), "config novo");
    EXPECT_EQ(depois.at("OrvekUpdateConfigurador.old"), "config antigo");
    EXPECT_EQ(depois.at("docs/leia.txt"), "texto novo");
    // The script the kit began with is replaced by one that starts this very program by its native
    // path.
    EXPECT_EQ(depois.at("Atualiza.bat"), TAtualizadorVersao::TextoScriptReinicio(programa.string()));
    // The older backup made way; no staged or journal file is left behind.
    for (const auto& [nome, texto] : depois)
        EXPECT_TRUE(nome.find(".novo") == std::string::npos && nome.find("diario") == std::string::npos) << nome;
    EXPECT_FALSE(fs::exists(kit / TAtualizadorVersao::kPastaConteudo));   // nor the unpack folder
    EXPECT_TRUE(fs::is_empty(temporaria));   // the private download folder is gone
    EXPECT_TRUE(Logs().empty()) << Logs();
}

TEST_F(AtualizadorVersaoTest, TheRestartScriptIsThreeShellLinesWithThePathQuoted)
{
    EXPECT_EQ(TAtualizadorVersao::TextoScriptReinicio("/k/Orvek_Update.exe"),
              "sleep 1\n'/k/Orvek_Update.exe' &\nexit\n");
    // Within single quotes the shell expands nothing, so $(rm -rf x) stays plain text. A quote in
    // the path cannot be escaped there: it closes the string, adds an escaped quote and opens the
    // string again, so it's becomes 'it'\''s'.
    EXPECT_EQ(TAtualizadorVersao::TextoScriptReinicio("/k/it's $(rm -rf x)/Orvek_Update.exe"),
              "sleep 1\n'/k/it'\\''s $(rm -rf x)/Orvek_Update.exe' &\nexit\n");
}

TEST_F(AtualizadorVersaoTest, NoUpdateLeavesTheKitAndAsksForNoDownload)
{
    const auto antes = Kit();
    // Versions are compared by their four numbers: without the blanks, and with 01 read as 1, this
    // is 3.0.0.1. A comparison of the texts would see a new version here.
    Publicar(novo, " 3.0.0.01 ");   // the running version itself
    EXPECT_FALSE(Atualizar());
    EXPECT_FALSE(falhou);
    auto esperado = antes;
    esperado.erase("Atualiza.bat");   // an older restart script is always removed
    EXPECT_TRUE(MesmoKit(Kit(), esperado));
    // An unchanged kit alone would not show this: the archive could have been fetched and thrown
    // away.
    EXPECT_TRUE(api.requestsTo("/ftp/kit/Orvek_Update.zip").empty());
}

TEST_F(AtualizadorVersaoTest, AVersionQueryThatFailsIsMailedNotTakenForNoUpdate)
{
    const auto antes = Kit();
    // The three rows fail at different points: two are HTTP errors, the last is a successful
    // answer whose content is a text instead of a list. Each has to end with falhou set, as
    // otherwise a broken server would look like an updater that is up to date.
    const struct {
        const char* nome;
        std::vector<ScriptedResponse> resposta;
    } casos[] = {
        {"the API answers 500", {ScriptedResponse::error(500, "Erro", "fora do ar")}},
        {"the API answers 401", {ScriptedResponse::error(401, "401", "negado")}},
        {"an answer that is no version list", {ScriptedResponse::wrapped(nlohmann::json("texto"))}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        mail->sent.clear();
        api.script("/up/VersaoSistema/Versao", caso.resposta);
        EXPECT_FALSE(Atualizar());
        EXPECT_TRUE(falhou);
        EXPECT_NE(Mails().find("[AtualizarVersao][Erro]: não foi possível consultar a versão publicada do "),
                  std::string::npos)
            << Mails();
        // The old restart script goes even when the version query fails, so the expected kit is
        // the former one without it.
        auto esperado = antes;
        esperado.erase("Atualiza.bat");
        EXPECT_TRUE(MesmoKit(Kit(), esperado));
    }
}

TEST_F(AtualizadorVersaoTest, AnyFailureLeavesTheKitAsItWasAndIsMailed)
{
    orvek::testing::ChaveAssinaturaTeste chave;
    // The entry really unpacks to 4000 bytes but is declared as 40, so an unpacker that relies on
    // the declared size would be misled.
    std::string mentiroso = zipOfBytes({{"Orvek_Update.exe", programaNovo}, {"leia.txt", std::string(4000, 'x')}});
    ASSERT_TRUE(orvek::testing::declareEntrySize(mentiroso, "leia.txt", 40));
    // One way for the self-update to fail. log is a piece of text the log must contain; assinado
    // sets a public key and publishes a signature that does not match; falhaTroca makes one move
    // fail during the swap.
    struct Caso {
        const char* nome;
        std::string arquivo;
        const char* log;
        bool assinado = false;
        bool falhaTroca = false;
    };
    // The rows follow the order of the work: reading the archive, its entry names, its signature,
    // then the swap. The two entries over the updater's own names are written in another case than
    // kPastaConteudo and kDiario, and the second adds ".gravando", so the refusal must ignore case
    // and cover names that merely begin with the journal's.
    const Caso casos[] = {
        {"not an archive", "isto não é um zip", "[AtualizarVersao][Erro]: "},
        {"cut archive", novo.substr(0, novo.size() / 2), "[AtualizarVersao][Erro]: "},
        {"entry leaving the folder", zipOfBytes({{"Orvek_Update.exe", programaNovo}, {"../../fora.exe", "x"}}),
         "[AtualizarVersao][Erro]: "},
        {"absolute entry", zipOfBytes({{"/etc/fora.exe", "x"}}), "[AtualizarVersao][Erro]: "},
        {"symbolic link", orvek::testing::zipWithLink({{"Orvek_Update.exe", programaNovo}}, "link.dll", "/etc/passwd"),
         "[AtualizarVersao][Erro]: "},
        {"lying size", mentiroso, "[AtualizarVersao][Erro]: "},
        {"empty archive", std::string("PK\x05\x06") + std::string(18, '\0'), "não contém arquivos"},
        {"entry over the unpack folder",
         zipOfBytes({{"Orvek_Update.exe", programaNovo}, {".ATUALIZA.conteudo/x.dll", "x"}}),
         "um nome da própria atualização"},
        {"entry over the journal", zipOfBytes({{"Orvek_Update.exe", programaNovo}, {"ATUALIZA.DIARIO.gravando", "x"}}),
         "um nome da própria atualização"},
        {"bad signature", novo, "[AtualizarVersao][Erro]: ", true},
        {"swap fails at the last file", novo, "[AtualizarVersao][Erro]: ", false, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each run deletes the script, so it is written anew for every row. Logs and mails are
        // emptied as well, so that a message found below belongs to this row and not to an earlier
        // one.
        root.writeFile(std::string(kKit) + "Atualiza.bat", "script de antes");
        fs::remove_all(kit / "LogOrvek_Update");
        mail->sent.clear();
        const auto antes = Kit();
        Publicar(caso.arquivo);
        if (caso.assinado) {
            chave.GravarPublica(root.root() / "chave.pem");
            root.setDeploy("Seguranca", "ChavePublica", (root.root() / "chave.pem").string());
            // A real signature made with the matching private key, but over other content, so the
            // check fails on the archive's bytes and not on the form of the signature.
            api.serveFile("kit/Orvek_Update.zip.sig", chave.Assinar("outro conteúdo"));
        }
        {
            // Lives only in this block, so the checks after it run on normal file operations.
            orvek::testing::FailingFileOperations falhas;
            // The pattern matches the hidden staged copy of docs/leia.txt. By then the two
            // programs have been swapped in, so the kit is as before only if both are moved back
            // from their backups.
            if (caso.falhaTroca)   // moving the staged docs/leia.txt onto its target
                falhas.failOn(orvek::testing::FailingFileOperations::Op::kMove, "/docs/.leia.txt.");
            EXPECT_FALSE(Atualizar());
        }
        root.setDeploy("Seguranca", "ChavePublica", "");
        EXPECT_TRUE(falhou);
        auto esperado = antes;
        esperado.erase("Atualiza.bat");
        EXPECT_TRUE(MesmoKit(Kit(), esperado));
        // Kit() lists files, so an empty unpack folder would escape the comparison above; hence
        // this separate check.
        EXPECT_FALSE(fs::exists(kit / TAtualizadorVersao::kPastaConteudo));
        EXPECT_NE(Logs().find(caso.log), std::string::npos) << Logs();
        EXPECT_NE(Mails().find("[AtualizarVersao][Erro]: "), std::string::npos) << Mails();
        EXPECT_TRUE(fs::is_empty(temporaria));
    }
}

TEST_F(AtualizadorVersaoTest, AFailedDownloadIsMailedAndChangesNothingACancelledOneIsNoFailure)
{
    const auto antes = Kit();
    for (const int status : {404, 500}) {
        SCOPED_TRACE(status);
        mail->sent.clear();
        Publicar(novo);
        // Scripted after Publicar, which serves the archive at the same address: the version query
        // succeeds and the failure comes from the download itself.
        api.script("/ftp/kit/Orvek_Update.zip", {ScriptedResponse::error(status, "Erro", "falhou")});
        EXPECT_FALSE(Atualizar());
        EXPECT_TRUE(falhou);
        auto esperado = antes;
        esperado.erase("Atualiza.bat");
        EXPECT_TRUE(MesmoKit(Kit(), esperado));
        EXPECT_NE(Mails().find("[AtualizarVersao][Erro]: não foi possível baixar a atualização Orvek_Update.zip: "),
                  std::string::npos)
            << Mails();
        // The HTTP status has to reach the mail, so that its reader can tell a missing archive
        // (404) from a server error (500).
        EXPECT_NE(Mails().find(std::to_string(status)), std::string::npos) << Mails();
    }
    // A download cancelled from the form is asked for: no failure, no mail.
    mail->sent.clear();
    // Replaces the fake that SetUp installed. TearDown still restores the right maker, because
    // fabricaAnterior holds the one from before SetUp.
    TAtualizadorVersao::DefinirFabricaJanela([] {
        auto janela = std::make_unique<TJanelaProgressoFalsa>();
        janela->CancelarAposStatus = 0;
        return janela;
    });
    Publicar(novo);
    EXPECT_FALSE(Atualizar());
    // The return value is false here just as after an error; falhou is what lets a caller tell the
    // two apart.
    EXPECT_FALSE(falhou);
    EXPECT_TRUE(mail->sent.empty()) << Mails();
    auto esperado = antes;
    esperado.erase("Atualiza.bat");
    EXPECT_TRUE(MesmoKit(Kit(), esperado));
}

TEST_F(AtualizadorVersaoTest, AnArchiveWithoutTheListedUpdaterIsRefusedOnceAndNotFetchedAgain)
{
    struct Caso {
        const char* nome;
        std::string arquivo;
        const char* listada;
        const char* traz;   // what the refusal says the archive carries
    };
    const Caso casos[] = {
        {"the old updater still", zipOfBytes({{"Orvek_Update.exe", programaAtual}, {"a.txt", "a"}}), "3.0.0.2",
         "Orvek_Update.exe na versão 3.0.0.1, não na versão listada 3.0.0.2"},
        {"another newer updater", zipOfBytes({{"ORVEK_UPDATE.EXE", programaNovo}}), "3.0.0.3",
         "na versão 3.0.0.2, não na versão listada 3.0.0.3"},
        {"no updater", zipOfBytes({{"a.txt", "a"}}), "3.0.0.2", "Orvek_Update.exe sem versão"},
        {"an updater in a sub-folder only", zipOfBytes({{"bin/Orvek_Update.exe", programaNovo}}), "3.0.0.2",
         "sem versão"},
        {"an updater without version", zipOfBytes({{"Orvek_Update.exe", "programa sem recurso"}}), "3.0.0.2",
         "sem versão"},
        {"a listed version that is no version", zipOfBytes({{"Orvek_Update.exe", programaNovo}}), "versão 2",
         "não na versão listada versão 2"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Several rows list the same 3.0.0.2. With the refusal of the previous row still on disk,
        // the next archive would not even be fetched.
        fs::remove(kit / TAtualizadorVersao::kVersaoRecusada);
        mail->sent.clear();
        const auto antes = Kit();
        Publicar(caso.arquivo, caso.listada);
        EXPECT_FALSE(Atualizar());
        EXPECT_TRUE(falhou);
        auto esperado = antes;
        esperado.erase("Atualiza.bat");
        // The refused version is kept exactly as listed, followed by a line feed; for the last row
        // the file holds "versão 2".
        esperado[TAtualizadorVersao::kVersaoRecusada] = std::string(caso.listada) + "\n";
        EXPECT_TRUE(MesmoKit(Kit(), esperado));
        EXPECT_NE(Mails().find(caso.traz), std::string::npos) << Mails();
        EXPECT_NE(Mails().find("não será baixada de novo"), std::string::npos) << Mails();

        // The next runs ask again, but fetch, stop and log nothing for that version.
        const size_t baixados = api.requestsTo("/ftp/kit/Orvek_Update.zip").size();
        mail->sent.clear();
        // The same version and archive are offered again, so what stops the download now is the
        // remembered refusal.
        Publicar(caso.arquivo, caso.listada);
        EXPECT_FALSE(Atualizar());
        EXPECT_FALSE(falhou);
        // The double keeps counting over the whole test, so the proof is that the number has not
        // grown, not that it is zero.
        EXPECT_EQ(api.requestsTo("/ftp/kit/Orvek_Update.zip").size(), baixados);
        EXPECT_TRUE(mail->sent.empty()) << Mails();
    }
    // A version listed later is fetched, and its right archive installs.
    Publicar(zipOfBytes({{"Orvek_Update.exe", orvek::testing::programaComVersao("Orvek_Update", "3.0.0.4")}}),
             "3.0.0.4");
    ASSERT_TRUE(Atualizar()) << Logs();
    EXPECT_FALSE(fs::exists(kit / TAtualizadorVersao::kVersaoRecusada));
}

TEST_F(AtualizadorVersaoTest, ATrailingBlankInTheListedVersionEndsAfterOneUpdate)
{
    Publicar(novo, "3.0.0.2 ");
    // The blank has to be ignored twice: when the listed version is compared with the running one,
    // and when the updater in the archive is checked against the listed version.
    ASSERT_TRUE(Atualizar()) << Logs();
    EXPECT_EQ(readFile(programa), programaNovo);
    // The restarted updater is 3.0.0.2 and gets the same answer: no update.
    const size_t baixados = api.requestsTo("/ftp/kit/Orvek_Update.zip").size();
    // The program on disk is now 3.0.0.2. If the blank counted as a difference, the updater would
    // install the same archive and restart without end.
    Publicar(novo, "3.0.0.2 ");
    EXPECT_FALSE(Atualizar());
    EXPECT_FALSE(falhou);
    EXPECT_EQ(api.requestsTo("/ftp/kit/Orvek_Update.zip").size(), baixados);
}

// Run by the tests below in a process of its own, inside the parent's
// ORVEK_ROOT and TMPDIR: the self-update, killed (SIGKILL) just before the
// file operation on the kit folder numbered ORVEK_TESTE_MORRER_NO_PASSO (0 =
// the first): the unpack, the staging, the journal's writes, the renames, the
// clean-up. With no service; or, with ORVEK_TESTE_SERVICO, of that running
// service, counted from the swap's first step (the journal), after its stop.
TEST(AtualizadorVersaoMorto, DISABLED_Filho)
{
    // The DISABLED_ prefix keeps this test out of normal runs, and the variable, which the parent
    // sets, tells a wanted run from one started by hand with disabled tests switched on.
    const char* alvo = ::getenv("ORVEK_TESTE_MORRER_NO_PASSO");
    if (!alvo)
        GTEST_SKIP() << "run by KilledAtAnyStepTheNextRunLeavesTheKitAllOldOrAllNewWithItsBackups";
    const char* nomeServico = ::getenv("ORVEK_TESTE_SERVICO");
    const std::string servico = nomeServico ? nomeServico : "";
    const orvek::testing::ScopedTemposServico tempos;
    // The child has no fixture. It finds the parent's kit through the ORVEK_ROOT it inherits.
    const fs::path kit = *orvek::platform::toNativePath(kKit);
    orvek::testing::FailingFileOperations operacoes;
    int feitos = 0;
    // Without a service every operation on the kit counts from the start. With one, counting waits
    // for the first journal operation, so step 0 already lies after the service's stop.
    bool contando = servico.empty();
    // Called before each file operation. n is copied into the lambda, while feitos and contando
    // are shared with the test body and keep their values from one call to the next.
    operacoes.beforeEachCall([&, n = std::atoi(alvo)](int, orvek::testing::FailingFileOperations::Op, const fs::path& p) {
        const fs::path relativo = p.lexically_relative(kit);
        // Keeps the count to the kit itself: a path outside it, such as the private download
        // folder, begins with ".." when taken relative to the kit, and log writes are left out
        // too.
        const bool doKit = !relativo.empty() && *relativo.begin() != ".." && *relativo.begin() != "LogOrvek_Update";
        // Compares only the beginning of the name, so a temporary file named after the journal
        // also starts the count.
        contando = contando || (doKit && relativo.begin()->string().rfind(TAtualizadorVersao::kDiario, 0) == 0);
        // feitos grows only for operations that count, because the tests before it cut the
        // expression short. With n = 3, operations 0, 1 and 2 take place and the process dies
        // before the fourth. SIGKILL cannot be caught, so no destructor or clean-up runs, as in a
        // real kill.
        if (doKit && contando && feitos++ == n)
            ::raise(SIGKILL);
    });
    TAtualizadorVersao::DefinirFabricaJanela([] { return std::make_unique<TJanelaProgressoFalsa>(); });
    // Reached with a result only when n lies beyond the last operation. The child then exits with
    // 0, which tells the parent that every step has been tried.
    EXPECT_TRUE(TAtualizadorVersao::AtualizarVersao((kit / "Orvek_Update.exe").string(), "OrvekUpdateService",
                                                    servico, "Orvek_Update.zip", false));
}

TEST_F(AtualizadorVersaoTest, KilledAtAnyStepTheNextRunLeavesTheKitAllOldOrAllNewWithItsBackups)
{
    ListarNoCenario();
    // The restart script is deleted at the start of a run and written at its end, so it says
    // nothing about whether the swap was undone or finished. It is left out on both sides.
    auto semScript = [](std::map<std::string, std::string> pKit) {
        pKit.erase("Atualiza.bat");
        return pKit;
    };
    const auto inicial = Kit();
    // Rebuilds the starting kit before each kill, so that leftovers of one step cannot hide or
    // cause an error in the next. Files are removed first because the swap adds some, such as
    // docs/leia.txt and the new backups.
    auto montar = [&] {
        for (const auto& e : fs::directory_iterator(kit))
            if (e.path().filename() != "Orvek_Deploy.ini" && e.path().filename() != "LogOrvek_Update")
                fs::remove_all(e.path());
        for (const auto& [nome, texto] : inicial)
            root.writeFile(std::string(kKit) + nome, texto);
    };
    // One undisturbed run provides the "all new" state that later results are compared with.
    ASSERT_TRUE(Atualizar()) << Logs();
    const auto antes = semScript(inicial), depois = semScript(Kit());
    // A hidden name anywhere in the kit: a staged, set-aside or unpacked copy left behind.
    auto oculto = [&]() -> std::string {
        // Searches the folders below the kit too, since the staged copy of docs/leia.txt lies in
        // docs and not beside the program.
        for (const auto& e : fs::recursive_directory_iterator(kit))
            if (e.path().filename().string().front() == '.')
                return fs::relative(e.path(), kit).string();
        return "";
    };

    bool terminou = false;
    int mortes = 0, velhos = 0;
    // Moves the kill forward by one operation per round until a child runs to its end. The limit
    // of 200 only keeps a child that dies every time from looping forever.
    for (int passo = 0; passo < 200 && !terminou; ++passo) {
        SCOPED_TRACE("killed before file operation " + std::to_string(passo) + " on the kit");
        montar();
        auto fim = orvek::testing::runChildTest("AtualizadorVersaoMorto.DISABLED_Filho", "ORVEK_TESTE_MORRER_NO_PASSO",
                                                std::to_string(passo));
        ASSERT_TRUE(fim.ok()) << fim.status();
        // 128 + SIGKILL is 137, the value for a child that the signal ended. Any other value means
        // that the child failed by itself, and the round would prove nothing about a kill.
        ASSERT_TRUE(*fim == 0 || *fim == 128 + SIGKILL) << *fim;
        terminou = *fim == 0;
        mortes += terminou ? 0 : 1;

        // At the kill no file the kit ran on is lost: each is still there,
        // under some name (the older backup goes once the swap is done).
        std::multiset<std::string> conteudos;
        for (const auto& [nome, texto] : filesBelow(kit))
            conteudos.insert(texto);
        // Exactly one copy, whether under its own name, a hidden one or ".old": none would mean a
        // lost program that no recovery could bring back.
        EXPECT_EQ(conteudos.count(programaAtual), 1u);
        EXPECT_EQ(conteudos.count("config antigo"), 1u);

        // The next run first puts the interrupted one right: all old or all
        // new, each new file with its backup, nothing hidden left.
        EXPECT_EQ(TAtualizadorVersao::RecuperarTrocaInterrompida(kit.string()), "");
        // After the recovery two states are allowed. A mixture, such as a new updater beside the
        // old OrvekUpdateConfigurador.exe, equals neither and fails below.
        const auto agora = semScript(Kit());
        if (agora == antes)
            ++velhos;
        else
            EXPECT_TRUE(MesmoKit(agora, depois)) << "neither all old nor all new";
        EXPECT_EQ(oculto(), "");
        EXPECT_FALSE(fs::exists(kit / TAtualizadorVersao::kDiario));
        // And then updates what the rollback undid, once.
        EXPECT_EQ(Atualizar(), agora == antes) << Logs();
        EXPECT_FALSE(falhou) << Logs();
        EXPECT_TRUE(MesmoKit(semScript(Kit()), depois));
        EXPECT_EQ(oculto(), "");
    }
    EXPECT_TRUE(terminou) << "the self-update never ran to its end";
    // Guards the test itself: if the hook stopped seeing the kit's operations, the first child
    // would run to its end and the loop would pass with hardly anything tested.
    EXPECT_GT(mortes, 20);
    EXPECT_GT(velhos, 0);
    EXPECT_LT(velhos, mortes);   // killed after the journal's "feito", it is finished, not undone
}

TEST_F(AtualizadorVersaoTest, KilledBetweenTheServiceStopAndItsRestartTheNextRunStartsTheServiceAgain)
{
    if (!orvek::platform::ServiceRegistry::isPrivileged())
        GTEST_SKIP() << "starting services needs root";
    const orvek::testing::ScopedTemposServico tempos;
    // Must come before inicial is read, so that the service's own program belongs to the kit that
    // each round restores.
    const auto servico = ServicoRodando();
    ListarNoCenario();
    const auto inicial = Kit();
    auto rodando = [] {
        return orvek::platform::ServiceRegistry::queryState("OrvekSistemasUpdateService") ==
               orvek::platform::ServiceState::kRunning;
    };

    bool terminou = false;
    int paradas = 0;
    for (int passo = 0; passo < 200 && !terminou; ++passo) {
        SCOPED_TRACE("killed before swap step " + std::to_string(passo));
        // The old kit (the service's program was never swapped) and its service running.
        for (const auto& [nome, texto] : Kit())
            if (!inicial.count(nome))
                fs::remove(kit / nome);
        for (const auto& [nome, texto] : inicial)
            if (!fs::exists(kit / nome) || readFile(kit / nome) != texto) {
                // Writes just the files that differ. The archive does not carry the service's
                // program, so its file is left untouched while the service runs from it.
                root.writeFile(std::string(kKit) + nome, texto);
            }
        // The recovery of the previous round should have left the service running; this makes sure
        // that every round starts that way, as the child has to find a running service to stop.
        if (!rodando()) {
            ASSERT_TRUE(servico->start());
        }

        ::setenv("ORVEK_TESTE_SERVICO", "OrvekSistemasUpdateService", 1);
        auto fim = orvek::testing::runChildTest("AtualizadorVersaoMorto.DISABLED_Filho", "ORVEK_TESTE_MORRER_NO_PASSO",
                                                std::to_string(passo));
        ::unsetenv("ORVEK_TESTE_SERVICO");
        ASSERT_TRUE(fim.ok()) << fim.status();
        ASSERT_TRUE(*fim == 0 || *fim == 128 + SIGKILL) << *fim;
        terminou = *fim == 0;
        // Has to be read before the recovery below, which starts the service again. A child that
        // ran to its end is not counted.
        paradas += !terminou && !rodando() ? 1 : 0;

        // The next run's recovery, whether or not it then updates (the
        // instance Atualiza.bat restarts finds nothing newer), starts the
        // service again and clears the record.
        EXPECT_EQ(TAtualizadorVersao::RecuperarTrocaInterrompida(kit.string()), "") << Logs();
        EXPECT_TRUE(rodando());
        // A record left behind would name the service as running, and a later recovery would act
        // on it again.
        EXPECT_FALSE(fs::exists(kit / TRegistroServicoAtualizacao::kArquivo));
        (void)Atualizar("OrvekSistemasUpdateService");
        // The return value is ignored because both are right: true after an undone swap, false
        // after a finished one. What counts is that no failure is reported and that the new
        // program and the running service are there.
        EXPECT_FALSE(falhou) << Logs();
        EXPECT_EQ(readFile(programa), programaNovo);
        EXPECT_TRUE(rodando());
        EXPECT_FALSE(fs::exists(kit / TRegistroServicoAtualizacao::kArquivo));
    }
    EXPECT_TRUE(terminou) << "the self-update never ran to its end";
    // Shows that the kills really fell into the time when the service was down; otherwise the
    // checks above would pass without any restart having been needed.
    EXPECT_GT(paradas, 5);   // killed with the service stopped
}

TEST_F(AtualizadorVersaoTest, StopsTheRunningServiceSwapsItsProgramAndStartsItAgain)
{
    if (!orvek::platform::ServiceRegistry::isPrivileged())
        GTEST_SKIP() << "starting services needs root";
    const orvek::testing::ScopedTemposServico tempos;
    const auto servico = ServicoRodando();
    // The process number is the evidence of a restart: a service that was never stopped would also
    // be reported as running.
    const int pidAntes = servico->pid();
    // The old and the new service program have the same bytes, so their contents cannot show a
    // swap. The sign of it is that OrvekUpdateService.old appears.
    const std::string programaServico = orvek::testing::ScopedStandInService::programBytes();
    // The archive carries the service's program too (the same program, so it runs).
    Publicar(zipOfBytes({{"Orvek_Update.exe", programaNovo}, {"OrvekUpdateService.exe", programaServico}}));
    // An unfinished named-service update's record: its backups stay on record.
    TRegistroServicoAtualizacao registro{"OrvekSistemasUpdateService", false, {"Tela.old"}};
    // Written before the run, so the self-update finds a record already there and has to add the
    // service's state to it without dropping the list of backups.
    ASSERT_EQ(registro.Gravar(kit.string()), "");
    ASSERT_TRUE(Atualizar("OrvekSistemasUpdateService")) << Logs();
    EXPECT_EQ(orvek::platform::ServiceRegistry::queryState("OrvekSistemasUpdateService"),
              orvek::platform::ServiceState::kRunning);
    EXPECT_NE(servico->pid(), pidAntes);   // stopped and started again
    EXPECT_EQ(readFile(kit / "OrvekUpdateService.old"), programaServico);
    EXPECT_EQ(readFile(kit / "OrvekUpdateService.exe"), programaServico);
    std::string erro;
    const auto depois = TRegistroServicoAtualizacao::Ler(kit.string(), erro);
    ASSERT_TRUE(depois) << erro;
    // Restarting the service clears its own part of the record; "Tela.old" belongs to the other
    // update and must survive that.
    EXPECT_EQ(depois->Backups, registro.Backups);
}

TEST_F(AtualizadorVersaoTest, AServiceWhoseStateCannotBeRecordedIsNotStopped)
{
    if (!orvek::platform::ServiceRegistry::isPrivileged())
        GTEST_SKIP() << "starting services needs root";
    const orvek::testing::ScopedTemposServico tempos;
    const auto servico = ServicoRodando();
    const int pidAntes = servico->pid();
    const auto antes = Kit();
    Publicar(novo);
    {
        orvek::testing::FailingFileOperations falhas;
        // Makes the creation of the record fail, which comes before the stop. Without a record, a
        // kill after the stop would leave nothing to tell the next run to start the service.
        falhas.failOn(orvek::testing::FailingFileOperations::Op::kCreateFile, TRegistroServicoAtualizacao::kArquivo);
        EXPECT_FALSE(Atualizar("OrvekSistemasUpdateService"));
    }
    EXPECT_TRUE(falhou);
    // An equal process number says more than a running state, which a stop followed by a restart
    // would show as well.
    EXPECT_EQ(servico->pid(), pidAntes);   // never stopped
    auto esperado = antes;
    esperado.erase("Atualiza.bat");
    // The archive was already unpacked when the record failed, so this also shows that the
    // unpacked files were cleared away.
    EXPECT_TRUE(MesmoKit(Kit(), esperado));
    EXPECT_NE(Mails().find("o estado do serviço OrvekSistemasUpdateService não pôde ser registrado"), std::string::npos)
        << Mails();
}

TEST_F(AtualizadorVersaoTest, AServiceThatDoesNotStopLeavesTheKitAsItWas)
{
    if (!orvek::platform::ServiceRegistry::isPrivileged())
        GTEST_SKIP() << "starting services needs root";
    const orvek::testing::ScopedTemposServico tempos(std::chrono::seconds(1), std::chrono::seconds(5));
    // Built directly because ServicoRodando has no way to pass the mode that makes the service
    // hang when it is asked to stop.
    orvek::testing::ScopedStandInService servico(kit / "OrvekUpdateService.exe", "OrvekSistemasUpdateService",
                                                 "hang-on-stop");
    ASSERT_TRUE(servico.install());
    ASSERT_TRUE(servico.start());
    // Its first tick, which never returns, begins 50 ms after the start.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Taken once the service is up. Kit() would also list the service record, so the comparison
    // below fails if the self-update leaves one behind.
    const auto antes = Kit();
    Publicar(novo);
    // The download, the unpack and the version check succeed here; the run ends at the stop,
    // before any file is swapped under a service that still uses the kit.
    EXPECT_FALSE(Atualizar("OrvekSistemasUpdateService"));
    auto esperado = antes;
    esperado.erase("Atualiza.bat");
    EXPECT_TRUE(MesmoKit(Kit(), esperado));
    EXPECT_NE(Logs().find("[AtualizarVersao][Erro]: o serviço OrvekSistemasUpdateService não parou"), std::string::npos)
        << Logs();
}

} // namespace
