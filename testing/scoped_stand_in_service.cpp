// The test service program under a chosen name: see scoped_stand_in_service.h.
#include "testing/scoped_stand_in_service.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <vector>
#include <stdexcept>

#include "platform/process_launcher.h"
#include "platform/service_registry.h"
#include "testing/scoped_orvek_root.h"

namespace orvek::testing {

namespace fs = std::filesystem;

ScopedStandInService::ScopedStandInService(const fs::path& exe, std::string name, std::string behaviour)
    : m_lock(exe.filename().string()), m_exe(exe), m_name(std::move(name))
{
    fs::create_directories(exe.parent_path());
    fs::copy_file(ORVEK_STAND_IN_SERVICE_EXE, exe, fs::copy_options::overwrite_existing);
    if (m_name != "OrvekSistemasUpdateService" || !behaviour.empty()) {
        std::ofstream conf(exe.string() + ".conf", std::ios::binary);
        conf << "name=" << m_name << "\nbehaviour=" << behaviour << "\n";
        if (!conf)
            throw std::runtime_error("cannot write " + exe.string() + ".conf");
    }
}

ScopedStandInService::~ScopedStandInService()
{
    // Never leave a service running in a folder that is about to go: every
    // process whose image lies in the service's folder is killed, also one
    // whose file was swapped out (moved to a backup name or deleted), which
    // the registry no longer counts as the service.
    const std::string pasta = m_exe.parent_path().string() + "/";
    std::vector<int> vivos;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string nome = e.path().filename().string();
        if (nome.empty() || nome.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const fs::path imagem = fs::read_symlink(e.path() / "exe", ec);
        if (!ec && imagem.string().rfind(pasta, 0) == 0) {
            const int p = std::stoi(nome);
            ::kill(p, SIGKILL);
            vivos.push_back(p);
        }
    }
    for (const int p : vivos)
        for (int i = 0; i < 500 && fs::exists("/proc/" + std::to_string(p) + "/exe", ec); ++i)
            ::usleep(10000);
}

// Reads the source of the copy, not the copy, so the answer holds even after a test has replaced
// the file at exe().
std::string ScopedStandInService::programBytes() { return readFile(ORVEK_STAND_IN_SERVICE_EXE); }

bool ScopedStandInService::install() const
{
    auto r = platform::runAndWait({m_exe.string(), "/install", "/silent"});
    // A program that could not be run and one that ended with another code both give false.
    return r.ok() && *r == 0;
}

bool ScopedStandInService::start() const
{
    auto r = platform::runAndWait({ORVEK_SC_EXE, "start", m_name});
    return r.ok() && *r == 0;
}

int ScopedStandInService::pid() const
{
    auto st = platform::ServiceRegistry::status(m_name);
    return st ? st->pid : 0;
}

} // namespace orvek::testing
