// Failure tests of TAtualizadorAutomatico: each step of the swap made to fail
// in turn (the kit folder must come back byte for byte, the service running
// as before), and the updater killed at each step of the swap (each file must
// be its old or its new version, a new one with its backup, none missing) and
// at each step of a running service's update (the next run must start the
// service again and keep the killed run's backups).
#include "updater/atualizador_automatico.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <regex>
#include <set>

#include "foundation/manipular_servicos.h"
#include "foundation/registro_servico_atualizacao.h"
#include "foundation/troca_arquivos.h"
#include "platform/service_registry.h"
#include "platform/win_path.h"
#include "testing/child_test.h"
#include "testing/failing_file_operations.h"
#include "testing/scoped_tempos_servico.h"
#include "updater/atualizador_automatico_fixture.h"

namespace orvek::updater_test {
namespace {

using nlohmann::json;
using Op = testing::FailingFileOperations::Op;

TEST_F(AtualizadorAutomaticoFixture, EachFailingStepOfTheSwapPutsTheKitBackAndTheServiceRunsAsBefore)
{
    PrepararServico(true);
    const std::string servicoVelho = testing::readFile(Nativo(kExeServico));
    Gravar("Lib.dll", "lib velha");
    Gravar("Lib.old", "backup antigo");
    Gravar("Orvek_Update.ini", "[Tempo]\r\nMinutos=30\r\n");
    const json novos = {{"Lib.dll", "lib nova"},
                        {"Novo.txt", "novo"},
                        {kExeServico, testing::ScopedStandInService::programBytes() + "\n# nova\n"}};
    const auto antes = Kit();

    // Listing order: Lib.dll, Novo.txt, OrvekUpdateService.exe; a failure at a
    // later file undoes the earlier ones in reverse. Staged copies are the
    // hidden ".<name>.<tag>.novo" beside each target.
    const struct {
        const char* passo;
        Op op;
        const char* fragmento;  // nullptr: the new program does not start
        const char* log = "[SubstituirArquivos][Erro]";
    } linhas[] = {
        {"recording the service's state: it is not stopped", Op::kReplace, "Orvek_Update/Troca_Servico.servico",
         "[PararServico][Erro]"},
        {"moving the stale Lib.old aside", Op::kMove, "Orvek_Update/Lib.old"},
        {"writing the journal", Op::kReplace, "Orvek_Update/Troca_Servico.diario"},
        {"staging the copy of Lib.dll", Op::kCreateFile, "Orvek_Update/.Lib.dll."},
        {"moving Lib.dll to its backup", Op::kMove, "Orvek_Update/Lib.dll"},
        {"moving the new Lib.dll in", Op::kMove, "Orvek_Update/.Lib.dll."},
        {"moving the new Novo.txt in", Op::kMove, "Orvek_Update/.Novo.txt."},
        {"moving the service program to its backup", Op::kMove, "Orvek_Update/OrvekUpdateService.exe"},
        {"moving the new service program in", Op::kMove, "Orvek_Update/.OrvekUpdateService.exe."},
        {"marking the journal's phase", Op::kOverwrite, "Orvek_Update/Troca_Servico.diario"},
        {"the restart on the new files", Op::kMove, nullptr, "[ReiniciarServico]"},
    };
    for (const auto& l : linhas) {
        SCOPED_TRACE(l.passo);
        mail->sent.clear();
        json arquivo = novos;
        if (!l.fragmento)
            arquivo[kExeServico] = "isto não é um programa";
        Publicar(arquivo);
        testing::FailingFileOperations falhas;
        if (l.fragmento)
            falhas.failOn(l.op, l.fragmento);

        TAtualizadorAutomatico a = Atualizador();
        EXPECT_FALSE(a.AtualizarVersao());
        EXPECT_TRUE(a.FFalhou);
        if (l.fragmento) {
            EXPECT_GE(falhas.calls(l.op), 1);
        }
        EXPECT_EQ(Kit(), antes);
        EXPECT_EQ(TManipularServicos::StatusServico(kServico), TStatusServico::mExecutando);
        EXPECT_TRUE(platform::ServiceRegistry::isServiceProcess(servico->pid(), Nativo(kExeServico)));
        EXPECT_EQ(testing::readFile(Nativo(kExeServico)), servicoVelho);
        EXPECT_NE(Mails().find(l.log), std::string::npos) << Mails();
    }
}

TEST_F(AtualizadorAutomaticoFixture, AnUndoThatFailsTooIsReportedAsSuch)
{
    Gravar("B.dll", "b velho");
    Publicar({{"A.txt", "a novo"}, {"B.dll", "b novo"}});
    testing::FailingFileOperations falhas;
    falhas.failOn(Op::kMove, "Orvek_Update/.B.dll.");   // the new B.dll cannot be moved in
    falhas.failOn(Op::kMove, "Orvek_Update/A.txt");     // nor the new A.txt taken out again

    TAtualizadorAutomatico a = Atualizador("", "");
    EXPECT_FALSE(a.AtualizarVersao());
    EXPECT_TRUE(a.FFalhou);
    EXPECT_EQ(testing::readFile(Nativo("B.dll")), "b velho");
    EXPECT_FALSE(fs::exists(Nativo("B.old")));
    EXPECT_NE(Mails().find("nem todos os arquivos"), std::string::npos) << Mails();
    EXPECT_NE(Mails().find("A.txt"), std::string::npos) << Mails();
}

// Run by the tests below in a process of its own, inside the parent's
// ORVEK_ROOT: the update (of no service, or of the running service with
// ORVEK_TESTE_COM_SERVICO), killed (SIGKILL) just before the
// swap step numbered ORVEK_TESTE_MORRER_NO_PASSO (0 = the first). A swap step
// is any file operation on the kit folder or on a file directly in it.
TEST(AtualizadorAutomaticoMorto, DISABLED_Filho)
{
    const char* alvo = ::getenv("ORVEK_TESTE_MORRER_NO_PASSO");
    if (!alvo)
        GTEST_SKIP() << "run by KilledAtAnyStepOfTheSwapEachFileIsOldOrNewAndNoneIsMissing";
    const fs::path kit = platform::toNativePath(std::string(kKit) + "A.exe")->parent_path();
    testing::FailingFileOperations operacoes;
    int feitos = 0;
    operacoes.beforeEachCall([&, n = std::atoi(alvo)](int, Op, const fs::path& pCaminho) {
        if ((pCaminho == kit || pCaminho.parent_path() == kit) && feitos++ == n)
            ::raise(SIGKILL);
    });
    // With ORVEK_TESTE_COM_SERVICO, the update of the running service, its waits shortened.
    const bool comServico = ::getenv("ORVEK_TESTE_COM_SERVICO") != nullptr;
    testing::ScopedTemposServico tempos;
    TAtualizadorAutomatico a(kSistema, "3.0.0.1", comServico ? kServico : "", comServico ? kExeServico : "");
    a.FPathTrabalho = kKit;
    a.FPathTemp = std::string(kKit) + "temp_api\\";
    EXPECT_TRUE(a.AtualizarVersao());
}

// Runs the test above in a process of its own, killed before step pPasso
// (with or without the service); its exit status: 0 when it ran to its end,
// 128 + SIGKILL when it was killed.
int RodarMorto(int pPasso, bool pComServico)
{
    if (pComServico)
        ::setenv("ORVEK_TESTE_COM_SERVICO", "1", 1);
    auto fim = testing::runChildTest("AtualizadorAutomaticoMorto.DISABLED_Filho", "ORVEK_TESTE_MORRER_NO_PASSO",
                                     std::to_string(pPasso));
    ::unsetenv("ORVEK_TESTE_COM_SERVICO");
    EXPECT_TRUE(fim.ok()) << fim.status();
    return fim.ok() ? *fim : -1;
}

// The kit folder with only its deployment settings and the old files A.exe, B.dll and a stale B.old.
void KitVelho(const fs::path& pKit)
{
    for (const auto& e : fs::directory_iterator(pKit))
        if (e.path().filename() != "Orvek_Deploy.ini")
            fs::remove_all(e.path());
    for (const auto& [nome, conteudo] : {std::pair{"A.exe", "a velho"}, {"B.dll", "b velho"}, {"B.old", "backup antigo"}})
        std::ofstream(pKit / nome, std::ios::binary) << conteudo;
}

TEST_F(AtualizadorAutomaticoFixture, KilledAtAnyStepOfTheSwapEachFileIsOldOrNewAndNoneIsMissing)
{
    Publicar({{"A.exe", "a novo"}, {"B.dll", "b novo"}, {"C.txt", "c novo"}});
    bool terminou = false;
    int mortes = 0;
    for (int passo = 0; passo < 80 && !terminou; ++passo) {
        SCOPED_TRACE("killed before swap step " + std::to_string(passo));
        KitVelho(Nativo(""));
        const int fim = RodarMorto(passo, false);
        ASSERT_TRUE(fim == 0 || fim == 128 + SIGKILL) << fim;
        terminou = fim == 0;
        mortes += terminou ? 0 : 1;

        // At the kill nothing is lost: every old content is still on disk, under some name.
        std::multiset<std::string> conteudos;
        for (const auto& [nome, conteudo] : testing::filesBelow(Nativo("")))
            if (nome.rfind("temp_api/", 0) != 0)
                conteudos.insert(conteudo);
        for (const char* velho : {"a velho", "b velho"})
            EXPECT_EQ(conteudos.count(velho), 1u) << velho;
        // The stale backup goes only once the swap is kept: journal gone, every file new.
        const auto agora = testing::filesBelow(Nativo(""));
        const bool mantido = !agora.count(TAtualizadorAutomatico::kDiario) && agora.count("B.dll") &&
                             agora.at("B.dll") == "b novo";
        EXPECT_EQ(conteudos.count("backup antigo"), terminou ? 0u : mantido ? conteudos.count("backup antigo") : 1u);

        // The next run puts the interrupted one right first of all.
        EXPECT_EQ(TTrocaArquivos::Recuperar(std::string(kKit) + TAtualizadorAutomatico::kDiario), "");
        const auto kit = testing::filesBelow(Nativo(""));
        auto velhoOuNovo = [&](const std::string& pNome, const std::string& pVelho, const std::string& pNovo,
                               const std::string& pBackup) {
            ASSERT_EQ(kit.count(pNome), 1u) << pNome << " is missing";
            const std::string& agora = kit.at(pNome);
            EXPECT_TRUE(agora == pVelho || agora == pNovo) << pNome << ": " << agora;
            if (agora == pNovo) {
                ASSERT_EQ(kit.count(pBackup), 1u) << pNome << " is new without its backup";
                EXPECT_EQ(kit.at(pBackup), pVelho);
            }
        };
        velhoOuNovo("A.exe", "a velho", "a novo", "A.old");
        velhoOuNovo("B.dll", "b velho", "b novo", "B.old");
        if (kit.count("C.txt")) {
            EXPECT_EQ(kit.at("C.txt"), "c novo");
        }
        for (const auto& [nome, conteudo] : kit)
            EXPECT_NE(fs::path(nome).filename().string().front(), '.') << nome << " was left behind";
    }
    EXPECT_TRUE(terminou) << "the swap never ran to its end";
    EXPECT_GT(mortes, 10);
}

TEST_F(AtualizadorAutomaticoFixture, KilledAtAnyStepOfAServiceUpdateTheNextRunRestartsTheServiceAndKeepsTheBackups)
{
    const std::string programaVelho = testing::ScopedStandInService::programBytes();
    const std::string programaNovo = programaVelho + "\n# nova\n";
    PrepararServico(false);
    Publicar({{"A.exe", "a novo"}, {"B.dll", "b novo"}, {kExeServico, programaNovo}});
    bool terminou = false;
    int mortes = 0, paradas = 0;
    for (int passo = 0; passo < 200 && !terminou; ++passo) {
        SCOPED_TRACE("killed before step " + std::to_string(passo));
        (void)TManipularServicos::Servico(TAcao::mParar, kServico, "", 0, true);
        KitVelho(Nativo(""));
        Gravar(kExeServico, programaVelho);
        fs::permissions(Nativo(kExeServico), fs::perms::owner_all);
        ASSERT_TRUE(servico->start());

        const int fim = RodarMorto(passo, true);
        ASSERT_TRUE(fim == 0 || fim == 128 + SIGKILL) << fim;
        terminou = fim == 0;
        if (terminou)
            break;
        ++mortes;
        const bool parado = TManipularServicos::StatusServico(kServico) != TStatusServico::mExecutando;
        paradas += parado ? 1 : 0;
        // Once the record is gone after a swap, the run was over: a re-run is a new update.
        const auto antes = testing::filesBelow(Nativo(""));
        const bool acabado = !antes.count(TRegistroServicoAtualizacao::kArquivo) && antes.count("A.exe") &&
                             antes.at("A.exe") == "a novo";

        // The re-run: the killed run's service runs again, on the new program,
        // and the backups the killed run made are still the old files.
        mail->sent.clear();
        EXPECT_TRUE(Atualizador().AtualizarVersao()) << Mails();
        const auto kit = testing::filesBelow(Nativo(""));
        auto tem = [&](const std::string& pNome, const std::string& pConteudo) {
            return kit.count(pNome) && kit.at(pNome) == pConteudo;
        };
        EXPECT_EQ(TManipularServicos::StatusServico(kServico), TStatusServico::mExecutando) << (parado ? "stopped" : "");
        EXPECT_TRUE(platform::ServiceRegistry::isServiceProcess(servico->pid(), Nativo(kExeServico)));
        EXPECT_TRUE(tem(kExeServico, programaNovo));
        EXPECT_TRUE(tem("A.exe", "a novo"));
        EXPECT_TRUE(tem("B.dll", "b novo"));
        if (!acabado) {
            EXPECT_TRUE(tem("A.old", "a velho"));
            EXPECT_TRUE(tem("OrvekUpdateService.old", programaVelho));
            // Under B.old, or beside a stale B.old the killed run had not yet set aside.
            const std::regex carimbado("B-[0-9]{9,}(-[0-9]+)?\\.old");
            bool achado = tem("B.old", "b velho");
            for (const auto& [nome, conteudo] : kit)
                achado = achado || (std::regex_match(nome, carimbado) && conteudo == "b velho" && tem("B.old", "backup antigo"));
            EXPECT_TRUE(achado);
        }
        for (const auto& [nome, conteudo] : kit) {
            EXPECT_NE(fs::path(nome).filename().string().front(), '.') << nome << " was left behind";
            EXPECT_EQ(nome.rfind("temp_api", 0), std::string::npos) << nome << " was left behind";
        }
        EXPECT_EQ(kit.count(TRegistroServicoAtualizacao::kArquivo), 0u);
        EXPECT_EQ(kit.count(TAtualizadorAutomatico::kDiario), 0u);
    }
    EXPECT_TRUE(terminou) << "the update never ran to its end";
    // Kills before the stop, while stopped and after the restart were all tried.
    EXPECT_GT(paradas, 5);
    EXPECT_GT(mortes, paradas);
}

} // namespace
} // namespace orvek::updater_test
