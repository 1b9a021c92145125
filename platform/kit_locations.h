// Where this build puts the kit: the default ORVEK_ROOT, the installed
// service manager command, and the build tree's own, all fixed when the build
// is configured. The kit's programs call orvek-sc by these paths, never
// through PATH (a service runs with a fixed PATH that holds neither).
#pragma once

#include <filesystem>

namespace orvek::platform {

// The folder that stands for the station's drives when ORVEK_ROOT is not set:
// the build's -DORVEK_ROOT (default /var/lib/orvek). Does no IO.
std::filesystem::path configuredOrvekRoot();

// The paths the choice below weighs, as this build fixed them.
struct KitLocations {
    std::filesystem::path buildTree;          // the build's own folder
    std::filesystem::path buildControl;       // <build>/platform/orvek-sc
    std::filesystem::path installPrefix;      // CMAKE_INSTALL_PREFIX
    std::filesystem::path installedControl;   // <prefix>/sbin/orvek-sc
    std::filesystem::path orvekRoot;          // configuredOrvekRoot()
};

// This build's locations. Does no IO.
const KitLocations& kitLocations();

// The orvek-sc that a program whose own image is `self` calls:
// - a program inside the build tree (the tests, the demo's build) calls the
//   build tree's;
// - one inside the install prefix or the configured ORVEK_ROOT (an installed
//   station) calls the installed one;
// - one anywhere else (a program copied from the build tree into a kit folder
//   of its own, as the tests and the demo do) calls the build tree's when that
//   program is there, and the installed one otherwise.
// Reads the build tree's file only in the last case.
std::filesystem::path serviceControlProgramFor(const std::filesystem::path& self, const KitLocations& where);

// serviceControlProgramFor(this process's /proc/self/exe, kitLocations()).
std::filesystem::path serviceControlProgram();

} // namespace orvek::platform
