// Tests of TAtualizadorAutomatico against the kit's real service manager, the
// test service program and the API test double: the update's main paths, its
// stop wait and restart rule, and hostile answers.
#include "updater/atualizador_automatico.h"

#include <gtest/gtest.h>

#include <regex>

#include "foundation/manipular_servicos.h"
#include "foundation/registro_servico_atualizacao.h"
#include "platform/service_registry.h"
#include "testing/chave_assinatura_teste.h"
#include "testing/failing_file_operations.h"
#include "updater/atualizador_automatico_fixture.h"

namespace orvek::updater_test {
namespace {

using nlohmann::json;
using platform::ServiceRegistry;
using testing::ScriptedResponse;

// The real service program with one extra line at the end. It still runs as a service, yet differs
// byte for byte from the installed copy, so a content comparison tells the old program from the
// new one.
const std::string kServicoNovo = testing::ScopedStandInService::programBytes() + "\n# versao nova\n";

TEST_F(AtualizadorAutomaticoFixture, SwapsTheStagedFilesWithBackupsAndRestartsTheRunningService)
{
    PrepararServico(true);
    const std::string servicoVelho = testing::readFile(Nativo(kExeServico));
    const int pidVelho = servico->pid();
    Gravar("Lib.dll", "lib velha");
    Gravar("Orvek_Update.ini", "[Tempo]\r\nMinutos=30\r\n");
    Gravar("temp_api\\Sobra.dll", "deixado por uma execução que falhou");
    Publicar({{kExeServico, kServicoNovo},
              {"Lib.dll", "lib nova"},
              {"Novo.txt", "novo"},
              {"Pacote.zip", "um zip dentro do zip"},
              {"sub/Dentro.dll", "numa subpasta"}});

    TAtualizadorAutomatico atualizador = Atualizador();
    EXPECT_TRUE(atualizador.AtualizarVersao()) << Mails();

    // [Download] Url is .../ftp/, so /orveksistemas1/Web/ftp/kit/ is fetched as /ftp/kit/.
    EXPECT_EQ(api.requestsTo(kArquivo).size(), 1u);
    const auto consulta = api.requestsTo(kVersaoConsulta);
    ASSERT_EQ(consulta.size(), 1u);
    EXPECT_EQ(consulta[0].json(), json({{"Projeto", kSistema}, {"Revisao", "3.0.0.1"}, {"data", ""}}));
    ASSERT_TRUE(atualizador.FAtualizacaoSistemas);
    EXPECT_EQ(atualizador.FAtualizacaoSistemas->Id, 7);

    const auto kit = testing::filesBelow(Nativo(""));
    EXPECT_EQ(kit.at(kExeServico), kServicoNovo);
    EXPECT_EQ(kit.at("OrvekUpdateService.old"), servicoVelho);
    EXPECT_EQ(kit.at("Lib.dll"), "lib nova");
    EXPECT_EQ(kit.at("Lib.old"), "lib velha");
    EXPECT_EQ(kit.at("Novo.txt"), "novo");
    EXPECT_EQ(kit.at("Orvek_Update.ini"), "[Tempo]\r\nMinutos=30\r\n");
    for (const char* ausente : {"Novo.old", "Pacote.zip", "Sobra.dll", "sub/Dentro.dll", "Dentro.dll",
                                "Troca_Servico.servico", "Troca_Servico.diario"})
        EXPECT_EQ(kit.count(ausente), 0u) << ausente;
    // Unpacked, never swapped in; and the staging folder is emptied once the run ends.
    EXPECT_FALSE(fs::exists(Nativo("temp_api")));
    // The archive carries no modes: the new program keeps the old one's.
    EXPECT_EQ(fs::status(Nativo(kExeServico)).permissions() & fs::perms::mask,
              fs::status(Nativo("OrvekUpdateService.old")).permissions() & fs::perms::mask);

    // Stopped, swapped and started again on the new program.
    EXPECT_EQ(TManipularServicos::StatusServico(kServico), TStatusServico::mExecutando);
    EXPECT_NE(servico->pid(), pidVelho);
    EXPECT_TRUE(ServiceRegistry::isServiceProcess(servico->pid(), Nativo(kExeServico)));
    EXPECT_TRUE(mail->sent.empty()) << Mails();
}

// Checks the naming of backups when two replaced files want the same ".old" name and when a stale
// backup cannot be removed. The rule under test is that a backup made by this run is not
// overwritten later in the same run.
TEST_F(AtualizadorAutomaticoFixture, StaleBackupsGoAsideAndNoBackupOfTheRunIsReplaced)
{
    // A.dll and A.exe share the backup name A.old; a stale A.old is there already.
    Gravar("A.exe", "a exe velho");
    Gravar("A.dll", "a dll velha");
    Gravar("A.old", "backup antigo");
    // B.old is stale too and cannot be deleted: it stays under a stamped name.
    Gravar("B.exe", "b velho");
    Gravar("B.old", "backup antigo de b");
    Publicar({{"A.exe", "a exe novo"}, {"A.dll", "a dll nova"}, {"B.exe", "b novo"}});
    // Makes deletion fail just for paths holding "/B-", that is, B's stale backup after it was
    // renamed aside. The one set aside for A can still be deleted, which is why the two stale
    // files end differently.
    testing::FailingFileOperations falhas;
    falhas.failOn(testing::FailingFileOperations::Op::kRemove, "/B-");

    // No service: nothing is read, stopped or started.
    EXPECT_TRUE(Atualizador("", "").AtualizarVersao()) << Mails();

    // Gathers the ".old" files by name. The size test comes first because size() is unsigned: for
    // a name shorter than four characters, size() - 4 would wrap to a huge position and compare()
    // would throw.
    std::map<std::string, std::string> backups;
    for (const auto& [nome, conteudo] : testing::filesBelow(Nativo("")))
        if (nome.size() > 4 && nome.compare(nome.size() - 4, 4, ".old") == 0)
            backups[nome] = conteudo;
    // In listing order A.dll comes first and takes A.old; A.exe gets the stamped name.
    ASSERT_EQ(backups.size(), 4u);
    // Four backups remain: A.old and B.old from this run, one stamped file for A.exe and one
    // stamped file for the undeletable B backup. Had the deletion for B worked, there would be
    // three.
    EXPECT_EQ(backups.at("A.old"), "a dll velha");
    EXPECT_EQ(backups.at("B.old"), "b velho");
    // A stamped name is the stem, a dash, at least nine digits and an optional counter:
    // A-123456789.old and A-123456789-1.old both match, A-1.old does not.
    const std::regex carimbado("[AB]-[0-9]{9,}(-[0-9]+)?\\.old");
    // The stamp changes with each run, so the stamped files are compared by content, in no
    // particular order. A multiset keeps duplicates, so a content saved twice would show.
    std::multiset<std::string> outros;
    for (const auto& [nome, conteudo] : backups)
        if (nome != "A.old" && nome != "B.old") {
            EXPECT_TRUE(std::regex_match(nome, carimbado)) << nome;
            outros.insert(conteudo);
        }
    // The text "backup antigo" of the stale A.old is in neither place, which shows that it was
    // deleted once it had been moved aside.
    EXPECT_EQ(outros, (std::multiset<std::string>{"a exe velho", "backup antigo de b"}));
    EXPECT_EQ(testing::readFile(Nativo("A.exe")), "a exe novo");
    EXPECT_EQ(testing::readFile(Nativo("B.exe")), "b novo");
    // With an empty service name the run must not install or touch the fixture's service, which
    // this test never prepared.
    EXPECT_EQ(ServiceRegistry::queryState(kServico), platform::ServiceState::kNotInstalled);
}

// The restart rule depends on the state found at the beginning: a service that was not running is
// swapped like any other file but is not started afterwards.
TEST_F(AtualizadorAutomaticoFixture, AStoppedServiceStaysStopped)
{
    PrepararServico(false);
    Publicar({{kExeServico, kServicoNovo}});
    EXPECT_TRUE(Atualizador().AtualizarVersao()) << Mails();
    EXPECT_EQ(testing::readFile(Nativo(kExeServico)), kServicoNovo);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), platform::ServiceState::kStopped);
    // A pid of 0 means that no process exists, a second proof beside the stopped state.
    EXPECT_EQ(servico->pid(), 0);
}

TEST_F(AtualizadorAutomaticoFixture, NoPublishedVersionDownloadsNothingAndLeavesTheServiceAlone)
{
    PrepararServico(true);
    const int pid = servico->pid();
    const auto antes = Kit();
    // Nothing newer is no failure; a version check that could not take place is, logged with mail.
    const struct {
        const char* caso;
        const char* rota;
        ScriptedResponse resposta;
        bool falha;
    } linhas[] = {
        {"an empty list", kVersaoConsulta, ScriptedResponse::wrapped(json::array()), false},
        {"a refused login", "/up/LoginService/Login", ScriptedResponse::error(401, "Negado", "credenciais"), true},
        {"a failed query", kVersaoConsulta, ScriptedResponse::error(500, "Erro", "falhou"), true},
        {"an answer of the wrong type", kVersaoConsulta, ScriptedResponse::wrapped(json::array({json::array({1})})), true},
    };
    for (const auto& l : linhas) {
        SCOPED_TRACE(l.caso);
        mail->sent.clear();
        api.script(l.rota, {l.resposta});
        TAtualizadorAutomatico a = Atualizador();
        EXPECT_FALSE(a.AtualizarVersao());
        EXPECT_EQ(a.FFalhou, l.falha);
        EXPECT_EQ(mail->sent.empty(), !l.falha) << Mails();
        if (l.falha) {
            EXPECT_NE(Mails().find("[BuscarVersao]"), std::string::npos) << Mails();
        }
        EXPECT_TRUE(api.requestsTo(kArquivo).empty());
        EXPECT_EQ(servico->pid(), pid);
        EXPECT_EQ(Kit(), antes);
        EXPECT_FALSE(fs::exists(Nativo("temp_api")));
    }
}

TEST_F(AtualizadorAutomaticoFixture, AStopThatNeverCompletesIsWaitedForBoundedlyAndNothingIsSwapped)
{
    PrepararServico(true, "hang-on-stop");
    const int pid = servico->pid();
    testing::ScopedTemposServico curtos(std::chrono::seconds(1));
    const auto antes = Kit();
    Publicar({{"Lib.dll", "lib nova"}});

    EXPECT_FALSE(Atualizador().AtualizarVersao());
    // 120 checked passes of 1000 ms, the unchecked 121st of 1000 ms, then the
    // restart rule's 2000 ms; the state reads' own pauses are 0 here.
    EXPECT_EQ(curtos.pausas().count(), 120 * 1000 + 1000 + 2000);
    // No file is swapped under a service that did not stop; the failure is mailed.
    EXPECT_EQ(Kit(), antes);
    EXPECT_NE(Mails().find("[PararServico]: o serviço " + std::string(kServico) + " não parou"), std::string::npos)
        << Mails();
    // Still stopping: its last reading was "running", so no start was given.
    EXPECT_EQ(ServiceRegistry::queryState(kServico), platform::ServiceState::kStopPending);
    EXPECT_EQ(servico->pid(), pid);
}

TEST_F(AtualizadorAutomaticoFixture, HostileAnswersAndNamesChangeNothing)
{
    PrepararServico(true);
    const int pid = servico->pid();
    Gravar("Lib.dll", "lib velha");
    Publicar({{"Lib.dll", "lib nova"}});
    const auto antes = Kit();
    ScriptedResponse cortado = ScriptedResponse::json(json("x"));
    cortado.body = testing::zipOf({{"Lib.dll", std::string(200000, 'n')}});
    cortado.breakConnection = true;
    ScriptedResponse lixo;
    lixo.body = "isto não é um zip";
    lixo.contentType = "application/octet-stream";
    ScriptedResponse fora = lixo;
    fora.body = testing::zipOf({{"../fora.dll", "fora"}, {"Lib.dll", "lib nova"}});
    ScriptedResponse link = lixo;   // Lib.dll a symbolic link to /etc/passwd
    link.body = testing::zipWithLink({}, "Lib.dll", "/etc/passwd");
    ScriptedResponse mentiroso = lixo;   // 20 bytes stored, 5 declared
    mentiroso.body = testing::zipOfBytes({{"Lib.dll", std::string(20, 'x')}});
    EXPECT_TRUE(testing::declareEntrySize(mentiroso.body, "Lib.dll", 5));

    const struct {
        const char* caso;
        json versao;                                  // null: the scenario's
        std::optional<ScriptedResponse> arquivo;      // the answer to the archive's download
        std::string servicoNome = kServico, exe = kExeServico;
        const char* url = nullptr;                    // [Download] Url
        const char* log;                              // what the log mail says
    } linhas[] = {
        {"nomeExe steps out", VersaoPublicada("../Orvek_Update.zip"), {}, kServico, kExeServico, nullptr, "nomeExe inválido"},
        {"nomeExe holds a folder", VersaoPublicada("kit\\Orvek_Update.zip"), {}, kServico, kExeServico, nullptr, "nomeExe inválido"},
        {"nomeExe is null", VersaoPublicada(nullptr), {}, kServico, kExeServico, nullptr, "nomeExe ou CaminhoFTP"},
        {"CaminhoFTP is null", VersaoPublicada("Orvek_Update.zip", nullptr), {}, kServico, kExeServico, nullptr, "nomeExe ou CaminhoFTP"},
        {"nomeExe is huge", VersaoPublicada(std::string(5000, 'a') + ".zip"), {}, kServico, kExeServico, nullptr, "[BaixarArquivo][Erro]"},
        {"the archive is missing", VersaoPublicada("Falta.zip"), {}, kServico, kExeServico, nullptr, "404"},
        {"the download is cut", nullptr, cortado, kServico, kExeServico, nullptr, "[BaixarArquivo][Erro]"},
        {"the archive is no ZIP", nullptr, lixo, kServico, kExeServico, nullptr, "[Descompactar][Erro]"},
        {"an entry steps out", nullptr, fora, kServico, kExeServico, nullptr, "[Descompactar][Erro]"},
        {"an entry is a link", nullptr, link, kServico, kExeServico, nullptr, "[Descompactar][Erro]"},
        {"an entry lies about its size", nullptr, mentiroso, kServico, kExeServico, nullptr, "[Descompactar][Erro]"},
        {"a service name that steps out", nullptr, {}, "../etc", kExeServico, nullptr, "nome de serviço inválido"},
        {"a service name that is an option", nullptr, {}, "--timeout", kExeServico, nullptr, "nome de serviço inválido"},
        {"an executable with a folder", nullptr, {}, kServico, "bin/OrvekUpdateService.exe", nullptr, "nome de executável inválido"},
        {"a download base without ftp/", nullptr, {}, kServico, kExeServico, "http://127.0.0.1:1/baixar/", "ftp/"},
    };
    for (const auto& l : linhas) {
        SCOPED_TRACE(l.caso);
        mail->sent.clear();
        if (!l.versao.is_null())
            api.script(kVersaoConsulta, {ScriptedResponse::wrapped(json::array({l.versao}))});
        if (l.arquivo)
            api.script(kArquivo, {*l.arquivo});
        if (l.url)
            root.setDeploy("Download", "Url", l.url);
        TAtualizadorAutomatico a = Atualizador(l.servicoNome, l.exe);
        EXPECT_FALSE(a.AtualizarVersao());
        EXPECT_TRUE(a.FFalhou);
        if (l.url)
            api.configure(root);
        EXPECT_EQ(Kit(), antes);
        EXPECT_FALSE(fs::exists(root.native("C:\\ORVEKSISTEMAS\\fora.dll")));
        EXPECT_EQ(servico->pid(), pid);
        EXPECT_NE(Mails().find(l.log), std::string::npos) << Mails();
        EXPECT_FALSE(fs::exists(Nativo("temp_api")));
    }
}

TEST_F(AtualizadorAutomaticoFixture, AServiceStoppedByTheHandOverRunsAgainWhateverHappens)
{
    // The configurator's kit update records the running service, stops it and
    // starts the updater, which then finds it stopped.
    PrepararServico(true);
    Gravar("Lib.dll", "lib velha");
    const struct {
        const char* caso;
        json versao;          // null: the scenario's
        bool troca;           // the swap goes through
        bool falha;
        const char* log;      // "" when nothing is mailed
        const char* falhaMovendo = nullptr;
    } linhas[] = {
        {"nothing newer is published", json::array(), false, false, ""},
        {"the archive is not found (404)", json::array({VersaoPublicada("Falta.zip")}), false, true, "404"},
        {"the swap fails", nullptr, false, true, "[SubstituirArquivos][Erro]", "Orvek_Update/.Lib.dll."},
        {"the update goes through", nullptr, true, false, ""},
    };
    for (const auto& l : linhas) {
        SCOPED_TRACE(l.caso);
        mail->sent.clear();
        Publicar({{"Lib.dll", "lib nova"}});
        if (!l.versao.is_null())
            api.script(kVersaoConsulta, {ScriptedResponse::wrapped(l.versao)});
        TRegistroServicoAtualizacao registro;
        registro.Servico = kServico;
        registro.Executando = true;
        ASSERT_EQ(registro.Gravar(kKit), "");
        ASSERT_EQ(TManipularServicos::Servico(TAcao::mParar, kServico, "", 0, true), 0);
        ASSERT_EQ(TManipularServicos::StatusServico(kServico), TStatusServico::mParado);
        std::optional<testing::FailingFileOperations> falhas;
        if (l.falhaMovendo)
            falhas.emplace().failOn(testing::FailingFileOperations::Op::kMove, l.falhaMovendo);

        TAtualizadorAutomatico a = Atualizador();
        EXPECT_EQ(a.AtualizarVersao(), l.troca) << Mails();
        falhas.reset();
        EXPECT_EQ(a.FFalhou, l.falha);
        EXPECT_EQ(TManipularServicos::StatusServico(kServico), TStatusServico::mExecutando);
        EXPECT_TRUE(ServiceRegistry::isServiceProcess(servico->pid(), Nativo(kExeServico)));
        EXPECT_EQ(testing::readFile(Nativo("Lib.dll")), l.troca ? "lib nova" : "lib velha");
        EXPECT_FALSE(fs::exists(Nativo(TRegistroServicoAtualizacao::kArquivo)));
        if (*l.log) {
            EXPECT_NE(Mails().find(l.log), std::string::npos) << Mails();
        } else {
            EXPECT_TRUE(mail->sent.empty()) << Mails();
        }
        if (l.troca)
            Gravar("Lib.dll", "lib velha");
    }
}

TEST_F(AtualizadorAutomaticoFixture, ARefusedCommandLineAfterAHandOverStartsTheRecordedServiceAgain)
{
    PrepararServico(true);
    TAtualizadorAutomatico::RetomarServico(kKit);   // no record: nothing
    TRegistroServicoAtualizacao registro;
    registro.Servico = kServico;
    registro.Executando = true;
    ASSERT_EQ(registro.Gravar(kKit), "");
    ASSERT_EQ(TManipularServicos::Servico(TAcao::mParar, kServico, "", 0, true), 0);

    TAtualizadorAutomatico::RetomarServico(kKit);
    EXPECT_EQ(TManipularServicos::StatusServico(kServico), TStatusServico::mExecutando);
    EXPECT_FALSE(fs::exists(Nativo(TRegistroServicoAtualizacao::kArquivo)));
    EXPECT_TRUE(mail->sent.empty()) << Mails();
}

// The same archive is offered three times: without a signature, with one from another key and with
// the right one. Only the signature differs, so it alone decides the result.
TEST_F(AtualizadorAutomaticoFixture, WithAPublicKeyOnlyASignedArchiveIsUnpacked)
{
    testing::ChaveAssinaturaTeste chave;
    chave.GravarPublica(root.root() / "publica.pem");
    root.setDeploy("Seguranca", "ChavePublica", (root.root() / "publica.pem").string());
    Gravar("Lib.dll", "lib velha");
    Publicar({{"Lib.dll", "lib nova"}});
    const auto antes = Kit();
    // Built once and served in place of the archive from Publicar(), because a signature covers
    // exact bytes: the string that is signed must be the very one that is downloaded.
    const std::string arquivo = testing::zipOf({{"Lib.dll", "lib nova"}});
    api.serveFile("kit/Orvek_Update.zip", arquivo);

    // Unsigned, then signed with another key: refused, logged, nothing changes.
    EXPECT_FALSE(Atualizador("", "").AtualizarVersao());
    // Checked before the second attempt, so the mail can only come from the unsigned archive.
    EXPECT_NE(Mails().find("assinatura"), std::string::npos) << Mails();
    testing::ChaveAssinaturaTeste outra;
    api.serveFile("kit/Orvek_Update.zip.sig", outra.Assinar(arquivo));
    EXPECT_FALSE(Atualizador("", "").AtualizarVersao());
    // Compared once after both refusals, which must each have left the kit alone.
    EXPECT_EQ(Kit(), antes);

    api.serveFile("kit/Orvek_Update.zip.sig", chave.Assinar(arquivo));
    EXPECT_TRUE(Atualizador("", "").AtualizarVersao()) << Mails();
    EXPECT_EQ(testing::readFile(Nativo("Lib.dll")), "lib nova");
    // The signature file is fetched next to the archive's address but must not remain;
    // filesBelow() covers the staging folder as well.
    for (const auto& [nome, conteudo] : testing::filesBelow(Nativo("")))
        EXPECT_EQ(nome.find(".sig"), std::string::npos) << nome;
}

} // namespace
} // namespace orvek::updater_test
