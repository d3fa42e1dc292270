#pragma once
// The cells that scrolled out of sight, kept by reuse identifier until their list hands them
// out again (after prepareForReuse). Cells without an identifier are not kept.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quelto {

template <class Cell>
class ReusePool {
public:
    void put(std::shared_ptr<Cell> cell) {
        cell->removeFromSuperview();
        if (!cell->reuseIdentifier().empty()) {
            cells_[cell->reuseIdentifier()].push_back(std::move(cell));
        }
    }

    std::shared_ptr<Cell> take(const std::string& identifier) {
        auto found = cells_.find(identifier);
        if (found == cells_.end() || found->second.empty()) {
            return nullptr;
        }
        std::shared_ptr<Cell> cell = std::move(found->second.back());
        found->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }

private:
    std::map<std::string, std::vector<std::shared_ptr<Cell>>> cells_;
};

}  // namespace quelto
