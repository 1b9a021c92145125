// ScopedStandInService: the test service program (orvek-stand-in-service)
// placed under a chosen file name for the life of the object, so that tests
// drive the real service manager (the kit's programs call the build tree's
// orvek-sc by its path, whatever PATH holds). Needs the caller's private
// ORVEK_ROOT (ScopedOrvekRoot) to exist first and to outlive it.
#pragma once

#include <filesystem>
#include <string>

#include "testing/scoped_running_program.h"

namespace orvek::testing {

class ScopedStandInService {
public:
    // Takes the ProcessNameLock of exe's file name, copies the program to the
    // native path `exe` (creating its folder) and, when `name` or `behaviour`
    // differ from the defaults, writes exe + ".conf" (see
    // stand_in_service_main.cpp). Throws std::runtime_error when it cannot.
    explicit ScopedStandInService(const std::filesystem::path& exe, std::string name = "OrvekSistemasUpdateService",
                                  std::string behaviour = "");
    // Kills every process whose image lies in exe's folder (the service's,
    // also after its file was swapped out).
    ~ScopedStandInService();
    ScopedStandInService(const ScopedStandInService&) = delete;
    ScopedStandInService& operator=(const ScopedStandInService&) = delete;

    const std::filesystem::path& exe() const { return m_exe; }
    const std::string& name() const { return m_name; }

    // The program's bytes, as copied.
    static std::string programBytes();

    // Runs `<exe> /install /silent`, or `orvek-sc start <name>`; true on exit 0.
    bool install() const;
    bool start() const;
    // The pid of the service's live process, 0 when none.
    int pid() const;

private:
    ProcessNameLock m_lock;
    std::filesystem::path m_exe;
    std::string m_name;
};

} // namespace orvek::testing
