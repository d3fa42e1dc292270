#pragma once
// Asks the processor to start loading memory that is about to be read, without waiting for it.
// Reading a record's scattered parts one after another waits for each load in turn; asking for
// them all first lets the loads run side by side. A hint only: it never faults and changes no
// result, whatever the address.

#include <cstddef>

namespace quelto {

inline constexpr std::size_t kCacheLineBytes = 64;

// Every cache line of the `bytes` from `start`.
inline void prefetchMemory(const void* start, std::size_t bytes) {
    const auto* first = static_cast<const char*>(start);
    for (std::size_t offset = 0; offset < bytes; offset += kCacheLineBytes) {
        __builtin_prefetch(first + offset);
    }
}

}  // namespace quelto
