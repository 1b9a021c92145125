// ScopedOrvekRoot: a private ORVEK_ROOT for one test, with the example
// deployment settings installed, removed again when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvek::testing {

class ScopedOrvekRoot {
public:
    // Creates a fresh folder, points ORVEK_ROOT at it and, unless
    // `withDeploySettings` is false, copies the example Orvek_Deploy.ini into
    // C:\ORVEKSISTEMAS\Orvek_Update\ with mode 0600.
    explicit ScopedOrvekRoot(bool withDeploySettings = true);
    ~ScopedOrvekRoot();
    ScopedOrvekRoot(const ScopedOrvekRoot&) = delete;
    ScopedOrvekRoot& operator=(const ScopedOrvekRoot&) = delete;

    const std::filesystem::path& root() const { return m_root; }

    // Native path of a Windows-form path inside this root; creates nothing.
    std::filesystem::path native(std::string_view windowsPath) const;

    // Writes `contents` to the Windows-form path, creating its folders.
    std::filesystem::path writeFile(std::string_view windowsPath, std::string_view contents) const;

    // Sets [section] key in the deployment settings of this root.
    void setDeploy(std::string_view section, std::string_view key, std::string_view value) const;

    // Replaces [Seguranca] Chave with another well-formed key (its characters
    // rotated by one place): values scrambled before restore to garbage.
    void setAnotherScramblerKey() const;

private:
    std::filesystem::path m_root;
    std::string m_previous;
    bool m_hadPrevious = false;
};

// The [Seguranca] Chave of the deployment settings in force with its
// characters rotated by one place: well-formed, and not the key in use.
std::string anotherScramblerKey();

// The repository's example deployment settings file.
std::filesystem::path exampleDeploySettings();

// Reads a whole file as bytes ("" when missing).
std::string readFile(const std::filesystem::path& file);

} // namespace orvek::testing
