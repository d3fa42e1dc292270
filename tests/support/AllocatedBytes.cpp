/*
 * Counts bytes by pointing a per-thread pointer at a local total while the work runs; the
 * sanitizer's malloc hook adds each allocation's size to it. Without a sanitizer the same
 * functions still run the work but report no count.
 */
#include "support/AllocatedBytes.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// From sanitizer/allocator_interface.h, which GCC does not ship.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define QUELTO_COUNTS_ALLOCATIONS 1
#endif

namespace quelto::testing {

#ifdef QUELTO_COUNTS_ALLOCATIONS
namespace {

thread_local std::size_t* countedBytes = nullptr;

// Called for allocations on every thread, but only a thread whose pointer is set adds to a total.
// Frees subtract nothing: 100 bytes allocated and freed, then 50 more, count as 150.
void countAllocation(const volatile void*, std::size_t size) {
    if (countedBytes) {
        *countedBytes += size;
    }
}

void ignoreFree(const volatile void*) {}

}  // namespace

std::optional<std::size_t> bytesAllocatedWhile(const std::function<void()>& work) {
    // The sanitizers keep a handful of hook slots and never give one back: installed once.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree) != 0;
    // Zero means the hooks were not installed; the work still runs, so the caller's results do not
    // depend on the count.
    if (!installed) {
        work();
        return std::nullopt;
    }
    std::size_t bytes = 0;
    countedBytes = &bytes;
    work();
    countedBytes = nullptr;
    return bytes;
}

std::optional<std::size_t> liveAllocatedBytes() { return __sanitizer_get_current_allocated_bytes(); }
#else
std::optional<std::size_t> bytesAllocatedWhile(const std::function<void()>& work) {
    work();
    return std::nullopt;
}

std::optional<std::size_t> liveAllocatedBytes() { return std::nullopt; }
#endif

}  // namespace quelto::testing
