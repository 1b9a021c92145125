// orvek-api-double: the API test double as a program, for demos and manual
// runs: serves a scenario file on 127.0.0.1 until SIGINT or SIGTERM.
//   orvek-api-double [--port N] [--port-file FILE] SCENARIO.json
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "testing/api_test_double.h"

namespace {

// Reads the command line, starts the test double on a scenario and holds the main thread until a
// stop signal comes. The log of requests and failures goes to standard error, the listening and
// stopping notices to standard output. The exit code is 0 after a stop or --help, 1 when loading
// or serving throws, and 2 for a wrong command line.
constexpr const char* kUsage =
    "usage: orvek-api-double [--port N] [--port-file FILE] SCENARIO.json\n"
    "  serves the scenario on 127.0.0.1 (port N, or a free one written to FILE)\n"
    "  until SIGINT or SIGTERM\n";

int usage()
{
    std::cerr << kUsage;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int port = 0;
    std::string portFile, scenarioFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // An option given last has no value, fails the i + 1 test and ends in usage(), as do an
        // unknown option and a second scenario name.
        if (arg == "--port" && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (arg == "--port-file" && i + 1 < argc)
            portFile = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && scenarioFile.empty())
            scenarioFile = arg;
        else
            return usage();
    }
    if (scenarioFile.empty())
        return usage();

    // Block the stop signals before any thread starts, then wait for one.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit this mask from the one that creates them. A thread with SIGINT unblocked
    // could take the signal, and its default action would end the process before sigwait()
    // returned.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        orvek::testing::ApiTestDouble::Options options;
        options.port = port;
        options.reportToGtest = false;
        options.onFailure = [](const std::string& f) { std::cerr << "FAILURE " << f << std::endl; };
        options.onRequest = [](const orvek::testing::RecordedRequest& r, int status) {
            std::cerr << r.method << " " << r.path << " -> " << status << std::endl;
        };
        orvek::testing::ApiTestDouble server(orvek::testing::ApiScenario::fromFile(scenarioFile), options);
        // The port is known only once the server exists. Writing to a ".tmp" name and renaming it
        // keeps a script that waits for the file from reading it half written.
        if (!portFile.empty()) {
            std::ofstream out(portFile + ".tmp");
            out << server.port() << "\n";
            // Closed before the rename, so the buffered number is in the file when it gets its
            // final name.
            out.close();
            std::rename((portFile + ".tmp").c_str(), portFile.c_str());
        }
        std::cout << "orvek-api-double listening on " << server.url() << std::endl;
        int received = 0;
        // A signal that came during the start-up is still pending and ends this wait at once.
        sigwait(&signals, &received);
        std::cout << "orvek-api-double stopping" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "orvek-api-double: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
