#pragma once
// A push client's delegate for tests: it keeps every report with each payload's bytes, the
// threads they came on and any report made after its client was gone, and waits (with a
// deadline) for reports to arrive.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "services/PushClient.h"
#include "services/PushClientDelegate.h"

namespace quelto::testing {

constexpr auto kWaiterDeadline = std::chrono::seconds(10);

// Waits on its own condition until `done` holds or the deadline passes.
class Waiter {
public:
    template <class Predicate>
    bool waitFor(Predicate done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kWaiterDeadline, done);
    }
    template <class Change>
    void change(Change change) {
        std::lock_guard lock(mutex_);
        change();
        changed_.notify_all();
    }
    std::mutex& mutex() { return mutex_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

class PushRecorder : public PushClientDelegate {
public:
    // The client whose payloads it takes as they are reported (a client reports a payload's
    // bytes only during its report): each report waits until it is given.
    void attach(PushClient& client) {
        waiter.change([&] { client_ = &client; });
    }

    void pushClientDidRegister(const std::string& clientID) override {
        record([&] {
            clientIDs.push_back(clientID);
            payloadsBeforeRegistration = payloadIDs.size();
        });
    }
    bool pushClientDidReceivePayload(const std::string& payloadID) override {
        if (!waiter.waitFor([this] { return client_ != nullptr; })) {
            return false;
        }
        const std::optional<std::string> bytes = client_->takePayload(payloadID);
        const bool kept = !keep || keep(bytes.value_or(""));
        record([&] {
            payloadIDs.push_back(payloadID);
            payloads.push_back(bytes.value_or("<none>"));
            if (!kept) {
                ++refused;
            }
        });
        return kept;
    }
    bool pushClientDidReadPayloads() override {
        const bool kept = !keepReads || keepReads();
        record([&] { ++reads; });
        return kept;
    }
    void pushClientDidSendMessage(const std::string&, int) override {}
    void pushClientDidFail(const std::string& error) override {
        record([&] { failures.push_back(error); });
    }

    bool waitForRegistration() {
        return waiter.waitFor([this] { return !clientIDs.empty(); });
    }
    bool waitForPayloads(std::size_t count) {
        return waiter.waitFor([this, count] { return payloadIDs.size() >= count; });
    }
    bool waitForFailure() {
        return waiter.waitFor([this] { return !failures.empty(); });
    }
    template <class Read>
    auto read(Read what) {
        std::lock_guard lock(waiter.mutex());
        return what();
    }

    std::atomic<bool> clientGone{false};
    std::atomic<int> reportsAfterTheClient{0};
    // Set before the client is made: whether a payload is kept (all are without it).
    std::function<bool(const std::string&)> keep;
    // Set before the client is made: whether the payloads of a read are kept as it ends.
    std::function<bool()> keepReads;
    std::vector<std::string> clientIDs;
    std::size_t payloadsBeforeRegistration = 0;  // at the last registration
    std::vector<std::string> payloadIDs;
    std::vector<std::string> payloads;  // their bytes, taken during each report
    int refused = 0;
    int reads = 0;  // the reads that ended with payloads
    std::vector<std::string> failures;
    std::set<std::thread::id> threads;

private:
    template <class Change>
    void record(Change change) {
        if (clientGone.load()) {
            ++reportsAfterTheClient;
        }
        waiter.change([&] {
            threads.insert(std::this_thread::get_id());
            change();
        });
    }

    Waiter waiter;
    PushClient* client_ = nullptr;  // under the waiter's lock
};

}  // namespace quelto::testing
