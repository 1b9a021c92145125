// PrivateTempFolder: see private_temp_folder.h.
#include "platform/private_temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace orvek::platform {

namespace fs = std::filesystem;

PrivateTempFolder::PrivateTempFolder(std::string_view prefix)
{
    const char* tmpdir = ::getenv("TMPDIR");
    const fs::path base = tmpdir && *tmpdir == '/' ? fs::path(tmpdir) : fs::path("/tmp");
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp creates the folder with mode 0700 under a name nobody had.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "não foi possível criar \"" + pattern + "\"");
    m_path = pattern;
}

PrivateTempFolder::~PrivateTempFolder()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

} // namespace orvek::platform
