#pragma once
// A row of a table: its section and its row within the section.

#include <compare>
#include <cstddef>

namespace quelto {

struct NSIndexPath {
    std::size_t section = 0;
    std::size_t row = 0;

    static NSIndexPath indexPathForRow(std::size_t row, std::size_t section) { return NSIndexPath{section, row}; }

    friend auto operator<=>(const NSIndexPath&, const NSIndexPath&) = default;
};

}  // namespace quelto
