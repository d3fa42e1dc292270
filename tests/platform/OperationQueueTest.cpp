/*
 * Checks how an operation queue limits what runs at once, keeps order, cancels and shuts down.
 * Blocks park in a Gate on the queue's threads, so the test thread knows what is running before it
 * looks, then lets blocks go one at a time. Each permit frees one block, and a parked block keeps
 * waitUntilAllOperationsAreFinished from returning, so there must be a permit for every block that
 * parks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "foundation/OperationQueue.h"
#include "support/TestWorld.h"

using namespace std::chrono_literals;

namespace quelto {
namespace {

// A gate the test opens for one waiting operation at a time.
class Gate {
public:
    void wait() {
        // arrived_ only grows, while waiting_ falls again when a block leaves. Blocks and the test
        // thread share one condition variable, hence notify_all: a single wake-up could go to the
        // wrong one.
        std::unique_lock lock(mutex_);
        ++waiting_;
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return permits_ > 0; });
        --permits_;
        --waiting_;
    }
    void openOnce() {
        std::lock_guard lock(mutex_);
        ++permits_;
        changed_.notify_all();
    }
    // Waits until `count` operations in all have reached the gate and `waiting` of them wait.
    bool waitFor(int count, int waiting) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return arrived_ == count && waiting_ == waiting; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    int permits_ = 0;
    int arrived_ = 0;
};

TEST(OperationQueueTest, RunsAtMostTheMaximumAtOnceAndStartsTheNextWhenOneEnds) {
    OperationQueue queue(5);
    Gate gate;
    std::atomic<int> started{0};
    for (int i = 0; i < 6; ++i) {
        queue.addOperation([&](const Operation&) {
            ++started;
            gate.wait();
        });
    }
    ASSERT_TRUE(gate.waitFor(5, 5));
    EXPECT_EQ(started.load(), 5);

    gate.openOnce();
    // The permit ends one of the five, which makes room for the sixth: six arrived in all, five
    // parked again.
    ASSERT_TRUE(gate.waitFor(6, 5));
    EXPECT_EQ(started.load(), 6);

    for (int i = 0; i < 5; ++i) {
        gate.openOnce();
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueueTest, CancelledOperationsNeverStartAndRunningOnesSeeTheFlag) {
    OperationQueue queue(1);
    Gate gate;
    std::atomic<bool> runningSawCancel{false};
    std::atomic<int> laterRuns{0};
    queue.addOperation([&](const Operation& self) {
        gate.wait();
        runningSawCancel = self.isCancelled();
    });
    auto queued = std::make_shared<BlockOperation>([&](const Operation&) { ++laterRuns; });
    queue.addOperation(queued);
    // The first operation must be running before the cancel, or it would be dropped unstarted like
    // the second.
    ASSERT_TRUE(gate.waitFor(1, 1));

    queue.cancelAllOperations();
    EXPECT_TRUE(queued->isCancelled());
    // A cancelled operation that never started counts as finished at once, even while the running
    // one is still parked.
    EXPECT_TRUE(queued->isFinished());
    gate.openOnce();
    queue.waitUntilAllOperationsAreFinished();

    EXPECT_TRUE(runningSawCancel);
    EXPECT_EQ(laterRuns.load(), 0);

    // The queue takes new work right after.
    queue.addOperation([&](const Operation&) { ++laterRuns; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(laterRuns.load(), 1);
}

TEST(OperationQueueTest, OneAtATimeRunsInTheOrderAdded) {
    OperationQueue queue(1);
    std::mutex mutex;
    std::vector<int> order;
    for (int i = 0; i < 10; ++i) {
        queue.addOperation([&, i](const Operation&) {
            std::lock_guard lock(mutex);
            order.push_back(i);
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(OperationQueueTest, DestructionCancelsAndWaitsForRunningOperations) {
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> started{false};
    {
        OperationQueue queue(1);
        queue.addOperation([&](const Operation& self) {
            started = true;
            while (!self.isCancelled()) {
                std::this_thread::sleep_for(1ms);
            }
            sawCancel = true;
        });
        // Without this wait the queue could be destroyed before the block starts, and sawCancel
        // would stay false.
        while (!started) {
            std::this_thread::sleep_for(1ms);
        }
    }
    EXPECT_TRUE(sawCancel);
}

}  // namespace
}  // namespace quelto
