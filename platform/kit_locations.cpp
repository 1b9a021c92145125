// Where this build puts the kit: see kit_locations.h.
#include "platform/kit_locations.h"

#include <sys/stat.h>

#include <system_error>

namespace orvek::platform {
namespace fs = std::filesystem;
namespace {

// True when `path` is `folder` or lies below it (by the text, both absolute).
bool isBelow(const fs::path& path, const fs::path& folder)
{
    if (folder.empty())
        return false;
    // Compares whole path components after resolving "..": /usr/local2 against /usr/local gives
    // "../local2", so a shared prefix of letters does not count. The folder itself gives "." and
    // does count.
    const fs::path rel = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !rel.empty() && *rel.begin() != "..";
}

bool isProgram(const fs::path& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

} // namespace

fs::path configuredOrvekRoot() { return fs::path(ORVEK_CONFIGURED_ROOT); }

const KitLocations& kitLocations()
{
    // Built once, at the first call; the reference returned stays valid until the program ends.
    static const KitLocations where{ORVEK_BUILD_TREE, ORVEK_BUILD_CONTROL, ORVEK_INSTALL_PREFIX,
                                    ORVEK_INSTALLED_CONTROL, configuredOrvekRoot()};
    return where;
}

fs::path serviceControlProgramFor(const fs::path& self, const KitLocations& where)
{
    // Asked first, so a build tree that lies inside the prefix or the root still uses its own
    // command.
    if (isBelow(self, where.buildTree))
        return where.buildControl;
    if (isBelow(self, where.installPrefix) || isBelow(self, where.orvekRoot))
        return where.installedControl;
    return isProgram(where.buildControl) ? where.buildControl : where.installedControl;
}

fs::path serviceControlProgram()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the empty path lies below no folder and the last rule decides.
    return serviceControlProgramFor(ec ? fs::path() : self, kitLocations());
}

} // namespace orvek::platform
