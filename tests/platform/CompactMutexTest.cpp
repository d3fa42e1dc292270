#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/CompactMutex.h"

namespace quelto {
namespace {

// Threads released together add to two counts that must stay equal: without the lock, their
// read-modify-writes interleave and lose updates, which ThreadSanitizer reports at once.
TEST(CompactMutexTest, ThreadsReleasedTogetherNeverLoseAnUpdate) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    CompactMutex mutex;
    long first = 0;
    long second = 0;
    bool unequalSeen = false;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                const std::lock_guard lock(mutex);
                unequalSeen = unequalSeen || first != second;
                ++first;
                std::atomic_signal_fence(std::memory_order_seq_cst);
                ++second;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(first, long{kThreads} * kRounds);
    EXPECT_EQ(second, first);
    EXPECT_FALSE(unequalSeen);
}

// Threads that find the lock held sleep until it is released, then each takes it in turn.
TEST(CompactMutexTest, WaitersSleepUntilTheHolderReleasesThenTakeItInTurn) {
    constexpr int kWaiters = 4;
    CompactMutex mutex;
    mutex.lock();
    EXPECT_FALSE(mutex.try_lock());
    std::atomic<int> inside = 0;
    std::atomic<bool> overlapped = false;
    std::latch arrived(kWaiters);
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            arrived.count_down();
            const std::lock_guard lock(mutex);
            if (++inside > 1) {
                overlapped = true;
            }
            std::this_thread::yield();
            --inside;
        });
    }
    arrived.wait();
    std::this_thread::yield();
    EXPECT_EQ(inside, 0);  // none got past the held lock
    mutex.unlock();
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_FALSE(overlapped);
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

}  // namespace
}  // namespace quelto
