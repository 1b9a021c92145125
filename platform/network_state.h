// Whether this computer is on a network: an interface that is up, not
// loopback, with an address.
#pragma once

#include <string>
#include <vector>

namespace orvek::platform {

struct NetworkInterface {
    std::string name;
    bool up = false;
    bool loopback = false;
    bool hasAddress = false;   // an IPv4 or IPv6 address
};

// The interfaces as getifaddrs reports them, one entry per name (flags and
// addresses merged). Empty when they cannot be read.
std::vector<NetworkInterface> listNetworkInterfaces();

// True when one of `interfaces` is up, not loopback and has an address.
// Does no IO.
bool isConnected(const std::vector<NetworkInterface>& interfaces);

// isConnected(listNetworkInterfaces()). Contacts no host.
bool isConnected();

} // namespace orvek::platform
