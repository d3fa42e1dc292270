#pragma once
// A list as the local people search walks it (QVPeopleSearch.h): the items, in the order their
// matches are shown, and what each offers the search, taken when the list is made (on the main
// thread, where records are read). The names' texts (pinyin, initials) are looked up at the
// first walk, on the walking thread, once for the list however often it is searched.
//
// Nobody changes a list after it was made, so any thread may walk it while the records it
// was made from change.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "people/QVPeopleSearch.h"

namespace quelto {

template <class Item>
class QVPeopleSearchList {
public:
    using Items = std::vector<std::shared_ptr<Item>>;

    // `entries[i]` is what `items[i]` offers the search.
    QVPeopleSearchList(Items items, std::vector<QVPeopleSearch::Entry> entries)
        : items_(std::move(items)), entries_(std::move(entries)) {
        entries_.resize(items_.size());
    }

    // `items` offering `entryOf(item)` each (an absent item offers nothing).
    template <class EntryOf>
    static std::shared_ptr<const QVPeopleSearchList> make(Items items, const EntryOf& entryOf) {
        std::vector<QVPeopleSearch::Entry> entries;
        entries.reserve(items.size());
        for (const auto& item : items) {
            entries.push_back(item ? entryOf(*item) : QVPeopleSearch::Entry{});
        }
        return std::make_shared<const QVPeopleSearchList>(std::move(items), std::move(entries));
    }

    QVPeopleSearchList(const QVPeopleSearchList&) = delete;
    QVPeopleSearchList& operator=(const QVPeopleSearchList&) = delete;

    const Items& items() const { return items_; }

    // The entries ready for walks; the first caller, on any thread, prepares them.
    const std::vector<QVPeopleSearch::Prepared>& prepared() const {
        std::call_once(preparedOnce_, [this] {
            prepared_.reserve(entries_.size());
            for (const QVPeopleSearch::Entry& entry : entries_) {
                prepared_.push_back(QVPeopleSearch::prepare(entry));
            }
            entries_ = {};
        });
        return prepared_;
    }

    // The positions of the items that match `key` (as QVPeopleSearch::searchKey gives it).
    std::vector<std::size_t> matchingIndices(const std::string& key) const {
        return QVPeopleSearch::matchingIndices(prepared(), key);
    }

private:
    Items items_;
    mutable std::vector<QVPeopleSearch::Entry> entries_;
    mutable std::once_flag preparedOnce_;
    mutable std::vector<QVPeopleSearch::Prepared> prepared_;
};

}  // namespace quelto
