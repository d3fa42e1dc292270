// The sample service as a program, for scripts/run:
//
//   quelto-sample-service --folder <folder> [--data <sample data file>]
//
// The posts are read from sample-posts.json beside the data file. It makes a fresh certificate
// in <folder> (certificate.pem is the CA file the app trusts), starts listening on a free port
// of 127.0.0.1, writes its base URL into <folder>/address and serves until SIGINT or SIGTERM.
// Each request is logged to standard error (method, path and status only).

#include <csignal>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>

#include "certificate/LocalCertificate.h"
#include "foundation/FileManager.h"
#include "sample-service/SampleService.h"

namespace {

std::optional<std::filesystem::path> option(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return std::filesystem::path(argv[i + 1]);
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quelto;
    const std::optional<std::filesystem::path> folder = option(argc, argv, "--folder");
    if (!folder) {
        std::cerr << "usage: quelto-sample-service --folder <folder> [--data <sample data file>]" << std::endl;
        return 2;
    }
    const std::filesystem::path data = option(argc, argv, "--data").value_or(QUELTO_SAMPLE_DATA);

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        const LocalCertificate certificate(*folder);
        const SampleService service(data, certificate, &std::clog);
        if (!FileManager::writeAtomically(*folder / "address", service.baseURL() + "\n")) {
            std::cerr << "sample service: cannot write " << (*folder / "address") << std::endl;
            return 1;
        }
        std::clog << "sample service at " << service.baseURL() << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
    return 0;
}
