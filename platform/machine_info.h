// MachineInfo: what stands for the Windows computer, user, domain, address,
// volume serial and version reads of this station.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvek::platform {

// The NetBIOS-like computer name: the host name up to its first point, cut to
// 15 characters and upper-cased (ASCII). nullopt when gethostname fails.
std::optional<std::string> computerName();

// The value of an environment variable, nullopt when it is not set.
std::optional<std::string> environmentValue(const char* name);

// The name of the process's effective user (passwd database; $USER when the
// uid has no entry). nullopt when neither gives one.
std::optional<std::string> userName();

// IPv4 addresses of this station in dotted form, in the order the system lists
// them: those of interfaces that are up and not loopback; when there is none,
// the addresses the host name resolves to (which may be loopback). Empty when
// nothing is found. May consult the resolver; blocks for it.
std::vector<std::string> localIpv4Addresses();

// The station's volume serial: 8 upper-case hexadecimal digits that stay the
// same for the life of the install. The first call derives it
// (serialForMachineId of /etc/machine-id, or a random value when that file is
// missing or malformed) and keeps it in $ORVEK_ROOT/C/.volume-serial, which every
// later call reads. When that file cannot be written the machine-id value is
// given without keeping it; nullopt when there is neither.
std::optional<std::string> volumeSerial();

// The kit's own id of a machine, from its 32-hex-digit machine id: the first 8
// hexadecimal digits (upper case) of HMAC-SHA256 keyed by the id's 16 bytes
// over the kit's fixed application id, so the machine id itself never leaves
// the station and other programs' ids of it cannot be linked to this one.
// nullopt for a text that is not 32 hexadecimal digits. Does no IO.
std::optional<std::string> serialForMachineId(std::string_view machineId);

// True for exactly 8 hexadecimal digits (either case). Does no IO.
bool isVolumeSerialText(std::string_view text);

// Product name, version and build of the operating system: PRETTY_NAME and
// VERSION_ID of /etc/os-release (or /usr/lib/os-release) and the kernel release
// (uname). A part that cannot be read is "".
struct SystemVersion {
    std::string productName;
    std::string version;
    std::string build;
};
SystemVersion systemVersion();

} // namespace orvek::platform
