#pragma once
// One screen's searches by the local people search (QVPeopleSearch.h). A search walks a list
// made on the main thread (QVPeopleSearchList: a snapshot, which nobody changes while it is
// walked) on the global queue, and hands the matching items back to the main thread.
//
// Walks are not stopped, but only the newest search's matches are delivered: a walk that ends
// after a newer search began, after cancel() (the field was emptied) or after the searcher
// went (with its screen) delivers nothing, whichever order the walks end in. Main thread only,
// but for the walk itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "people/QVPeopleSearch.h"
#include "people/QVPeopleSearchList.h"

namespace quelto {

template <class Item>
class QVPeopleSearcher {
public:
    using List = QVPeopleSearchList<Item>;
    using Items = typename List::Items;
    using EntryOf = std::function<QVPeopleSearch::Entry(Item&)>;
    using Deliver = std::function<void(Items matches)>;

    // The walks run on `walkQueue`; none: on the global queue.
    explicit QVPeopleSearcher(std::shared_ptr<DispatchQueue> walkQueue = nullptr) : walkQueue_(std::move(walkQueue)) {}

    // Starts a walk of `list` for the key of `text`; false, with nothing started and the
    // results shown left as they are, when the key is empty.
    bool search(std::string_view text, std::shared_ptr<const List> list, Deliver deliver) {
        std::string key = QVPeopleSearch::searchKey(text);
        if (key.empty() || !list) {
            return false;
        }
        walk(std::move(key), std::move(list), std::move(deliver));
        return true;
    }

    // The same for `items`, each offering `entryOf(item)`, read now.
    bool search(std::string_view text, Items items, const EntryOf& entryOf, Deliver deliver) {
        if (QVPeopleSearch::searchKey(text).empty()) {
            return false;
        }
        return search(text, List::make(std::move(items), entryOf), std::move(deliver));
    }

    // The walks under way deliver nothing.
    void cancel() { ++*generation_; }

private:
    void walk(std::string key, std::shared_ptr<const List> list, Deliver deliver) {
        const std::uint64_t generation = ++*generation_;
        DispatchQueue& walkQueue = walkQueue_ ? *walkQueue_ : DispatchQueue::global();
        walkQueue.async([weak = std::weak_ptr<std::uint64_t>(generation_), generation, key = std::move(key),
                         list = std::move(list), deliver = std::move(deliver)]() mutable {
            std::vector<std::size_t> found = list->matchingIndices(key);
            // The list goes back to the main thread with the answer, so its records are let
            // go there, not here.
            DispatchQueue::main().async([weak, generation, found = std::move(found), list = std::move(list),
                                         deliver = std::move(deliver)] {
                const auto current = weak.lock();
                if (!current || *current != generation) {
                    return;
                }
                Items matches;
                matches.reserve(found.size());
                for (const std::size_t index : found) {
                    matches.push_back(list->items()[index]);
                }
                deliver(std::move(matches));
            });
        });
    }

    std::shared_ptr<DispatchQueue> walkQueue_;
    std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace quelto
