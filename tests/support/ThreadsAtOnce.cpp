/*
 * Holds each new thread at a latch until the last has arrived; destroying the vector joins them
 * before the latch goes.
 */
#include "support/ThreadsAtOnce.h"

#include <latch>
#include <thread>
#include <vector>

namespace quelto::testing {

void runOnThreadsAtOnce(int threads, const std::function<void(int thread)>& work) {
    std::latch start(threads);
    std::vector<std::jthread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            start.arrive_and_wait();
            work(t);
        });
    }
}

}  // namespace quelto::testing
