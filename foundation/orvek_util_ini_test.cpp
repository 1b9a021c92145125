// Tests of the TOrvekUtil INI readers.
#include "foundation/orvek_util_ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/scoped_orvek_root.h"

namespace {

TEST(OrvekUtilIniTest, ReadsWithDefaults)
{
    orvek::testing::ScopedOrvekRoot root;
    // Three kinds of value: an integer, text that only starts like one, and a key present but
    // empty.
    root.writeFile("C:\\X\\a.ini", "[S]\r\nn=12\r\nbad=1x\r\ne=\r\n");
    EXPECT_EQ(TOrvekUtil::LerIntegerIni("C:\\X\\a.ini", "S", "n", 5), 12);
    EXPECT_EQ(TOrvekUtil::LerIntegerIni("C:\\X\\a.ini", "S", "bad", 5), 5);
    // The same empty key gives the default when read as an integer, but "" when read as text.
    EXPECT_EQ(TOrvekUtil::LerIntegerIni("C:\\X\\a.ini", "S", "e", 5), 5);
    EXPECT_EQ(TOrvekUtil::LerStringIni("C:\\X\\a.ini", "S", "e", "d"), "");
    EXPECT_EQ(TOrvekUtil::LerStringIni("C:\\X\\a.ini", "S", "none", "d"), "d");
    EXPECT_EQ(TOrvekUtil::LerStringIni("C:\\X\\missing.ini", "S", "n", "d"), "d");
    EXPECT_EQ(TOrvekUtil::LerIntegerIni("C:\\X\\missing.ini", "S", "n", 9), 9);
    // The reads of a missing file above must not have created it.
    EXPECT_FALSE(std::filesystem::exists(root.native("C:\\X\\missing.ini")));
    // The key n exists in C:\X\a.ini, so getting "rel" shows that a path without a drive is not
    // resolved to that file.
    EXPECT_EQ(TOrvekUtil::LerStringIni("X\\a.ini", "S", "n", "rel"), "rel");
}

} // namespace

namespace {

namespace fs = std::filesystem;

// Writes config.ini beside this test program for one test and removes it again.
class ScopedConfigIni {
public:
    explicit ScopedConfigIni(const std::string& contents)
        : m_file(fs::read_symlink("/proc/self/exe").parent_path() / "config.ini")
    {
        // The temporary stream is destroyed at the end of this statement, so the contents are
        // flushed and the file closed before the test reads it.
        std::ofstream(m_file, std::ios::binary) << contents;
    }
    ~ScopedConfigIni()
    {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove(m_file, ignored);
    }

private:
    fs::path m_file;
};

TEST(OrvekUtilIniTest, ConfigIniBesideTheProgram)
{
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
    // Outside ORVEK_ROOT the folder stays native, joined with "/".
    EXPECT_EQ(TOrvekUtil::NomeConfigIni(), (folder / "config.ini").string());
    // Must run before the loop, which creates the file. It also needs a program folder that holds
    // no config.ini of its own.
    EXPECT_FALSE(TOrvekUtil::ValidarConfigIni()) << "no config.ini yet";

    // The two valid cases differ in letter case only; each invalid one departs from the first in a
    // single point: a blank value, a missing key or another section name.
    struct Case {
        const char* name;
        const char* contents;
        bool valid;
    } cases[] = {
        {"all four", "[DB]\r\nServidor=s\r\nUsuario=u\r\nSenha=p\r\nBase=b\r\n", true},
        {"section name ignores case", "[db]\r\nservidor=s\r\nusuario=u\r\nsenha=p\r\nbase=b\r\n", true},
        {"blank password", "[DB]\r\nServidor=s\r\nUsuario=u\r\nSenha=   \r\nBase=b\r\n", false},
        {"missing base", "[DB]\r\nServidor=s\r\nUsuario=u\r\nSenha=p\r\n", false},
        {"other section", "[BD]\r\nServidor=s\r\nUsuario=u\r\nSenha=p\r\nBase=b\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The object must be named so that it lives until after the check. Its removal at the end
        // of each round keeps one case's file from reaching the next.
        ScopedConfigIni config(c.contents);
        EXPECT_EQ(TOrvekUtil::ValidarConfigIni(), c.valid);
    }
}

} // namespace
