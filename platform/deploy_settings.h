// The deployment settings file, Orvek_Deploy.ini: every address, account,
// password and key the kit is given at deployment. The code holds no default
// for any of them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace orvek::platform {

class DeploySettings {
public:
    static constexpr std::string_view kWindowsPath = "C:\\ORVEKSISTEMAS\\Orvek_Update\\Orvek_Deploy.ini";

    // The file's native path under ORVEK_ROOT. Reads directories only.
    static std::filesystem::path nativePath();

    // A setting that must be there and not blank. The error names the file, the
    // section and the key. Reads the file on every call.
    static Result<std::string> required(std::string_view section, std::string_view key);

    // A setting that may be absent; a blank value counts as absent.
    static std::optional<std::string> optional(std::string_view section, std::string_view key);

    // A message when the file can be read by group or others (it holds secrets
    // in the clear), or nullopt when its mode is private or it is missing.
    static std::optional<std::string> exposureWarning();
};

} // namespace orvek::platform
