#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "support/TestWorld.h"

using namespace std::chrono_literals;

namespace quelto {
namespace {

using DispatchQueueTest = testing::WorldTest;

TEST_F(DispatchQueueTest, SerialQueueRunsTasksOneAtATimeInOrder) {
    auto queue = DispatchQueue::createSerial("com.quelto.test");
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 100; ++i) {
        queue->async([&, i] {
            if (running.fetch_add(1) != 0) {
                overlapped = true;
            }
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    queue->sync([] {});
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[i], i);
    }
}

TEST_F(DispatchQueueTest, IsCurrentTellsWhichQueueRunsTheCode) {
    auto queue = DispatchQueue::createSerial("com.quelto.test");
    EXPECT_TRUE(DispatchQueue::main().isCurrent());
    EXPECT_FALSE(queue->isCurrent());

    bool onQueue = false;
    bool onMain = true;
    queue->sync([&] {
        onQueue = queue->isCurrent();
        onMain = DispatchQueue::main().isCurrent();
    });
    EXPECT_TRUE(onQueue);
    EXPECT_FALSE(onMain);

    std::atomic<bool> globalCurrent{false};
    std::atomic<bool> done{false};
    DispatchQueue::global().async([&] {
        globalCurrent = DispatchQueue::global().isCurrent();
        done = true;
    });
    ASSERT_TRUE(world.runUntil([&] { return done.load(); }));
    EXPECT_TRUE(globalCurrent);
}

TEST_F(DispatchQueueTest, SyncOntoTheCurrentQueueIsReportedNotDeadlocked) {
    auto queue = DispatchQueue::createSerial("com.quelto.test");
    EXPECT_THROW(DispatchQueue::main().sync([] {}), std::logic_error);

    bool reported = false;
    queue->sync([&] {
        try {
            queue->sync([] {});
        } catch (const std::logic_error&) {
            reported = true;
        }
    });
    EXPECT_TRUE(reported);

    // A sync back onto the caller's queue from inside a sync would deadlock as well.
    auto other = DispatchQueue::createSerial("com.quelto.other");
    bool reportedBack = false;
    queue->sync([&] {
        other->sync([&] {
            try {
                queue->sync([] {});
            } catch (const std::logic_error&) {
                reportedBack = true;
            }
        });
    });
    EXPECT_TRUE(reportedBack);
}

TEST_F(DispatchQueueTest, SyncOntoMainFromAnotherQueueRunsOnTheMainThread) {
    auto queue = DispatchQueue::createSerial("com.quelto.test");
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> done{false};
    queue->async([&] {
        DispatchQueue::main().sync([&] { ranOnMain = world.loop().isCurrent(); });
        done = true;
    });
    ASSERT_TRUE(world.runUntil([&] { return done.load(); }));
    EXPECT_TRUE(ranOnMain);
}

TEST_F(DispatchQueueTest, AfterRunsOnTheQueueOnceTheDelayHasPassedOnTheClock) {
    std::vector<std::string> fired;
    DispatchQueue::main().after(20s, [&] { fired.push_back("20s"); });
    DispatchQueue::main().after(5s, [&] { fired.push_back("5s"); });

    world.clock().advance(19s);
    EXPECT_EQ(fired, std::vector<std::string>{"5s"});
    world.clock().advance(1s);
    EXPECT_EQ(fired, (std::vector<std::string>{"5s", "20s"}));

    auto queue = DispatchQueue::createSerial("com.quelto.test");
    std::atomic<bool> ranOnQueue{false};
    queue->after(1s, [&] { ranOnQueue = queue->isCurrent(); });
    world.clock().advance(1s);
    queue->sync([] {});
    EXPECT_TRUE(ranOnQueue);
}

TEST_F(DispatchQueueTest, GlobalQueueRunsTasksAtOnce) {
    // Three tasks that each wait for the others can only finish if they run together.
    std::latch allStarted(3);
    std::atomic<int> finished{0};
    for (int i = 0; i < 3; ++i) {
        DispatchQueue::global().async([&] {
            allStarted.arrive_and_wait();
            ++finished;
        });
    }
    EXPECT_TRUE(world.runUntil([&] { return finished.load() == 3; }));
}

}  // namespace
}  // namespace quelto
