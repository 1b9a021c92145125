// Tests of TPastasPadraoWindows: the Windows-form folders the kit maps.
#include "updater/pastas_padrao_windows.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/scoped_orvek_root.h"

namespace {

TEST(PastasPadraoWindowsTest, TheFoldersAreTheMappedWindowsOnes)
{
    orvek::testing::ScopedOrvekRoot root(false);
    const std::string temp = TPastasPadraoWindows::PastaTempWindows();
    EXPECT_EQ(temp, "C:\\Windows\\Temp\\");
    EXPECT_TRUE(std::filesystem::is_directory(root.native(temp))) << "created below ORVEK_ROOT";
    EXPECT_EQ(TPastasPadraoWindows::PastaWindows(), "C:\\Windows");
    EXPECT_EQ(TPastasPadraoWindows::PastaWindowsSystem(), "C:\\Windows\\System32");
    // A file name joins the temporary folder directly, as the callers join it.
    EXPECT_EQ(root.native(temp + "Orvek_Update.zip"), root.root() / "C" / "Windows" / "Temp" / "Orvek_Update.zip");
}

} // namespace
