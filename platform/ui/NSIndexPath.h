#pragma once
// A row of a table, or an item of a collection view: its section and its place within it.

#include <compare>
#include <cstddef>

namespace quelto {

struct NSIndexPath {
    std::size_t section = 0;
    std::size_t row = 0;

    static NSIndexPath indexPathForRow(std::size_t row, std::size_t section) { return NSIndexPath{section, row}; }
    static NSIndexPath indexPathForItem(std::size_t item, std::size_t section) { return NSIndexPath{section, item}; }
    std::size_t item() const { return row; }

    friend auto operator<=>(const NSIndexPath&, const NSIndexPath&) = default;
};

}  // namespace quelto
