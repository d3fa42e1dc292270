/*
 * Calls a function on its own thread at fixed steps until it returns false or the destructor sets
 * stopping_ and wakes the wait.
 */
#include "sample-service/SampleArrivals.h"

#include <utility>

namespace quelto {

SampleArrivals::~SampleArrivals() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SampleArrivals::setTimes(const nlohmann::json& data) {
    firstAfter_ = std::chrono::milliseconds(data["first_after_ms"].get<long long>());
    every_ = std::chrono::milliseconds(data["every_ms"].get<long long>());
}

void SampleArrivals::start(std::function<bool()> arrive) {
    if (every_.count() <= 0 || thread_.joinable()) {
        return;
    }
    arrive_ = std::move(arrive);
    thread_ = std::thread([this] { run(); });
}

void SampleArrivals::run() {
    auto due = std::chrono::steady_clock::now() + firstAfter_;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (stopped_.wait_until(lock, due, [this] { return stopping_; })) {
            break;
        }
        // Unlocked during the call, so the destructor can set stopping_ meanwhile.
        lock.unlock();
        if (!arrive_()) {
            break;
        }
        lock.lock();
        // Stepping from the previous due time avoids drift: 1000, 1500, 2000 ms for a 500 ms step.
        due += every_;
    }
}

}  // namespace quelto
