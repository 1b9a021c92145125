// Tests of the Windows-path mapping under ORVEK_ROOT.
#include "platform/win_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/kit_locations.h"
#include "testing/scoped_orvek_root.h"

namespace orvek::platform {
namespace {
namespace fs = std::filesystem;

// Checks the path mapping in both directions under a scoped root folder. A table covers the forms
// of input and the ones that must be refused, and later tests create real folders to exercise the
// lookup by case. Expected paths are built from that root, so they do not depend on where it lies.
// The final test removes the environment variable to reach the built-in default.
TEST(WinPathTest, MapsDrivesUncAndNativePaths)
{
    testing::ScopedOrvekRoot root(false);
    const fs::path r = root.root();
    struct Row {
        const char* name;
        const char* in;
        std::optional<fs::path> out;
    } rows[] = {
        {"drive", "C:\\ORVEKSISTEMAS\\Orvek_Update\\x.ini", r / "C/ORVEKSISTEMAS/Orvek_Update/x.ini"},
        {"lower-case drive", "d:\\a", r / "D/a"},
        {"forward slashes", "C:/a/b", r / "C/a/b"},
        {"trailing backslash", "C:\\a\\", r / "C/a"},
        {"doubled separators", "C:\\a\\\\b", r / "C/a/b"},
        {"drive root", "C:\\", r / "C"},
        {"unc", "\\\\srv\\share\\a\\b", r / "UNC/srv/share/a/b"},
        {"dot components", "C:\\.\\a\\.\\b", r / "C/a/b"},
        {"dot-dot inside", "C:\\a\\b\\..\\c", r / "C/a/c"},
        {"dot-dot above the drive", "C:\\..\\..\\X\\", r / "C/X"},
        {"dot-dot mixed separators", "c:/a/../../../etc/passwd", r / "C/etc/passwd"},
        {"dot-dot above a share", "\\\\srv\\share\\..\\..\\x", r / "UNC/srv/share/x"},
        {"dot-dot as the share", "\\\\srv\\..\\x", std::nullopt},
        {"dot-dot as the host", "\\\\..\\share\\x", std::nullopt},
        {"native passes", "/tmp/x", fs::path("/tmp/x")},
        {"relative", "PROGRAMS\\SERVIDOR.INI", std::nullopt},
        {"relative to drive", "C:foo", std::nullopt},
        {"unc without share", "\\\\srv", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Compares optionals, so a refused text must give nullopt and not merely an empty path.
        // The paths themselves are compared by their elements, without touching the disk.
        EXPECT_EQ(toNativePath(row.in), row.out);
    }
}

TEST(WinPathTest, ResolvesExistingComponentsIgnoringCase)
{
    testing::ScopedOrvekRoot root(false);
    // The mixed case is deliberate: the queries below spell these names differently, so only the
    // case-blind lookup can find them.
    fs::create_directories(root.root() / "C/Sistemas/PDVorvek/DATA");
    std::ofstream(root.root() / "C/Sistemas/PDVorvek/DATA/Pdv.Ini") << "x";

    // The result must carry the spelling on disk, not the one asked for, for the folders and the
    // file alike.
    EXPECT_EQ(toNativePath("C:\\SISTEMAS\\PDVORVEK\\DATA\\PDV.INI"), root.root() / "C/Sistemas/PDVorvek/DATA/Pdv.Ini");
    // A component that does not exist keeps its spelling; those before it are resolved.
    EXPECT_EQ(toNativePath("c:\\sistemas\\Novo\\x"), root.root() / "C/Sistemas/Novo/x");
    EXPECT_TRUE(fileExists("C:\\sistemas\\pdvorvek\\data\\pdv.ini"));
    EXPECT_TRUE(directoryExists("C:\\SISTEMAS\\PDVORVEK\\"));
    // The folder exists, but fileExists accepts regular files only.
    EXPECT_FALSE(fileExists("C:\\SISTEMAS\\PDVORVEK"));
    // Relative text is refused by the mapping, so the answer is false without a lookup.
    EXPECT_FALSE(fileExists("DATA\\PDV.INI"));
}

TEST(WinPathTest, ExactSpellingWinsOverCaseBlindMatch)
{
    testing::ScopedOrvekRoot root(false);
    // The two folders differ only in case, so this test needs a file system that tells them apart.
    fs::create_directories(root.root() / "C/abc");
    fs::create_directories(root.root() / "C/ABC");
    // Both directions are asked because a lookup by case alone would give the same folder twice,
    // whichever the directory listed first.
    EXPECT_EQ(toNativePath("C:\\ABC"), root.root() / "C/ABC");
    EXPECT_EQ(toNativePath("C:\\abc"), root.root() / "C/abc");
}

TEST(WinPathTest, MapsBackToWindowsForm)
{
    testing::ScopedOrvekRoot root(false);
    EXPECT_EQ(toWindowsPath(root.root() / "C/ORVEKSISTEMAS/a.txt"), "C:\\ORVEKSISTEMAS\\a.txt");
    EXPECT_EQ(toWindowsPath(root.root() / "UNC/srv/share/a"), "\\\\srv\\share\\a");
    // A bare drive folder must gain its backslash, since toNativePath would otherwise see "C:"
    // with no root shown.
    EXPECT_EQ(toWindowsPath(root.root() / "C"), "C:\\");
    // Outside the root there is no Windows form, so the native text comes back unchanged.
    EXPECT_EQ(toWindowsPath("/etc/passwd"), "/etc/passwd");
    // The round trip goes through "D:\x\y"; x and y are not created here, so they keep their
    // spelling.
    EXPECT_EQ(toNativePath(toWindowsPath(root.root() / "D/x/y")), root.root() / "D/x/y");
}

TEST(WinPathTest, DefaultRootWithoutEnvironmentIsTheConfiguredOne)
{
    // -DORVEK_ROOT is the one default of every program and of orvek-sc, the
    // one the boot unit uses too.
    testing::ScopedOrvekRoot root(false);
    ::unsetenv("ORVEK_ROOT");
    EXPECT_EQ(orvekRoot(), fs::path(ORVEK_TEST_CONFIGURED_ROOT));
    EXPECT_EQ(configuredOrvekRoot(), fs::path(ORVEK_TEST_CONFIGURED_ROOT));
    const fs::path saida = root.root() / "ajuda.txt";
    const std::string comando = std::string("'") + ORVEK_SC_EXE + "' --help > '" + saida.string() + "'";
    ASSERT_EQ(std::system(comando.c_str()), 0);
    EXPECT_NE(testing::readFile(saida).find("(padrão " + std::string(ORVEK_TEST_CONFIGURED_ROOT) + ")"),
              std::string::npos)
        << testing::readFile(saida);
}

} // namespace
} // namespace orvek::platform
