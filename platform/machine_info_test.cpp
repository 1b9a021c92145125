// Tests of the station identity readers.
#include "platform/machine_info.h"

#include <gtest/gtest.h>

#include <regex>

#include "testing/scoped_orvek_root.h"

namespace orvek::platform {
namespace {

TEST(MachineInfoTest, VolumeSerialIsKeptForTheLifeOfTheInstall)
{
    testing::ScopedOrvekRoot root(false);
    const auto first = volumeSerial();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(std::regex_match(*first, std::regex("[0-9A-F]{8}"))) << *first;
    const auto kept = root.root() / "C" / ".volume-serial";
    EXPECT_EQ(testing::readFile(kept), *first + "\n");
    EXPECT_EQ(volumeSerial(), first);

    // What was kept wins over what would be derived now (a new machine id,
    // a restored image): the station keeps its key.
    root.writeFile("C:\\.volume-serial", "00c0ffee\n");
    EXPECT_EQ(volumeSerial(), std::optional<std::string>("00C0FFEE"));
}

TEST(MachineInfoTest, AddressesAreDottedIpv4)
{
    for (const std::string& address : localIpv4Addresses())
        EXPECT_TRUE(std::regex_match(address, std::regex(R"(\d{1,3}(\.\d{1,3}){3})"))) << address;
}

TEST(MachineInfoTest, SystemVersionNamesTheKernelRelease)
{
    const SystemVersion version = systemVersion();
    EXPECT_FALSE(version.build.empty());
}

} // namespace
} // namespace orvek::platform
