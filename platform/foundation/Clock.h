#pragma once
// The one source of time. Production code reads SystemClock; tests drive a ManualClock
// and advance it, so minute-long rules are tested without sleeping.
//
// A clock also wakes callers at a monotonic deadline. A wake only hands work on (it posts
// to a run loop or a queue); it must not block, because it runs on the clock's own thread
// (SystemClock) or inside ManualClock::advance.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace quelto {

using Date = std::chrono::system_clock::time_point;  // wall time
using MonotonicTime = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;
using WakeId = std::uint64_t;

// The wall time `offset` after 1970, from a count read off a file or a parser; none when the
// count is not finite or the time lies outside what a Date holds (about 1678 to 2261).
template <class Period>
std::optional<Date> dateSinceEpoch(std::chrono::duration<double, Period> offset) {
    const double ticks = std::chrono::duration<double, Date::period>(offset).count();
    // 2^63 bounds the 64-bit tick count; the comparisons are false for NaN.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(ticks >= -kLimit && ticks < kLimit)) {
        return std::nullopt;
    }
    return Date{Date::duration{static_cast<Date::rep>(ticks)}};
}

class Clock {
public:
    virtual ~Clock() = default;

    virtual Date now() const = 0;
    virtual MonotonicTime uptime() const = 0;

    // Calls `wake` once when uptime() reaches `deadline`. Wakes with equal deadlines run in
    // the order they were asked for.
    virtual WakeId wakeAt(MonotonicTime deadline, std::function<void()> wake) = 0;
    virtual void cancelWake(WakeId id) = 0;
};

// Wakes that are due, ordered by deadline and then by the order they were asked for.
class WakeSchedule {
public:
    WakeId add(MonotonicTime deadline, std::function<void()> wake);
    void cancel(WakeId id);
    bool empty() const { return wakes_.empty(); }
    MonotonicTime earliest() const;
    // Removes and returns the earliest wake if it is due at `time`.
    std::function<void()> takeDue(MonotonicTime time, MonotonicTime* deadline = nullptr);

private:
    using Key = std::pair<MonotonicTime, WakeId>;
    std::map<Key, std::function<void()>> wakes_;
    std::map<WakeId, MonotonicTime> deadlines_;
    WakeId nextId_ = 1;
};

class SystemClock final : public Clock {
public:
    SystemClock() = default;
    ~SystemClock() override;

    Date now() const override { return std::chrono::system_clock::now(); }
    MonotonicTime uptime() const override { return std::chrono::steady_clock::now(); }
    WakeId wakeAt(MonotonicTime deadline, std::function<void()> wake) override;
    void cancelWake(WakeId id) override;

private:
    void runWakes();

    std::mutex mutex_;
    std::condition_variable changed_;
    WakeSchedule schedule_;
    std::thread thread_;
    bool stopping_ = false;
};

class ManualClock final : public Clock {
public:
    // Starts at a fixed wall time so tests do not depend on the day they run.
    explicit ManualClock(Date start = defaultStart());

    static Date defaultStart();

    Date now() const override;
    MonotonicTime uptime() const override;
    WakeId wakeAt(MonotonicTime deadline, std::function<void()> wake) override;
    void cancelWake(WakeId id) override;

    // Moves time forward by `by`, stopping at every wake that falls due, in time order. After
    // each wake, the calling thread's run loop is pumped, so work a wake handed to it runs at
    // that moment too.
    void advance(Duration by);
    // Changes the wall time only (the user changed the device's date); wakes are not affected.
    void setNow(Date date);

private:
    static void pumpCurrentRunLoop();

    mutable std::mutex mutex_;
    Date wallStart_;
    MonotonicTime monotonicStart_;
    Duration elapsed_{};
    WakeSchedule schedule_;
};

}  // namespace quelto
