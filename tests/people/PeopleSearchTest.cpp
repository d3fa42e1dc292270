// The local people search: the rule as a table of names and keys, and the walks of one
// screen, whose late answers never replace a newer one's.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "people/QVPeopleSearch.h"
#include "people/QVPeopleSearcher.h"
#include "support/TestWorld.h"
#include "support/ThreadsAtOnce.h"

namespace quelto {
namespace {

struct SearchCase {
    const char* what;
    std::optional<std::string> text;
    std::optional<std::string> extra;
    std::string typed;
    bool found;
};

TEST(PeopleSearchTest, EntriesMatchByNamePinyinInitialsAndThenTheirExtraText) {
    const std::vector<SearchCase> cases = {
        {"the name itself", "张三", {}, "张", true},
        {"full pinyin", "张三", {}, "zhang", true},
        {"pinyin typed in capitals", "张三", {}, "ZHANG", true},
        {"inside the pinyin", "张三", {}, "angs", true},
        {"initials", "张三", {}, "zs", true},
        {"a space inside the key stays", "张三", {}, "z s", false},
        {"blanks around the key go", "张三", {}, "  zs\t", true},
        {"a surname's own reading", "曾小贤", {}, "zeng", true},
        {"latin names, any case", "Anna Lee", {}, "NA L", true},
        {"latin names by their letters", "Anna Lee", {}, "annal", true},
        {"only emoji: the plain name", "\U0001F600\U0001F431", {}, "\U0001F431", true},
        {"only emoji: nothing else", "\U0001F600\U0001F431", {}, "a", false},
        {"no name at all", std::nullopt, {}, "a", false},
        {"no name, the phone number", std::nullopt, "13800138000", "0013", true},
        {"a name that misses, the phone number", "张三", "13800138000", "8000", true},
        {"neither", "张三", "13800138000", "li", false},
    };
    for (const SearchCase& c : cases) {
        EXPECT_EQ(QVPeopleSearch::matches({c.text, c.extra}, QVPeopleSearch::searchKey(c.typed)), c.found) << c.what;
    }
}

TEST(PeopleSearchTest, KeysPinyinAndInitials) {
    EXPECT_EQ(QVPeopleSearch::searchKey("  Zhang\t"), "zhang");
    EXPECT_EQ(QVPeopleSearch::searchKey(" \t  "), "");
    EXPECT_EQ(QVPeopleSearch::pinyin("张三"), "ZHANGSAN");
    EXPECT_EQ(QVPeopleSearch::initials("张三"), "ZS");
    EXPECT_EQ(QVPeopleSearch::pinyin("小A张"), "XIAOAZHANG");
    EXPECT_EQ(QVPeopleSearch::initials("小A张"), "XAZ");
    EXPECT_EQ(QVPeopleSearch::pinyin("\U0001F600"), "");
    EXPECT_EQ(QVPeopleSearch::initials("\U0001F600张"), "Z") << "the halves of an emoji give nothing";
}

// Walks on many threads at once share the remembered syllables.
TEST(PeopleSearchTest, WalksOnManyThreadsAtOnceAgree) {
    const std::vector<QVPeopleSearch::Entry> entries = {{"张三", {}}, {"李四", {}}, {"王五", {}}, {"赵六", {}},
                                                        {"钱七", {}}, {"孙八", {}}, {"周九", {}}, {"吴十", {}}};
    std::atomic<int> agreed{0};
    testing::runOnThreadsAtOnce(8, [&](int thread) {
        const std::string key = thread % 2 == 0 ? "zs" : "si";
        const auto found = QVPeopleSearch::matchingIndices(entries, key);
        if (found == std::vector<std::size_t>{thread % 2 == 0 ? 0u : 1u}) {
            ++agreed;
        }
    });
    EXPECT_EQ(agreed.load(), 8);
}

struct Person {
    std::string name;
};

class PeopleSearcherTest : public testing::WorldTest {
protected:
    using Searcher = QVPeopleSearcher<Person>;

    static QVPeopleSearch::Entry nameOf(Person& person) { return {person.name, {}}; }

    // Starts a search that records what it delivers.
    bool searchFor(Searcher& searcher, const std::string& text) {
        return searcher.search(text, people, nameOf, [this](Searcher::Items matches) {
            std::vector<std::string> names;
            for (const auto& person : matches) {
                names.push_back(person->name);
            }
            delivered.push_back(names);
        });
    }

    // Every walk queued so far has ended and handed its answer to the main loop, which ran it.
    void finishWalks() {
        walks->sync([] {});
        while (world.loop().pump() > 0) {
        }
    }

    std::vector<std::shared_ptr<Person>> people = {std::make_shared<Person>(Person{"张三"}),
                                                   std::make_shared<Person>(Person{"李四"}),
                                                   std::make_shared<Person>(Person{"张小四"})};
    std::shared_ptr<DispatchQueue> walks = DispatchQueue::createSerial("test.people.search");
    std::vector<std::vector<std::string>> delivered;
};

TEST_F(PeopleSearcherTest, MatchesArriveOnTheMainThreadInListOrder) {
    Searcher searcher(walks);
    ASSERT_TRUE(searchFor(searcher, "Si"));
    EXPECT_TRUE(delivered.empty()) << "the walk runs off the main thread";
    finishWalks();
    EXPECT_EQ(delivered, (std::vector<std::vector<std::string>>{{"李四", "张小四"}}));
}

TEST_F(PeopleSearcherTest, AnEmptyKeyStartsNothing) {
    Searcher searcher(walks);
    EXPECT_FALSE(searchFor(searcher, "   "));
    finishWalks();
    EXPECT_TRUE(delivered.empty());
}

TEST_F(PeopleSearcherTest, OnlyTheNewestSearchIsDelivered) {
    Searcher searcher(walks);
    searchFor(searcher, "zhang");
    searchFor(searcher, "li");
    finishWalks();
    EXPECT_EQ(delivered, (std::vector<std::vector<std::string>>{{"李四"}}))
        << "the older walk ended first, but its answer came too late";
}

TEST_F(PeopleSearcherTest, ACancelledOrGoneSearcherDeliversNothing) {
    Searcher cancelled(walks);
    searchFor(cancelled, "zhang");
    cancelled.cancel();
    {
        Searcher gone(walks);
        searchFor(gone, "zhang");
    }
    finishWalks();
    EXPECT_TRUE(delivered.empty());
}

}  // namespace
}  // namespace quelto
