// Where this build puts the kit: see kit_locations.h.
#include "platform/kit_locations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace orvek::platform {
namespace fs = std::filesystem;
namespace {

// True when `path` is `folder` or lies below it (by the text, both absolute).
bool isBelow(const fs::path& path, const fs::path& folder)
{
    if (folder.empty())
        return false;
    const fs::path rel = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !rel.empty() && *rel.begin() != "..";
}

// A program a root process may run: a regular executable file owned by root
// or by this process's user, which no one else may change.
bool trustworthy(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0)
        return false;
    return (st.st_uid == 0 || st.st_uid == ::geteuid()) && (st.st_mode & 022) == 0;
}

} // namespace

fs::path configuredOrvekRoot() { return fs::path(ORVEK_CONFIGURED_ROOT); }

const KitLocations& kitLocations()
{
    static const KitLocations where{ORVEK_BUILD_TREE, ORVEK_BUILD_CONTROL, ORVEK_INSTALL_PREFIX,
                                    ORVEK_INSTALLED_CONTROL, configuredOrvekRoot()};
    return where;
}

fs::path serviceControlProgramFor(const fs::path& self, const KitLocations& where)
{
    if (isBelow(self, where.buildTree))
        return where.buildControl;
    if (isBelow(self, where.installPrefix) || isBelow(self, where.orvekRoot))
        return where.installedControl;
    return trustworthy(where.buildControl) ? where.buildControl : where.installedControl;
}

fs::path serviceControlProgram()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return serviceControlProgramFor(ec ? fs::path() : self, kitLocations());
}

} // namespace orvek::platform
