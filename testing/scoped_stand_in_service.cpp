// The test service program under a chosen name: see scoped_stand_in_service.h.
#include "testing/scoped_stand_in_service.h"

#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "platform/process_launcher.h"
#include "platform/service_registry.h"
#include "testing/scoped_orvek_root.h"

namespace orvek::testing {

namespace fs = std::filesystem;

// Puts the service program at a chosen path, tells it its name and behaviour through a side file,
// and drives it by running commands and asking the service registry. The name lock is the first
// member, so it is held before the copy is made and released only after the destructor has stopped
// the process. PATH is changed for the whole process meanwhile.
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
    if (const char* path = ::getenv("PATH")) {
        m_hadPath = true;
        m_previousPath = path;
    }
    // The folder goes in front, so its programs are found first. Without an earlier PATH no ':' is
    // added, because an empty entry would mean the current folder.
    const std::string scFolder = fs::path(ORVEK_SC_EXE).parent_path().string();
    ::setenv("PATH", (scFolder + (m_hadPath ? ":" + m_previousPath : std::string())).c_str(), 1);
}

ScopedStandInService::~ScopedStandInService()
{
    // Never leave a service running in a folder that is about to go.
    if (const int p = pid(); p > 0) {
        ::kill(p, SIGKILL);
        // SIGKILL takes effect after kill() returns, so this waits up to five seconds (500 times
        // 10 ms) for the process to go.
        for (int i = 0; i < 500 && platform::ServiceRegistry::isServiceProcess(p, m_exe); ++i)
            ::usleep(10000);
    }
    if (m_hadPath)
        ::setenv("PATH", m_previousPath.c_str(), 1);
    else
        ::unsetenv("PATH");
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
