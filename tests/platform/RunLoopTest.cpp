#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "foundation/RunLoop.h"
#include "support/TestWorld.h"

using namespace std::chrono_literals;

namespace quelto {
namespace {

using RunLoopTest = testing::WorldTest;

TEST_F(RunLoopTest, PumpRunsTasksInOrderIncludingOnesPostedMeanwhile) {
    std::vector<int> order;
    RunLoop& loop = world.loop();
    loop.post([&] {
        order.push_back(1);
        loop.post([&] { order.push_back(3); });
    });
    loop.post([&] { order.push_back(2); });

    EXPECT_EQ(loop.pump(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(loop.pump(), 0u);
}

TEST_F(RunLoopTest, TheTurnEndsAfterThePendingTasksAndWorkPostedThenRunsInTheSamePump) {
    std::vector<std::string> order;
    RunLoop& loop = world.loop();
    bool postMore = true;
    ObserverToken turnEnd = loop.observeTurnEnd([&] {
        order.push_back("end");
        if (std::exchange(postMore, false)) {
            loop.post([&] { order.push_back("posted at the end"); });
        }
    });
    loop.post([&] { order.push_back("task"); });
    EXPECT_EQ(loop.pump(), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{"task", "end", "posted at the end", "end"}));

    turnEnd.reset();
    loop.pump();
    EXPECT_EQ(order.size(), 4u);
}

TEST_F(RunLoopTest, RunUntilWaitsForWorkFromOtherThreads) {
    std::atomic<bool> ranOnMain{false};
    RunLoop::Poster poster = world.loop().poster();
    std::thread worker([&] {
        poster.post([&] { ranOnMain = world.loop().isCurrent(); });
    });
    EXPECT_TRUE(world.runUntil([&] { return ranOnMain.load(); }));
    worker.join();
}

TEST_F(RunLoopTest, RunUntilGivesUpInsteadOfHanging) {
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(world.runUntil([] { return false; }, 50ms));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
}

TEST_F(RunLoopTest, StopEndsRun) {
    RunLoop& loop = world.loop();
    int ran = 0;
    loop.post([&] { ++ran; });
    loop.post([&] { loop.stop(); });
    loop.run();
    EXPECT_EQ(ran, 1);
}

TEST(RunLoopLifetimeTest, PosterDoesNothingOnceTheLoopIsGone) {
    ManualClock clock;
    RunLoop::Poster poster;
    {
        RunLoop loop(clock);
        poster = loop.poster();
        EXPECT_TRUE(poster.post([] {}));
    }
    EXPECT_FALSE(poster.post([] { FAIL() << "ran after the loop died"; }));
}

TEST_F(RunLoopTest, PumpOffTheLoopThreadIsAProgrammingError) {
    std::thread other([&] { EXPECT_THROW(world.loop().pump(), std::logic_error); });
    other.join();
}

}  // namespace
}  // namespace quelto
