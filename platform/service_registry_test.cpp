// Tests of the service registry: names, entries, the state table (a dead
// process reads as stopped), garbage entries, root-only changes and control
// refusals.
#include "platform/service_registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/process_launcher.h"
#include "platform/service_control.h"
#include "testing/scoped_orvek_root.h"
#include "testing/scoped_stand_in_service.h"

namespace orvek::platform {
namespace {

namespace fs = std::filesystem;

// The installed services point at this very binary, so a status holding this process's own pid
// passes the executable check as a live service.
fs::path selfExe() { return fs::read_symlink("/proc/self/exe"); }

// A pid that surely belongs to no process any more.
int deadPid()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    // Waiting also reaps the child. Left unreaped it would stay a zombie, with its pid still taken
    // and listed under /proc.
    int st = 0;
    ::waitpid(pid, &st, 0);
    return pid;
}

// A child process running /bin/sleep 30, killed and reaped with the object;
// the constructor returns once /proc shows the program. With ignoreTerm the
// child ignores SIGTERM (the disposition survives exec).
struct SleepingChild {
    pid_t pid = 0;
    explicit SleepingChild(bool ignoreTerm)
    {
        // The kernel shows a resolved path in /proc/<pid>/exe. Where /bin is a link to /usr/bin,
        // comparing with plain "/bin/sleep" would not match.
        const fs::path sleep = fs::canonical("/bin/sleep");
        pid = ::fork();
        if (pid == 0) {
            if (ignoreTerm)
                ::signal(SIGTERM, SIG_IGN);
            ::execl(sleep.c_str(), "sleep", "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // With the error_code overload a failed read gives an empty path instead of throwing; it
        // differs from the program's path, so the loop goes on.
        std::error_code ec;
        // Until exec the child is a copy of this test, and its link names the test binary, which
        // would pass as the installed service's program. The wait lasts at most 200 rounds of 10
        // ms, about 2 s.
        for (int i = 0; i < 200 && fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) != sleep; ++i)
            ::usleep(10000);
    }
    // SIGKILL cannot be ignored, so this also ends a child made with ignoreTerm; the waitpid then
    // frees its pid.
    ~SleepingChild()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // A copy would hold the same pid and kill it a second time, when the number may already belong
    // to another process.
    SleepingChild(const SleepingChild&) = delete;
    SleepingChild& operator=(const SleepingChild&) = delete;
};

// gtest builds a fresh fixture object for each test, so `root` exists before SetUp runs and no
// installed service carries over from one test to the next.
class ServiceRegistryTest : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running at all. Tests that need no root must
    // therefore stay outside this fixture.
    void SetUp() override
    {
        if (!ServiceRegistry::isPrivileged())
            GTEST_SKIP() << "installing services needs root";
    }
    // The default name uses the allowed '.', '_' and digits, and the display name holds a
    // non-ASCII letter, so a plain install also exercises both.
    Status installSelf(const std::string& name = "Teste.Servico_1")
    {
        return ServiceRegistry::install({name, "Serviço de teste", selfExe()});
    }
    // Only builds the path, so it can also name a folder that should no longer exist.
    fs::path dir(const std::string& name = "Teste.Servico_1") const { return ServiceRegistry::folder() / name; }

    testing::ScopedOrvekRoot root{false};
};

// A plain TEST without the fixture: checking a name does no IO, so it runs for any user.
TEST(ServiceRegistryNameTest, OnlyPlainNames)
{
    struct Row {
        const char* name;
        bool valid;
    } rows[] = {
        {"OrvekSistemasUpdateService", true}, {"Orvek_Fiscal-Fila.2", true}, {"", false}, {".", false},
        {"..", false}, {"a/b", false}, {"a b", false}, {"../etc", false}, {"nome;rm", false}, {"ção", false},
        {"x\n", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ServiceRegistry::isValidName(r.name), r.valid);
    }
    // One character over the limit of 80.
    EXPECT_FALSE(ServiceRegistry::isValidName(std::string(81, 'a')));
}

TEST_F(ServiceRegistryTest, InstallRecordsAStoppedEntryOnceAndUninstallRemovesIt)
{
    ASSERT_TRUE(installSelf().ok());
    // Must be asserted before the `e->` reads below, since an error result has no entry to look
    // into.
    auto e = ServiceRegistry::entry("Teste.Servico_1");
    ASSERT_TRUE(e.ok()) << e.status();
    EXPECT_EQ(e->displayName, "Serviço de teste");
    EXPECT_EQ(e->executable, selfExe());
    // installSelf gives no start type, so this is the struct's default, recorded and read back.
    EXPECT_EQ(e->startType, "auto");
    EXPECT_EQ(ServiceRegistry::queryState("Teste.Servico_1"), ServiceState::kStopped);

    // The second install must fail and say why. The uninstall below then still finds the first
    // entry in place.
    Status again = installSelf();
    EXPECT_FALSE(again.ok());
    EXPECT_NE(again.message().find("já está instalado"), std::string::npos) << again;

    EXPECT_TRUE(ServiceRegistry::uninstall("Teste.Servico_1").ok());
    EXPECT_EQ(ServiceRegistry::queryState("Teste.Servico_1"), ServiceState::kNotInstalled);
    EXPECT_FALSE(fs::exists(dir()));
    // Removing a service that is already gone is an error, not a silent success.
    EXPECT_FALSE(ServiceRegistry::uninstall("Teste.Servico_1").ok());
}

TEST_F(ServiceRegistryTest, InstallRefusesBadNamesAndMissingExecutables)
{
    struct Row {
        const char* what;
        ServiceEntry entry;
        const char* message;
    } rows[] = {
        {"path in name", {"../x", "x", selfExe()}, "nome de serviço inválido"},
        {"missing exe", {"Falta", "x", "/nao/existe/prog.exe"}, "não encontrado"},
        {"relative exe", {"Relativo", "x", "prog.exe"}, "não encontrado"},
        {"control char", {"Controle", "a\nb", selfExe()}, "caracteres de controle"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Status s = ServiceRegistry::install(r.entry);
        EXPECT_FALSE(s.ok());
        // Matching part of the message ties each row to its own fault; a refusal for some other
        // reason would not pass.
        EXPECT_NE(s.message().find(r.message), std::string::npos) << s;
    }
    // A refused install must leave no folder behind, as a later query would otherwise find half a
    // service.
    EXPECT_FALSE(fs::exists(ServiceRegistry::folder() / "Falta"));
    // Joined to the services folder, "../x" would land directly under the root, so that is where a
    // stray folder would show.
    EXPECT_FALSE(fs::exists(root.root() / "x"));
}

TEST_F(ServiceRegistryTest, StateTableReadsADeadOrForeignProcessAsStopped)
{
    ASSERT_TRUE(installSelf().ok());
    // This process runs the installed executable, so rows with its pid stand for a healthy
    // service.
    const int self = ::getpid();
    const int dead = deadPid();
    // Another program under a live pid: what a reused pid looks like when
    // the status knows no start (an older kit's) or another start.
    const SleepingChild child(false);
    const int other = child.pid;
    // kAsWritten keeps the file as writeStatus made it, with the pid's real start time. kNone
    // rewrites it without a start line, and kAnother with start=1.
    enum Start { kAsWritten, kNone, kAnother };
    struct Row {
        const char* what;
        ServiceState stored;
        int pid;
        ServiceState seen;
        Start start = kAsWritten;
    } rows[] = {
        {"running, alive", ServiceState::kRunning, self, ServiceState::kRunning},
        {"paused, alive", ServiceState::kPaused, self, ServiceState::kPaused},
        {"stop pending, alive", ServiceState::kStopPending, self, ServiceState::kStopPending},
        {"start pending, alive", ServiceState::kStartPending, self, ServiceState::kStartPending},
        {"continue pending, alive", ServiceState::kContinuePending, self, ServiceState::kContinuePending},
        {"pause pending, alive", ServiceState::kPausePending, self, ServiceState::kPausePending},
        {"running, dead", ServiceState::kRunning, dead, ServiceState::kStopped},
        {"paused, dead", ServiceState::kPaused, dead, ServiceState::kStopped},
        {"start pending, no pid", ServiceState::kStartPending, 0, ServiceState::kStopped},
        {"running, another program, no start recorded", ServiceState::kRunning, other, ServiceState::kStopped, kNone},
        {"running, another program, another start", ServiceState::kRunning, other, ServiceState::kStopped, kAnother},
        // The recorded process itself is the service whatever its image.
        {"running, the recorded process of another image", ServiceState::kRunning, other, ServiceState::kRunning},
        {"stopped", ServiceState::kStopped, 0, ServiceState::kStopped},
    };
    // For "another start", writeStatus first records the sleeping child, then the file becomes
    // state=4, the same pid and start=1. Neither the image (/bin/sleep) nor the start time fits,
    // so queryState gives kStopped while the stored state stays kRunning.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(ServiceRegistry::writeStatus("Teste.Servico_1", {r.stored, r.pid}).ok());
        // writeStatus takes the start time from /proc itself, so a missing or wrong one can only
        // be set up by writing the file directly.
        if (r.start != kAsWritten)
            std::ofstream(dir() / "status", std::ios::trunc)
                << "state=" << static_cast<int>(r.stored) << "\npid=" << r.pid
                << (r.start == kAnother ? "\nstart=1\n" : "\n");
        EXPECT_EQ(ServiceRegistry::queryState("Teste.Servico_1"), r.seen);
        // The correction exists only in the answer: reading a dead service as stopped does not
        // rewrite the file.
        EXPECT_EQ(ServiceRegistry::storedStatus("Teste.Servico_1")->state, r.stored);
    }
    // The write leaves no temporary file behind.
    for (const auto& f : fs::directory_iterator(dir()))
        EXPECT_NE(f.path().filename().string()[0], '.') << f.path();
}

TEST_F(ServiceRegistryTest, TheLockIsRootsAloneAndTheStatusStaysReadable)
{
    ASSERT_TRUE(installSelf().ok());
    // A lock file an older kit left readable by all is closed on the next write.
    std::ofstream(dir() / "lock").flush();
    // Sets the old mode explicitly, since the mode a new file gets depends on the umask.
    fs::permissions(dir() / "lock", fs::perms(0644));
    ASSERT_TRUE(ServiceRegistry::writeStatus("Teste.Servico_1", {ServiceState::kRunning, ::getpid()}).ok());
    // A user who can open the file, even just for reading, can also flock it and so hold up every
    // writer.
    EXPECT_EQ(fs::status(dir() / "lock").permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(dir() / "status").permissions(), fs::perms(0644));
}

TEST_F(ServiceRegistryTest, AnImageThatCannotBeReadCountsOnlyForTheRecordedProcess)
{
    ASSERT_TRUE(installSelf().ok());
    ASSERT_TRUE(ServiceRegistry::writeStatus("Teste.Servico_1", {ServiceState::kRunning, ::getpid()}).ok());
    const unsigned long long start = ServiceRegistry::storedStatus("Teste.Servico_1")->startTime;
    // 0 means an unknown start and matches nothing, so with it the checks below would prove
    // nothing.
    ASSERT_NE(start, 0u);
    const int self = ::getpid();
    // Resolved before the fork, while the process still has its rights.
    const fs::path exe = selfExe();
    // An unprivileged user cannot read root's /proc/<pid>/exe.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after giving up root's uid the process may no longer
        // change its gid. Setting the saved ids too leaves no way back to root.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(100);
        char buf[16];
        // Checks the test's own premise: if the link can be read, the image decides and the start
        // time is not put to use.
        if (::readlink(("/proc/" + std::to_string(self) + "/exe").c_str(), buf, sizeof buf) >= 0)
            ::_exit(101);   // the image is readable after all: nothing to show here
        // The child answers through its exit code, since a gtest failure in a forked copy would
        // not reach the parent. Each call has its own bit: 1 is the wanted result, and 3 would
        // mean that the unknown start counted as well.
        const int code = (ServiceRegistry::isServiceProcess(self, exe, start) ? 1 : 0) |
                         (ServiceRegistry::isServiceProcess(self, exe, 0) ? 2 : 0) |
                         (ServiceRegistry::isServiceProcess(self, exe, start + 1) ? 4 : 0);
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The answer bits add up to at most 7, so codes from 100 on can only mean that the setup
    // failed.
    if (WEXITSTATUS(status) >= 100)
        GTEST_SKIP() << "cannot show an unreadable image here (code " << WEXITSTATUS(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 1) << "only the recorded process (pid and start) may count; "
                                         "2: an unknown start counted, 4: another start counted";
}

TEST_F(ServiceRegistryTest, QueryCodesForMissingBadAndGarbageEntries)
{
    EXPECT_EQ(ServiceRegistry::queryState("NaoInstalado"), ServiceState::kNotInstalled);
    // A bad name gets the same code as an unknown service and does not reach the file system as a
    // path.
    EXPECT_EQ(ServiceRegistry::queryState("../../etc"), ServiceState::kNotInstalled);

    ASSERT_TRUE(installSelf().ok());
    // In order: no '=', a state outside 1 to 7, no pid, a negative pid, an unknown key, a negative
    // start, a start too large for 64 bits, a repeated key and an empty file. A missing start line
    // alone is not garbage, as the state table test shows.
    const char* garbage[] = {"lixo sem igual\n", "state=9\npid=0\n", "state=4\n", "state=4\npid=-3\n",
                             "state=4\npid=1\nextra=1\n", "state=4\npid=1\nstart=-1\n",
                             "state=4\npid=1\nstart=123456789012345678901\n", "state=4\npid=1\nstart=1\nstart=1\n", ""};
    for (const char* g : garbage) {
        SCOPED_TRACE(g);
        std::ofstream(dir() / "status", std::ios::trunc) << g;
        // 0 rather than -1, because the service is installed and only its status is unreadable.
        EXPECT_EQ(ServiceRegistry::queryState("Teste.Servico_1"), ServiceState::kQueryFailed);
        auto st = ServiceRegistry::status("Teste.Servico_1");
        ASSERT_FALSE(st.ok());
        EXPECT_NE(st.status().message().find((dir() / "status").string()), std::string::npos) << st.status();
    }
    // A garbage entry is an error naming the file, and start refuses it.
    std::ofstream(dir() / "service.conf", std::ios::trunc) << "name=Teste.Servico_1\n\x01\n";
    auto e = ServiceRegistry::entry("Teste.Servico_1");
    ASSERT_FALSE(e.ok());
    EXPECT_NE(e.status().message().find("service.conf"), std::string::npos) << e.status();
    EXPECT_FALSE(startService("Teste.Servico_1").ok());
}

TEST_F(ServiceRegistryTest, OnlyIfPidNotKeepsWhatTheProcessReportedFirst)
{
    ASSERT_TRUE(installSelf().ok());
    ASSERT_TRUE(ServiceRegistry::writeStatus("Teste.Servico_1", {ServiceState::kRunning, 4242}).ok());
    // The stored pid already is 4242, so nothing is written, and the call still succeeds. This is
    // the case where the process reported kRunning before the manager got to its "start pending".
    ASSERT_TRUE(ServiceRegistry::writeStatus("Teste.Servico_1", {ServiceState::kStartPending, 4242}, 4242).ok());
    EXPECT_EQ(ServiceRegistry::storedStatus("Teste.Servico_1")->state, ServiceState::kRunning);
    // The stored pid is 4242, not 77, so this one is written: it stands for a new process that has
    // not reported yet.
    ASSERT_TRUE(ServiceRegistry::writeStatus("Teste.Servico_1", {ServiceState::kStartPending, 77}, 77).ok());
    EXPECT_EQ(ServiceRegistry::storedStatus("Teste.Servico_1")->state, ServiceState::kStartPending);
}

TEST_F(ServiceRegistryTest, OnlyRootMayInstallUninstallStartOrStop)
{
    ASSERT_TRUE(installSelf("Existente").ok());
    // Lets uid 65534 pass through the root folder; otherwise reading the state below would fail
    // for a reason that has nothing to do with the registry.
    fs::permissions(root.root(), fs::perms::all);
    // The block runs in a child process, so giving up root there does not affect this process.
    // Exit code 3 means the user could not be switched, 1 that a change was accepted or the state
    // was not readable.
    EXPECT_EXIT(
        {
            if (::setuid(65534) != 0)
                ::_exit(3);
            const bool refused = !installSelf("Outro").ok() && !ServiceRegistry::uninstall("Existente").ok() &&
                                 !startService("Existente").ok() && !stopService("Existente").ok() &&
                                 !pauseService("Existente").ok() && !continueService("Existente").ok();
            // Reading the state needs no rights.
            const bool readable = ServiceRegistry::queryState("Existente") == ServiceState::kStopped;
            ::_exit(refused && readable ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Checked from the parent, which is still root: the refused calls must also have left the
    // registry as it was.
    EXPECT_EQ(ServiceRegistry::queryState("Existente"), ServiceState::kStopped);
    EXPECT_EQ(ServiceRegistry::queryState("Outro"), ServiceState::kNotInstalled);
}

TEST_F(ServiceRegistryTest, TheCommandRefusesAnUnprivilegedUserWithoutAnnouncingTheStep)
{
    // orvek-sc run by another user: the refusal only, never "being started"
    // or "being stopped" first, and the service stays as it was.
    const fs::path exe = root.root() / "C/ORVEKSISTEMAS/Orvek_Update/OrvekUpdateService.exe";
    testing::ScopedStandInService servico(exe, "Teste.Troca");
    ASSERT_TRUE(servico.install());
    fs::permissions(root.root(), fs::perms::all);
    struct Caso {
        const char* verbo;
        bool emExecucao;
        const char* recusa;
    };
    // The order matters: "start" needs the service stopped, and the "stop" row starts it and
    // leaves it running.
    const Caso casos[] = {{"start", false, "pode iniciar"}, {"stop", true, "pode parar"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.verbo);
        if (c.emExecucao) {
            ASSERT_TRUE(servico.start());
        }
        const fs::path saida = root.root() / "saida.txt", erro = root.root() / "erro.txt";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(100);
            // The quotes keep paths with spaces whole, and the two redirections let the test judge
            // the announcement and the refusal separately.
            const std::string linha = std::string("'") + ORVEK_SC_EXE + "' " + c.verbo + " Teste.Troca > '" +
                                      saida.string() + "' 2> '" + erro.string() + "'";
            // system() returns a wait status, not an exit code. It is unpacked so that the parent
            // sees the command's own code, or 101 when the shell did not exit normally.
            const int codigo = std::system(linha.c_str());
            ::_exit(WIFEXITED(codigo) ? WEXITSTATUS(codigo) : 101);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 100) << "cannot switch to another user here";
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(testing::readFile(saida), "");
        EXPECT_NE(testing::readFile(erro).find(c.recusa), std::string::npos) << testing::readFile(erro);
        EXPECT_EQ(ServiceRegistry::queryState("Teste.Troca"),
                  c.emExecucao ? ServiceState::kRunning : ServiceState::kStopped);
    }
}

TEST_F(ServiceRegistryTest, ControlRefusesWrongStatesAndReportsAStartThatDies)
{
    // /bin/true ends at once: the start must fail and the service read stopped.
    ASSERT_TRUE(ServiceRegistry::install({"Morre", "x", fs::canonical("/bin/true")}).ok());
    // The 5 s are only an upper limit for the wait; the message checked below says that the
    // process ended, not that time ran out.
    Status s = startService("Morre", std::chrono::seconds(5));
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("terminou ao iniciar"), std::string::npos) << s;
    EXPECT_EQ(ServiceRegistry::queryState("Morre"), ServiceState::kStopped);

    // The service is stopped, so each control call is refused with the state it would need, and an
    // unknown name is reported as not installed.
    EXPECT_NE(stopService("Morre").message().find("não foi iniciado"), std::string::npos);
    EXPECT_NE(pauseService("Morre").message().find("não está em execução"), std::string::npos);
    EXPECT_NE(continueService("Morre").message().find("não está pausado"), std::string::npos);
    EXPECT_NE(startService("NaoExiste").message().find("não está instalado"), std::string::npos);
}

TEST_F(ServiceRegistryTest, AStopThatIsNotAnsweredFailsAfterItsWaitAndShowsStopPending)
{
    // A service process that ignores SIGTERM (the disposition survives exec).
    const fs::path sleep = fs::canonical("/bin/sleep");
    ASSERT_TRUE(ServiceRegistry::install({"Teimoso", "x", sleep}).ok());
    const SleepingChild child(true);
    const int pid = child.pid;
    // sleep reports nothing itself, so the test records the running state on its behalf.
    ASSERT_TRUE(ServiceRegistry::writeStatus("Teimoso", {ServiceState::kRunning, pid}).ok());

    Status s = stopService("Teimoso", std::chrono::milliseconds(300));
    EXPECT_FALSE(s.ok());
    // The wait of 300 ms is shown as 1 s, as the message counts in whole seconds and rounds up.
    EXPECT_NE(s.message().find("não parou em 1 s (estado STOP_PENDING)"), std::string::npos) << s;
    // The request stays on record while the process lives, so a query shows a stop under way
    // rather than a running service.
    EXPECT_EQ(ServiceRegistry::queryState("Teimoso"), ServiceState::kStopPending);
}

TEST_F(ServiceRegistryTest, AProgramSwappedUnderALiveProcessStaysThatProcessForQueryStopAndTheHost)
{
    // The updater renames the service's program to ".old" and puts the new one
    // in its place while the old process, which never answers its stop, runs on.
    const fs::path exe = root.root() / "C/ORVEKSISTEMAS/Orvek_Update/OrvekUpdateService.exe";
    testing::ScopedStandInService servico(exe, "Teste.Troca", "hang-on-stop");
    ASSERT_TRUE(servico.install());
    ASSERT_TRUE(servico.start());
    const int pid = servico.pid();
    ASSERT_GT(pid, 0);
    // A rename keeps the running image, so /proc/<pid>/exe now names the ".old" file. The path no
    // longer matches the entry, and the recorded start time has to identify the process.
    fs::rename(exe, fs::path(exe).replace_extension(".old"));
    fs::copy_file(ORVEK_STAND_IN_SERVICE_EXE, exe);
    fs::permissions(exe, fs::perms(0755));

    EXPECT_EQ(ServiceRegistry::queryState("Teste.Troca"), ServiceState::kRunning);
    EXPECT_EQ(servico.pid(), pid);
    const fs::path saida = root.root() / "query.txt";
    const std::string query = std::string("'") + ORVEK_SC_EXE + "' query Teste.Troca > '" + saida.string() + "'";
    EXPECT_EQ(std::system(query.c_str()), 0);
    EXPECT_NE(testing::readFile(saida).find("ESTADO: 4 RUNNING"), std::string::npos) << testing::readFile(saida);
    EXPECT_NE(testing::readFile(saida).find("PID: " + std::to_string(pid)), std::string::npos);

    // The stop reaches the process (it is asked, and does not answer).
    Status parada = stopService("Teste.Troca", std::chrono::milliseconds(300));
    EXPECT_FALSE(parada.ok());
    EXPECT_NE(parada.message().find("STOP_PENDING"), std::string::npos) << parada;
    EXPECT_EQ(ServiceRegistry::queryState("Teste.Troca"), ServiceState::kStopPending);

    // Neither the manager nor the new program starts a second process.
    EXPECT_NE(startService("Teste.Troca").message().find("já foi iniciado"), std::string::npos);
    auto segundo = runAndWaitFor({exe.string(), "/run"}, std::chrono::seconds(30));
    ASSERT_TRUE(segundo.ok()) << segundo.status();
    EXPECT_EQ(*segundo, 1);
    // The refused second process must not have put its own pid into the status.
    EXPECT_EQ(ServiceRegistry::status("Teste.Troca")->pid, pid);

    // Once the old process is gone, the service reads stopped and starts anew.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // The kill takes effect a little later, so the state is polled for up to 500 rounds of 10 ms,
    // about 5 s.
    for (int i = 0; i < 500 && ServiceRegistry::queryState("Teste.Troca") != ServiceState::kStopped; ++i)
        ::usleep(10000);
    EXPECT_EQ(ServiceRegistry::queryState("Teste.Troca"), ServiceState::kStopped);
    // The query says the process ended without stopping the service.
    EXPECT_EQ(std::system(query.c_str()), 0);
    EXPECT_NE(testing::readFile(saida).find("ESTADO: 1 STOPPED (o processo " + std::to_string(pid) +
                                   " do serviço terminou sem parar o serviço)"),
              std::string::npos)
        << testing::readFile(saida);
}

} // namespace
} // namespace orvek::platform
