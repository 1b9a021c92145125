// The service host: see service_host.h.
#include "platform/service_host.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "platform/deploy_settings.h"
#include "platform/event_log.h"
#include "platform/service_control.h"
#include "platform/service_registry.h"
#include "platform/stop_request.h"
#include "platform/text_case.h"

namespace orvek::platform {
namespace fs = std::filesystem;
namespace {

std::string runSwitchName() { return asciiUpper(std::string(kServiceRunSwitch.substr(1))); }

} // namespace

ServiceHost::ServiceHost(ServiceDefinition definition) : m_def(std::move(definition)) {}

std::optional<std::vector<std::string>> ServiceHost::parseSwitches(const std::vector<std::string>& args)
{
    std::vector<std::string> out;
    for (const std::string& a : args) {
        if (a.size() < 2 || (a[0] != '/' && a[0] != '-'))
            return std::nullopt;
        out.push_back(asciiUpper(a.substr(1)));
    }
    return out;
}

Status ServiceHost::install()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return Status::error("não foi possível ler o caminho do próprio programa: " + ec.message(), ec);
    ServiceEntry e;
    e.name = m_def.name;
    e.displayName = m_def.displayName;
    e.executable = self;
    return ServiceRegistry::install(e);
}

Status ServiceHost::uninstall() { return ServiceRegistry::uninstall(m_def.name); }

Status ServiceHost::report(int state)
{
    return ServiceRegistry::writeStatus(m_def.name, {static_cast<ServiceState>(state), state == 1 ? 0 : ::getpid()});
}

void ServiceHost::failStart(const std::string& why)
{
    // The process is detached from any terminal: the manager's start shows
    // the reason from the registry, the system log keeps it.
    // One line a problem (a deployment check may find several).
    const std::string head = "não foi possível iniciar o serviço " + m_def.name + ": ";
    size_t from = 0;
    for (bool first = true; from <= why.size(); first = false) {
        const size_t end = std::min(why.find('\n', from), why.size());
        const std::string line = why.substr(from, end - from);
        from = end + 1;
        if (line.empty() && !first)
            continue;
        std::cerr << (first ? head : std::string("  ")) << line << "\n";
        writeEventLog(m_def.name, head + line, EventKind::kError);
    }
    (void)ServiceRegistry::writeStartError(m_def.name, why);
    (void)report(static_cast<int>(ServiceState::kStopped));
}

int ServiceHost::run(EventLoop& loop)
{
    if (!ServiceRegistry::isPrivileged()) {
        std::cerr << m_def.name << ": só o administrador (root) pode executar o serviço\n";
        return 1;
    }
    if (auto e = ServiceRegistry::entry(m_def.name); !e) {
        std::cerr << m_def.name << ": " << e.status().message() << "\n";
        return 1;
    }
    // One process per service: a second one would run its cycles alongside.
    // (The manager may already have recorded this process as starting.)
    if (auto st = ServiceRegistry::status(m_def.name);
        st && isLiveState(st->state) && st->pid != static_cast<int>(::getpid())) {
        std::cerr << m_def.name << ": o serviço já está em execução (pid " << st->pid << ")\n";
        return 1;
    }
    // Nothing of ours ends the process behind the loop's back.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    // A stop also raises the process's stop request from the signal handler,
    // so a transfer in the running tick ends early instead of holding it back.
    resetStopRequest();
    Status watching = loop.watchSignals({SIGTERM, SIGINT, SIGUSR1, SIGUSR2}, [this, &loop](int signo) {
        if (signo == SIGTERM || signo == SIGINT) {
            (void)report(static_cast<int>(ServiceState::kStopPending));
            loop.quit();
        } else if (signo == SIGUSR1 && !m_paused && !loop.quitting()) {
            m_paused = true;
            (void)report(static_cast<int>(ServiceState::kPaused));
        } else if (signo == SIGUSR2 && m_paused && !loop.quitting()) {
            m_paused = false;
            (void)report(static_cast<int>(ServiceState::kRunning));
        }
    }, {SIGTERM, SIGINT});
    if (!watching.ok()) {
        failStart(watching.message());
        return 1;
    }
    (void)report(static_cast<int>(ServiceState::kStartPending));
    // A deployment file others may read is named at every start.
    if (auto warning = DeploySettings::exposureWarning()) {
        std::cerr << m_def.name << ": " << *warning << "\n";
        writeEventLog(m_def.name, *warning, EventKind::kWarning);
    }
    bool started = false;
    std::string why;
    try {
        started = !m_def.onStart || m_def.onStart(loop);
        if (!started && m_def.whyNotStarted)
            why = m_def.whyNotStarted();
    } catch (const std::exception& ex) {
        why = ex.what();
    }
    if (!started) {
        failStart(why.empty() ? "o serviço recusou a partida" : why);
        return 1;
    }
    (void)ServiceRegistry::writeStartError(m_def.name, "");
    // A stop that came during the start is answered by the loop's first pass.
    (void)report(static_cast<int>(ServiceState::kRunning));
    try {
        loop.run();
    } catch (...) {
        // The service's handlers catch their own errors; should one escape,
        // the service still reports its end before the process goes.
        (void)report(static_cast<int>(ServiceState::kStopped));
        throw;
    }
    resetStopRequest();
    (void)report(static_cast<int>(ServiceState::kStopped));
    return 0;
}

void ServiceHost::usage(std::ostream& out, const char* program) const
{
    out << "uso: " << program << " /install [/silent] | /uninstall [/silent] | --help\n"
        << "  /install    registra o serviço " << m_def.name << " (partida automática) com este executável\n"
        << "  /uninstall  remove o registro (o serviço deve estar parado)\n"
        << "  /silent     sem mensagem de sucesso\n"
        << "O serviço é iniciado e parado com: orvek-sc start|stop " << m_def.name << "\n";
}

int ServiceHost::main(int argc, char** argv)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto switches = parseSwitches(args);
    auto has = [&](const char* s) {
        if (!switches)
            return false;
        for (const auto& w : *switches)
            if (w == s)
                return true;
        return false;
    };
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "/?" || has("HELP"))) {
        usage(std::cout, argc > 0 ? argv[0] : m_def.name.c_str());
        return 0;
    }
    const bool silent = has("SILENT");
    if (switches && (has("INSTALL") || has("UNINSTALL"))) {
        const bool installing = has("INSTALL");
        Status s = installing ? install() : uninstall();
        if (!s.ok()) {
            std::cerr << m_def.name << ": " << s.message() << "\n";
            return 1;
        }
        if (!silent)
            std::cout << (installing ? "Serviço " + m_def.name + " instalado com sucesso"
                                     : "Serviço " + m_def.name + " desinstalado com sucesso")
                      << std::endl;
        return 0;
    }
    if (switches && switches->size() == 1 && (*switches)[0] == runSwitchName()) {
        // The loop outlives this call, so the service's timers can be freed
        // after it returns and before the host goes.
        m_loop = std::make_unique<EventLoop>();
        return run(*m_loop);
    }
    usage(std::cerr, argc > 0 ? argv[0] : m_def.name.c_str());
    return 2;
}

} // namespace orvek::platform
