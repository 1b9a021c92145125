// orvek_bench_unzip: makes the benchmark's test data and unpacks an archive with
// the kit's DesCompactarAll, for bench/unzip_bench.sh.
//   orvek_bench_unzip gen-text <file> <bytes>   text that deflates about 3:1
//   orvek_bench_unzip gen-tree <folder> <count> that many small files (0.5 to 16 KiB) in sub-folders
//   orvek_bench_unzip extract <zip> <folder>     unpack with the kit; prints "seconds=<s>"
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/manipular_arquivos_zip.h"

namespace {
namespace fs = std::filesystem;

struct Xorshift {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
};

// Words of a 256-word vocabulary in random order: update files are neither
// random bytes nor runs of one byte, and this deflates about as well as programs do.
std::vector<std::string> vocabulary()
{
    std::vector<std::string> words;
    Xorshift r;
    for (int i = 0; i < 256; ++i) {
        std::string w;
        const int len = 2 + int(r.next() % 9);
        for (int k = 0; k < len; ++k)
            w += char('a' + r.next() % 26);
        words.push_back(w + (i % 16 == 0 ? "\n" : " "));
    }
    return words;
}

void writeText(const fs::path& file, uint64_t bytes, Xorshift& r, const std::vector<std::string>& words)
{
    std::ofstream out(file, std::ios::binary);
    std::string block;
    uint64_t written = 0;
    while (written < bytes) {
        block.clear();
        while (block.size() < (1u << 20))
            block += words[r.next() & 255];
        const uint64_t n = std::min<uint64_t>(block.size(), bytes - written);
        out.write(block.data(), std::streamsize(n));
        written += n;
    }
    if (!out)
        throw std::runtime_error("não foi possível gravar " + file.string());
}

int usage()
{
    std::cerr << "usage: orvek_bench_unzip gen-text FILE BYTES | gen-tree FOLDER COUNT | extract ZIP FOLDER\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return usage();
    const std::string command = argv[1];
    try {
        const auto words = vocabulary();
        Xorshift r;
        if (command == "gen-text") {
            writeText(argv[2], std::stoull(argv[3]), r, words);
        } else if (command == "gen-tree") {
            const int count = std::stoi(argv[3]);
            for (int i = 0; i < count; ++i) {
                const fs::path folder = fs::path(argv[2]) / ("pasta" + std::to_string(i % 100)) /
                                        ("sub" + std::to_string((i / 100) % 10));
                fs::create_directories(folder);
                const uint64_t size = 512 + r.next() % (16 * 1024 - 512);
                writeText(folder / ("arquivo" + std::to_string(i) + ".dat"), size, r, words);
            }
        } else if (command == "extract") {
            const auto start = std::chrono::steady_clock::now();
            TManipularArquivos::DesCompactarAll(argv[2], argv[3]);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            std::printf("seconds=%.3f\n", took.count());
        } else {
            return usage();
        }
    } catch (const std::exception& e) {
        std::cerr << "orvek_bench_unzip: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
