#pragma once
// A push client for the benchmarks: it registers, then reports its payloads from a thread of its
// own, one after another, each handed over during its report, as the MQTT client reads them.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/PushClient.h"
#include "services/PushClientDelegate.h"
#include "services/ReportedPayload.h"

namespace quelto {

class BenchPushClient : public PushClient {
public:
    BenchPushClient(PushClientDelegate& delegate, const std::vector<std::string>& payloads, bool registers = true)
        : delegate_(delegate), reporter_([this, &payloads, registers] { report(payloads, registers); }) {}
    ~BenchPushClient() override {
        stopping_.store(true);
        reporter_.join();
    }

    void registerDeviceToken(const std::string&) override {}
    std::optional<std::string> takePayload(const std::string& payloadID) override { return reported_.take(payloadID); }
    // Its payloads' bytes, as they are reported.
    std::uint64_t bytesRead() const override { return bytesRead_.load(); }

    // Whether every payload has been reported.
    bool done() const { return done_.load(); }

private:
    void report(const std::vector<std::string>& payloads, bool registers) {
        if (registers) {
            delegate_.pushClientDidRegister("bench-client");
        }
        for (std::size_t i = 0; i < payloads.size() && !stopping_.load(); ++i) {
            bytesRead_.fetch_add(payloads[i].size());
            reported_.report(delegate_, payloads[i]);
            delegate_.pushClientDidReadPayloads();
        }
        done_.store(true);
    }

    PushClientDelegate& delegate_;
    ReportedPayload reported_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> done_{false};
    std::atomic<std::uint64_t> bytesRead_{0};
    std::thread reporter_;
};

}  // namespace quelto
