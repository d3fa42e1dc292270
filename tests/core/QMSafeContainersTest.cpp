#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/QMSafeMutableArray.h"
#include "core/QMSafeMutableDictionary.h"

namespace quelto {
namespace {

using Array = QMSafeMutableArray<std::string>;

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
    list.replaceObjectAtIndex(9, text("x"));
    list.removeObjectAtIndex(9);
    EXPECT_EQ(list.allObjects(), (std::vector<std::shared_ptr<std::string>>{a, b, c}));

    EXPECT_EQ(list.indexOfObject(b), 1u);
    EXPECT_EQ(list.indexOfObject(text("b")), Array::NSNotFound);  // another object
    EXPECT_EQ(list.indexOfObject(nullptr), Array::NSNotFound);

    list.removeLastObject();
    list.removeObjectAtIndex(0);
    EXPECT_EQ(list.allObjects(), std::vector<std::shared_ptr<std::string>>{b});
    list.removeAllObjects();
    list.removeLastObject();
    EXPECT_EQ(list.count(), 0u);
}

TEST(QMSafeMutableArrayTest, TwoThreadsAddingAThousandEachEndWithTwoThousand) {
    Array list;
    auto add = [&] {
        for (int i = 0; i < 1000; ++i) {
            list.addObject(text("x"));
        }
    };
    std::thread first(add);
    std::thread second(add);
    first.join();
    second.join();
    EXPECT_EQ(list.count(), 2000u);
}

TEST(QMSafeMutableArrayTest, LockMakesASequenceAtomicAndIsRecursive) {
    Array list;
    std::thread other;
    {
        std::lock_guard hold(list);
        list.addObject(text("first"));  // every operation works while the caller holds the lock
        other = std::thread([&] { list.addObject(text("second")); });
        EXPECT_EQ(list.count(), 1u);
        EXPECT_EQ(*list.objectAtIndex(0), "first");
    }
    other.join();
    EXPECT_EQ(*list.objectAtIndex(1), "second");
}

TEST(QMSafeMutableDictionaryTest, FirstValueOfARepeatedKeyStaysAndNullIsRefused) {
    QMSafeMutableDictionary<std::string, std::string> map({text("one"), text("uno"), text("two")},
                                                          {"1", "1", "2"});
    EXPECT_EQ(map.count(), 2u);
    EXPECT_EQ(*map.objectForKey("1"), "one");
    map.setObject(nullptr, "1");
    EXPECT_EQ(*map.objectForKey("1"), "one");
    map.setObject(text("three"), "3");
    map.removeObjectForKey("2");
    EXPECT_EQ(map.allKeys(), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(map.objectForKey("2"), nullptr);
    map.removeAllObjects();
    EXPECT_EQ(map.count(), 0u);
}

}  // namespace
}  // namespace quelto
