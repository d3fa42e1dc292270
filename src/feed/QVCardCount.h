#pragma once
// Counts the screens show, raise and lower (votes of an option, members of an activity,
// comments of a post, fans of an official account): a count from the server below 0 shows as
// 0, raising one stops at the largest count instead of overflowing, and lowering one stops at 0.

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>

namespace quelto {

class QVCardCount {
public:
    template <std::integral T>
    static T shown(std::optional<T> count) {
        return count && *count > 0 ? *count : 0;
    }

    template <std::integral T>
    static T raised(std::optional<T> count) {
        const T current = shown(count);
        return current == std::numeric_limits<T>::max() ? current : current + 1;
    }

    template <std::integral T>
    static T lowered(std::optional<T> count) {
        const T current = shown(count);
        return current == 0 ? 0 : current - 1;
    }
};

}  // namespace quelto
