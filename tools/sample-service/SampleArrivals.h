#pragma once
// The clock of a data set's arrivals: a thread of its own calls `arrive` "first_after_ms" after
// it starts, then once every "every_ms" (0: nothing arrives and no thread starts), until
// `arrive` says nothing more is to come or the object goes. Destroying it stops the thread and
// waits for a call under way, so its owner keeps it as its last member: it goes first, before
// anything `arrive` reads.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace quelto {

class SampleArrivals {
public:
    SampleArrivals() = default;
    ~SampleArrivals();
    SampleArrivals(const SampleArrivals&) = delete;
    SampleArrivals& operator=(const SampleArrivals&) = delete;

    // Reads "first_after_ms" and "every_ms" of a checked data set.
    void setTimes(const nlohmann::json& data);
    // At most once. `arrive` answers whether more are to come.
    void start(std::function<bool()> arrive);

private:
    void run();

    std::chrono::milliseconds firstAfter_{0};
    std::chrono::milliseconds every_{0};
    std::function<bool()> arrive_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quelto
