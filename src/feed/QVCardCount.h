#pragma once
// Counts the cards show, raise and lower (votes of an option, members of an activity, comments
// of a post): a count from the server below 0 shows as 0, raising one stops at the largest
// count instead of overflowing, and lowering one stops at 0.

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

    static std::int32_t lowered(std::optional<std::int32_t> count) {
        const std::int32_t current = shown(count);
        return current == 0 ? 0 : current - 1;
    }
};

}  // namespace quelto
