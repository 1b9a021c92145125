// Tests of the deployment settings reader.
#include "platform/deploy_settings.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/scoped_orvek_root.h"

namespace orvek::platform {
namespace {
namespace fs = std::filesystem;

// Checks the settings lookups against a scratch root directory that each test sets up for itself.
// Present, blank and missing settings are read through both lookups, then the file is taken away
// and its permissions are widened. The error tests look at the message text, because that is what
// tells an installer which setting to add.
TEST(DeploySettingsTest, ReadsRequiredAndOptionalSettings)
{
    testing::ScopedOrvekRoot root;
    auto url = DeploySettings::required("ApiAtualizacao", "Url");
    ASSERT_TRUE(url.ok()) << url.status();
    EXPECT_EQ(*url, "http://127.0.0.1:18080/api");
    EXPECT_EQ(DeploySettings::optional("Seguranca", "ChavePublica"), std::nullopt); // blank counts as absent
    EXPECT_EQ(DeploySettings::exposureWarning(), std::nullopt);
}

TEST(DeploySettingsTest, MissingSettingNamesFileSectionAndKey)
{
    testing::ScopedOrvekRoot root;
    auto missing = DeploySettings::required("EmailLog", "Porta");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.status().message().find("Orvek_Deploy.ini"), std::string::npos);
    EXPECT_NE(missing.status().message().find("[EmailLog] Porta"), std::string::npos);

    // A value of blanks alone must fail like a missing one.
    root.setDeploy("Download", "Url", "   ");
    EXPECT_FALSE(DeploySettings::required("Download", "Url").ok());
}

TEST(DeploySettingsTest, MissingFileIsAClearError)
{
    // Without the settings file, the error must speak of the file and not of a missing key.
    testing::ScopedOrvekRoot root(false);
    auto key = DeploySettings::required("Seguranca", "Chave");
    ASSERT_FALSE(key.ok());
    EXPECT_NE(key.status().message().find("não encontrado"), std::string::npos) << key.status();
}

TEST(DeploySettingsTest, AnUnreadableFileIsSaidWithTheUserWhoCannotReadIt)
{
    testing::ScopedOrvekRoot root;
    auto check = [] {
        auto key = DeploySettings::required("Seguranca", "Chave");
        const std::string text = key.ok() ? std::string() : key.status().message();
        const std::string uid = "(uid " + std::to_string(::geteuid()) + ")";
        return text.find("não pode ser lido pelo usuário") != std::string::npos &&
               text.find(uid) != std::string::npos && text.find("modo 600") != std::string::npos &&
               text.find("[Seguranca] Chave") != std::string::npos && text.find("falta") == std::string::npos;
    };
    if (::geteuid() != 0) {
        fs::permissions(DeploySettings::nativePath(), fs::perms::none);
        EXPECT_TRUE(check()) << DeploySettings::required("Seguranca", "Chave").status();
        fs::permissions(DeploySettings::nativePath(), fs::perms::owner_read | fs::perms::owner_write);
        return;
    }
    // Root reads any file: the reader is another user, in a child process.
    fs::permissions(root.root(), fs::perms::all);
    for (fs::path p = DeploySettings::nativePath().parent_path(); p != root.root(); p = p.parent_path())
        fs::permissions(p, fs::perms::owner_all | fs::perms::others_exec);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(100);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100)
        GTEST_SKIP() << "cannot become another user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the error must name the reader, the file's mode and the key, "
                                         "not call the key missing";
}

TEST(DeploySettingsTest, WarnsWhenOthersCanReadTheFile)
{
    testing::ScopedOrvekRoot root;
    // The bits are added to the owner's read and write access, so 600 becomes the 644 expected in
    // the message.
    fs::permissions(DeploySettings::nativePath(), fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    auto warning = DeploySettings::exposureWarning();
    ASSERT_TRUE(warning.has_value());
    EXPECT_NE(warning->find("644"), std::string::npos) << *warning;
}

} // namespace
} // namespace orvek::platform
