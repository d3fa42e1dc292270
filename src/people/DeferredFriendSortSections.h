#pragma once
// The letter sections of a people list, sectioned when first read rather than when the list
// changed: a list may change many times before a screen shows it (the whole friend list is
// loaded at every start), and working out the letters is slow.
//
// The names are taken when it is made, on the thread that may read the people (the main
// thread for the people manager's shared records); the sections are those of the list as it
// was then, whoever reads them and whenever. The first reader, on any thread, builds them
// once; every reader gets the same list, which nobody changes after. The same holds for the
// list the local people search walks: the people in section order, by the same names.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "people/FriendSortSection.h"
#include "people/QVPeopleSearchList.h"

namespace quelto {

template <class Person>
class DeferredFriendSortSections {
public:
    // No people: no sections.
    DeferredFriendSortSections() = default;

    // `people` named by `nameOf(person)`, read now.
    template <class NameOf>
    DeferredFriendSortSections(std::vector<std::shared_ptr<Person>> people, NameOf nameOf)
        : people_(std::move(people)) {
        names_.reserve(people_.size());
        for (const auto& person : people_) {
            names_.push_back(nameOf(*person));
        }
    }

    DeferredFriendSortSections(const DeferredFriendSortSections&) = delete;
    DeferredFriendSortSections& operator=(const DeferredFriendSortSections&) = delete;

    // Never null.
    std::shared_ptr<const FriendSortSections<Person>> sections() const {
        std::call_once(built_, [this] {
            positions_ = sectionedPositions(names_);
            sections_ = makeFriendSortSections(people_, positions_);
        });
        return sections_;
    }

    // The people in section order, searched by their names; never null.
    std::shared_ptr<const QVPeopleSearchList<Person>> searchList() const {
        sections();
        std::call_once(searchListMade_, [this] {
            typename QVPeopleSearchList<Person>::Items people;
            std::vector<QVPeopleSearch::Entry> entries;
            people.reserve(people_.size());
            entries.reserve(people_.size());
            for (const auto& section : positions_) {
                for (const std::size_t index : section.second) {
                    people.push_back(people_[index]);
                    entries.push_back({names_[index], std::nullopt});
                }
            }
            searchList_ = std::make_shared<const QVPeopleSearchList<Person>>(std::move(people), std::move(entries));
        });
        return searchList_;
    }

private:
    std::vector<std::shared_ptr<Person>> people_;
    std::vector<std::optional<std::string>> names_;
    mutable std::once_flag built_;
    mutable SectionedPositions positions_;
    mutable std::shared_ptr<const FriendSortSections<Person>> sections_;
    mutable std::once_flag searchListMade_;
    mutable std::shared_ptr<const QVPeopleSearchList<Person>> searchList_;
};

}  // namespace quelto
