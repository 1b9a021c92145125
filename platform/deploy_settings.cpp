// Deployment settings: see deploy_settings.h.
#include "platform/deploy_settings.h"

#include <sys/stat.h>

#include "platform/ini_file.h"
#include "platform/unreadable_file.h"
#include "platform/win_path.h"

namespace orvek::platform {

// Looks up deployment settings in one INI file whose Windows path is mapped to a native one. Both
// lookups go through optional, which treats an empty value as absent; required adds an error for
// the user. Nothing is cached, so an edited file takes effect on the next call.
std::filesystem::path DeploySettings::nativePath()
{
    // The constant is an absolute Windows path, so the mapping always answers.
    return toNativePath(kWindowsPath).value_or(std::filesystem::path());
}

Result<std::string> DeploySettings::required(std::string_view section, std::string_view key)
{
    const std::filesystem::path file = nativePath();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return Status::error("arquivo de implantação \"" + file.string() + "\" não encontrado (necessário [" +
                             std::string(section) + "] " + std::string(key) + ")");
    if (auto why = unreadableReason(file))
        return Status::error("arquivo de implantação " + *why + " (necessário [" + std::string(section) + "] " +
                             std::string(key) + ")");
    auto value = optional(section, key);
    if (!value)
        return Status::error("\"" + file.string() + "\": falta a configuração [" + std::string(section) + "] " +
                             std::string(key));
    return *value;
}

std::optional<std::string> DeploySettings::optional(std::string_view section, std::string_view key)
{
    auto value = iniReadValue(nativePath(), section, key);
    if (!value || value->empty())
        return std::nullopt;
    return value;
}

std::optional<std::string> DeploySettings::exposureWarning()
{
    const std::filesystem::path file = nativePath();
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    // The mask covers all group and other bits, so write or execute access warns too: 0640 leaves
    // 040, 0600 leaves 0.
    if ((st.st_mode & 077) == 0)
        return std::nullopt;
    // Each permission class is three bits, so shifting by 6, 3 and 0 prints 0644 as "644".
    return "\"" + file.string() + "\" pode ser lido por outros usuários (modo " +
           std::to_string((st.st_mode >> 6) & 7) + std::to_string((st.st_mode >> 3) & 7) +
           std::to_string(st.st_mode & 7) + "); restrinja-o com chmod 600";
}

} // namespace orvek::platform
