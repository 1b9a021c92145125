// Black-box test of OrvekUpdateService.exe under a private ORVEK_ROOT: install,
// start, pause, continue, stop and uninstall with the real program and
// orvek-sc, reading the start-up report and the settings file it wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/orvek_update_config.h"
#include "foundation/orvek_util_criptografia.h"
#include "platform/deploy_settings.h"
#include "platform/ini_file.h"
#include "platform/process_launcher.h"
#include "platform/service_registry.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_running_program.h"

namespace {

namespace fs = std::filesystem;
using orvek::platform::ServiceRegistry;
using orvek::platform::ServiceState;

// The key the program registers itself under. It has to match the installed name exactly: the
// first test looks the entry up by it and compares it with the display name.
constexpr const char* kServico = "OrvekSistemasUpdateService";

int Rodar(const std::vector<std::string>& argv)
{
    // A run without a result becomes -1. The tests compare with 0, 1 or 2, so a program that could
    // not be run fails the expectation.
    auto r = orvek::platform::runAndWait(argv);
    return r ? *r : -1;
}

// Runs argv with its standard error into pErros; the exit code, or -1.
int RodarComErros(const std::vector<std::string>& argv, const fs::path& pErros)
{
    // Holds pointers into argv's strings, so argv must outlive the spawn. posix_spawn takes
    // non-const char pointers and finds the end of the list by the closing nullptr.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    // Standard output is dropped, so the file holds just what went to standard error.
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    // O_TRUNC makes each call start the file afresh. Tests that reuse one path therefore read the
    // messages of the last run alone.
    posix_spawn_file_actions_addopen(&acoes, 2, pErros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno, and does not search PATH, so
    // argv[0] must be a path to the program.
    const int erro = ::posix_spawn(&pid, args[0], &acoes, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    int estado = 0;
    // The order matters: pid is valid for waitpid just when the spawn worked, and WIFEXITED means
    // something once the wait has filled estado. A child ended by a signal also gives -1.
    if (erro != 0 || ::waitpid(pid, &estado, 0) != pid || !WIFEXITED(estado))
        return -1;
    return WEXITSTATUS(estado);
}

class OrvekUpdateServiceExeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, but TearDown still runs.
        if (!ServiceRegistry::isPrivileged())
            GTEST_SKIP() << "installing and starting services needs root";
        // The service runs as a program of the kit, from the kit's folder.
        exe = root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\OrvekUpdateService.exe");
        fs::copy_file(ORVEK_UPDATE_SERVICE_EXE, exe);
    }
    // Also runs after an ASSERT ends a test halfway, so its service does not outlive it. The pid >
    // 0 test matters because kill with pid 0 would signal the test program's own process group.
    void TearDown() override
    {
        // Never leave a service running in a removed folder.
        if (auto st = ServiceRegistry::status(kServico); st && st->pid > 0)
            ::kill(st->pid, SIGKILL);
    }
    int Sc(const std::string& verbo) { return Rodar({ORVEK_SC_EXE, verbo, kServico}); }

    std::vector<fs::path> Logs() const
    {
        std::vector<fs::path> logs;
        const fs::path raiz = root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update\\");
        // After a plain install the log folder may not exist yet, and recursive_directory_iterator
        // raises on a missing folder. The search goes into subfolders, so it does not depend on
        // how the logs are grouped.
        if (fs::exists(raiz))
            for (const auto& f : fs::recursive_directory_iterator(raiz))
                if (f.path().extension() == ".log")
                    logs.push_back(f.path());
        return logs;
    }

    // Other test programs check for, or run, a process of this name.
    orvek::testing::ProcessNameLock lock{"OrvekUpdateService.exe"};
    // Declared after the lock, so it is built second and destroyed first: the process name stays
    // locked until this root has been torn down.
    orvek::testing::ScopedOrvekRoot root;
    fs::path exe;
};

TEST_F(OrvekUpdateServiceExeTest, InstallStartPauseContinueStopUninstall)
{
    EXPECT_EQ(Rodar({exe.string()}), 2); // no switch: how to use it
    // The switches are spelled /INSTALL and /Silent here and in lower case below, which shows that
    // their case does not matter.
    ASSERT_EQ(Rodar({exe.string(), "/INSTALL", "/Silent"}), 0);
    EXPECT_EQ(Rodar({exe.string(), "/install", "/silent"}), 1); // already installed
    auto entrada = ServiceRegistry::entry(kServico);
    ASSERT_TRUE(entrada.ok()) << entrada.status();
    EXPECT_EQ(entrada->displayName, kServico);
    EXPECT_EQ(entrada->executable, exe);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kStopped);
    // Installing writes no log, so the single file found after the start must come from the start
    // itself.
    EXPECT_TRUE(Logs().empty());

    ASSERT_EQ(Sc("start"), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kRunning);
    EXPECT_EQ(Sc("query"), 0);
    EXPECT_EQ(Sc("start"), 2); // already started, as "net start" answers

    // The start-up report: logged at once, the first cycle a minute away.
    const auto logs = Logs();
    // An ASSERT, because logs[0] is read next and would be out of range on an empty list.
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = orvek::testing::readFile(logs[0]);
    EXPECT_NE(log.find("\r\n-----------------\r\nTimer Tempo: 1min\r\nTimer Status: Off\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Ponto Aproximado do Local: Service Start\r\n"), std::string::npos) << log;
    // The name is 18 characters plus the 4 of ".log", 22 in total.
    EXPECT_EQ(logs[0].filename().string().size(), 18u + 4u);
    // The settings file the first start created, with its defaults.
    const fs::path ini = root.native(TOrvek_UpdateConfig::kConfigIni);
    // The fallback is "", which differs from the expected values, so a key that was not written
    // fails here instead of matching by default.
    EXPECT_EQ(orvek::platform::iniReadString(ini, "Tempo", "Minutos", ""), "30");
    // 30/12/1899 is day zero of Delphi's TDateTime: a date that was never set.
    EXPECT_EQ(orvek::platform::iniReadString(ini, "Estacao", "Data", ""), "30/12/1899");
    EXPECT_EQ(orvek::platform::iniReadString(ini, "Geral", "Banco", ""), "0");

    ASSERT_EQ(Sc("pause"), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kPaused);
    EXPECT_EQ(Sc("pause"), 2);
    ASSERT_EQ(Sc("continue"), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kRunning);

    // Taken while the service runs. After the stop it serves to check that the process itself is
    // gone, not just that the recorded state changed.
    const int pid = ServiceRegistry::status(kServico)->pid;
    EXPECT_EQ(Rodar({exe.string(), "/uninstall", "/silent"}), 1); // running: refused
    ASSERT_EQ(Sc("stop"), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kStopped);
    EXPECT_FALSE(ServiceRegistry::isServiceProcess(pid, exe));
    EXPECT_EQ(Sc("stop"), 2); // not started

    ASSERT_EQ(Rodar({exe.string(), "/uninstall", "/silent"}), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kNotInstalled);
    EXPECT_EQ(Sc("query"), 2);
    // A name that would climb out of a folder if used as part of a path is refused with 2.
    EXPECT_EQ(Rodar({ORVEK_SC_EXE, "start", "../etc"}), 2);
}

TEST_F(OrvekUpdateServiceExeTest, AKilledServiceReadsStoppedAndStartsAgain)
{
    ASSERT_EQ(Rodar({exe.string(), "/install", "/silent"}), 0);
    ASSERT_EQ(Sc("start"), 0);
    const int pid = ServiceRegistry::status(kServico)->pid;
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    // The end of a killed process is not seen at once, so the state is polled: up to 500 waits of
    // 10 ms, about 5 seconds, leaving as soon as it reads stopped.
    for (int i = 0; i < 500 && ServiceRegistry::queryState(kServico) != ServiceState::kStopped; ++i)
        ::usleep(10000);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kStopped);
    // No new install comes before this start: the entry must survive the kill and still be usable.
    ASSERT_EQ(Sc("start"), 0);
    ASSERT_EQ(Sc("stop"), 0);
    ASSERT_EQ(Rodar({exe.string(), "/uninstall", "/silent"}), 0);
}

TEST_F(OrvekUpdateServiceExeTest, ASignalStormLeavesTheRegistryWholeAndAStopStillEndsIt)
{
    ASSERT_EQ(Rodar({exe.string(), "/install", "/silent"}), 0);
    ASSERT_EQ(Sc("start"), 0);
    const int pid = ServiceRegistry::status(kServico)->pid;
    // The remainder of i by 3 picks the signal: 0 gives SIGUSR1, 1 SIGUSR2 and 2 SIGHUP, so 300
    // rounds send 100 of each.
    for (int i = 0; i < 300; ++i)
        ::kill(pid, i % 3 == 0 ? SIGUSR1 : i % 3 == 1 ? SIGUSR2 : SIGHUP);
    ::kill(pid, SIGPIPE);
    ::usleep(200000);
    // Pending signals of one kind merge, so how many arrive, and in which state the service ends
    // up, cannot be foretold. Running and paused are both accepted; a stopped or unreadable state
    // is not.
    const ServiceState depois = ServiceRegistry::queryState(kServico);
    EXPECT_TRUE(depois == ServiceState::kRunning || depois == ServiceState::kPaused) << depois;
    EXPECT_TRUE(ServiceRegistry::isServiceProcess(pid, exe));
    ASSERT_EQ(Sc("stop"), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kStopped);
    ASSERT_EQ(Rodar({exe.string(), "/uninstall", "/silent"}), 0);
}

TEST_F(OrvekUpdateServiceExeTest, StartAutoStartsTheAutomaticServicesAndStopAllStopsThem)
{
    ASSERT_EQ(Rodar({exe.string(), "/install", "/silent"}), 0);
    // A service of manual start stays as it is.
    ASSERT_TRUE(ServiceRegistry::install({"Manual", "x", fs::canonical("/bin/true"), "manual"}).ok());

    ASSERT_EQ(Rodar({ORVEK_SC_EXE, "start-auto"}), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kRunning);
    EXPECT_EQ(ServiceRegistry::queryState("Manual"), ServiceState::kStopped);
    // Unlike "start", which answers 2 for a service already running, the verbs over many services
    // answer 0 when there is nothing to do.
    EXPECT_EQ(Rodar({ORVEK_SC_EXE, "start-auto"}), 0) << "a running service is left alone";
    const int pid = ServiceRegistry::status(kServico)->pid;

    ASSERT_EQ(Rodar({ORVEK_SC_EXE, "stop-all"}), 0);
    EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kStopped);
    EXPECT_FALSE(ServiceRegistry::isServiceProcess(pid, exe));
    EXPECT_EQ(Rodar({ORVEK_SC_EXE, "stop-all"}), 0) << "nothing left to stop";
    EXPECT_EQ(Rodar({ORVEK_SC_EXE, "start-auto", "demais"}), 2);
    ASSERT_EQ(Rodar({exe.string(), "/uninstall", "/silent"}), 0);
}

TEST_F(OrvekUpdateServiceExeTest, AStartThatCannotWorkSaysWhyOnTheManagersStderr)
{
    ASSERT_EQ(Rodar({exe.string(), "/install", "/silent"}), 0);
    const std::string implantacao = orvek::platform::DeploySettings::nativePath().string();
    const fs::path pastaLog = root.native("C:\\ORVEKSISTEMAS\\Orvek_Update\\LogOrvek_Update");
    // Puts a complete deployment file back, so that a case has no fault but its own. The mode is
    // set to 0600 because a file other users can read adds a message of its own to the start's
    // standard error.
    auto reporImplantacao = [] {
        const fs::path arquivo = orvek::platform::DeploySettings::nativePath();
        fs::copy_file(orvek::testing::exampleDeploySettings(), arquivo, fs::copy_options::overwrite_existing);
        fs::permissions(arquivo, fs::perms(0600));
    };
    // A CNPJ stored under the example key, and a key of the right form that
    // is not the one it was stored with.
    reporImplantacao();
    ASSERT_TRUE(orvek::platform::iniWriteString(root.native(TOrvek_UpdateConfig::kConfigIni), "Geral", "CNPJ",
                                                TOrvekUtil::Criptografia("C", "11222333000181"))
                    .ok());
    const std::string outraChave = orvek::testing::anotherScramblerKey();
    // A case with a null secao changes no setting; the loop puts a plain file where the log folder
    // belongs instead. An empty valor stands for a setting that is not given.
    struct Caso {
        const char* nome;
        const char* secao;
        const char* chave;
        std::string valor;
        std::string esperado;
    } casos[] = {
        {"missing setting", "ApiAtualizacao", "Url", "", "\"" + implantacao + "\": [ApiAtualizacao] Url não informada"},
        {"malformed address", "Download", "Url", "ftp://127.0.0.1/", "[Download] Url deve ser um endereço http"},
        {"bad scrambler key", "Seguranca", "Chave", "curta", "[Seguranca] Chave deve ter 68 caracteres"},
        {"another scrambler key", "Seguranca", "Chave", outraChave,
         "[Geral] CNPJ não restaura um CNPJ/CPF válido: a chave [Seguranca] Chave de \"" + implantacao +
             "\" não confere"},
        {"missing public key file", "Seguranca", "ChavePublica", "C:\\chaves\\nao.pem", "[Seguranca] ChavePublica"},
        {"log folder that is a file", nullptr, nullptr, "", "LogOrvek_Update\" não existe ou não pode ser gravada"},
    };
    const fs::path erros = root.root() / "erros.txt";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        reporImplantacao();
        // Clears the path whether it holds a folder or a plain file. The last case needs this
        // before it writes, since a file cannot be created where a folder stands.
        fs::remove_all(pastaLog);
        if (c.secao)
            root.setDeploy(c.secao, c.chave, c.valor);
        else
            std::ofstream(pastaLog) << "não é pasta";
        EXPECT_EQ(RodarComErros({ORVEK_SC_EXE, "start", kServico}, erros), 2);
        const std::string texto = orvek::testing::readFile(erros);
        EXPECT_NE(texto.find("terminou ao iniciar: "), std::string::npos) << texto;
        EXPECT_NE(texto.find(c.esperado), std::string::npos) << texto;
        // A failed start must leave the service stopped, or the next case would be refused for
        // being already started and not for its own fault.
        EXPECT_EQ(ServiceRegistry::queryState(kServico), ServiceState::kStopped);
    }
    // Set right again, it starts, and the old reason is gone.
    reporImplantacao();
    // The last case left a plain file at this path, which would make this start fail too.
    fs::remove_all(pastaLog);
    // The CNPJ stored above is still in the settings file, so this also shows that the example key
    // restores it.
    ASSERT_EQ(Rodar({ORVEK_SC_EXE, "start", kServico}), 0);
    EXPECT_EQ(ServiceRegistry::startError(kServico), "");
    ASSERT_EQ(Rodar({ORVEK_SC_EXE, "stop", kServico}), 0);
}

TEST_F(OrvekUpdateServiceExeTest, AMalformedDeploymentFileIsReportedOnceAKeyAndQueryShowsWhy)
{
    ASSERT_EQ(Rodar({exe.string(), "/install", "/silent"}), 0);
    const fs::path arquivo = orvek::platform::DeploySettings::nativePath();
    // 5000 control bytes, a broken section header and a line with no key: the file is there and
    // readable but gives no setting, so the required ones are missing at once.
    std::ofstream(arquivo, std::ios::trunc) << std::string(5000, '\x01') << "\n[[[\n=sem chave\n";
    const fs::path erros = root.root() / "erros.txt";
    EXPECT_EQ(RodarComErros({ORVEK_SC_EXE, "start", kServico}, erros), 2);
    const std::string texto = orvek::testing::readFile(erros);
    auto vezes = [&](const std::string& trecho) {
        size_t n = 0;
        // Moves on by one character after a match, so overlapping matches would count as well.
        for (size_t at = texto.find(trecho); at != std::string::npos; at = texto.find(trecho, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(vezes(arquivo.string()), 1u) << texto;
    for (const char* chave : {"[Seguranca] Chave", "[ApiAtualizacao] Url", "[ApiAtualizacao] Senha", "[EmailLog] Host",
                              "[EmailLog] Destinatario", "[Conectividade] Host"}) {
        SCOPED_TRACE(chave);
        // "[Seguranca] Chave" is also the beginning of "[Seguranca] ChavePublica", so reporting
        // that optional key too would raise the count to 2.
        EXPECT_EQ(vezes(chave), 1u) << texto;
    }
    // A line a problem: the first names the file, each later one a key.
    std::vector<std::string> linhas;
    // The min covers a last line without a break. "a\nb" gives de=0, ate=1 for "a", then de=2,
    // ate=3 for "b", then de=4 ends the loop; a final break adds no empty line.
    for (size_t de = 0, ate; de < texto.size(); de = ate + 1) {
        ate = std::min(texto.find('\n', de), texto.size());
        linhas.push_back(texto.substr(de, ate - de));
    }
    ASSERT_GE(linhas.size(), 12u) << texto;
    EXPECT_NE(linhas[0].find("terminou ao iniciar: arquivo de implantação"), std::string::npos) << texto;
    // rfind with position 0 can match just at the start, so this tests that the line begins with
    // two blanks and a bracket.
    for (size_t i = 1; i < linhas.size(); ++i)
        EXPECT_EQ(linhas[i].rfind("  [", 0), 0u) << linhas[i];
    // Nor is "being started" said of a service that is not installed.
    EXPECT_EQ(RodarComErros({ORVEK_SC_EXE, "start", "NaoInstalado"}, erros), 2);
    EXPECT_NE(orvek::testing::readFile(erros).find("o serviço NaoInstalado não está instalado"), std::string::npos);
    // The commands run through a shell so that standard output is kept, which RodarComErros drops.
    // With 2>&1 a text missing here was printed on neither stream.
    const fs::path saida = root.root() / "query.txt";
    ASSERT_EQ(std::system(("'" + std::string(ORVEK_SC_EXE) + "' start NaoInstalado > '" + saida.string() + "' 2>&1")
                              .c_str()) != 0,
              true);
    EXPECT_EQ(orvek::testing::readFile(saida).find("sendo iniciado"), std::string::npos)
        << orvek::testing::readFile(saida);
    // A stop of a service that is not running says so, not "being stopped" first.
    ASSERT_NE(std::system(("'" + std::string(ORVEK_SC_EXE) + "' stop " + kServico + " > '" + saida.string() + "' 2>&1")
                              .c_str()),
              0);
    // The whole output is compared, so one extra progress line would fail the test.
    EXPECT_EQ(orvek::testing::readFile(saida),
              "Erro: o serviço " + std::string(kServico) + " não está em execução (estado STOPPED)\n");

    // The query shows why the service is stopped, beside its state.
    ASSERT_EQ(std::system(("'" + std::string(ORVEK_SC_EXE) + "' query " + kServico + " > '" + saida.string() + "'")
                              .c_str()),
              0);
    const std::string consulta = orvek::testing::readFile(saida);
    EXPECT_NE(consulta.find("ESTADO: 1 STOPPED (a última partida falhou: arquivo de implantação \"" +
                            arquivo.string() + "\": "),
              std::string::npos)
        << consulta;
    // The problems that the start printed one a line come back in the query separated by "; ".
    EXPECT_NE(consulta.find("; [ApiAtualizacao] Url não informada"), std::string::npos) << consulta;
}

TEST_F(OrvekUpdateServiceExeTest, AReadableDeploymentFileIsNamedAtEveryStart)
{
    ASSERT_EQ(Rodar({exe.string(), "/install", "/silent"}), 0);
    fs::permissions(orvek::platform::DeploySettings::nativePath(), fs::perms(0644));
    const fs::path erros = root.root() / "erros.txt";
    // Two rounds, because the notice must come back at a later start and not just at the first.
    // The stop at the end is needed, as a second start of a running service would answer 2.
    for (int partida = 0; partida < 2; ++partida) {
        SCOPED_TRACE(partida);
        // A file others can read is reported but does not prevent the start, so the exit code is
        // 0.
        ASSERT_EQ(RodarComErros({ORVEK_SC_EXE, "start", kServico}, erros), 0);
        EXPECT_NE(orvek::testing::readFile(erros).find("pode ser lido por outros usuários (modo 644)"), std::string::npos)
            << orvek::testing::readFile(erros);
        ASSERT_EQ(Rodar({ORVEK_SC_EXE, "stop", kServico}), 0);
    }
}

TEST_F(OrvekUpdateServiceExeTest, EveryToolAnswersHelpWithExitZeroAndAWrongOptionWithTwo)
{
    // The layout script is run by /bin/sh, so the tool's own name is the last element, which is
    // what the trace shows.
    const std::vector<std::vector<std::string>> ferramentas = {
        {exe.string()}, {ORVEK_SC_EXE}, {ORVEK_API_DOUBLE_EXE}, {ORVEK_DEMO_ESTACAO_EXE},
        {ORVEK_GERAR_RECURSO_VERSAO_EXE}, {"/bin/sh", ORVEK_LAYOUT_SCRIPT}};
    for (const auto& ferramenta : ferramentas) {
        SCOPED_TRACE(ferramenta.back());
        for (const char* ajuda : {"--help", "-h"}) {
            std::vector<std::string> argv = ferramenta;
            argv.push_back(ajuda);
            EXPECT_EQ(Rodar(argv), 0) << ajuda;
        }
        std::vector<std::string> errado = ferramenta;
        errado.push_back("--nao-existe");
        EXPECT_EQ(Rodar(errado), 2);
    }
    EXPECT_EQ(Rodar({exe.string(), "/?"}), 0);
}

} // namespace
