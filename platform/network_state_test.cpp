// Tests of the rule that makes this computer "connected".
#include "platform/network_state.h"

#include <gtest/gtest.h>

namespace orvek::platform {
namespace {

TEST(NetworkStateTest, ConnectedMeansAnUpNonLoopbackInterfaceWithAnAddress)
{
    const NetworkInterface lo{"lo", true, true, true};
    const NetworkInterface lan{"eth0", true, false, true};
    const NetworkInterface down{"eth1", false, false, true};
    const NetworkInterface bare{"wlan0", true, false, false};
    struct Row {
        const char* name;
        std::vector<NetworkInterface> list;
        bool connected;
    } rows[] = {
        {"LAN without Internet counts", {lo, lan}, true},
        {"loopback only", {lo}, false},
        {"interface down", {lo, down}, false},
        {"up without address", {lo, bare}, false},
        {"nothing", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isConnected(row.list), row.connected);
    }
}

TEST(NetworkStateTest, ThisComputerListsItsLoopback)
{
    // Every Linux computer has lo up with 127.0.0.1; it must be seen as loopback.
    bool sawLoopback = false;
    for (const NetworkInterface& i : listNetworkInterfaces())
        if (i.name == "lo")
            sawLoopback = i.up && i.loopback && i.hasAddress;
    EXPECT_TRUE(sawLoopback);
}

} // namespace
} // namespace orvek::platform
