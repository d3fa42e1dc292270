#pragma once
// The bytes the calling thread allocates while a piece of work runs, counted through the
// sanitizers' allocation hooks: a test of how much a parse or a merge keeps or copies, without
// timing it. Tests run under AddressSanitizer or ThreadSanitizer; elsewhere there is no count.

#include <cstddef>
#include <functional>
#include <optional>

namespace quelto::testing {

// None when the program runs without a sanitizer.
std::optional<std::size_t> bytesAllocatedWhile(const std::function<void()>& work);

// The bytes the whole process holds allocated now (what it freed not counted, whatever the
// sanitizer still keeps aside); none without a sanitizer.
std::optional<std::size_t> liveAllocatedBytes();

}  // namespace quelto::testing
