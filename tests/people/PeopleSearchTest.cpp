// The local people search: the rule as a table of names and keys, the texts remembered per
// name, the lists walked as snapshots, and the walks of one screen, whose late answers never
// replace a newer one's.

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "people/QVPeopleSearch.h"
#include "people/QVPeopleSearchList.h"
#include "people/QVPeopleSearcher.h"
#include "support/TestWorld.h"
#include "support/ThreadsAtOnce.h"

namespace quelto {
namespace {

// One row of the match table: `text` and `extra` make up the entry, `typed` is the raw input, and
// `what` is printed when the row fails.
struct SearchCase {
    const char* what;
    std::optional<std::string> text;
    std::optional<std::string> extra;
    std::string typed;
    bool found;
};

TEST(PeopleSearchTest, EntriesMatchByNamePinyinInitialsAndThenTheirExtraText) {
    // Some rows hit across borders: "angs" lies over both syllables of "zhangsan", "annal" over
    // the space that is dropped from "Anna Lee", and "0013" begins at the fourth digit of the
    // phone number. The 万俟卨 rows show that a two-character surname is read as a unit, so "moqi"
    // hits and "wan" does not.
    const std::vector<SearchCase> cases = {
        {"the name itself", "张三", {}, "张", true},
        {"full pinyin", "张三", {}, "zhang", true},
        {"pinyin typed in capitals", "张三", {}, "ZHANG", true},
        {"inside the pinyin", "张三", {}, "angs", true},
        {"initials", "张三", {}, "zs", true},
        {"a space inside the key stays", "张三", {}, "z s", false},
        {"blanks around the key go", "张三", {}, "  zs\t", true},
        {"an empty key finds nothing", "张三", {}, "", false},
        {"a blank key finds nothing", "张三", {}, " \t ", false},
        {"a surname's own reading", "曾小贤", {}, "zeng", true},
        {"not the common reading of a surname", "曾小贤", {}, "ceng", false},
        {"a surname's initial", "单雄信", {}, "sxx", true},
        {"a two-character surname read together", "万俟卨", {}, "moqi", true},
        {"its initials", "万俟卨", {}, "mqx", true},
        {"another two-character surname", "尉迟恭", {}, "yuchigong", true},
        {"the first character alone reads otherwise", "万俟卨", {}, "wan", false},
        {"latin names, any case", "Anna Lee", {}, "NA L", true},
        {"latin names by their letters", "Anna Lee", {}, "annal", true},
        {"latin inside a chinese name", "小A张", {}, "xiaoazhang", true},
        {"and its initials", "小A张", {}, "xaz", true},
        {"digits stay in the pinyin", "王5", {}, "wang5", true},
        {"only emoji: the plain name", "\U0001F600\U0001F431", {}, "\U0001F431", true},
        {"only emoji: nothing else", "\U0001F600\U0001F431", {}, "a", false},
        {"no name at all", std::nullopt, {}, "a", false},
        {"no name, the phone number", std::nullopt, "13800138000", "0013", true},
        {"a name that misses, the phone number", "张三", "13800138000", "8000", true},
        {"neither", "张三", "13800138000", "li", false},
    };
    for (const SearchCase& c : cases) {
        // The typed text goes through searchKey first, so trimming and case are tested together
        // with matching: "  zs\t" arrives as "zs", while "z s" keeps its inner space and misses.
        EXPECT_EQ(QVPeopleSearch::matches(QVPeopleSearch::Entry{c.text, c.extra}, QVPeopleSearch::searchKey(c.typed)),
                  c.found)
            << c.what;
    }
}

// pinyin and initials answer in capitals, whereas keys come out in small letters. The texts
// remembered by textsOf in the next test are in small letters too, which is the form a key is
// compared with.
TEST(PeopleSearchTest, KeysPinyinAndInitials) {
    EXPECT_EQ(QVPeopleSearch::searchKey("  Zhang\t"), "zhang");
    EXPECT_EQ(QVPeopleSearch::searchKey(" \t  "), "");
    EXPECT_EQ(QVPeopleSearch::pinyin("张三"), "ZHANGSAN");
    EXPECT_EQ(QVPeopleSearch::initials("张三"), "ZS");
    EXPECT_EQ(QVPeopleSearch::pinyin("万俟"), "MOQI");
    EXPECT_EQ(QVPeopleSearch::initials("尉迟恭"), "YCG");
    EXPECT_EQ(QVPeopleSearch::pinyin("小A张"), "XIAOAZHANG");
    EXPECT_EQ(QVPeopleSearch::initials("小A张"), "XAZ");
    EXPECT_EQ(QVPeopleSearch::pinyin("\U0001F600"), "");
    EXPECT_EQ(QVPeopleSearch::initials("\U0001F600张"), "Z") << "the halves of an emoji give nothing";
}

// A name is converted once, however many lists and searches meet it.
TEST(PeopleSearchTest, TheTextsOfANameAreWorkedOutOnce) {
    const auto first = QVPeopleSearch::textsOf("欧阳修");
    EXPECT_EQ(first->pinyin, "ouyangxiu");
    EXPECT_EQ(first->initials, "oyx");
    EXPECT_EQ(QVPeopleSearch::textsOf("欧阳修"), first);

    auto people = std::vector<std::shared_ptr<std::string>>{std::make_shared<std::string>("欧阳修")};
    const auto list = QVPeopleSearchList<std::string>::make(
        people, [](std::string& name) { return QVPeopleSearch::Entry{name, std::nullopt}; });
    // The list was given a name already met by the direct call above, so both ways in must reach
    // the same remembered texts.
    EXPECT_EQ(list->prepared().front().texts, first);
    // Comparing addresses shows that the second call returns the entries built by the first, not
    // an equal set made anew.
    EXPECT_EQ(&list->prepared(), &list->prepared()) << "a list prepares its entries once";
}

// Lists made and walked on many threads at once share the remembered readings and names.
TEST(PeopleSearchTest, ListsWalkedOnManyThreadsAtOnceAgree) {
    std::vector<std::shared_ptr<std::string>> names;
    // Four surnames with 50 names apiece, stored surname by surname: 张 takes indices 0 to 49 and 李
    // 50 to 99. The checks on the found indices rely on this order.
    for (const char* surname : {"张", "李", "王", "赵"}) {
        for (int index = 0; index < 50; ++index) {
            names.push_back(std::make_shared<std::string>(surname + std::string("同时") + std::to_string(index)));
        }
    }
    // The threads count their agreement here and the test thread asserts once at the end. It is
    // atomic because eight threads may add to it at the same time.
    std::atomic<int> agreed{0};
    testing::runOnThreadsAtOnce(8, [&](int thread) {
        // Each its own list, as each screen makes one: the names' texts come from the shared memory.
        const auto list = QVPeopleSearchList<std::string>::make(
            names, [](std::string& name) { return QVPeopleSearch::Entry{name, std::nullopt}; });
        // Even threads look for 张 and odd ones for 李, so different keys run side by side. The
        // final "t" comes from 同, which ties the key to the surname before it: "lit" hits
        // "litongshi0" and none of the other three surnames.
        const auto found = list->matchingIndices(thread % 2 == 0 ? "zhangt" : "lit");
        if (found.size() == 50 && found.front() == (thread % 2 == 0 ? 0u : 50u)) {
            ++agreed;
        }
    });
    EXPECT_EQ(agreed.load(), 8);
}

// A list item whose name a test can change after a search has started.
struct Person {
    std::string name;
};

// A walk queue whose tasks run only when the test says, in the order it chooses.
class HeldQueue final : public DispatchQueue {
public:
    // Reads the clock of the current AppContext, so a context must exist first. The fixture below
    // meets this because its WorldTest base is built before its members.
    HeldQueue() : DispatchQueue("test.people.held", AppContext::current().clock()) {}
    // Stores the task without running it, newest at the back, so a search stays unfinished until a
    // test runs its walk.
    void async(Task task) override { tasks.push_back(std::move(task)); }
    // Needs a queued task, since back() on an empty deque is undefined. The task leaves the deque
    // before it runs, so one that queues another finds the deque in order.
    void runNewest() {
        Task task = std::move(tasks.back());
        tasks.pop_back();
        task();
    }
    // Takes the walk that was queued first, under the same precondition as runNewest.
    void runOldest() {
        Task task = std::move(tasks.front());
        tasks.pop_front();
        task();
    }
    std::deque<Task> tasks;
};

class PeopleSearcherTest : public testing::WorldTest {
protected:
    using Searcher = QVPeopleSearcher<Person>;

    // Gives no extra text, so matches in these tests come from the name alone.
    static QVPeopleSearch::Entry nameOf(Person& person) { return {person.name, {}}; }

    // Starts a search that records what it delivers.
    bool searchFor(Searcher& searcher, const std::string& text) {
        // Returns what search returns, which is false when the key is blank. The callback adds one
        // list of names per answer, so the size of `delivered` tells how many answers got through.
        return searcher.search(text, people, nameOf, [this](Searcher::Items matches) {
            std::vector<std::string> names;
            for (const auto& person : matches) {
                names.push_back(person->name);
            }
            delivered.push_back(names);
        });
    }

    void pumpMain() {
        // Goes on until a pump reports nothing run, so work posted by a task in one turn is also
        // done before the checks.
        while (world.loop().pump() > 0) {
        }
    }

    // Chosen so that keys overlap: "zhang" finds the first and third, "si" the second and third,
    // and "li" the second alone.
    std::vector<std::shared_ptr<Person>> people = {std::make_shared<Person>(Person{"张三"}),
                                                   std::make_shared<Person>(Person{"李四"}),
                                                   std::make_shared<Person>(Person{"张小四"})};
    // Shared with the searchers, which queue their walks here while the test decides when they
    // run.
    std::shared_ptr<HeldQueue> walks = std::make_shared<HeldQueue>();
    std::vector<std::vector<std::string>> delivered;
};

TEST_F(PeopleSearcherTest, MatchesArriveOnTheMainThreadInListOrder) {
    Searcher searcher(walks);
    ASSERT_TRUE(searchFor(searcher, "Si"));
    // The walk ends here on the test's own thread, yet its answer is posted to the main loop and
    // so needs the pump below.
    walks->runOldest();
    EXPECT_TRUE(delivered.empty()) << "the answer waits for the main thread";
    pumpMain();
    EXPECT_EQ(delivered, (std::vector<std::vector<std::string>>{{"李四", "张小四"}}));
}

TEST_F(PeopleSearcherTest, AnEmptyKeyStartsNothing) {
    Searcher searcher(walks);
    // Blanks are trimmed to an empty key, so the search reports false and queues no walk.
    EXPECT_FALSE(searchFor(searcher, "   "));
    EXPECT_TRUE(walks->tasks.empty());
}

// Walks end in any order; the newer key's matches stay whichever ends last.
TEST_F(PeopleSearcherTest, AnOlderSearchThatEndsLastDoesNotReplaceTheNewerMatches) {
    // Both orders expect one delivery. With the newest walk first, the "zhang" walk ends after 李四
    // has been delivered; with the oldest first, it ends while "li" is already the current search.
    // Either way its answer is dropped.
    for (const bool oldestLast : {true, false}) {
        SCOPED_TRACE(oldestLast);
        delivered.clear();
        Searcher searcher(walks);
        searchFor(searcher, "zhang");
        searchFor(searcher, "li");
        if (oldestLast) {
            walks->runNewest();
            // Delivers the newer answer before the older walk ends, so the late one meets matches
            // that are already in place.
            pumpMain();
            walks->runOldest();
        } else {
            walks->runOldest();
            walks->runNewest();
        }
        pumpMain();
        EXPECT_EQ(delivered, (std::vector<std::vector<std::string>>{{"李四"}}));
    }
}

TEST_F(PeopleSearcherTest, ACancelledOrGoneSearcherDeliversNothing) {
    Searcher cancelled(walks);
    searchFor(cancelled, "zhang");
    cancelled.cancel();
    {
        // This searcher is destroyed at the closing brace while its walk is still queued, so the
        // walk must cope with its searcher being gone.
        Searcher gone(walks);
        searchFor(gone, "zhang");
    }
    // Runs both held walks to their end, so an empty `delivered` means that their answers were
    // dropped, not that they were still waiting.
    while (!walks->tasks.empty()) {
        walks->runOldest();
    }
    pumpMain();
    EXPECT_TRUE(delivered.empty());
}

// The names are read when the list is made; a rename meanwhile does not reach the walk.
TEST_F(PeopleSearcherTest, AWalkReadsTheNamesOfItsList) {
    Searcher searcher(walks);
    searchFor(searcher, "zhang");
    // The list is made by now but its walk is still held. "Bob" does not match "zhang", so finding
    // two people proves that the earlier name was used.
    people[0]->name = "Bob";
    walks->runOldest();
    pumpMain();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered.front().size(), 2u) << "both 张 matched by the names they had";
}

}  // namespace
}  // namespace quelto
