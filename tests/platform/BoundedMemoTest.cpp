/*
 * Pins down how BoundedMemo caches: a value is computed when its key is first asked for, kept
 * while it is in recent use, and computed again once it has been dropped. One test counts the
 * computations on a single thread; the other lets four threads work on a memo smaller than their
 * set of keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/BoundedMemo.h"

namespace quelto {
namespace {

TEST(BoundedMemoTest, ComputesOnceAndDropsTheLeastRecentlyUsedPastItsCapacity) {
    BoundedMemo<int, std::string> memo(2);
    int computed = 0;
    const auto get = [&](int key) {
        return memo.get(key, [&] {
            ++computed;
            return std::to_string(key);
        });
    };
    EXPECT_EQ(get(1), "1");
    EXPECT_EQ(get(2), "2");
    EXPECT_EQ(get(1), "1");  // kept; 2 is now the least recently used
    EXPECT_EQ(computed, 2);
    EXPECT_EQ(get(3), "3");  // drops 2
    EXPECT_EQ(memo.size(), 2u);
    EXPECT_EQ(get(1), "1");
    EXPECT_EQ(computed, 3);
    EXPECT_EQ(get(2), "2");  // computed again
    EXPECT_EQ(computed, 4);
    EXPECT_EQ(memo.size(), 2u);
}

TEST(BoundedMemoTest, ThreadsShareOneMemo) {
    BoundedMemo<int, std::vector<int>> memo(8);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&memo, thread] {
            for (int i = 0; i < 2000; ++i) {
                // Sixteen keys in a memo of 8 keep entries being dropped while other threads ask
                // for them.
                const int key = (i + thread) % 16;
                const std::vector<int> value = memo.get(key, [key] { return std::vector<int>(3, key); });
                ASSERT_EQ(value, std::vector<int>(3, key));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_LE(memo.size(), 8u);
}

}  // namespace
}  // namespace quelto
