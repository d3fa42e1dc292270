#pragma once
// One letter section of a people list: "A" to "Z" by the first pinyin letter of a name, "#"
// for everything else. Friends and official accounts are sectioned alike.
//
// A section list is built whole and then published; nobody changes one after that, so a
// reader on any thread may keep and walk the one it got.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quelto {

template <class Person>
class FriendSortSection {
public:
    std::string sectionTitle;                         // "A" to "Z", or "#"
    std::vector<std::shared_ptr<Person>> sectionArray;  // in the order of the sectioned list
};

template <class Person>
using FriendSortSections = std::vector<FriendSortSection<Person>>;

// The name's section letter: the first letter of its pinyin ("Han-Latin/Names", so a surname
// gets its surname reading: 曾 is Z, not C), upper-cased; "#" for an empty or absent name and
// for a first character outside A to Z. The letter of each name start is worked out once and
// remembered; safe on any thread.
std::string friendSectionTitle(const std::optional<std::string>& name);
// The same letter, transliterated afresh on every call.
std::string transliteratedSectionTitle(const std::optional<std::string>& name);

// The index of a letter list ("A" to "Z", then "#"): the section a tapped index title shows is
// the first one whose title ranks at or after it, "#" after "Z"; none when no section does.
std::optional<std::size_t> sectionForIndexTitle(const std::vector<std::string>& sectionTitles,
                                                const std::string& title);

// `people` in sections by their names (`names[i]` is the name of `people[i]`), sorted by title
// with "#" last; people keep their order inside a section.
template <class Person>
std::shared_ptr<const FriendSortSections<Person>> makeFriendSortSections(
    const std::vector<std::shared_ptr<Person>>& people,
    const std::vector<std::optional<std::string>>& names) {
    FriendSortSections<Person> sections;
    for (std::size_t index = 0; index < people.size() && index < names.size(); ++index) {
        const std::shared_ptr<Person>& person = people[index];
        const std::string title = friendSectionTitle(names[index]);
        auto section = std::find_if(sections.begin(), sections.end(),
                                    [&](const auto& s) { return s.sectionTitle == title; });
        if (section == sections.end()) {
            sections.push_back({title, {}});
            section = sections.end() - 1;
        }
        section->sectionArray.push_back(person);
    }
    std::sort(sections.begin(), sections.end(),
              [](const auto& a, const auto& b) { return a.sectionTitle < b.sectionTitle; });
    if (!sections.empty() && sections.front().sectionTitle == "#") {
        std::rotate(sections.begin(), sections.begin() + 1, sections.end());
    }
    return std::make_shared<const FriendSortSections<Person>>(std::move(sections));
}

}  // namespace quelto
