/*
 * Checks how the app context makes its shared objects and how it ends while threads still work.
 * Tests start work on operation queues or serial queues, use a latch to be sure it is running,
 * then destroy the world and look at what the work saw. Short sleeps inside the tasks stretch them
 * across that ending. The flags they leave behind live outside the world, so they can be read once
 * it is gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/OperationQueue.h"
#include "support/TestWorld.h"

using namespace std::chrono_literals;

namespace quelto {
namespace {

// Global on purpose: the task must be able to ask about the object after its destruction without
// touching the object.
std::atomic<bool> g_lateObjectDestroyed{false};
std::atomic<bool> g_usedAfterDestroyed{false};

// A shared object first asked for by a background task, so it is newer than the task's owner.
struct LateObject {
    // Clearing the flag here lets each owner type in the typed test start afresh.
    LateObject() { g_lateObjectDestroyed = false; }
    ~LateObject() { g_lateObjectDestroyed = true; }
};

// Starts a task that makes LateObject, tells the test, and goes on using it for a while.
template <class Owner>
void startTaskUsingALateObject(Owner& owner, std::latch& made) {
    owner.run([&made] {
        AppContext::current().shared<LateObject>();
        // Counted down after the object exists, so the test cannot end the world before there is
        // something to destroy too early.
        made.count_down();
        std::this_thread::sleep_for(100ms);
        if (g_lateObjectDestroyed) {
            g_usedAfterDestroyed = true;
        }
    });
}

struct OperationQueueOwner {
    OperationQueue queue{1};
    void run(std::function<void()> task) {
        queue.addOperation([task = std::move(task)](const Operation&) { task(); });
    }
};

struct SerialQueueOwner {
    std::shared_ptr<DispatchQueue> queue = DispatchQueue::createSerial("com.quelto.test.owner");
    void run(std::function<void()> task) { queue->async(std::move(task)); }
};

// A shared object that counts how often it is made.
struct CountedObject {
    CountedObject() { ++made; }
    static inline std::atomic<int> made{0};
    int value = 42;
};

TEST(AppContextSharedTest, ThreadsAskingAtOnceForANewObjectAllGetOneObjectMadeOnce) {
    testing::TestWorld world;
    CountedObject::made = 0;
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<CountedObject*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // All eight threads wait here until the last has arrived, so that their first requests
            // come as close together as possible.
            start.arrive_and_wait();
            CountedObject& object = world.context().shared<CountedObject>();
            // The value is set during construction, so anything but 42 would mean a thread was
            // handed the object before it was finished.
            seen[static_cast<std::size_t>(t)] = object.value == 42 ? &object : nullptr;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(CountedObject::made.load(), 1);
    for (CountedObject* object : seen) {
        EXPECT_EQ(object, &world.context().shared<CountedObject>());
    }
}

template <class Owner>
class AppContextTest : public ::testing::Test {};
using Owners = ::testing::Types<OperationQueueOwner, SerialQueueOwner>;
TYPED_TEST_SUITE(AppContextTest, Owners);

TYPED_TEST(AppContextTest, EndingTheWorldWaitsForBackgroundWorkBeforeDestroyingWhatItUses) {
    g_usedAfterDestroyed = false;
    auto world = std::make_unique<testing::TestWorld>();
    std::latch made(1);
    startTaskUsingALateObject(world->context().template shared<TypeParam>(), made);
    made.wait();

    world.reset();

    EXPECT_TRUE(g_lateObjectDestroyed);
    EXPECT_FALSE(g_usedAfterDestroyed);
}

TEST(AppContextClosingTest, ASyncOntoAClosedQueueReturnsInsteadOfWaitingForever) {
    auto world = std::make_unique<testing::TestWorld>();
    auto closedFirst = DispatchQueue::createSerial("com.quelto.test.first");
    OperationQueue closedSecond(1);
    std::latch started(1);
    std::atomic<bool> syncReturned{false};
    closedSecond.addOperation([&](const Operation&) {
        started.count_down();
        std::this_thread::sleep_for(100ms);  // the world closes the first queue meanwhile
        // The block may or may not run on a closed queue; what counts is that the call returns and
        // the flag is set.
        closedFirst->sync([] {});
        syncReturned = true;
    });
    started.wait();

    world.reset();

    EXPECT_TRUE(syncReturned);
}

TEST(AppContextClosingTest, WorkWaitingForTheMainQueueWhileTheWorldEndsIsServed) {
    auto world = std::make_unique<testing::TestWorld>();
    auto queue = DispatchQueue::createSerial("com.quelto.test.waits");
    std::latch started(1);
    std::atomic<bool> ranOnMain{false};
    queue->async([&] {
        started.count_down();
        std::this_thread::sleep_for(50ms);  // the world is ending meanwhile
        // The main thread is inside reset() by now, so the ending itself has to run main-queue
        // work while it waits for this queue.
        DispatchQueue::main().sync([&] { ranOnMain = true; });
    });
    started.wait();

    world.reset();  // hangs if nobody serves the sync

    EXPECT_TRUE(ranOnMain);
}

}  // namespace
}  // namespace quelto
