// Tests of the TOrvekUtil INI readers.
#include "foundation/orvek_util_ini.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/scoped_orvek_root.h"

namespace {

TEST(OrvekUtilIniTest, ReadsWithDefaults)
{
    orvek::testing::ScopedOrvekRoot root;
    root.writeFile("C:\\X\\a.ini", "[S]\r\nn=12\r\nbad=1x\r\ne=\r\n");
    EXPECT_EQ(TOrvekUtil::LerIntegerIni("C:\\X\\a.ini", "S", "n", 5), 12);
    EXPECT_EQ(TOrvekUtil::LerIntegerIni("C:\\X\\a.ini", "S", "bad", 5), 5);
    EXPECT_EQ(TOrvekUtil::LerIntegerIni("C:\\X\\a.ini", "S", "e", 5), 5);
    EXPECT_EQ(TOrvekUtil::LerStringIni("C:\\X\\a.ini", "S", "e", "d"), "");
    EXPECT_EQ(TOrvekUtil::LerStringIni("C:\\X\\a.ini", "S", "none", "d"), "d");
    EXPECT_EQ(TOrvekUtil::LerStringIni("C:\\X\\missing.ini", "S", "n", "d"), "d");
    EXPECT_EQ(TOrvekUtil::LerIntegerIni("C:\\X\\missing.ini", "S", "n", 9), 9);
    EXPECT_FALSE(std::filesystem::exists(root.native("C:\\X\\missing.ini")));
    EXPECT_EQ(TOrvekUtil::LerStringIni("X\\a.ini", "S", "n", "rel"), "rel");
}

} // namespace
