#pragma once
// A push client's delegate for tests: it keeps every report, the threads they came on and any
// report made after its client was gone, and waits (with a deadline) for reports to arrive.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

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
    void pushClientDidRegister(const std::string& clientID) override {
        record([&] { clientIDs.push_back(clientID); });
    }
    void pushClientDidReceivePayload(const std::string& payloadID) override {
        record([&] { payloadIDs.push_back(payloadID); });
    }
    void pushClientDidSendMessage(const std::string&, int) override {}
    void pushClientDidFail(const std::string& error) override {
        record([&] { failures.push_back(error); });
    }
    void pushClientDidResumeReading() override {
        record([&] { ++readingResumed; });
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
    std::vector<std::string> clientIDs;
    std::vector<std::string> payloadIDs;
    std::vector<std::string> failures;
    int readingResumed = 0;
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
};

}  // namespace quelto::testing
