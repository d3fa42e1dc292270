#pragma once
// Counts the cards show and raise (votes of an option, members of an activity): a count from
// the server below 0 shows as 0, and raising one stops at the largest count instead of
// overflowing.

#include <cstdint>
#include <limits>
#include <optional>

namespace quelto {

class QVCardCount {
public:
    static std::int32_t shown(std::optional<std::int32_t> count) {
        return count && *count > 0 ? *count : 0;
    }

    static std::int32_t raised(std::optional<std::int32_t> count) {
        const std::int32_t current = shown(count);
        return current == std::numeric_limits<std::int32_t>::max() ? current : current + 1;
    }
};

}  // namespace quelto
