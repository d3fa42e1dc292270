#pragma once
// The letter index beside a sectioned people or group list: the letters "A" to "Z" and "#",
// and the section a touched entry shows, which is the section of that letter or, when there
// is none, the next one there is ("#" after "Z"); past the last, the list stays where it is.

#include <cstddef>
#include <string>
#include <vector>

#include "people/FriendSortSection.h"
#include "ui/UITableView.h"

namespace quelto {

class LetterIndex {
public:
    // "A" to "Z", then "#".
    static const std::vector<std::string>& letters();

    template <class Person>
    static std::size_t sectionFor(const FriendSortSections<Person>& sections, const std::string& title,
                                  const UITableView& tableView) {
        std::vector<std::string> titles;
        titles.reserve(sections.size());
        for (const auto& section : sections) {
            titles.push_back(section.sectionTitle);
        }
        return sectionFor(titles, title, tableView);
    }

    static std::size_t sectionFor(const std::vector<std::string>& sectionTitles, const std::string& title,
                                  const UITableView& tableView);
};

}  // namespace quelto
