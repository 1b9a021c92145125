// Failure tests of TAtualizadorAutomatico: each step of the swap made to fail
// in turn (the kit folder must come back byte for byte, the service running
// as before), and the updater killed at each step of the swap (each file must
// be its old or its new version, a new one with its backup, none missing).
#include "updater/atualizador_automatico.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <set>

#include "foundation/manipular_servicos.h"
#include "platform/process_launcher.h"
#include "platform/service_registry.h"
#include "platform/win_path.h"
#include "testing/failing_file_operations.h"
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
    // later file undoes the earlier ones in reverse.
    const struct {
        const char* passo;
        Op op;
        const char* fragmento;  // nullptr: the new program does not start
    } linhas[] = {
        {"moving the stale Lib.old aside", Op::kMove, "Orvek_Update/Lib.old"},
        {"backing up Lib.dll", Op::kCopy, "Orvek_Update/Lib.old"},
        {"giving the new Lib.dll its mode", Op::kSetMode, "temp_api/Lib.dll"},
        {"moving Lib.dll in", Op::kReplace, "Orvek_Update/Lib.dll"},
        {"moving the new Novo.txt in", Op::kReplace, "Orvek_Update/Novo.txt"},
        {"backing up the service program", Op::kCopy, "Orvek_Update/OrvekUpdateService.old"},
        {"giving the new service program its mode", Op::kSetMode, "temp_api/OrvekUpdateService.exe"},
        {"moving the service program in", Op::kReplace, "Orvek_Update/OrvekUpdateService.exe"},
        {"the restart on the new files", Op::kCopy, nullptr},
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

        EXPECT_FALSE(Atualizador().AtualizarVersao());
        if (l.fragmento) {
            EXPECT_GE(falhas.calls(l.op), 1);
        }
        EXPECT_EQ(Kit(), antes);
        EXPECT_EQ(TManipularServicos::StatusServico(kServico), TStatusServico::mExecutando);
        EXPECT_TRUE(platform::ServiceRegistry::isServiceProcess(servico->pid(), Nativo(kExeServico)));
        EXPECT_EQ(testing::readFile(Nativo(kExeServico)), servicoVelho);
        EXPECT_NE(Mails().find(l.fragmento ? "[SubstituirArquivos][Erro]" : "[ReiniciarServico]"), std::string::npos)
            << Mails();
    }
}

TEST_F(AtualizadorAutomaticoFixture, AnUndoThatFailsTooIsReportedAsSuch)
{
    Gravar("B.dll", "b velho");
    Publicar({{"A.txt", "a novo"}, {"B.dll", "b novo"}});
    testing::FailingFileOperations falhas;
    falhas.failOn(Op::kReplace, "Orvek_Update/B.dll");
    falhas.failOn(Op::kRemove, "Orvek_Update/A.txt");   // the new A.txt cannot be taken out again

    EXPECT_FALSE(Atualizador("", "").AtualizarVersao());
    EXPECT_EQ(testing::readFile(Nativo("B.dll")), "b velho");
    EXPECT_FALSE(fs::exists(Nativo("B.old")));
    EXPECT_NE(Mails().find("nem todos os arquivos"), std::string::npos) << Mails();
    EXPECT_NE(Mails().find("A.txt"), std::string::npos) << Mails();
}

// The real file operations; the updater kills itself (SIGKILL) just before
// the swap step numbered ORVEK_TESTE_MORRER_NO_PASSO (0 = the first). A swap
// step is an operation on a file directly in the kit folder, or the mode given
// to a staged file.
class MorrerNoPasso : public platform::FileOperations {
public:
    MorrerNoPasso(int pAlvo, fs::path pKit) : m_alvo(pAlvo), m_kit(std::move(pKit)) {}
    platform::Status copyFile(const fs::path& from, const fs::path& to) override
    {
        passo(to);
        return FileOperations::copyFile(from, to);
    }
    platform::Status moveFile(const fs::path& from, const fs::path& to) override
    {
        passo(to);
        return FileOperations::moveFile(from, to);
    }
    platform::Status replaceFile(const fs::path& from, const fs::path& to) override
    {
        passo(to);
        return FileOperations::replaceFile(from, to);
    }
    platform::Status removeFile(const fs::path& file) override
    {
        passo(file);
        return FileOperations::removeFile(file);
    }
    platform::Status setMode(const fs::path& path, unsigned mode) override
    {
        passo(m_kit / "modo");
        return FileOperations::setMode(path, mode);
    }

private:
    void passo(const fs::path& pAlvo)
    {
        if (pAlvo.parent_path() == m_kit && m_feitos++ == m_alvo)
            ::raise(SIGKILL);
    }
    int m_alvo;
    fs::path m_kit;
    int m_feitos = 0;
};

// Run by the test below in a process of its own, inside the parent's ORVEK_ROOT.
TEST(AtualizadorAutomaticoMorto, DISABLED_Filho)
{
    const char* alvo = ::getenv("ORVEK_TESTE_MORRER_NO_PASSO");
    if (!alvo)
        GTEST_SKIP() << "run by KilledAtAnyStepOfTheSwapEachFileIsOldOrNewAndNoneIsMissing";
    MorrerNoPasso morrer(std::atoi(alvo), platform::toNativePath(std::string(kKit) + "A.exe")->parent_path());
    platform::ScopedFileOperations instalado(morrer);
    TAtualizadorAutomatico a(kSistema, "3.0.0.1", "", "");
    a.FPathTrabalho = kKit;
    a.FPathTemp = std::string(kKit) + "temp_api\\";
    EXPECT_TRUE(a.AtualizarVersao());
}

TEST_F(AtualizadorAutomaticoFixture, KilledAtAnyStepOfTheSwapEachFileIsOldOrNewAndNoneIsMissing)
{
    Publicar({{"A.exe", "a novo"}, {"B.dll", "b novo"}, {"C.txt", "c novo"}});
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    bool terminou = false;
    for (int passo = 0; passo < 40 && !terminou; ++passo) {
        SCOPED_TRACE("killed before swap step " + std::to_string(passo));
        for (const auto& e : fs::directory_iterator(Nativo("")))
            if (e.path().filename() != "Orvek_Deploy.ini")
                fs::remove_all(e.path());
        Gravar("A.exe", "a velho");
        Gravar("B.dll", "b velho");
        Gravar("B.old", "backup antigo");

        ::setenv("ORVEK_TESTE_MORRER_NO_PASSO", std::to_string(passo).c_str(), 1);
        auto fim = platform::runAndWaitFor({self, "--gtest_also_run_disabled_tests",
                                            "--gtest_filter=AtualizadorAutomaticoMorto.DISABLED_Filho"},
                                           std::chrono::seconds(60));
        ::unsetenv("ORVEK_TESTE_MORRER_NO_PASSO");
        ASSERT_TRUE(fim.ok()) << fim.status();
        ASSERT_TRUE(*fim == 0 || *fim == 128 + SIGKILL) << *fim;
        terminou = *fim == 0;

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
        // The stale backup is deleted only once the whole run is kept.
        std::set<std::string> conteudos;
        for (const auto& [nome, conteudo] : kit)
            conteudos.insert(conteudo);
        if (!terminou)
            EXPECT_EQ(conteudos.count("backup antigo"), 1u);
        else
            EXPECT_EQ(kit.at("C.txt"), "c novo");
    }
    EXPECT_TRUE(terminou) << "the swap never ran to its end";
}

} // namespace
} // namespace orvek::updater_test
