// orvek-sc: start, stop, pause, continue or query a service of the kit's own
// service manager; stands where "net start" and "net stop" stood.
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/service_control.h"
#include "platform/service_registry.h"

namespace {

using namespace orvek::platform;

int usage()
{
    std::cerr << "uso: orvek-sc [--timeout SEGUNDOS] start|stop|pause|continue|query NOME\n";
    return 2;
}

int query(const std::string& name)
{
    const ServiceState code = ServiceRegistry::queryState(name);
    std::cout << "SERVIÇO: " << name << "\n" << "ESTADO: " << code << "\n";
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

    auto wait = [&](std::chrono::milliseconds fallback) {
        return timeoutSeconds > 0 ? std::chrono::milliseconds(timeoutSeconds * 1000) : fallback;
    };
    Status s;
    std::string doing, done;
    if (verb == "start") {
        std::cout << "O serviço " << name << " está sendo iniciado." << std::endl;
        s = startService(name, wait(kStartWait));
        done = "iniciado";
    } else if (verb == "stop") {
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
    return 0;
}
