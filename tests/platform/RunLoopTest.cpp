#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "foundation/Autorelease.h"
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

// A task may pump the loop again (a modal wait does): the inner turn runs what was posted after
// the outer batch was taken, each task once, and the outer turn then finishes its own batch.
TEST_F(RunLoopTest, ATaskThatPumpsAgainRunsEveryTaskOnceInOrder) {
    std::vector<std::string> order;
    RunLoop& loop = world.loop();
    for (int round = 0; round < 3; ++round) {  // the turns' kept buffers are reused
        order.clear();
        loop.post([&] {
            order.push_back("outer 1");
            loop.post([&] { order.push_back("inner"); });
            EXPECT_EQ(loop.pump(), 1u);
            loop.post([&] { order.push_back("after inner"); });
        });
        loop.post([&] { order.push_back("outer 2"); });
        EXPECT_EQ(loop.pump(), 3u) << "the inner task counts in the inner turn";
        EXPECT_EQ(order, (std::vector<std::string>{"outer 1", "inner", "outer 2", "after inner"}));
    }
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

// Lets go of the next object of a chain when it goes itself, as a view removing its subviews.
struct Link {
    std::shared_ptr<Link> next;
    ~Link() {
        if (next) {
            autorelease(std::move(next));
        }
    }
};

std::vector<std::weak_ptr<Link>> letGoChain(int links) {
    std::vector<std::weak_ptr<Link>> watched;
    std::shared_ptr<Link> head;
    for (int i = 0; i < links; ++i) {
        head = std::make_shared<Link>(Link{std::move(head)});
        watched.push_back(head);
    }
    autorelease(std::move(head));
    return watched;
}

bool allGone(const std::vector<std::weak_ptr<Link>>& watched) {
    return std::all_of(watched.begin(), watched.end(), [](const auto& link) { return link.expired(); });
}

TEST_F(RunLoopTest, ObjectsLetGoLiveUntilTheRunningTaskHasReturnedThenGoWithWhatTheyLetGo) {
    RunLoop& loop = world.loop();
    std::vector<std::weak_ptr<Link>> first;
    std::vector<std::weak_ptr<Link>> second;
    loop.post([&] {
        first = letGoChain(3);
        second = letGoChain(1);
        EXPECT_FALSE(first.back().expired());
        EXPECT_FALSE(second.back().expired());
    });
    loop.pump();
    EXPECT_TRUE(allGone(first));
    EXPECT_TRUE(allGone(second));
}

TEST(RunLoopLifetimeTest, ObjectsLetGoGoWithTheLoop) {
    ManualClock clock;
    std::vector<std::weak_ptr<Link>> chain;
    {
        RunLoop loop(clock);
        chain = letGoChain(3);
        EXPECT_FALSE(allGone(chain));
    }
    EXPECT_TRUE(allGone(chain));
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
