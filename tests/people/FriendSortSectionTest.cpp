/*
 * Checks how people are sorted into letter sections by name, first for single names and then for
 * whole lists. The title tests take transliteratedSectionTitle as the reference and require
 * friendSectionTitle to agree with it, on repeated calls and with several threads asking at once.
 * The list tests build DeferredFriendSortSections from people and a function that reads a name,
 * then rename people before the first read, so the result shows which names were used. Later reads
 * are compared by pointer, because they must hand out the object the first read built.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "people/DeferredFriendSortSections.h"
#include "people/FriendSortSection.h"
#include "support/ThreadsAtOnce.h"

namespace quelto {
namespace {

// Names whose letter hangs on the second character, on how the text breaks, or on nothing.
const std::vector<std::optional<std::string>>& namesToSection() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The last two entries tell an empty name from no name at all. The literal split before its A
    // needs the split: a hex escape takes every hex digit after it, A included.
    static const std::vector<std::optional<std::string>> names = {
        "曾小明", "曾", "单田芳", "解放", "尉迟恭", "万俟卨", "万俟", "万三", "万 俟", "令狐冲", "令",
        "澹台灭明", "澹", "长孙无忌", "长", "欧阳修", "阿姨", "𠀀𠀁", "apple", "Zoe", "Ｚｏｅ", "Ångström",
        "ǎi", "3M", " Bob", "😀", "😀a", "\xe6\x9b", "\xe6\x9b\xbe\xff", "\xf0\x9f\x98" "A", "\xff\xfe\xfd",
        std::string(1000, 'x'), "", std::nullopt,
    };
    return names;
}

std::string nameOrNone(const std::optional<std::string>& name) { return name.value_or("(none)"); }

TEST(FriendSectionTitleTest, RememberedLettersAreTheTransliteratedOnes) {
    for (const auto& name : namesToSection()) {
        const std::string transliterated = transliteratedSectionTitle(name);
        // The first call may work the letter out, the second finds it remembered.
        EXPECT_EQ(friendSectionTitle(name), transliterated) << nameOrNone(name);
        EXPECT_EQ(friendSectionTitle(name), transliterated) << nameOrNone(name);
    }
}

// A CJK character from the block most Chinese names are written in, as UTF-8.
std::string hanCharacter(int offset) {
    // The three-byte form below fits only U+0800 to U+FFFF, so the offset has to stay small; the
    // tests go up to 1393. Offset 1000 gives U+51E8, written as the bytes E5 87 A8.
    const char32_t code = U'\u4e00' + static_cast<char32_t>(offset);
    return {static_cast<char>(0xe0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3f)),
            static_cast<char>(0x80 | (code & 0x3f))};
}

TEST(FriendSectionTitleTest, ThreadsWorkingOutLettersAtOnceGetTheTransliteratedOnes) {
    constexpr int kThreads = 8;
    constexpr int kOwnNames = 40;
    // Each thread has names of its own, so they all add letters at the same time, and the
    // common names, so they also look up what others add.
    std::vector<std::vector<std::optional<std::string>>> names(kThreads, namesToSection());
    for (int thread = 0; thread < kThreads; ++thread) {
        for (int own = 0; own < kOwnNames; ++own) {
            // The ranges of two threads never meet: thread 0 takes offsets 1000 to 1039, thread 7
            // takes 1280 to 1319.
            names[thread].push_back(hanCharacter(1000 + thread * kOwnNames + own) + "明");
        }
    }
    std::vector<std::vector<std::string>> expected(kThreads);
    for (int thread = 0; thread < kThreads; ++thread) {
        for (const auto& name : names[thread]) {
            expected[thread].push_back(transliteratedSectionTitle(name));
        }
    }
    // Atomic because all threads add to it; everything else they share in this test is filled in
    // beforehand and only read.
    std::atomic<int> wrong{0};
    testing::runOnThreadsAtOnce(kThreads, [&](int thread) {
        for (std::size_t index = 0; index < names[thread].size(); ++index) {
            wrong += friendSectionTitle(names[thread][index]) == expected[thread][index] ? 0 : 1;
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}

struct Named {
    std::optional<std::string> name;
};

using NamedSections = DeferredFriendSortSections<Named>;

std::vector<std::shared_ptr<Named>> namedPeople(const std::vector<std::string>& names) {
    std::vector<std::shared_ptr<Named>> people;
    for (const auto& name : names) {
        people.push_back(std::make_shared<Named>(Named{name}));
    }
    return people;
}

// Title and names of each section.
std::vector<std::pair<std::string, std::vector<std::string>>> describe(
    const FriendSortSections<Named>& sections) {
    // Two separate builds hold different person objects, so they can be compared only by titles
    // and names, not by pointer.
    std::vector<std::pair<std::string, std::vector<std::string>>> described;
    for (const auto& section : sections) {
        described.emplace_back(section.sectionTitle, std::vector<std::string>{});
        for (const auto& person : section.sectionArray) {
            described.back().second.push_back(person->name.value_or("-"));
        }
    }
    return described;
}

TEST(DeferredFriendSortSectionsTest, SectionsShowTheNamesTheyWereMadeWith) {
    const auto people = namedPeople({"张三", "3M", "apple", "曾小明"});
    // By the present names the first person would move to B and the third to #, leaving no section
    // A, so the expectations below hold only for the names read at construction.
    const NamedSections deferred(people, [](const Named& person) { return person.name; });
    // Renamed after the list was given, before anyone read the sections.
    people[0]->name = "bob";
    people[2]->name = "#1";

    const auto sections = deferred.sections();
    ASSERT_EQ(sections->size(), 3u);
    EXPECT_EQ((*sections)[0].sectionTitle, "A");
    EXPECT_EQ((*sections)[0].sectionArray, std::vector<std::shared_ptr<Named>>{people[2]});
    EXPECT_EQ((*sections)[1].sectionTitle, "Z");
    // Both fall under Z and keep the order of the given list.
    EXPECT_EQ((*sections)[1].sectionArray, (std::vector<std::shared_ptr<Named>>{people[0], people[3]}));
    EXPECT_EQ((*sections)[2].sectionTitle, "#");
    EXPECT_EQ((*sections)[2].sectionArray, std::vector<std::shared_ptr<Named>>{people[1]});
    EXPECT_EQ(deferred.sections(), sections);
    EXPECT_TRUE(NamedSections().sections()->empty());
}

// The search walks the people in the order the sections show them, by the same names.
TEST(DeferredFriendSortSectionsTest, TheSearchListFollowsTheSectionsAndTheirNames) {
    const auto people = namedPeople({"张三", "3M", "apple", "曾小明"});
    const NamedSections deferred(people, [](const Named& person) { return person.name; });
    people[2]->name = "zebra";

    const auto list = deferred.searchList();
    EXPECT_EQ(list->items(), (std::vector<std::shared_ptr<Named>>{people[2], people[0], people[3], people[1]}));
    EXPECT_EQ(list->matchingIndices("app"), std::vector<std::size_t>{0}) << "by the name it had";
    // The indices are positions in items(), not in the list given: 曾小明 was given fourth but is
    // shown third, hence 2.
    EXPECT_EQ(list->matchingIndices("zxm"), std::vector<std::size_t>{2});
    EXPECT_EQ(deferred.searchList(), list);
    EXPECT_TRUE(NamedSections().searchList()->items().empty());
}

TEST(DeferredFriendSortSectionsTest, FirstReadersOnSeveralThreadsShareOneBuild) {
    constexpr int kThreads = 8;
    std::vector<std::string> names;
    for (int index = 0; index < 200; ++index) {
        names.push_back(hanCharacter(index * 7) + "name " + std::to_string(index));
    }
    const NamedSections deferred(namedPeople(names), [](const Named& person) { return person.name; });
    // One slot for each thread, sized up front, so no two threads write the same element.
    std::vector<std::shared_ptr<const FriendSortSections<Named>>> read(kThreads);
    testing::runOnThreadsAtOnce(kThreads, [&](int thread) { read[thread] = deferred.sections(); });

    const NamedSections again(namedPeople(names), [](const Named& person) { return person.name; });
    for (const auto& sections : read) {
        EXPECT_EQ(sections, read.front());
    }
    EXPECT_EQ(describe(*read.front()), describe(*again.sections()));
}

}  // namespace
}  // namespace quelto
