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
#include <utility>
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
// Forgets the remembered letters (at logout: the name starts are the last user's people's).
void forgetRememberedSectionLetters();
// The same letter, transliterated afresh on every call.
std::string transliteratedSectionTitle(const std::optional<std::string>& name);

// The index of a letter list ("A" to "Z", then "#"): the section a tapped index title shows is
// the first one whose title ranks at or after it, "#" after "Z"; none when no section does.
std::optional<std::size_t> sectionForIndexTitle(const std::vector<std::string>& sectionTitles,
                                                const std::string& title);

template <class Person>
std::optional<std::size_t> sectionForIndexTitle(const FriendSortSections<Person>& sections, const std::string& title) {
    std::vector<std::string> titles;
    titles.reserve(sections.size());
    for (const auto& section : sections) {
        titles.push_back(section.sectionTitle);
    }
    return sectionForIndexTitle(titles, title);
}

// The titles of a friend list's index down the right edge: "A" to "Z", then "#".
const std::vector<std::string>& friendIndexTitles();

// The sections of a list by its names: each section's title with the positions of the names
// in it, sorted by title with "#" last; positions keep their order inside a section.
using SectionedPositions = std::vector<std::pair<std::string, std::vector<std::size_t>>>;
SectionedPositions sectionedPositions(const std::vector<std::optional<std::string>>& names);

// `people` in sections by their names (`names[i]` is the name of `people[i]`), sorted by title
// with "#" last; people keep their order inside a section.
template <class Person>
std::shared_ptr<const FriendSortSections<Person>> makeFriendSortSections(
    const std::vector<std::shared_ptr<Person>>& people, const SectionedPositions& positions) {
    FriendSortSections<Person> sections;
    sections.reserve(positions.size());
    for (const auto& [title, indices] : positions) {
        FriendSortSection<Person>& section = sections.emplace_back();
        section.sectionTitle = title;
        section.sectionArray.reserve(indices.size());
        for (const std::size_t index : indices) {
            section.sectionArray.push_back(people[index]);
        }
    }
    return std::make_shared<const FriendSortSections<Person>>(std::move(sections));
}

template <class Person>
std::shared_ptr<const FriendSortSections<Person>> makeFriendSortSections(
    const std::vector<std::shared_ptr<Person>>& people,
    const std::vector<std::optional<std::string>>& names) {
    std::vector<std::optional<std::string>> named(names.begin(), names.begin() + std::min(names.size(), people.size()));
    return makeFriendSortSections(people, sectionedPositions(named));
}

}  // namespace quelto
