#pragma once
// One screen's searches by the local people search (QVPeopleSearch.h). Each search takes the
// entries' texts on the main thread, where the people and chat managers' records are read,
// walks them on the global queue and hands the matching items back to the main thread.
//
// Walks are not stopped, but only the newest search's matches are delivered: a walk that ends
// after a newer search began, after cancel() (the field was emptied) or after the searcher
// went (with its screen) delivers nothing. Main thread only, but for the walk itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "people/QVPeopleSearch.h"

namespace quelto {

template <class Item>
class QVPeopleSearcher {
public:
    using Items = std::vector<std::shared_ptr<Item>>;
    using EntryOf = std::function<QVPeopleSearch::Entry(Item&)>;
    using Deliver = std::function<void(Items matches)>;

    // The walks run on `walkQueue`; none: on the global queue.
    explicit QVPeopleSearcher(std::shared_ptr<DispatchQueue> walkQueue = nullptr) : walkQueue_(std::move(walkQueue)) {}

    // Starts a walk of `items` for the key of `text`; false, with nothing started and the
    // results shown left as they are, when the key is empty.
    bool search(std::string_view text, Items items, const EntryOf& entryOf, Deliver deliver) {
        std::string key = QVPeopleSearch::searchKey(text);
        if (key.empty()) {
            return false;
        }
        std::vector<QVPeopleSearch::Entry> entries;
        entries.reserve(items.size());
        for (const auto& item : items) {
            entries.push_back(item ? entryOf(*item) : QVPeopleSearch::Entry{});
        }
        const std::uint64_t generation = ++*generation_;
        DispatchQueue& walkQueue = walkQueue_ ? *walkQueue_ : DispatchQueue::global();
        walkQueue.async([weak = std::weak_ptr<std::uint64_t>(generation_), generation,
                                       key = std::move(key), entries = std::move(entries),
                                       items = std::move(items), deliver = std::move(deliver)]() mutable {
            const std::vector<std::size_t> found = QVPeopleSearch::matchingIndices(entries, key);
            // The items go back to the main thread with the answer, so the records are let go
            // there, not here.
            DispatchQueue::main().async([weak, generation, found, items = std::move(items),
                                         deliver = std::move(deliver)] {
                const auto current = weak.lock();
                if (!current || *current != generation) {
                    return;
                }
                Items matches;
                matches.reserve(found.size());
                for (const std::size_t index : found) {
                    matches.push_back(items[index]);
                }
                deliver(std::move(matches));
            });
        });
        return true;
    }

    // The walks under way deliver nothing.
    void cancel() { ++*generation_; }

private:
    std::shared_ptr<DispatchQueue> walkQueue_;
    std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace quelto
