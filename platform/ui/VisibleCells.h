#pragma once
// The cells a list shows, by index path, and the questions tables and collection views
// answer from them.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ui/CGGeometry.h"
#include "ui/NSIndexPath.h"

namespace quelto {

template <class Cell>
class VisibleCells : public std::map<NSIndexPath, std::shared_ptr<Cell>> {
public:
    // The cell on show for `indexPath`, or none.
    Cell* cellAt(NSIndexPath indexPath) const {
        const auto found = this->find(indexPath);
        return found == this->end() ? nullptr : found->second.get();
    }

    std::vector<Cell*> cells() const {
        std::vector<Cell*> cells;
        for (const auto& [indexPath, cell] : *this) {
            cells.push_back(cell.get());
        }
        return cells;
    }

    std::vector<NSIndexPath> indexPaths() const {
        std::vector<NSIndexPath> paths;
        for (const auto& [indexPath, cell] : *this) {
            paths.push_back(indexPath);
        }
        return paths;
    }

    std::optional<NSIndexPath> indexPathOf(const Cell* cell) const {
        for (const auto& [indexPath, held] : *this) {
            if (held.get() == cell) {
                return indexPath;
            }
        }
        return std::nullopt;
    }

    // Hands the cells whose frame (by `frameOf`) lies outside `visible` to `enqueue`.
    template <class FrameOf, class Enqueue>
    void dropOutside(const CGRect& visible, FrameOf frameOf, Enqueue enqueue) {
        for (auto it = this->begin(); it != this->end();) {
            if (CGRectIntersectsRect(frameOf(it->first), visible)) {
                ++it;
            } else {
                enqueue(std::move(it->second));
                it = this->erase(it);
            }
        }
    }
};

}  // namespace quelto
