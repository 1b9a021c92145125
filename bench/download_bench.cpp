// Download benchmark tool: serves a folder over HTTP on 127.0.0.1, or fetches
// one URL with TNet::BaixarHTTP and reports time and peak memory.
//   orvek_download_bench serve FOLDER      prints "PORT n", serves until killed
//   orvek_download_bench get URL TARGET     prints "bytes=B seconds=S peak_kib=K"
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "foundation/net.h"
#include "testing/http_test_server.h"

namespace {

// The process's peak resident set (VmHWM) in KiB, 0 when unknown.
long peakKib()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

int serve(const std::string& folder)
{
    orvek::testing::HttpTestServer server(folder);
    std::cout << "PORT " << server.port() << std::endl;
    while (true)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

int get(const std::string& url, const std::string& target)
{
    const auto start = std::chrono::steady_clock::now();
    try {
        TNet::BaixarHTTP(url, target);
    } catch (const std::exception& e) {
        std::cerr << "download failed: " << e.what() << "\n";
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
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve" && argc == 3)
        return serve(argv[2]);
    if (mode == "get" && argc == 4)
        return get(argv[2], argv[3]);
    std::cerr << "usage: " << argv[0] << " serve FOLDER | get URL TARGET\n";
    return 2;
}
