// Download benchmark client: fetches one URL with TNet::BaixarHTTP and reports
// time and peak memory. Linked as the kit's programs are (orvek_link_lean), so
// its memory is what the download costs them.
//   orvek_download_bench get URL TARGET     prints "bytes=B seconds=S peak_kib=K"
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "foundation/net.h"

namespace {

// The process's peak resident set (VmHWM) in KiB, 0 when unknown.
long peakKib()
{
    std::FILE* in = std::fopen("/proc/self/status", "re");
    if (!in)
        return 0;
    long kib = 0;
    char line[256];
    while (std::fgets(line, sizeof line, in))
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kib = std::strtol(line + 6, nullptr, 10);
            break;
        }
    std::fclose(in);
    return kib;
}

int get(const std::string& url, const std::string& target)
{
    const auto start = std::chrono::steady_clock::now();
    try {
        TNet::BaixarHTTP(url, target);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "download failed: %s\n", e.what());
        return 1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("bytes=%ju seconds=%.3f peak_kib=%ld\n", static_cast<uintmax_t>(std::filesystem::file_size(target)),
                elapsed.count(), peakKib());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "get")
        return get(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s get URL TARGET\n", argv[0]);
    return 2;
}
