#pragma once
// The rows that go and come when a table's list changes from `before` to `after`, for one batch
// update (UITableView::beginUpdates, deleteRows..., insertRows..., endUpdates). The longest run
// of items that keep their order stays: their rows keep their cells, and with them what the
// user has under way there (a revealed delete button, a finger on the row). Every other item's
// row goes from its old place and comes at its new one. `kept`, when both lists hold it, is
// among those that stay, whatever else moves.
//
// Items are told apart by equality and hashing (a shared_ptr: by identity); an item listed twice
// is a new one the second time.

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quelto {

class QVRowChanges {
public:
    std::vector<std::size_t> deleted;   // rows of `before`, ascending
    std::vector<std::size_t> inserted;  // rows of `after`, ascending

    bool empty() const { return deleted.empty() && inserted.empty(); }

    template <class Item, class Hash = std::hash<Item>>
    static QVRowChanges between(const std::vector<Item>& before, const std::vector<Item>& after,
                                const Item* kept = nullptr);

    // The same from where each row of `after` stood in `before` (none for a new one), and the
    // row of `after` to keep.
    static QVRowChanges fromPlaces(std::size_t beforeCount, const std::vector<std::optional<std::size_t>>& places,
                                   std::optional<std::size_t> keptRow);
};

template <class Item, class Hash>
QVRowChanges QVRowChanges::between(const std::vector<Item>& before, const std::vector<Item>& after,
                                   const Item* kept) {
    std::unordered_map<Item, std::size_t, Hash> oldRows;
    for (std::size_t row = 0; row < before.size(); ++row) {
        oldRows.try_emplace(before[row], row);
    }
    std::vector<std::optional<std::size_t>> places(after.size());
    std::optional<std::size_t> keptRow;
    for (std::size_t row = 0; row < after.size(); ++row) {
        const auto found = oldRows.find(after[row]);
        if (found == oldRows.end()) {
            continue;
        }
        places[row] = found->second;
        oldRows.erase(found);
        if (kept && after[row] == *kept) {
            keptRow = row;
        }
    }
    return fromPlaces(before.size(), places, keptRow);
}

}  // namespace quelto
