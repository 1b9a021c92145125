// PrivateTempFolder: a folder of this process's own in the system's temporary
// folder (TMPDIR, else /tmp), mode 0700, removed with its contents at the end.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvek::platform {

class PrivateTempFolder {
public:
    // Creates "<prefix>-XXXXXX" with a unique ending that no other process
    // can have taken. Throws std::system_error naming the folder when it
    // cannot be created. `prefix` must be a plain name.
    explicit PrivateTempFolder(std::string_view prefix);
    ~PrivateTempFolder();   // removes the folder and everything in it
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace orvek::platform
