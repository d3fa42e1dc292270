#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/SmallVector.h"

namespace quelto {
namespace {

using Short = SmallVector<int, 2>;

std::vector<int> itemsOf(const Short& list) { return {list.begin(), list.end()}; }

void eraseItem(Short& list, int item) { list.erase(std::find(list.begin(), list.end(), item)); }

// Each step pushes a positive number or erases the item its negative names.
Short built(const std::vector<int>& steps) {
    Short list;
    for (int step : steps) {
        if (step > 0) {
            list.push_back(step);
        } else {
            eraseItem(list, -step);
        }
    }
    return list;
}

TEST(SmallVectorTest, KeepsItsItemsInOrderInsideThenOnTheHeap) {
    struct Case {
        std::string name;
        std::vector<int> steps;
        std::vector<int> items;
        bool isInline;
    };
    const Case cases[] = {
        {"none", {}, {}, true},
        {"one stays inside", {1}, {1}, true},
        {"two fill the inside", {1, 2}, {1, 2}, true},
        {"a third moves them all to the heap", {1, 2, 3}, {1, 2, 3}, false},
        {"the heap grows past its first room", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
        {"erasing the first inside keeps the order", {1, 2, -1}, {2}, true},
        {"a place freed inside is used again", {1, 2, -1, 3}, {2, 3}, true},
        {"erasing on the heap keeps the order", {1, 2, 3, 4, 5, -2, -4}, {1, 3, 5}, false},
        {"the heap stays once used", {1, 2, 3, -1, -2, -3, 4}, {4}, false},
    };
    for (const Case& c : cases) {
        const Short list = built(c.steps);
        EXPECT_EQ(itemsOf(list), c.items) << c.name;
        EXPECT_EQ(list.size(), c.items.size()) << c.name;
        EXPECT_EQ(list.isInline(), c.isInline) << c.name;
    }
}

TEST(SmallVectorTest, ACopyHoldsTheSameItemsAndChangesApart) {
    for (const std::vector<int>& steps : {std::vector<int>{}, {1}, {1, 2}, {1, 2, 3}, {1, 2, 3, 4, 5, -1}}) {
        Short list = built(steps);
        const std::vector<int> before = itemsOf(list);
        Short copy(list);
        EXPECT_EQ(itemsOf(copy), before);
        copy.push_back(10);
        list.push_back(20);
        std::vector<int> expected = before;
        expected.push_back(10);
        EXPECT_EQ(itemsOf(copy), expected);
        expected.back() = 20;
        EXPECT_EQ(itemsOf(list), expected);
    }
}

// A list of observers holds them by shared pointer: one erased must be let go of at once, also
// from the places given up when the items move to the heap.
TEST(SmallVectorTest, LetsGoOfWhatItErasesAtOnce) {
    for (int count : {1, 2, 3, 6}) {
        const auto held = std::make_shared<int>(0);
        SmallVector<std::shared_ptr<int>, 2> list;
        for (int i = 0; i < count; ++i) {
            list.push_back(held);
        }
        EXPECT_EQ(held.use_count(), count + 1) << count;
        list.erase(list.begin());
        EXPECT_EQ(held.use_count(), count) << count;
    }
}

}  // namespace
}  // namespace quelto
