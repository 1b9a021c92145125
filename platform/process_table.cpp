// The running processes: see process_table.h.
#include "platform/process_table.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace orvek::platform {
namespace {
namespace fs = std::filesystem;

// Takes a snapshot of the processes from /proc and can kill one by pid. The listing walks the
// numeric folders there and fills an entry from small readers, which answer with an empty string
// or -1 when a file cannot be read. A process may end while it is being read, so an entry can be
// partly filled.
std::string readArgv0(const fs::path& dir)
{
    std::ifstream in(dir / "cmdline", std::ios::binary);
    std::string arg;
    std::getline(in, arg, '\0');
    return arg;
}

std::string readExeLink(const fs::path& dir)
{
    std::error_code ec;
    std::string target = fs::read_symlink(dir / "exe", ec).string();
    if (ec)
        return {};
    // A program whose file was replaced or removed while it runs (the updater
    // does exactly that) still names its old path, marked by the kernel.
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.size() > kDeleted.size() && target.ends_with(kDeleted))
        target.resize(target.size() - kDeleted.size());
    return target;
}

// The effective uid, the second figure of the "Uid:" line of status.
long readEffectiveUid(const fs::path& dir)
{
    std::ifstream in(dir / "status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Uid:", 0) != 0)
            continue;
        // The line gives the real uid first, so "Uid: 1000 0 0 0" yields 0.
        std::istringstream figures(line.substr(4));
        long real = -1, effective = -1;
        figures >> real >> effective;
        return figures ? effective : -1;
    }
    return -1;
}

} // namespace

std::string fileNameOf(const std::string& path)
{
    // A path without a slash is returned whole; one ending in a slash gives "".
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<ProcessEntry> listProcesses()
{
    std::vector<ProcessEntry> out;
    std::error_code ec;
    // The error_code forms do not throw on a read error: the loop ends and the entries gathered so
    // far are kept.
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Skips entries such as "self" and "meminfo", and ensures stoi below gets digits only.
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        ProcessEntry entry;
        entry.pid = std::stoi(name);
        entry.argv0 = readArgv0(it->path());
        entry.exePath = readExeLink(it->path());
        entry.uid = readEffectiveUid(it->path());
        out.push_back(std::move(entry));
    }
    std::sort(out.begin(), out.end(), [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return out;
}

int currentProcessId() { return static_cast<int>(::getpid()); }

bool terminateProcess(int pid)
{
    // kill treats 0 as the caller's own process group and negative numbers as groups or, for -1,
    // every process it may signal.
    if (pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

} // namespace orvek::platform
