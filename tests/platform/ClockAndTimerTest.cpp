/*
 * Covers the two clocks and the timers that run on them. ManualClock stands still until a test
 * advances it, then runs the wakes that fall due on the way, so the timer tests need no real
 * waiting. SystemClock is checked once against real time. A timer stops when it is invalidated or
 * when its owner destroys it, so each test holds on to the timers it schedules.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Timer.h"
#include "support/TestWorld.h"

using namespace std::chrono_literals;

namespace quelto {
namespace {

using testing::WorldTest;

TEST(ManualClockTest, AdvanceRunsWakesInTimeOrderAtTheirOwnTimes) {
    ManualClock clock;
    const MonotonicTime start = clock.uptime();
    std::vector<std::pair<std::string, Duration>> fired;
    auto record = [&](std::string name) {
        // The name is captured by value because the parameter is gone when the wake runs. The
        // uptime is read inside the wake, so it shows the clock standing at that wake's deadline
        // rather than at the end of the advance.
        return [&, name] { fired.emplace_back(name, clock.uptime() - start); };
    };
    clock.wakeAt(start + 3s, record("third"));
    clock.wakeAt(start + 1s, record("first"));
    clock.wakeAt(start + 2s, record("second-a"));
    clock.wakeAt(start + 2s, record("second-b"));
    const WakeId cancelled = clock.wakeAt(start + 2500ms, record("cancelled"));
    clock.cancelWake(cancelled);
    clock.wakeAt(start + 10s, record("later"));

    clock.advance(5s);

    // Wakes with the same deadline run in the order they were added, and the one at 10s stays
    // pending because the advance ends at 5s.
    const std::vector<std::pair<std::string, Duration>> expected{
        {"first", 1s}, {"second-a", 2s}, {"second-b", 2s}, {"third", 3s}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock.uptime() - start, 5s);
}

TEST(ManualClockTest, WallTimeMovesWithAdvanceAndCanBeSet) {
    ManualClock clock;
    const Date before = clock.now();
    clock.advance(90s);
    EXPECT_EQ(clock.now() - before, 90s);

    const MonotonicTime uptime = clock.uptime();
    // Setting the wall time back a day leaves the uptime alone, so deadlines given in uptime do
    // not shift.
    clock.setNow(before - std::chrono::hours{24});
    EXPECT_EQ(clock.now(), before - std::chrono::hours{24});
    EXPECT_EQ(clock.uptime(), uptime);
}

TEST(SystemClockTest, WakesAtItsDeadlineOnItsOwnThread) {
    SystemClock clock;
    std::mutex mutex;
    std::condition_variable woke;
    bool done = false;
    const MonotonicTime deadline = clock.uptime() + 20ms;
    clock.wakeAt(deadline, [&] {
        // Setting the flag under the mutex keeps the waiting thread from missing the change
        // between testing it and going to sleep.
        std::lock_guard lock(mutex);
        done = true;
        woke.notify_all();
    });
    std::unique_lock lock(mutex);
    ASSERT_TRUE(woke.wait_for(lock, 5s, [&] { return done; }));
    EXPECT_GE(clock.uptime(), deadline);
}

using TimerTest = WorldTest;

TEST_F(TimerTest, TimersFireInDeadlineOrderOnTheManualClock) {
    std::vector<std::string> fired;
    auto late = Timer::scheduled(3s, false, [&] { fired.push_back("3s"); });
    auto early = Timer::scheduled(1s, false, [&] { fired.push_back("1s"); });
    auto middle = Timer::scheduled(2s, false, [&] { fired.push_back("2s"); });

    // A deadline equal to the new time is already due, so the 2s timer fires in this advance.
    world.clock().advance(2s);
    EXPECT_EQ(fired, (std::vector<std::string>{"1s", "2s"}));
    EXPECT_FALSE(early->isValid());
    EXPECT_TRUE(late->isValid());

    world.clock().advance(1s);
    EXPECT_EQ(fired.back(), "3s");
}

TEST_F(TimerTest, RepeatingTimerFiresOncePerIntervalAcrossALongAdvance) {
    std::vector<Duration> ticks;
    const MonotonicTime start = world.clock().uptime();
    auto timer = Timer::scheduled(1s, true, [&] { ticks.push_back(world.clock().uptime() - start); });

    // The 60.5 seconds hold 60 whole intervals, and one advance has to deliver a tick for each of
    // them.
    world.clock().advance(std::chrono::minutes{1} + 500ms);

    ASSERT_EQ(ticks.size(), 60u);
    EXPECT_EQ(ticks.front(), 1s);
    EXPECT_EQ(ticks.back(), 60s);
    EXPECT_TRUE(timer->isValid());
}

TEST_F(TimerTest, InvalidateAndDestructionStopTimers) {
    int invalidatedRuns = 0;
    int destroyedRuns = 0;
    auto invalidated = Timer::scheduled(1s, true, [&] { ++invalidatedRuns; });
    auto destroyed = Timer::scheduled(1s, true, [&] { ++destroyedRuns; });

    world.clock().advance(1s);
    invalidated->invalidate();
    destroyed.reset();
    world.clock().advance(5s);

    EXPECT_EQ(invalidatedRuns, 1);
    EXPECT_EQ(destroyedRuns, 1);
    EXPECT_FALSE(invalidated->isValid());
}

TEST_F(TimerTest, FireRunsNowAndKeepsARepeatingSchedule) {
    int oneShotRuns = 0;
    int repeatingRuns = 0;
    auto oneShot = Timer::scheduled(20s, false, [&] { ++oneShotRuns; });
    auto repeating = Timer::scheduled(1s, true, [&] { ++repeatingRuns; });

    oneShot->fire();
    repeating->fire();
    EXPECT_EQ(oneShotRuns, 1);
    EXPECT_FALSE(oneShot->isValid());
    EXPECT_EQ(repeatingRuns, 1);

    // Firing by hand used up the one-shot timer but left the repeating schedule as it was: 1 run
    // by hand plus 20 on time makes 21.
    world.clock().advance(20s);
    EXPECT_EQ(oneShotRuns, 1);
    EXPECT_EQ(repeatingRuns, 21);
}

TEST_F(TimerTest, ATimerMayDestroyItselfFromItsAction) {
    std::unique_ptr<Timer> timer;
    int runs = 0;
    timer = Timer::scheduled(1s, true, [&] {
        ++runs;
        // This destroys the timer while its own action is still running; the four intervals left
        // in the advance then have nothing to run.
        timer.reset();
    });
    world.clock().advance(5s);
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace quelto
