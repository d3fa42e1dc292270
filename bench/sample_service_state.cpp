// The sample service with its state kept (as scripts/run starts it), answering one client over
// a kept-alive connection: a GET of its own profile and a new post of its, at the start and on a
// service that holds 3,000 posts the client made before. Each post is deleted again, untimed, so
// neither service grows as the benchmark runs. A connection left idle for half the time the
// service keeps an idle one is opened anew, untimed, before a request: on a busy machine the
// other service's requests take that long, and the service may have closed it, which the client
// cannot see (a TLS connection closed in order still reads as open, its closing record waiting
// to be read).
//
// Measured: each request's time on the fresh service and on the grown one, and the grown one's
// against the fresh one's ("get_ratio", "post_ratio"), which stay within 2.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "certificate/LocalCertificate.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleService.h"

namespace {

using namespace quelto;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr int kGrownPosts = 3000;
constexpr std::chrono::seconds kPatience{300};

// A folder of the benchmark's own, removed with everything in it at the end.
struct Folder {
    explicit Folder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// The sample user's "Authorization", as the data set gives its token.
std::string sampleAuthorization() {
    const json data = parseJsonText(FileManager::readFile(QUELTO_SAMPLE_DATA).value_or(""));
    const json token = data.value("token", json::object());
    return token.value("token_type", std::string()) + " " + token.value("access_token", std::string());
}

// A sample service on a state folder of its own, with a client of the sample user's.
class Service {
public:
    Service(const std::filesystem::path& folder, const LocalCertificate& certificate)
        : service_(QUELTO_SAMPLE_DATA, certificate, nullptr, nullptr, 0, folder),
          client_("127.0.0.1", std::stoi(service_.baseURL().substr(service_.baseURL().rfind(':') + 1))) {
        client_.set_ca_cert_path(certificate.certificateFile().c_str());
        client_.enable_server_certificate_verification(true);
        client_.set_keep_alive(true);
        client_.set_tcp_nodelay(true);
        // However slow a grown service is, its answer is waited for and measured.
        client_.set_read_timeout(kPatience);
        headers_ = {{"Authorization", sampleAuthorization()}};
    }

    void getProfile() {
        ask([&] { return client_.Get("/account/user/profile/", headers_); });
    }

    // A new connection, opened by an untimed request, where the next request would open one
    // (below): so that a timed request's time is its own.
    void keepConnected() {
        if (mayBeClosed()) {
            getProfile();
        }
    }

    // A new blog of the sample user's; its id.
    long long post(const std::string& text) {
        const json body{{"type", "2"}, {"text_content", text}};
        return ask([&] { return client_.Post("/publish/", headers_, jsonText(body), "application/json"); })
            .value("data", json::object())
            .value("id", 0LL);
    }

    void remove(long long id) {
        ask([&] { return client_.Delete("/publish/" + std::to_string(id) + "/", headers_); });
    }

private:
    // Whether the service may have closed the kept connection: it has been idle for half the
    // time the service keeps an idle one (the other half for the next request on its way), idle
    // counted from when the last request was sent, before the service began to count.
    bool mayBeClosed() const {
        return Clock::now() - lastAsked_ >= std::chrono::milliseconds(SampleService::kKeepAlive) / 2;
    }

    // The answer to `request`, sent on the kept connection unless it may have been closed. The
    // service closes a connection only while it waits for a request, so one that could not be
    // sent or was closed unanswered (a stall longer than the wait between the check and the
    // sending) never reached it: it is sent once more, on a new connection.
    json ask(const std::function<httplib::Result()>& request) {
        if (mayBeClosed()) {
            client_.stop();
        }
        lastAsked_ = Clock::now();
        httplib::Result result = request();
        if (!result && (result.error() == httplib::Error::Read || result.error() == httplib::Error::Write)) {
            client_.stop();
            lastAsked_ = Clock::now();
            result = request();
        }
        return answered(result);
    }

    json answered(const httplib::Result& result) {
        if (!result) {
            throw std::runtime_error("the sample service did not answer: " + httplib::to_string(result.error()));
        }
        if (result->status != 200) {
            throw std::runtime_error("the sample service answered " + std::to_string(result->status) + ": " +
                                     result->body);
        }
        return parseJsonText(result->body);
    }

    SampleService service_;
    httplib::SSLClient client_;
    httplib::Headers headers_;
    Clock::time_point lastAsked_{};
};

double microsecondsOf(Clock::duration duration) { return std::chrono::duration<double, std::micro>(duration).count(); }

void BM_AGetAndAPostAfter3000PostsAgainstTheStart(benchmark::State& state) {
    const Folder folder("sample-service-state");
    const LocalCertificate certificate(folder.path);
    Service fresh(folder.path / "fresh", certificate);
    Service grown(folder.path / "grown", certificate);
    for (int index = 0; index < kGrownPosts; ++index) {
        grown.post("第" + std::to_string(index) + "条：今天的活动改到下午三点，在老地方集合。");
    }

    Clock::duration getTimes[2]{};
    Clock::duration postTimes[2]{};
    for (auto _ : state) {
        int which = 0;
        for (Service* service : {&fresh, &grown}) {
            service->keepConnected();
            const Clock::time_point getting = Clock::now();
            service->getProfile();
            getTimes[which] += Clock::now() - getting;
            service->keepConnected();
            const Clock::time_point posting = Clock::now();
            const long long made = service->post("又一条");
            postTimes[which] += Clock::now() - posting;
            service->remove(made);
            ++which;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["get_start_us"] = microsecondsOf(getTimes[0]) / runs;
    state.counters["get_grown_us"] = microsecondsOf(getTimes[1]) / runs;
    state.counters["post_start_us"] = microsecondsOf(postTimes[0]) / runs;
    state.counters["post_grown_us"] = microsecondsOf(postTimes[1]) / runs;
    state.counters["get_ratio"] = microsecondsOf(getTimes[1]) / microsecondsOf(getTimes[0]);
    state.counters["post_ratio"] = microsecondsOf(postTimes[1]) / microsecondsOf(postTimes[0]);
}
BENCHMARK(BM_AGetAndAPostAfter3000PostsAgainstTheStart)->Unit(benchmark::kMillisecond);

}  // namespace
