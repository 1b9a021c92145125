// ScopedOrvekRoot: see scoped_orvek_root.h.
#include "testing/scoped_orvek_root.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/deploy_settings.h"
#include "platform/ini_file.h"
#include "platform/win_path.h"

namespace orvek::testing {
namespace fs = std::filesystem;

// Gives a test its own temporary directory as ORVEK_ROOT and helpers to fill it. The constructor
// creates the directory, sets the variable and may copy in the example deploy settings; the
// destructor deletes the tree and restores the variable. The variable belongs to the whole
// process, so nested objects must end in reverse order of creation.
fs::path exampleDeploySettings() { return fs::path(ORVEK_SOURCE_DIR) / "docs" / "Orvek_Deploy.example.ini"; }

std::string readFile(const fs::path& file)
{
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

ScopedOrvekRoot::ScopedOrvekRoot(bool withDeploySettings)
{
    if (const char* prev = ::getenv("ORVEK_ROOT")) {
        // Copied at once: the setenv below may invalidate the pointer from getenv.
        m_previous = prev;
        // Tells a variable set to an empty value from one that was not set, so the destructor can
        // restore either.
        m_hadPrevious = true;
    }
    std::string pattern = (fs::temp_directory_path() / "orvek-test-XXXXXX").string();
    // mkdtemp replaces the X's inside pattern, which therefore holds the real name only after this
    // call.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    ::setenv("ORVEK_ROOT", m_root.c_str(), 1);
    if (withDeploySettings) {
        // Asked for only once ORVEK_ROOT names the new directory.
        const fs::path deploy = platform::DeploySettings::nativePath();
        fs::create_directories(deploy.parent_path());
        fs::copy_file(exampleDeploySettings(), deploy, fs::copy_options::overwrite_existing);
        // copy_file carries over the source's permissions; this replaces them with read and write
        // for the owner alone.
        fs::permissions(deploy, fs::perms::owner_read | fs::perms::owner_write);
    }
}

ScopedOrvekRoot::~ScopedOrvekRoot()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_root, ec);
    if (m_hadPrevious)
        ::setenv("ORVEK_ROOT", m_previous.c_str(), 1);
    else
        ::unsetenv("ORVEK_ROOT");
}

fs::path ScopedOrvekRoot::native(std::string_view windowsPath) const
{
    auto p = platform::toNativePath(windowsPath);
    if (!p)
        throw std::runtime_error("not an absolute Windows path: " + std::string(windowsPath));
    return *p;
}

fs::path ScopedOrvekRoot::writeFile(std::string_view windowsPath, std::string_view contents) const
{
    const fs::path p = native(windowsPath);
    // Callers need not prepare folders; an existing file is overwritten.
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << contents;
    return p;
}

void ScopedOrvekRoot::setDeploy(std::string_view section, std::string_view key, std::string_view value) const
{
    auto status = platform::iniWriteString(platform::DeploySettings::nativePath(), section, key, value);
    if (!status.ok())
        throw std::runtime_error(status.message());
}

void ScopedOrvekRoot::setAnotherScramblerKey() const { setDeploy("Seguranca", "Chave", anotherScramblerKey()); }

std::string anotherScramblerKey()
{
    auto key = platform::DeploySettings::required("Seguranca", "Chave");
    if (!key || key->size() < 2)
        throw std::runtime_error("no scrambler key to replace");
    std::string another = *key;
    // Moves the first character to the end, "ABCD" to "BCDA", so length and character set stay
    // those of the current key.
    std::rotate(another.begin(), another.begin() + 1, another.end());
    return another;
}

} // namespace orvek::testing
