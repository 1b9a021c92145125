// Network state: see network_state.h.
#include "platform/network_state.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>

namespace orvek::platform {

// Reads the system's interface list and decides from it whether the computer is on a network.
// getifaddrs can report one interface several times, once per address, so entries are merged by
// name before isConnected tests them. A failed read gives an empty list, which counts as not
// connected.
std::vector<NetworkInterface> listNetworkInterfaces()
{
    std::vector<NetworkInterface> out;
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;
    for (const struct ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_name == nullptr)
            continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const NetworkInterface& i) { return i.name == a->ifa_name; });
        if (it == out.end()) {
            out.push_back(NetworkInterface{a->ifa_name});
            // Found anew, because push_back may have moved the elements.
            it = out.end() - 1;
        }
        it->up = it->up || (a->ifa_flags & IFF_UP) != 0;
        it->loopback = it->loopback || (a->ifa_flags & IFF_LOOPBACK) != 0;
        // ifa_addr may be null, and other address families do not count as a network address.
        if (a->ifa_addr != nullptr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6))
            it->hasAddress = true;
    }
    ::freeifaddrs(list);
    return out;
}

bool isConnected(const std::vector<NetworkInterface>& interfaces)
{
    return std::any_of(interfaces.begin(), interfaces.end(),
                       [](const NetworkInterface& i) { return i.up && !i.loopback && i.hasAddress; });
}

bool isConnected() { return isConnected(listNetworkInterfaces()); }

} // namespace orvek::platform
