// ScopedCommaLocale: see scoped_comma_locale.h.
#include "testing/scoped_comma_locale.h"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/process_launcher.h"

namespace orvek::testing {
namespace fs = std::filesystem;

namespace {

// Switches the process to a locale with a decimal comma, trying the installed one first and
// compiling one only when that fails. The compiled copy and any failure are kept in statics, so
// later objects in the process reuse the first outcome. Both attempts count only when localeconv()
// confirms the comma.
constexpr const char* kLocale = "pt_BR.UTF-8";

// The folder with a compiled pt_BR.UTF-8, made once per process; "" and the
// reason when localedef cannot make it.
const fs::path& compiledLocales(std::string& why)
{
    static std::once_flag once;
    static fs::path folder;
    static std::string failure;
    std::call_once(once, [] {
        // The pid in the name keeps test programs that run at the same time out of each other's
        // folder.
        const fs::path dir = fs::temp_directory_path() / ("orvek-locale-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(dir, ec);
        auto rc = platform::runAndWait({"localedef", "-i", "pt_BR", "-f", "UTF-8", (dir / kLocale).string()});
        if (rc && rc.value() <= 1 && fs::exists(dir / kLocale / "LC_NUMERIC")) {   // 1: warnings only
            folder = dir;
            // folder was constructed before this handler is registered, and exit work runs in
            // reverse order, so the path is still alive when the handler uses it.
            std::atexit([] {
                std::error_code ignored;
                fs::remove_all(folder, ignored);
            });
        } else {
            failure = rc ? "localedef saiu com " + std::to_string(rc.value()) : rc.status().message();
            fs::remove_all(dir, ec);
        }
    });
    why = failure;
    return folder;
}

bool commaDecimal() { return std::strcmp(std::localeconv()->decimal_point, ",") == 0; }

} // namespace

ScopedCommaLocale::ScopedCommaLocale()
{
    if (std::setlocale(LC_ALL, kLocale) != nullptr && commaDecimal()) {
        m_active = true;
        return;
    }
    const fs::path& folder = compiledLocales(m_why);
    if (folder.empty())
        return;
    ::setenv("LOCPATH", folder.c_str(), 1);
    // LOCPATH has to be set before this second try, since glibc reads it when it loads a locale.
    m_active = std::setlocale(LC_ALL, kLocale) != nullptr && commaDecimal();
    if (!m_active)
        m_why = std::string("setlocale(\"") + kLocale + "\") falhou com LOCPATH=" + folder.string();
}

ScopedCommaLocale::~ScopedCommaLocale()
{
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
}

} // namespace orvek::testing
