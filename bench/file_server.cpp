// The bench's test file server: serves a folder over HTTP on 127.0.0.1 until
// killed (bench/serve_files.sh starts it).
//   orvek_bench_file_server FOLDER      prints "PORT n", serves until killed
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "testing/http_test_server.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " FOLDER\n";
        return 2;
    }
    orvek::testing::HttpTestServer server(argv[1]);
    std::cout << "PORT " << server.port() << std::endl;
    while (true)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
