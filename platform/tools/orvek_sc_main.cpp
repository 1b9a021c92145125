// orvek-sc: start, stop, pause, continue or query a service of the kit's own
// service manager; stands where "net start" and "net stop" stood. start-auto
// and stop-all are what the system's boot and shutdown run (orvek.service).
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/deploy_settings.h"
#include "platform/kit_locations.h"
#include "platform/service_control.h"
#include "platform/service_registry.h"

namespace {

using namespace orvek::platform;

constexpr const char* kUsage =
    "uso: orvek-sc [--timeout SEGUNDOS] start|stop|pause|continue|query NOME\n"
    "     orvek-sc [--timeout SEGUNDOS] start-auto|stop-all\n"
    "  start NOME      inicia o serviço e espera que ele esteja em execução\n"
    "  stop NOME       pede a parada e espera que o processo termine\n"
    "  pause NOME      pausa o serviço; continue NOME o retoma\n"
    "  query NOME      mostra o estado (ESTADO: 1 parado, 4 em execução, 7 pausado)\n"
    "  start-auto      inicia todo serviço instalado de partida automática que esteja parado\n"
    "  stop-all        para todo serviço em execução ou pausado\n"
    "  --timeout S     espera no máximo S segundos por serviço\n"
    "Os serviços ficam em $ORVEK_ROOT/services (padrão ";

void printUsage(std::ostream& out)
{
    out << kUsage << configuredOrvekRoot().string() << "); só o root os altera.\n";
}

int usage()
{
    printUsage(std::cerr);
    return 2;
}

// A deployment file others may read is named after every start.
void warnIfExposed()
{
    if (auto warning = DeploySettings::exposureWarning())
        std::cerr << "Aviso: " << *warning << "\n";
}

// Goes through all outcomes even after a failure, so each service gets its line; one failure is
// enough to make the exit code 2. An empty list counts as success and prints nothing.
int bulk(const std::vector<ServiceOutcome>& outcomes, const char* done)
{
    int failed = 0;
    for (const ServiceOutcome& o : outcomes) {
        if (o.status.ok()) {
            std::cout << "O serviço " << o.name << " foi " << done << " com êxito." << std::endl;
        } else {
            std::cerr << "Erro: " << o.status.message() << "\n";
            ++failed;
        }
    }
    return failed == 0 ? 0 : 2;
}

int query(const std::string& name)
{
    const ServiceState code = ServiceRegistry::queryState(name);
    std::cout << "SERVIÇO: " << name << "\n" << "ESTADO: " << code;
    // Why a stopped service is stopped: its last start failed, or its process
    // ended (crashed, was killed) without stopping it.
    if (code == ServiceState::kStopped) {
        const auto stored = ServiceRegistry::storedStatus(name);
        if (std::string why = ServiceRegistry::startError(name); !why.empty()) {
            for (size_t at = why.find('\n'); at != std::string::npos; at = why.find('\n', at))
                why.replace(at, 1, "; ");
            std::cout << " (a última partida falhou: " << why << ")";
        } else if (stored && stored->state != ServiceState::kStopped) {
            std::cout << " (o processo " << stored->pid << " do serviço terminou sem parar o serviço)";
        }
    }
    std::cout << "\n";
    if (code == ServiceState::kQueryFailed || code == ServiceState::kNotInstalled ||
        code == ServiceState::kManagerUnavailable) {
        if (auto st = ServiceRegistry::status(name); !st)
            std::cerr << st.status().message() << "\n";
        return 2;
    }
    if (auto st = ServiceRegistry::status(name); st && st->pid > 0)
        std::cout << "PID: " << st->pid << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int i = 1;
    long timeoutSeconds = -1;
    if (i + 1 < argc && std::string_view(argv[i]) == "--timeout") {
        char* end = nullptr;
        timeoutSeconds = std::strtol(argv[i + 1], &end, 10);
        if (end == argv[i + 1] || *end != '\0' || timeoutSeconds <= 0 || timeoutSeconds > 86400)
            return usage();
        i += 2;
    }
    auto wait = [&](std::chrono::milliseconds fallback) {
        return timeoutSeconds > 0 ? std::chrono::milliseconds(timeoutSeconds * 1000) : fallback;
    };
    if (argc - i == 1 && (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h")) {
        printUsage(std::cout);
        return 0;
    }
    if (argc - i == 1 && std::string_view(argv[i]) == "start-auto") {
        const int code = bulk(startAutomaticServices(wait(kStartWait)), "iniciado");
        warnIfExposed();
        return code;
    }
    if (argc - i == 1 && std::string_view(argv[i]) == "stop-all")
        return bulk(stopAllServices(wait(kStopWait)), "finalizado");
    if (argc - i != 2)
        return usage();
    const std::string verb = argv[i];
    const std::string name = argv[i + 1];
    if (!ServiceRegistry::isValidName(name)) {
        std::cerr << "nome de serviço inválido: \"" << name << "\" (só letras, dígitos, '_', '-' e '.')\n";
        return 2;
    }
    if (verb == "query")
        return query(name);

    // A service that is not there is said first, before "being started".
    if (verb == "start" || verb == "stop" || verb == "pause" || verb == "continue")
        if (auto entry = ServiceRegistry::entry(name); !entry) {
            std::cerr << "Erro: " << entry.status().message() << "\n";
            return 2;
        }
    // Nothing to do is said as such, not as a start or stop that then fails
    // (the exit code stays the failure's, as the Windows command's is).
    if (verb == "start" || verb == "stop") {
        const ServiceState state = ServiceRegistry::queryState(name);
        if (verb == "stop" && state == ServiceState::kStopped) {
            std::cerr << "Erro: o serviço " << name << " não está em execução (estado STOPPED)\n";
            return 2;
        }
        if (verb == "start" && state == ServiceState::kRunning) {
            std::cerr << "Erro: o serviço " << name << " já está em execução (estado RUNNING)\n";
            return 2;
        }
    }
    // Only root may change a service: another user gets the refusal alone,
    // not a step announced and then refused.
    const bool announce = ServiceRegistry::isPrivileged();
    Status s;
    std::string done;
    if (verb == "start") {
        if (announce)
            std::cout << "O serviço " << name << " está sendo iniciado." << std::endl;
        s = startService(name, wait(kStartWait));
        done = "iniciado";
    } else if (verb == "stop") {
        if (announce)
            std::cout << "O serviço " << name << " está sendo finalizado." << std::endl;
        s = stopService(name, wait(kStopWait));
        done = "finalizado";
    } else if (verb == "pause") {
        s = pauseService(name, wait(kPauseWait));
        done = "pausado";
    } else if (verb == "continue") {
        s = continueService(name, wait(kPauseWait));
        done = "continuado";
    } else {
        return usage();
    }
    if (!s.ok()) {
        std::cerr << "Erro: " << s.message() << "\n";
        return 2;
    }
    std::cout << "O serviço " << name << " foi " << done << " com êxito." << std::endl;
    if (verb == "start")
        warnIfExposed();
    return 0;
}
