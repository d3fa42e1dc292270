#pragma once
// Runs work on many threads released together, so a test of a lock really has them overlap.

#include <functional>

namespace quelto::testing {

// Calls `work(thread)` for thread = 0 .. threads - 1, each on its own thread, all started at
// the same moment; returns when every one has finished.
void runOnThreadsAtOnce(int threads, const std::function<void(int thread)>& work);

}  // namespace quelto::testing
