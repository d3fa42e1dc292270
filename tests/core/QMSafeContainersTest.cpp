/*
 * Tests the array and the dictionary that threads share, first for their edge cases on one thread
 * and then under contention. Both hold shared pointers, and the array finds an element by its
 * pointer and not by its text. Each container can itself be locked with std::lock_guard, which
 * turns several calls into one step while the calls inside still work. The threaded tests rely on
 * this, and check that no addition or increment is lost.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/QMSafeMutableArray.h"
#include "core/QMSafeMutableDictionary.h"
#include "support/ThreadsAtOnce.h"

namespace quelto {
namespace {

using Array = QMSafeMutableArray<std::string>;

// Each call makes a new object, so two results with the same text are still different elements to
// indexOfObject.
std::shared_ptr<std::string> text(const char* value) { return std::make_shared<std::string>(value); }

TEST(QMSafeMutableArrayTest, BoundsAreTolerantAndNullIsRefused) {
    Array list;
    auto a = text("a");
    auto b = text("b");
    list.addObject(a);
    list.addObject(b);
    list.addObject(nullptr);
    EXPECT_EQ(list.count(), 2u);

    EXPECT_EQ(list.objectAtIndex(2), nullptr);  // index equal to the count
    auto c = text("c");
    list.insertObject(c, 100);  // past the end appends
    EXPECT_EQ(list.objectAtIndex(2), c);
    list.insertObject(nullptr, 0);
    list.replaceObjectAtIndex(0, nullptr);
    // Index 9 lies past the three elements. Replacing there does nothing, whereas inserting past
    // the end appends.
    list.replaceObjectAtIndex(9, text("x"));
    list.removeObjectAtIndex(9);
    EXPECT_EQ(list.allObjects(), (std::vector<std::shared_ptr<std::string>>{a, b, c}));

    EXPECT_EQ(list.indexOfObject(b), 1u);
    EXPECT_EQ(list.indexOfObject(text("b")), Array::NSNotFound);  // another object
    EXPECT_EQ(list.indexOfObject(nullptr), Array::NSNotFound);
    const auto isB = [](const std::string& each) { return each == "b"; };
    EXPECT_EQ(list.firstObjectPassingTest(isB), b);
    // The predicate looks at the text, so this second "b" at index 3 matches as well as the one at
    // index 1.
    list.addObject(text("b"));
    EXPECT_EQ(list.firstObjectPassingTest(isB), b) << "the first of two";
    const auto isZ = [](const std::string& each) { return each == "z"; };
    EXPECT_EQ(list.firstObjectPassingTest(isZ), nullptr);
    list.removeLastObject();

    // The extra "b" is gone already, so this takes off c; removing index 0 then takes off a, and b
    // is left.
    list.removeLastObject();
    list.removeObjectAtIndex(0);
    EXPECT_EQ(list.allObjects(), std::vector<std::shared_ptr<std::string>>{b});
    list.removeAllObjects();
    // Removing from an empty list is allowed and does nothing.
    list.removeLastObject();
    EXPECT_EQ(list.count(), 0u);
}

TEST(QMSafeMutableArrayTest, AVisitSeesTheElementItselfInRangeAndNothingOutside) {
    Array list;
    auto a = text("a");
    list.addObject(a);
    std::vector<const std::string*> seen;
    const auto visit = [&](const std::shared_ptr<std::string>& each) { seen.push_back(each.get()); };
    // The first index is valid, the second equals the count, and the third is what a failed
    // indexOfObject returns, so a caller may pass that result straight on.
    for (const std::size_t index : {std::size_t{0}, std::size_t{1}, Array::NSNotFound}) {
        list.visitObjectAtIndex(index, visit);
    }
    EXPECT_EQ(seen, std::vector<const std::string*>{a.get()});
    // The two owners are `a` and the list.
    EXPECT_EQ(a.use_count(), 2) << "visited without a copy";
}

constexpr int kThreads = 8;
constexpr int kRounds = 2000;

TEST(QMSafeMutableArrayTest, ManyThreadsAddingAndReadingAtOnceLoseNothing) {
    Array list;
    testing::runOnThreadsAtOnce(kThreads, [&](int) {
        for (int i = 0; i < kRounds; ++i) {
            list.addObject(text("x"));
            // The list only grows in this test, so the index stays valid even when other threads
            // add between the two calls. This thread's own addition keeps the count above zero.
            EXPECT_NE(list.objectAtIndex(list.count() - 1), nullptr);
        }
    });
    EXPECT_EQ(list.count(), std::size_t{kThreads * kRounds});
}

TEST(QMSafeMutableArrayTest, ALockedLookUpThenAddIsAtomicAcrossThreads) {
    Array list;
    testing::runOnThreadsAtOnce(kThreads, [&](int) {
        for (int i = 0; i < kRounds; ++i) {
            // Counting and adding are two operations. Without the lock two threads could both read
            // 5 and both add "5", and the numbers would no longer match the positions.
            std::lock_guard hold(list);
            list.addObject(std::make_shared<std::string>(std::to_string(list.count())));
        }
    });
    const auto all = list.allObjects();
    ASSERT_EQ(all.size(), std::size_t{kThreads * kRounds});
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(*all[i], std::to_string(i));  // each element saw exactly the ones before it
    }
}

TEST(QMSafeMutableArrayTest, LockMakesASequenceAtomicAndIsRecursive) {
    Array list;
    // Declared outside the block so that it can be joined after the lock is released. Joining
    // inside would wait forever, since the thread itself waits for that lock.
    std::thread other;
    {
        std::lock_guard hold(list);
        list.addObject(text("first"));  // every operation works while the caller holds the lock
        // The new thread's addition has to wait for the block to end, so the count below is still
        // 1 however early the thread starts.
        other = std::thread([&] { list.addObject(text("second")); });
        EXPECT_EQ(list.count(), 1u);
        EXPECT_EQ(*list.objectAtIndex(0), "first");
    }
    other.join();
    EXPECT_EQ(*list.objectAtIndex(1), "second");
}

TEST(QMSafeMutableDictionaryTest, FirstValueOfARepeatedKeyStaysAndNullIsRefused) {
    // Values and keys are paired by position: "one" and "uno" both come with the key "1", and
    // "two" with "2".
    QMSafeMutableDictionary<std::string, std::string> map({text("one"), text("uno"), text("two")},
                                                          {"1", "1", "2"});
    EXPECT_EQ(map.count(), 2u);
    EXPECT_EQ(*map.objectForKey("1"), "one");
    // A null value is ignored; it neither replaces nor removes the value held.
    map.setObject(nullptr, "1");
    EXPECT_EQ(*map.objectForKey("1"), "one");
    map.setObject(text("three"), "3");
    map.removeObjectForKey("2");
    EXPECT_EQ(map.allKeys(), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(map.objectForKey("2"), nullptr);
    map.removeAllObjects();
    EXPECT_EQ(map.count(), 0u);
}

TEST(QMSafeMutableDictionaryTest, ALockedReadModifyWriteCountsEveryIncrementAcrossThreads) {
    QMSafeMutableDictionary<std::string, int> map;
    map.setObject(std::make_shared<int>(0), "count");
    testing::runOnThreadsAtOnce(kThreads, [&](int thread) {
        const std::string own = "thread" + std::to_string(thread);
        for (int i = 0; i < kRounds; ++i) {
            {
                // The lock spans the read and the write. Without it two threads could both read 5
                // and both store 6, losing one increment.
                std::lock_guard hold(map);
                map.setObject(std::make_shared<int>(*map.objectForKey("count") + 1), "count");
            }
            map.setObject(std::make_shared<int>(i), own);  // single operations reshape the tree meanwhile
            map.removeObjectForKey(own);
        }
    });
    EXPECT_EQ(*map.objectForKey("count"), kThreads * kRounds);
    // Each round ends by removing the thread's own key, so the counter is the one key left.
    EXPECT_EQ(map.allKeys(), std::vector<std::string>{"count"});
}

}  // namespace
}  // namespace quelto
