// orvek-stand-in-service: a service program for tests of service control and
// of the updater, on the kit's service host. It registers as
// "OrvekSistemasUpdateService" unless the file <its own path>.conf says
// otherwise; that file (lines key=value) may also ask for a misbehaviour:
//   name=<service name>
//   behaviour=hang-on-stop    the first tick (after 50 ms) never returns, so a
//                             stop request is never answered
//   behaviour=fail-start      the start handler refuses, so the service ends
//                             during its start
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/service_host.h"

namespace {

struct Config {
    std::string name = "OrvekSistemasUpdateService";
    std::string behaviour;
};

Config readConfig()
{
    Config config;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::ifstream in(self.string() + ".conf");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        if (key == "name")
            config.name = line.substr(eq + 1);
        else if (key == "behaviour")
            config.behaviour = line.substr(eq + 1);
    }
    return config;
}

} // namespace

int main(int argc, char** argv)
{
    const Config config = readConfig();
    std::unique_ptr<orvek::platform::Timer> timer;
    orvek::platform::ServiceHost host({config.name, config.name, [&](orvek::platform::EventLoop& loop) {
                                           if (config.behaviour == "fail-start")
                                               return false;
                                           if (config.behaviour == "hang-on-stop") {
                                               timer = std::make_unique<orvek::platform::Timer>(loop);
                                               timer->setInterval(std::chrono::milliseconds(50));
                                               timer->setOnTimer([] {
                                                   for (;;)
                                                       ::pause();
                                               });
                                               timer->setEnabled(true);
                                           }
                                           return true;
                                       }});
    const int code = host.main(argc, argv);
    timer.reset();
    return code;
}
