// MachineInfo: see machine_info.h.
#include "platform/machine_info.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win_path.h"

namespace orvek::platform {
namespace fs = std::filesystem;

namespace {

// The code reads the station's identity from the operating system: names, addresses, version and a
// volume serial. The serial takes the longest path: a value already kept on disk wins, then a
// keyed hash of the machine id, then random bytes, and a newly chosen value is stored for later
// calls. That file is the only state shared between calls and processes, so it is created in one
// step that cannot replace an earlier one. A source that cannot be read gives an empty or absent
// result instead of an exception of its own.
std::string upperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return text;
}

// Returns -1 for a character that is no hexadecimal digit; callers test for a negative value.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes as upper-case hexadecimal digits, two a byte.
std::string hexUpper(const unsigned char* bytes, size_t count)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        // High half first, and leading zeros stay: the byte 0x0F gives "0F", so 4 bytes always
        // make 8 digits.
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    return out;
}

// A file that is missing or unreadable gives "", the same as an empty one, so callers check the
// text itself and not whether the file exists.
std::string firstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

std::string addressText(const in_addr& address)
{
    char text[INET_ADDRSTRLEN] = {0};
    if (::inet_ntop(AF_INET, &address, text, sizeof text) == nullptr)
        return {};
    return text;
}

// The kit's id of the OS install's machine id.
std::optional<std::string> serialFromMachineId()
{
    // A first file that is missing or malformed does not end the search: the second is tried
    // before giving up.
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
        if (auto serial = serialForMachineId(firstLine(file)))
            return serial;
    return std::nullopt;
}

std::optional<std::string> randomSerial()
{
    unsigned char bytes[4];
    // A short read counts as failure, so unset bytes never get into a serial.
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        return std::nullopt;
    return hexUpper(bytes, sizeof bytes);
}

// Writes `serial` to `target` unless it exists: a temporary file linked into
// place, so two processes racing agree on the first one written.
bool keepSerial(const fs::path& target, const std::string& serial)
{
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // The temporary lies in the target's own folder because a hard link cannot cross file systems.
    // mkostemp replaces the X's in place, so the string must be writable.
    std::string temp = (target.parent_path() / ".volume-serial.XXXXXX").string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string line = serial + "\n";
    // mkostemp creates the file for its owner alone; fchmod lets other users read the kept serial.
    const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size()) && ::fchmod(fd, 0644) == 0;
    const bool closed = ::close(fd) == 0;
    // link fails when the target exists, where rename would replace it. It comes after the full
    // write and close, so a reader never sees half a serial under the final name.
    const bool linked = written && closed && ::link(temp.c_str(), target.c_str()) == 0;
    ::unlink(temp.c_str());
    return linked;
}

} // namespace

bool isVolumeSerialText(std::string_view text)
{
    if (text.size() != 8)
        return false;
    for (char c : text)
        if (hexValue(c) < 0)
            return false;
    return true;
}

std::optional<std::string> serialForMachineId(std::string_view machineId)
{
    // A fixed application id of this kit (a random 128-bit value chosen once).
    static const unsigned char kAppId[16] = {0xb7, 0xe2, 0x35, 0x11, 0xdc, 0x54, 0x4e, 0x5d,
                                             0xb8, 0x20, 0x23, 0xa4, 0x9f, 0x2c, 0x90, 0xf0};
    if (machineId.size() != 32)
        return std::nullopt;
    unsigned char key[16];
    for (size_t i = 0; i < 16; ++i) {
        // Two digits make one key byte: "b7" gives 11 * 16 + 7 = 183.
        const int high = hexValue(machineId[2 * i]), low = hexValue(machineId[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        key[i] = static_cast<unsigned char>(high * 16 + low);
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (::HMAC(EVP_sha256(), key, sizeof key, kAppId, sizeof kAppId, mac, &length) == nullptr || length < 4)
        return std::nullopt;
    // Only the first 4 of the 32 bytes of the hash are used, which makes the 8 digits.
    return hexUpper(mac, 4);
}

std::optional<std::string> computerName()
{
    char buffer[256] = {0};
    // The last byte is left out of the size and stays zero, since a name that is cut short may
    // come without a terminator.
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return std::nullopt;
    std::string name(buffer);
    // "caixa-01.loja.local" becomes "caixa-01", and "CAIXA-01" at the end. The point is cut before
    // the length, so a long domain does not matter.
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.resize(dot);
    if (name.size() > 15)
        name.resize(15);
    return upperAscii(name);
}

std::optional<std::string> environmentValue(const char* name)
{
    // A variable set to nothing gives "", not nullopt. The text is copied because a later change
    // of the environment may invalidate the pointer.
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> userName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit; 16384 bytes are used then.
    std::string buffer(size > 0 ? std::size_t(size) : 16384u, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // A uid without an entry still returns 0 and only leaves found null, so both are tested. The
    // name points into buffer and must be copied before returning.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr)
        return std::string(found->pw_name);
    if (auto user = environmentValue("USER"); user && !user->empty())
        return user;
    return std::nullopt;
}

std::vector<std::string> localIpv4Addresses()
{
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
            // An interface without an address has a null ifa_addr, so this test must come before
            // the family is read.
            if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET)
                continue;
            if ((it->ifa_flags & IFF_UP) == 0 || (it->ifa_flags & IFF_LOOPBACK) != 0)
                continue;
            const std::string text = addressText(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr);
            if (!text.empty())
                out.push_back(text);
        }
        ::freeifaddrs(list);
    }
    if (!out.empty())
        return out;

    // No interface of our own: the host name's addresses, as its resolver gives them.
    char host[256] = {0};
    if (::gethostname(host, sizeof host - 1) != 0)
        return out;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type the resolver may list the same address once for each type; asking for
    // one avoids the repeats.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0)
        return out;
    for (const addrinfo* it = found; it != nullptr; it = it->ai_next) {
        const std::string text = addressText(reinterpret_cast<const sockaddr_in*>(it->ai_addr)->sin_addr);
        if (!text.empty())
            out.push_back(text);
    }
    ::freeaddrinfo(found);
    return out;
}

std::optional<std::string> volumeSerial()
{
    const fs::path kept = orvekRoot() / "C" / ".volume-serial";
    std::string line = firstLine(kept);
    // The kept value is checked before use, so an empty or damaged file falls through to deriving.
    // Lower-case digits are accepted and given in upper case.
    if (isVolumeSerialText(line))
        return upperAscii(line);

    const std::optional<std::string> fromMachine = serialFromMachineId();
    const std::optional<std::string> chosen = fromMachine ? fromMachine : randomSerial();
    if (!chosen)
        return std::nullopt;
    if (keepSerial(kept, *chosen))
        return chosen;
    // Someone else kept one first, or the file cannot be written.
    line = firstLine(kept);
    // When another process stored its serial first, that one is returned, so both give the same
    // value.
    if (isVolumeSerialText(line))
        return upperAscii(line);
    // A random serial that could not be kept is not given out, as the next call would make a
    // different one. The machine id's value can be derived again, so it may be returned unkept.
    return fromMachine;
}

SystemVersion systemVersion()
{
    SystemVersion out;
    // The first file that opens is the only one read; the second does not fill in keys that the
    // first lacks.
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file);
        if (!in)
            continue;
        std::string line;
        while (std::getline(in, line)) {
            // The split is at the first "=", so a value may itself hold one.
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq);
            std::string value = line.substr(eq + 1);
            // Quotes go only as a matching pair. The size test keeps a value that is a single
            // quote character from counting as both ends.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            if (key == "PRETTY_NAME")
                out.productName = value;
            else if (key == "VERSION_ID")
                out.version = value;
        }
        break;
    }
    utsname names{};
    if (::uname(&names) == 0)
        out.build = names.release;
    return out;
}

} // namespace orvek::platform
