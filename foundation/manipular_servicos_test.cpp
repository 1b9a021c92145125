// Tests of TServico and TManipularServicos: the state mapping and command
// texts, and the commands against the kit's real service manager under a
// private ORVEK_ROOT with the test service program.
#include "foundation/manipular_servicos.h"

#include <gtest/gtest.h>

#include <fstream>

#include "foundation/servico.h"
#include "platform/machine_info.h"
#include "platform/process_launcher.h"
#include "platform/service_registry.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_stand_in_service.h"
#include "testing/scoped_tempos_servico.h"

namespace {

namespace fs = std::filesystem;
using orvek::platform::ServiceRegistry;

// Windows-form path. The fixture's tests hand it to Servico unchanged and place the service
// program at root.native(kExe), so both must name the same file under the private root.
constexpr const char* kExe = "C:\\ORVEKSISTEMAS\\Orvek_Update\\OrvekUpdateService.exe";
constexpr const char* kNome = "OrvekSistemasUpdateService";

TEST(ManipularServicosTest, EveryRawCodeMapsToOneState)
{
    using S = TStatusServico;
    // -3 and 8 sit just outside the known range of -2 to 7, so the table also covers the fallback
    // for unlisted codes.
    const struct {
        int32_t codigo;
        S status;
    } linhas[] = {
        {-2, S::mParado},           {-1, S::mNaoInstalado},     {0, S::mErroDesconhecido},
        {1, S::mParado},            {2, S::mErroDesconhecido},  {3, S::mExecutando},
        {4, S::mExecutando},        {5, S::mErroDesconhecido},  {6, S::mExecutando},
        {7, S::mParado},            {8, S::mErroDesconhecido},  {-3, S::mErroDesconhecido},
    };
    for (const auto& l : linhas) {
        SCOPED_TRACE(l.codigo);
        EXPECT_EQ(TManipularServicos::MapearStatus(l.codigo), l.status);
    }
    EXPECT_EQ(NomeStatusServico(S::mPausado), "mPausado");
    // The enum's underlying type is int, so casting 9 is well defined; it yields a value with no
    // enumerator, for which the name is empty.
    EXPECT_EQ(NomeStatusServico(static_cast<S>(9)), "");
}

// The expected "30" is the default TTemposServico::EsperaServico in seconds. No scoped times are
// set here, so changing that default, or leaving altered waits behind in the process, breaks the
// start and stop rows.
TEST(ManipularServicosTest, CommandTextsKeepTheirFormAndRunAsArgumentVectors)
{
    using V = std::vector<std::string>;
    const struct {
        const char* nome;
        TAcao acao;
        bool silent;
        std::string texto;
        V args;
    } linhas[] = {
        {"install silent", TAcao::mInstalar, true, std::string("/C  ") + kExe + " /install /silent",
         V{kExe, "/install", "/silent"}},
        {"install", TAcao::mInstalar, false, std::string("/C  ") + kExe + " /install", V{kExe, "/install"}},
        {"uninstall", TAcao::mDesinstalar, false, std::string("/C  ") + kExe + " /uninstall", V{kExe, "/uninstall"}},
        {"start ignores silent", TAcao::mIniciar, true, std::string("/c net start ") + kNome,
         V{ORVEK_SC_EXE, "--timeout", "30", "start", kNome}},
        {"stop", TAcao::mParar, false, std::string("/c net stop ") + kNome,
         V{ORVEK_SC_EXE, "--timeout", "30", "stop", kNome}},
    };
    for (const auto& l : linhas) {
        SCOPED_TRACE(l.nome);
        EXPECT_EQ(TManipularServicos::TextoComando(l.acao, kNome, kExe, l.silent), l.texto);
        EXPECT_EQ(TManipularServicos::ArgumentosComando(l.acao, kNome, kExe, l.silent), l.args);
    }
}

TEST(ServicoTest, AnotherComputerIsUnreachableAndTheLocalNameIsLocal)
{
    orvek::testing::ScopedOrvekRoot root(false);
    // An empty computer name means this machine. Nothing is installed under the new root, hence -1
    // (not installed) rather than the -2 of a computer that can't be reached.
    EXPECT_EQ(TServico::fncGetStatusWinService(kNome, ""), -1);
    EXPECT_EQ(TServico::fncGetStatusWinService(kNome, "OUTRO-COMPUTADOR-X"), -2);
    const auto local = orvek::platform::computerName();
    // Must be an ASSERT: the next line dereferences the value.
    ASSERT_TRUE(local);
    // Naming this machine explicitly has to give the same answer as the empty name above, not the
    // remote one.
    EXPECT_EQ(TServico::fncGetStatusWinService(kNome, *local), -1);
}

class ManipularServicosServicoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so no test of this fixture
        // touches the service manager without the privilege.
        if (!ServiceRegistry::isPrivileged())
            GTEST_SKIP() << "installing and starting services needs root";
    }
    int32_t Rodar(TAcao pAcao, const std::string& pNome = kNome, const std::string& pExe = kExe)
    {
        // Emptied before each command, so a message checked afterwards can't be left over from an
        // earlier one.
        erro.clear();
        return TManipularServicos::Servico(pAcao, pNome, pExe, 0, true, &erro);
    }

    // Declared first and so destroyed last: the root outlives the other members and every service
    // object local to a test body.
    orvek::testing::ScopedOrvekRoot root{false};
    orvek::testing::ScopedTemposServico tempos;
    std::string erro;
};

TEST_F(ManipularServicosServicoTest, InstallStartPauseStopUninstallAsTheStatesSayThem)
{
    // Creating this object doesn't register the service; the mNaoInstalado check below depends on
    // that, and the install goes through Servico instead.
    orvek::testing::ScopedStandInService servico(root.native(kExe));
    EXPECT_EQ(TManipularServicos::StatusServico(kNome), TStatusServico::mNaoInstalado);
    ASSERT_EQ(Rodar(TAcao::mInstalar), 0) << erro;
    EXPECT_EQ(TManipularServicos::StatusServico(kNome), TStatusServico::mParado);
    EXPECT_NE(Rodar(TAcao::mInstalar), 0); // already installed: the program refuses, the code says so

    ASSERT_EQ(Rodar(TAcao::mIniciar), 0) << erro;
    EXPECT_EQ(TManipularServicos::StatusServico(kNome), TStatusServico::mExecutando);
    EXPECT_EQ(Rodar(TAcao::mIniciar), 2); // as "net start" answers for a started service
    // The refusal must leave the service running, since the pause that follows needs a running
    // service.
    EXPECT_EQ(Rodar(TAcao::mDesinstalar), 1); // running: refused

    // A paused service reads as stopped; mPausado never comes.
    ASSERT_TRUE(orvek::platform::runAndWaitFor({ORVEK_SC_EXE, "pause", kNome}, std::chrono::seconds(30)).ok());
    // The raw code still tells paused (7) from stopped (1); the distinction is lost only in
    // MapearStatus.
    EXPECT_EQ(TServico::fncGetStatusWinService(kNome, ""), 7);
    EXPECT_EQ(TManipularServicos::StatusServico(kNome), TStatusServico::mParado);

    ASSERT_EQ(Rodar(TAcao::mParar), 0) << erro;
    EXPECT_EQ(TManipularServicos::StatusServico(kNome), TStatusServico::mParado);
    ASSERT_EQ(Rodar(TAcao::mDesinstalar), 0) << erro;
    EXPECT_EQ(TManipularServicos::StatusServico(kNome), TStatusServico::mNaoInstalado);
    EXPECT_EQ(tempos.pausas().count(), 0); // the state read's pause went through the sleeper
}

TEST_F(ManipularServicosServicoTest, NamesAndPathsThatAreNotPlainRunNothing)
{
    orvek::testing::ScopedStandInService servico(root.native(kExe));
    // Installed directly, so a valid service and program exist and each -1 below comes from the
    // bad argument, not from an absent service.
    ASSERT_TRUE(servico.install());
    const struct {
        const char* caso;
        TAcao acao;
        std::string nome, exe;
    } linhas[] = {
        {"a step out", TAcao::mIniciar, "../OrvekSistemasUpdateService", kExe},
        {"an option", TAcao::mIniciar, "--timeout", kExe},
        {"a blank", TAcao::mParar, "Orvek Servico", kExe},
        {"empty", TAcao::mIniciar, "", kExe},
        {"huge", TAcao::mIniciar, std::string(100000, 'A'), kExe},
        {"a bare program name", TAcao::mInstalar, kNome, "OrvekUpdateService.exe"},
        {"a relative path", TAcao::mDesinstalar, kNome, "ORVEKSISTEMAS\\OrvekUpdateService.exe"},
        {"a missing program", TAcao::mInstalar, kNome, "C:\\ORVEKSISTEMAS\\nada.exe"},
    };
    for (const auto& l : linhas) {
        SCOPED_TRACE(l.caso);
        EXPECT_EQ(Rodar(l.acao, l.nome, l.exe), -1);
        // Only the first 40 characters are compared, so the check doesn't need the message to hold
        // the whole 100000-character name: "/c net start " takes 13, leaving 27 of the 'A's.
        // Shorter texts are compared whole.
        EXPECT_NE(erro.find("[Servico] " + TManipularServicos::TextoComando(l.acao, l.nome, l.exe, true).substr(0, 40)),
                  std::string::npos)
            << erro;
    }
    // Still installed and stopped: none of the start or uninstall rows took effect.
    EXPECT_EQ(TManipularServicos::StatusServico(kNome), TStatusServico::mParado);
}

TEST_F(ManipularServicosServicoTest, AStopThatHangsReadsRunningAndACommandPastItsLimitIsKilled)
{
    orvek::testing::ScopedStandInService servico(root.native(kExe), kNome, "hang-on-stop");
    ASSERT_TRUE(servico.install());
    ASSERT_TRUE(servico.start());
    // Taken before the stop, so the last check proves that this same process survived, not a later
    // one.
    const int pid = servico.pid();

    // The 1 s command limit is far below the 30 s service wait, so the command is killed before
    // orvek-sc gives up by itself and returns its own exit code.
    orvek::testing::ScopedTemposServico curtos(std::chrono::seconds(30), std::chrono::seconds(1));
    EXPECT_EQ(Rodar(TAcao::mParar), -1);
    // -1 has several causes; this text singles out the command that outlived its limit.
    EXPECT_NE(erro.find("não terminou"), std::string::npos) << erro;
    // The stop was asked for and never answered: stop pending, the process still runs.
    EXPECT_EQ(TServico::fncGetStatusWinService(kNome, ""), 3);
    EXPECT_EQ(TManipularServicos::StatusServico(kNome), TStatusServico::mExecutando);
    EXPECT_TRUE(ServiceRegistry::isServiceProcess(pid, servico.exe()));
}

TEST_F(ManipularServicosServicoTest, AGarbledStatusReadsAsUnknownError)
{
    orvek::testing::ScopedStandInService servico(root.native(kExe));
    ASSERT_TRUE(servico.install());
    // The number exceeds the int32_t maximum of 2147483647, so it can't be a state code. The
    // temporary stream closes at the end of this statement, which puts the text on disk before the
    // reads below.
    std::ofstream(ServiceRegistry::folder() / kNome / "status", std::ios::trunc) << "state=9999999999999\n";
    // 0 rather than -1: the service is still registered, only its state is unreadable.
    EXPECT_EQ(TServico::fncGetStatusWinService(kNome, ""), 0);
    EXPECT_EQ(TManipularServicos::StatusServico(kNome), TStatusServico::mErroDesconhecido);
}

} // namespace
