#pragma once
// A range of UTF-16 code units in a text, as the platform's text APIs count them.

#include <cstddef>

namespace quelto {

struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;

    std::size_t end() const { return location + length; }
    friend bool operator==(const NSRange&, const NSRange&) = default;
};

inline NSRange NSMakeRange(std::size_t location, std::size_t length) { return NSRange{location, length}; }

}  // namespace quelto
