#pragma once
// Rows on their way to the database: record texts under their ids, put on the main thread and
// taken whole by the writer on the database's own queue, inside the transaction that writes
// them. A row the main thread writes or removes on its own meanwhile is withdrawn from every
// batch still waiting, so a batch written later never puts an older text back over it: before
// the writer took the batch the row is left out; after, the writer's transaction holds the
// store, and the main thread's own write comes after it. Any thread.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quelto {

class QVPendingRows {
public:
    using Row = std::pair<std::int64_t, std::string>;

    // Replaces the text of the id when it is waiting already, keeping its place.
    void put(std::int64_t id, std::string text) {
        std::lock_guard lock(mutex_);
        const auto [place, added] = places_.try_emplace(id, rows_.size());
        if (added) {
            rows_.emplace_back(Row{id, std::move(text)});
        } else {
            rows_[place->second] = Row{id, std::move(text)};
        }
    }

    void withdraw(std::int64_t id) {
        std::lock_guard lock(mutex_);
        if (const auto place = places_.find(id); place != places_.end()) {
            rows_[place->second].reset();
            places_.erase(place);
        }
    }

    // The rows waiting, in the order they were first put; none wait afterwards.
    std::vector<Row> take() {
        std::vector<std::optional<Row>> taken;
        {
            std::lock_guard lock(mutex_);
            taken.swap(rows_);
            places_.clear();
        }
        std::vector<Row> rows;
        rows.reserve(taken.size());
        for (std::optional<Row>& row : taken) {
            if (row) {
                rows.push_back(std::move(*row));
            }
        }
        return rows;
    }

private:
    std::mutex mutex_;
    std::vector<std::optional<Row>> rows_;
    std::unordered_map<std::int64_t, std::size_t> places_;
};

}  // namespace quelto
