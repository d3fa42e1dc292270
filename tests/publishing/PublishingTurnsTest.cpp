// Work over thousands of posts goes a turn of the main loop at a time, each turn ending once its
// steps have taken the turn's time on the app's clock or made the most steps a turn takes,
// whichever comes first; `done` runs in the last step's turn unless that turn's time is spent.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>

#include "foundation/DispatchQueue.h"
#include "publishing/QVPublishingQueue.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using std::chrono::microseconds;

class PublishingTurnsTest : public testing::WorldTest {
protected:
    // A step's cost on the app's clock, moved on from another thread: moved on here, the clock
    // would turn the main loop inside the step.
    void spend(Duration cost) {
        if (cost > Duration::zero()) {
            std::thread([&] { world.clock().advance(cost); }).join();
        }
    }
};

TEST_F(PublishingTurnsTest, ATurnEndsOnceItsStepsTookItsTimeOrMadeItsMostSteps) {
    struct Case {
        const char* name;
        std::size_t steps;  // that did a post's part; one more finds none left
        Duration cost;      // of every step
        std::size_t longestTurn;
        bool doneWithTheLastStep;
    };
    static_assert(kPublishingTurnTime == std::chrono::milliseconds(2));
    const Case cases[] = {
        // Three steps of 0.7 ms spend a turn's time; the third turn ends with the last step.
        {"costly steps, the last turn spent", 8, microseconds(700), 3, false},
        {"costly steps, the last turn not spent", 9, microseconds(700), 3, true},
        {"steps that take no time", 2 * kPostsPerPublishingTurn, Duration::zero(),
         kPostsPerPublishingTurn, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each step posts a mark to the main loop: a turn runs after the marks of the turns
        // before it, so the marks not run yet count the steps taken earlier in this turn.
        std::size_t taken = 0;
        std::size_t marksRun = 0;
        std::size_t longestTurn = 0;
        bool done = false;
        bool doneWithTheLastStep = false;
        inPublishingTurns(
            [&] {
                longestTurn = std::max(longestTurn, taken - marksRun + 1);
                ++taken;
                DispatchQueue::main().async([&] { ++marksRun; });
                spend(test.cost);
                return taken <= test.steps;
            },
            [&] {
                done = true;
                doneWithTheLastStep = marksRun < taken;
            },
            "a test's steps");
        ASSERT_TRUE(world.runUntil([&] { return done && marksRun == taken; }));
        EXPECT_EQ(taken, test.steps + 1);
        EXPECT_EQ(longestTurn, test.longestTurn);
        EXPECT_EQ(doneWithTheLastStep, test.doneWithTheLastStep);
    }
}

}  // namespace
}  // namespace quelto
