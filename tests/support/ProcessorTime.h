#pragma once
// The processor time this process has used: a span of work that other work on a busy machine
// does not stretch, as it stretches the time on the clock.

#include <time.h>

#include <chrono>

namespace quelto::testing {

inline std::chrono::nanoseconds processorTime() {
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

}  // namespace quelto::testing
