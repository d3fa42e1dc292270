#pragma once
// A mutex of four bytes for locks held per object by the thousand (each observable property of
// a post, each list of its observers): a std::mutex is forty bytes, and a post's nine properties
// spent half its memory on them, so a row touched twice the cache lines it reads. Taking and
// releasing a free lock is one atomic operation each, inline; a thread finding it held sleeps
// on the word until the holder releases it. Not recursive; use it as std::mutex
// (std::lock_guard, std::unique_lock).

#include <atomic>
#include <cstdint>

namespace quelto {

class CompactMutex {
public:
    CompactMutex() = default;
    CompactMutex(const CompactMutex&) = delete;
    CompactMutex& operator=(const CompactMutex&) = delete;

    void lock() {
        std::uint32_t expected = kFree;
        if (!state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
            lockContended();
        }
    }

    bool try_lock() {
        std::uint32_t expected = kFree;
        return state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                              std::memory_order_relaxed);
    }

    void unlock() {
        if (state_.exchange(kFree, std::memory_order_release) == kHeldWithSleepers) {
            state_.notify_one();
        }
    }

private:
    static constexpr std::uint32_t kFree = 0;
    static constexpr std::uint32_t kHeld = 1;
    // Held, and a thread may be asleep on it: its release must wake one.
    static constexpr std::uint32_t kHeldWithSleepers = 2;

    // Marks the lock as having sleepers before each sleep, so the holder's release wakes this
    // thread; having woken, it cannot tell whether others still sleep, so it takes the lock
    // marked that way too.
    void lockContended() {
        while (state_.exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree) {
            state_.wait(kHeldWithSleepers, std::memory_order_relaxed);
        }
    }

    std::atomic<std::uint32_t> state_{kFree};
};

static_assert(sizeof(CompactMutex) == 4);

}  // namespace quelto
