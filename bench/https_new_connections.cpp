// Ten requests of the app's HTTP session to a loopback HTTPS service whose certificate an extra CA
// file trusts (as the sample service's is), each on a new connection (the service closes every
// connection after one answer), against ten on connections kept alive (a service that keeps
// them, after a first ten opened them). A new connection costs its handshake only: the trust,
// the system's authorities with the CA file's, is built once for them all.
//
// Measured: the processor time of the whole process (the session's thread, the service's
// handshakes and answers, the main loop) for each ten, and the wall time.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "BenchHome.h"
#include "BenchLoopbackService.h"
#include "certificate/LocalCertificate.h"
#include "foundation/RunLoop.h"
#include "services/HTTPClient.h"

namespace {

using namespace quelto;

constexpr int kRequests = 10;

// A loopback HTTPS service answering GET "/ok/", and an app context whose client trusts it.
class Fixture {
public:
    explicit Fixture(bool keepsConnections)
        : folder_(std::filesystem::temp_directory_path() / ("bench-https-" + std::to_string(::getpid()))),
          certificate_(made(folder_)),
          service_(certificate_.certificateFile(), certificate_.keyFile()),
          home_("bench-https-home") {
        service_.server().Get("/ok/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("{}", "application/json");
        });
        // As curl sends: no answer waits for the client's delayed acknowledgement.
        service_.server().set_tcp_nodelay(true);
        service_.server().set_keep_alive_max_count(keepsConnections ? 1000000 : 1);
        service_.start();
        client_.setExtraCAFile(certificate_.certificateFile());
    }
    ~Fixture() { std::filesystem::remove_all(folder_); }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // Sends the ten at once and runs the main loop until all have answered.
    void sendTen() {
        struct Answers {
            std::atomic<int> count{0};
            std::atomic<bool> failed{false};
        };
        const auto answers = std::make_shared<Answers>();
        for (int i = 0; i < kRequests; ++i) {
            client_.send(
                HTTPMethod::GET, service_.baseURL() + "/ok/", nullptr, [answers](const HTTPResponse&) { ++answers->count; },
                [answers](const HTTPResponse&, const HTTPError&) {
                    answers->failed = true;
                    ++answers->count;
                });
        }
        const bool answered =
            home_.context.mainRunLoop().runUntil([&] { return answers->count == kRequests; }, std::chrono::minutes(5));
        if (!answered || answers->failed) {
            throw std::runtime_error("the loopback service did not answer every request");
        }
    }

private:
    static const std::filesystem::path& made(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        return folder;
    }

    const std::filesystem::path folder_;
    LocalCertificate certificate_;
    BenchLoopbackService service_;
    // Goes before the service, closing the connections it keeps alive.
    BenchHome home_;
    HTTPClient client_;
};

void BM_TenRequestsOnNewConnections(benchmark::State& state) {
    Fixture fixture(false);
    // The first builds the trust, once for the context.
    fixture.sendTen();
    for (auto _ : state) {
        fixture.sendTen();
    }
}
BENCHMARK(BM_TenRequestsOnNewConnections)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TenRequestsOnKeptConnections(benchmark::State& state) {
    Fixture fixture(true);
    // Opens the connections the others ride on.
    fixture.sendTen();
    for (auto _ : state) {
        fixture.sendTen();
    }
}
BENCHMARK(BM_TenRequestsOnKeptConnections)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
