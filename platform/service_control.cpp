// Service control: see service_control.h.
#include "platform/service_control.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/service_registry.h"

namespace orvek::platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Starts, stops, pauses and resumes registered services, following their progress through the
// state that ServiceRegistry holds. A command checks for root, refuses a state that does not fit,
// spawns or signals the process, marks the state as pending, and polls until the wanted state
// shows or the wait runs out. SIGTERM asks for a stop, SIGUSR1 for a pause and SIGUSR2 for a
// continue. The bulk functions apply start or stop to one service after another and gather
// outcomes instead of ending at the first failure.
constexpr milliseconds kPollEvery{100};

std::string quoted(std::string_view name) { return std::string(name); }

// An OK status means the caller may go on. The failure carries operation_not_permitted, so code
// can tell it from other failures without reading the text.
Status needRoot(std::string_view verb, std::string_view name)
{
    if (ServiceRegistry::isPrivileged())
        return Status();
    return Status::error("só o administrador (root) pode " + std::string(verb) + " o serviço " + quoted(name),
                         std::make_error_code(std::errc::operation_not_permitted));
}

// Rounds up, so a short wait is not shown as zero: 100 ms gives "1 s" and 1500 ms gives "2 s".
std::string seconds(milliseconds wait) { return std::to_string((wait.count() + 999) / 1000) + " s"; }

// Reaps `pid` when it is a child of ours that has ended (the manager spawned
// it in this process); anything else is left alone.
void reapIfOurs(int pid)
{
    // waitpid takes 0 and negative numbers as groups of children, so they are kept out. WNOHANG
    // makes the call return at once when the child is still running.
    if (pid > 0) {
        int status = 0;
        ::waitpid(pid, &status, WNOHANG);
    }
}

} // namespace

// The environment a service starts with: what the kit needs, nothing of the
// caller's session.
std::vector<std::string> serviceEnvironment()
{
    // Built from a fixed list rather than copied from the caller. A variable that is not set is
    // left out, not passed as empty.
    std::vector<std::string> env = {"PATH=" + std::string(kServicePath), "HOME=/"};
    for (const char* name : {"ORVEK_ROOT", "TZ", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(name))
            env.push_back(std::string(name) + "=" + v);
    return env;
}

namespace {

Result<int> spawnDetached(const std::filesystem::path& exe)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The actions run in the child in the order they are added: the three standard descriptors are
    // put in place first, then the rest are closed from 3 up.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nothing of ours leaks into the service, close-on-exec or not.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The folder changes before the program is executed, so a relative executable path would be
    // looked up from "/".
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    sigset_t none, all;
    // Blocked and ignored signals are inherited through exec. The empty mask and default actions
    // keep the caller's settings from hiding SIGTERM, SIGUSR1 or SIGUSR2 from the service.
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // The mask and the default set take effect only through their flags here. The new session
    // detaches the service from the caller's terminal.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string exeText = exe.string();
    std::vector<std::string> args = {exeText, std::string(kServiceRunSwitch)};
    // These pointers lead into the strings of args, which must stay alive and unchanged until
    // posix_spawn returns; the same holds for envp and envText. Both arrays must end with a null
    // pointer.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText = serviceEnvironment();
    std::vector<char*> envp;
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, exeText.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself, so the message is built from rc and not from
    // errno.
    if (rc != 0)
        return Status::error("não foi possível executar \"" + exeText + "\": " + ::strerror(rc),
                             std::error_code(rc, std::generic_category()));
    return static_cast<int>(pid);
}

// Waits until the service shows `want`; fails early when its process is gone.
Status waitForState(std::string_view name, ServiceState want, milliseconds wait, std::string_view doing)
{
    // The state is read before the deadline is tested, so even a wait of zero gets one look. The
    // steady clock keeps changes of the system time from altering the wait.
    const auto until = steady_clock::now() + wait;
    for (;;) {
        auto st = ServiceRegistry::status(name);
        if (!st)
            return st.status();
        if (st->state == want)
            return Status();
        // The callers wait for running or paused, so a stopped service can no longer arrive there
        // and waiting on would only use up the time.
        if (st->state == ServiceState::kStopped) {
            // A service that could not start says why before it ends.
            std::string why = ServiceRegistry::startError(name);
            // Indents the further lines of the reason: "a\nb" becomes "a\n  b". The search resumes
            // 3 characters on, past the inserted text, or it would find the same line break again
            // without end.
            for (size_t at = why.find('\n'); at != std::string::npos; at = why.find('\n', at + 3))
                why.replace(at, 1, "\n  ");
            return Status::error("o serviço " + quoted(name) + " terminou ao " + std::string(doing) +
                                 (why.empty() ? std::string() : ": " + why));
        }
        if (steady_clock::now() >= until)
            return Status::error("o serviço " + quoted(name) + " não respondeu em " + seconds(wait) + " ao " +
                                 std::string(doing) + " (estado " + std::string(serviceStateName(st->state)) + ")");
        std::this_thread::sleep_for(kPollEvery);
    }
}

} // namespace

Status startService(std::string_view name, milliseconds wait)
{
    if (Status s = needRoot("iniciar", name); !s.ok())
        return s;
    auto entry = ServiceRegistry::entry(name);
    if (!entry)
        return entry.status();
    auto st = ServiceRegistry::status(name);
    if (!st)
        return st.status();
    if (st->state != ServiceState::kStopped)
        return Status::error("o serviço " + quoted(name) + " já foi iniciado (estado " +
                             std::string(serviceStateName(st->state)) + ")");
    if (::access(entry->executable.c_str(), X_OK) != 0)
        return Status::error("executável do serviço " + quoted(name) + " não encontrado ou não executável: \"" +
                             entry->executable.string() + "\"");

    auto pid = spawnDetached(entry->executable);
    if (!pid)
        return pid.status();
    // The process may already have reported running; do not overwrite that.
    if (Status s = ServiceRegistry::writeStatus(name, {ServiceState::kStartPending, *pid}, *pid); !s.ok())
        return s;
    Status s = waitForState(name, ServiceState::kRunning, wait, "iniciar");
    // A service that ended during its start is a child of this process and would stay a zombie.
    // One that is merely slow is not killed: it keeps running after the timeout is reported.
    if (!s.ok())
        reapIfOurs(*pid);
    return s;
}

Status stopService(std::string_view name, milliseconds wait)
{
    if (Status s = needRoot("parar", name); !s.ok())
        return s;
    auto st = ServiceRegistry::status(name);
    if (!st)
        return st.status();
    // kStartPending is tested by name, so a stop is refused while the service is still starting.
    if (!isLiveState(st->state) || st->state == ServiceState::kStartPending)
        return Status::error("o serviço " + quoted(name) + " não foi iniciado (estado " +
                             std::string(serviceStateName(st->state)) + ")");
    // Pid and start time are kept from before the pending state is written; the loop below passes
    // both on to recognise the process, since a pid alone can be reused.
    const int pid = st->pid;
    const unsigned long long started = st->startTime;
    auto entry = ServiceRegistry::entry(name);
    if (!entry)
        return entry.status();
    // Shown until the service answers, which it does after its running tick.
    (void)ServiceRegistry::writeStatus(name, {ServiceState::kStopPending, pid});
    // ESRCH means the process has already gone, which is the result wanted; the loop then confirms
    // it and settles the stored state.
    if (::kill(pid, SIGTERM) != 0 && errno != ESRCH)
        return Status::error("não foi possível sinalizar o serviço " + quoted(name) + ": " + ::strerror(errno));

    const auto until = steady_clock::now() + wait;
    for (;;) {
        // Comes before the check because an ended child keeps its pid as a zombie until it is
        // reaped.
        reapIfOurs(pid);
        auto now = ServiceRegistry::status(name);
        if (!now)
            return now.status();
        // Stopped, and its process gone too: the service reports its stop
        // just before it exits, and nothing may take its files meanwhile.
        if (now->state == ServiceState::kStopped &&
            !ServiceRegistry::isServiceProcess(pid, entry->executable, started)) {
            // A process that ended without reporting leaves a live state behind.
            auto stored = ServiceRegistry::storedStatus(name);
            if (stored && stored->state != ServiceState::kStopped)
                (void)ServiceRegistry::writeStatus(name, {ServiceState::kStopped, 0});
            return Status();
        }
        // Running out of time only reports a failure; no stronger signal follows, so the service
        // may still stop later.
        if (steady_clock::now() >= until)
            return Status::error("o serviço " + quoted(name) + " não parou em " + seconds(wait) + " (estado " +
                                 std::string(serviceStateName(now->state)) + ")");
        std::this_thread::sleep_for(kPollEvery);
    }
}

Status pauseService(std::string_view name, milliseconds wait)
{
    if (Status s = needRoot("pausar", name); !s.ok())
        return s;
    auto st = ServiceRegistry::status(name);
    if (!st)
        return st.status();
    if (st->state != ServiceState::kRunning)
        return Status::error("o serviço " + quoted(name) + " não está em execução (estado " +
                             std::string(serviceStateName(st->state)) + ")");
    (void)ServiceRegistry::writeStatus(name, {ServiceState::kPausePending, st->pid});
    // The signal is sent after the pending state is written, so the service's own answer to it
    // comes later and is not overwritten.
    if (::kill(st->pid, SIGUSR1) != 0)
        return Status::error("não foi possível sinalizar o serviço " + quoted(name) + ": " + ::strerror(errno));
    return waitForState(name, ServiceState::kPaused, wait, "pausar");
}

Status continueService(std::string_view name, milliseconds wait)
{
    if (Status s = needRoot("continuar", name); !s.ok())
        return s;
    auto st = ServiceRegistry::status(name);
    if (!st)
        return st.status();
    if (st->state != ServiceState::kPaused)
        return Status::error("o serviço " + quoted(name) + " não está pausado (estado " +
                             std::string(serviceStateName(st->state)) + ")");
    (void)ServiceRegistry::writeStatus(name, {ServiceState::kContinuePending, st->pid});
    // Follows the same order as a pause: pending state first, then the signal, then the wait.
    if (::kill(st->pid, SIGUSR2) != 0)
        return Status::error("não foi possível sinalizar o serviço " + quoted(name) + ": " + ::strerror(errno));
    return waitForState(name, ServiceState::kRunning, wait, "continuar");
}

std::vector<ServiceOutcome> startAutomaticServices(milliseconds waitEach)
{
    std::vector<ServiceOutcome> out;
    for (const std::string& name : ServiceRegistry::names()) {
        auto entry = ServiceRegistry::entry(name);
        // An entry that cannot be read is reported as that service's outcome, and the others still
        // get their turn.
        if (!entry) {
            out.push_back({name, entry.status()});
            continue;
        }
        if (entry->startType != "auto")
            continue;
        auto st = ServiceRegistry::status(name);
        // A status that cannot be read falls through to startService, which reads it again and
        // returns the failure as the outcome. Services that are not "auto" or not stopped do not
        // appear in the result.
        if (st && st->state != ServiceState::kStopped)
            continue;   // already running: nothing to do
        // The wait applies to each service in turn, so three services with 10 s each can take up
        // to about 30 s.
        out.push_back({name, startService(name, waitEach)});
    }
    return out;
}

std::vector<ServiceOutcome> stopAllServices(milliseconds waitEach)
{
    std::vector<ServiceOutcome> out;
    std::vector<std::string> names = ServiceRegistry::names();
    // The reverse of the start order.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        auto st = ServiceRegistry::status(*it);
        if (!st) {
            out.push_back({*it, st.status()});
            continue;
        }
        // Services that are not live are left out of the result, so an empty list means there was
        // nothing to stop.
        if (!isLiveState(st->state))
            continue;
        out.push_back({*it, stopService(*it, waitEach)});
    }
    return out;
}

} // namespace orvek::platform
