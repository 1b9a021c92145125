// Tests of the station identity readers.
#include "platform/machine_info.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/text_case.h"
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

TEST(MachineInfoTest, TheSerialIsAKeyedHashOfTheMachineIdNeverItsDigits)
{
    // Expected values: Python's hmac.new(bytes.fromhex(id),
    // bytes.fromhex("b7e23511dc544e5db82023a49f2c90f0"), "sha256").hexdigest()[:8].upper().
    struct Row {
        const char* name;
        std::string id;
        std::optional<std::string> serial;
    } rows[] = {
        {"an id", "0123456789abcdef0123456789abcdef", "03649106"},
        {"upper case reads the same", "0123456789ABCDEF0123456789ABCDEF", "03649106"},
        {"another id", "fedcba9876543210fedcba9876543210", "D0B01A10"},
        {"31 digits", "0123456789abcdef0123456789abcde", std::nullopt},
        {"33 digits", "0123456789abcdef0123456789abcdef0", std::nullopt},
        {"not hexadecimal", "0123456789abcdef0123456789abcdeg", std::nullopt},
        {"empty", "", std::nullopt},
        {"huge", std::string(100000, 'a'), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(serialForMachineId(row.id), row.serial);
    }

    // This station, with nothing kept yet: derived from its own machine id.
    testing::ScopedOrvekRoot root(false);
    const std::string machineId = testing::readFile("/etc/machine-id").substr(0, 32);
    const auto serial = volumeSerial();
    ASSERT_TRUE(serial.has_value());
    if (const auto derived = serialForMachineId(machineId)) {
        EXPECT_EQ(*serial, *derived);
        EXPECT_NE(*serial, asciiUpper(machineId.substr(0, 8)));
    }
}

TEST(MachineInfoTest, AddressesAreDottedIpv4)
{
    // This machine has an address (its own, or what its host name resolves to).
    const std::vector<std::string> addresses = localIpv4Addresses();
    ASSERT_FALSE(addresses.empty());
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(address, m, std::regex(R"((\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3}))")));
        for (size_t i = 1; i <= 4; ++i)
            EXPECT_LE(std::stoi(m[i].str()), 255);
        EXPECT_NE(address, "0.0.0.0");
    }
}

TEST(MachineInfoTest, SystemVersionNamesTheKernelRelease)
{
    const SystemVersion version = systemVersion();
    EXPECT_FALSE(version.build.empty());
}

} // namespace
} // namespace orvek::platform
