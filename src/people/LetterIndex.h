#pragma once
// The letter index beside a sectioned people or group list: the letters "A" to "Z" and "#",
// and the section a touched entry shows, which is the section of that letter or, when there
// is none, the next one there is ("#" after "Z"); past the last, the list stays where it is.
// Also what such a list's table asks of its sections: a row's record, a section's rows, and
// the header that shows a section's letter. Main thread only for the views.

#include <cstddef>
#include <memory>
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

    // The record at a row; null outside the sections.
    template <class Person>
    static std::shared_ptr<Person> recordAt(const FriendSortSections<Person>& sections, NSIndexPath indexPath) {
        if (indexPath.section >= sections.size() || indexPath.row >= sections[indexPath.section].sectionArray.size()) {
            return nullptr;
        }
        return sections[indexPath.section].sectionArray[indexPath.row];
    }
    template <class Person>
    static std::size_t rowsIn(const FriendSortSections<Person>& sections, std::size_t section) {
        return section < sections.size() ? sections[section].sectionArray.size() : 0;
    }

    // A section's header: its letter 6 pt from the left in 14 pt dark grey on `background`.
    static std::shared_ptr<UIView> headerView(const std::string& title, double width, double height,
                                              const UIColor& background);
};

}  // namespace quelto
