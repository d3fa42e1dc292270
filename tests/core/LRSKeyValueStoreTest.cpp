/*
 * Checks a key-value store that keeps rows of id, JSON value and creation time in named tables of
 * an SQLite file. The tests work mostly on table "t", made before each of them, and read rows back
 * in store order, so order is checked along with content. Time comes from the test world's clock,
 * which moves when a test advances it. Where a row is needed that the store itself would not
 * write, a test closes the store, inserts the row through sqlite3 and opens the file again.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <limits>
#include <map>
#include <random>
#include <span>

#include <nlohmann/json.hpp>

#include "core/LRSKeyValueItem.h"
#include "core/LRSKeyValueStore.h"
#include "support/TestWorld.h"
#include "support/ThreadsAtOnce.h"

using namespace std::chrono_literals;

namespace quelto {
namespace {

class LRSKeyValueStoreTest : public testing::WorldTest {
protected:
    // Declared before the store because members are built in declaration order and the store opens
    // this path.
    std::filesystem::path file = world.homeRoot() / "store.db";
    LRSKeyValueStore store{file};

    void SetUp() override { store.createTableWithName("t"); }

    // Keeps the order of the items, so comparing the result checks the sequence and not just which
    // rows exist.
    std::vector<std::string> ids(const std::vector<LRSKeyValueItem>& items) {
        std::vector<std::string> result;
        for (const auto& item : items) {
            result.push_back(item.itemId);
        }
        return result;
    }

    // Row i gets id "i" and value "vi", so putRows(3) adds "0", "1" and "2" in that order and an
    // id doubles as the row's position in an empty table.
    void putRows(int count) {
        for (int i = 0; i < count; ++i) {
            store.putString("v" + std::to_string(i), std::to_string(i), "t");
        }
    }
};

TEST_F(LRSKeyValueStoreTest, PutMovesARowToTheEndWithTheLaterTimeAndUpdateKeepsBoth) {
    store.putString("a1", "a", "t");
    // Moves the clock between the writes so that their times differ and a kept or renewed time can
    // be told apart.
    world.clock().advance(10s);
    store.putString("b", "b", "t");
    world.clock().advance(10s);
    const Date secondPut = world.context().clock().now();
    store.putString("a2", "a", "t");

    auto items = store.getAllItemsFromTable("t");
    // "a" was written first, but its second put moved it behind "b".
    EXPECT_EQ(ids(items), (std::vector<std::string>{"b", "a"}));
    // A string is stored inside a one-element array, which is the form the raw item shows;
    // getStringById unwraps it.
    EXPECT_EQ(items[1].itemObject, nlohmann::json::array({"a2"}));
    EXPECT_NEAR(std::chrono::duration<double>(items[1].createdTime - secondPut).count(), 0, 1e-3);

    const Date bTime = items[0].createdTime;
    world.clock().advance(10s);
    store.updateString("b2", "b", "t");
    // Updating an id that does not exist adds no row, as the count of 2 below confirms.
    store.updateString("ghost", "missing", "t");
    items = store.getAllItemsFromTable("t");
    EXPECT_EQ(ids(items), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(store.getStringById("b", "t"), "b2");
    // The clock moved 10 seconds before the update, so an equal time means that updating left it
    // alone.
    EXPECT_EQ(items[0].createdTime, bTime);
    EXPECT_EQ(store.getAllItemsCountFromTable("t"), 2);
}

TEST_F(LRSKeyValueStoreTest, RangedReadArithmetic) {
    putRows(15);
    // Begin and end are row positions counted from 0, both included, so the number of rows asked
    // for is end - begin + 1. {0, 2} gives three rows. {10, 29} asks for twenty and gets the five
    // that are left of fifteen. {5, 4} asks for none.
    struct Case {
        std::int64_t begin;
        std::int64_t end;
        std::vector<std::string> expected;
    } cases[] = {
        {10, 29, {"10", "11", "12", "13", "14"}},
        {0, 2, {"0", "1", "2"}},
        {5, 4, {}},    // end = begin - 1
        {0, -1, {}},
        {13, 5, {"13", "14"}},  // a negative limit has no upper bound
        {20, 30, {}},
    };
    const std::vector<std::string> all = ids(store.getAllItemsFromTable("t"));
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    // Ends of the int64 range, where end - begin + 1 does not fit. From 0 to the largest value the
    // count would be one too many for int64, and the result must still be every row. A negative
    // begin reads from the first row, and a begin past the last row gives nothing whatever the end
    // is.
    const Case extremes[] = {
        {0, most, all},  // the count would overflow
        {-1, most, all},
        {least, most, all},
        {13, least, {"13", "14"}},
        {most, least, {}},
        {most, most, {}},
    };
    // Spans let one loop run over two arrays of different lengths.
    for (const auto& table : {std::span<const Case>(cases), std::span<const Case>(extremes)}) {
        for (const Case& c : table) {
            EXPECT_EQ(ids(store.getLastItemsFromTable("t", c.begin, c.end)), c.expected)
                << c.begin << ".." << c.end;
        }
    }
}

TEST_F(LRSKeyValueStoreTest, ValueFormsAndUndecodableRows) {
    store.putObject({{"name", "x"}}, "dict", "t");
    store.putNumber(7, "number", "t");
    // Asking for a value in another form than it was stored in gives nothing, not a converted
    // text.
    EXPECT_EQ(store.getStringById("dict", "t"), std::nullopt);
    EXPECT_EQ(store.getObjectById("dict", "t"), (nlohmann::json{{"name", "x"}}));
    EXPECT_EQ(store.getNumberById("number", "t"), nlohmann::json(7));
    EXPECT_EQ(store.getStringById("number", "t"), std::nullopt);
    // Putting an absent string stores no row, which the count of three items further down also
    // relies on.
    store.putString(std::nullopt, "nothing", "t");
    EXPECT_EQ(store.getObjectById("nothing", "t"), std::nullopt);

    // The store is closed first, so the raw connection has the file to itself while it inserts a
    // row whose value is not JSON.
    store.close();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "INSERT INTO t VALUES ('broken', '[not json', '0')", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    LRSKeyValueStore reopened(file);
    // The two ways of reading treat such a row differently: by id it is not found, while the full
    // list keeps it with its raw text as a string.
    EXPECT_EQ(reopened.getLRSKeyValueItemById("broken", "t"), std::nullopt);
    auto items = reopened.getAllItemsFromTable("t");
    // The rows are "dict", "number" and "broken"; "nothing" was never stored.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].itemObject, "[not json");
}

TEST_F(LRSKeyValueStoreTest, DamagedTimesDeepValuesAndBrokenTextAreSafe) {
    // The byte 80 cannot start a UTF-8 character, so it comes back as U+FFFD between the two
    // letters that surround it.
    store.putString("a\x80z", "broken", "t");
    EXPECT_EQ(store.getStringById("broken", "t"), "a\uFFFDz");

    store.close();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    // 100000 nested arrays are valid JSON, but a parser that recurses once per level could run out
    // of stack on them.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The times 1e308 and -1e308 are finite doubles, so SQLite stores them as they are and the
    // limit has to be applied on reading.
    sqlite3_exec(raw,
                 ("INSERT INTO t VALUES ('late', '[1]', 1e308), ('early', '[2]', -1e308), "
                  "('deep', '" + deep + "', 0)").c_str(),
                 nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    LRSKeyValueStore reopened(file);
    // A time no Date holds reads as 1970; a value nested too deep does not read at all.
    EXPECT_EQ(reopened.getLRSKeyValueItemById("late", "t")->createdTime, Date{});
    EXPECT_EQ(reopened.getLRSKeyValueItemById("early", "t")->createdTime, Date{});
    EXPECT_EQ(reopened.getObjectById("deep", "t"), std::nullopt);
    const auto items = reopened.getAllItemsFromTable("t");
    // In store order these are "broken", "late", "early" and "deep", so the items checked below
    // are "late" and "deep".
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].createdTime, Date{});
    // As with the row that is not JSON, the list still returns the value as raw text.
    EXPECT_EQ(items[3].itemObject, deep);
}

TEST_F(LRSKeyValueStoreTest, CountsAndMissingOrDroppedTables) {
    store.createTableWithName("empty");
    EXPECT_EQ(store.getAllItemsCountFromTable("empty"), 0);
    // The count tells a table that does not exist (no value) from one that is empty (0). The list
    // of items is empty in both cases.
    EXPECT_EQ(store.getAllItemsCountFromTable("missing"), std::nullopt);
    EXPECT_TRUE(store.getAllItemsFromTable("missing").empty());

    store.deleteTable("empty");
    // Writing to a dropped table does not bring it back; it has to be created again before it
    // takes rows.
    store.putString("lost", "x", "empty");
    EXPECT_EQ(store.getAllItemsCountFromTable("empty"), std::nullopt);
    store.createTableWithName("empty");
    EXPECT_EQ(store.getAllItemsCountFromTable("empty"), 0);

    putRows(3);
    store.clearTable("t");
    // Clearing removes the rows but keeps the table, so the count is 0 and not absent.
    EXPECT_EQ(store.getAllItemsCountFromTable("t"), 0);
}

TEST_F(LRSKeyValueStoreTest, UnsafeTableNamesDoNothing) {
    putRows(2);
    // SQL cannot bind a table name as a parameter, so it becomes part of the statement's text.
    // These names are empty, start with a digit, or hold spaces, quotes or marks that would change
    // the statement.
    for (const std::string name : {"", "a b", "t; DROP TABLE t", "t\"", "t'", "1t", "t--"}) {
        store.createTableWithName(name);
        store.putString("x", "id", name);
        store.clearTable(name);
        store.deleteTable(name);
        EXPECT_EQ(store.getAllItemsCountFromTable(name), std::nullopt) << name;
        EXPECT_EQ(store.getStringById("id", name), std::nullopt) << name;
    }
    // Table "t" must keep both rows, since several of the names would reach it if they were pasted
    // into a statement.
    EXPECT_EQ(store.getAllItemsCountFromTable("t"), 2);
}

TEST_F(LRSKeyValueStoreTest, IdsAndPrefixesMatchOnlyThemselves) {
    for (const std::string id : {"a'b", "a", "b') OR ('1'='1", "msg_1", "msgX1", "msg%1", "msg_2"}) {
        store.putString("v", id, "t");
    }
    // Pasted into a quoted list, the second id would turn the condition into one that matches all
    // rows. Here just the two named rows go.
    store.deleteObjectsByIdArray({"a'b", "b') OR ('1'='1"}, "t");
    // An empty list deletes nothing.
    store.deleteObjectsByIdArray({}, "t");
    EXPECT_EQ(ids(store.getAllItemsFromTable("t")),
              (std::vector<std::string>{"a", "msg_1", "msgX1", "msg%1", "msg_2"}));

    // In a LIKE pattern "_" stands for any one character, so without escaping this would delete
    // "msgX1" and "msg%1" as well.
    store.deleteObjectsByIdPrefix("msg_", "t");
    EXPECT_EQ(ids(store.getAllItemsFromTable("t")), (std::vector<std::string>{"a", "msgX1", "msg%1"}));
    // "%" has to be taken literally too, or "msgX1" would go along with "msg%1".
    store.deleteObjectsByIdPrefix("msg%", "t");
    EXPECT_EQ(ids(store.getAllItemsFromTable("t")), (std::vector<std::string>{"a", "msgX1"}));
    store.deleteObjectsByIdPrefix("MSG", "t");  // letters compare without case, as LIKE does
    EXPECT_EQ(ids(store.getAllItemsFromTable("t")), (std::vector<std::string>{"a"}));
    // The length is given so that the string keeps its zero byte; built from the literal alone it
    // would end after "a".
    store.deleteObjectsByIdPrefix(std::string("a\0b", 3), "t");  // LIKE would read it as "a"
    EXPECT_EQ(ids(store.getAllItemsFromTable("t")), (std::vector<std::string>{"a"}));
}

TEST_F(LRSKeyValueStoreTest, DescriptionShowsTextThatIsNotUtf8AsReplacement) {
    const LRSKeyValueItem item{"id", nlohmann::json::array({"caf\xE9"}), Date{std::chrono::seconds{5}}};
    EXPECT_EQ(item.description(), "id=id, value=[\"caf\uFFFD\"], timeStamp=5.000000");
}

// Runs the same random steps on the store and on a plain vector, then compares them row by row.
// The vector spells out the rules: a put removes the old row and appends a new one, an update
// changes the value in place or does nothing, and a delete removes the row if it is there.
TEST_F(LRSKeyValueStoreTest, RandomOperationsAgreeWithAReferenceModel) {
    // A fixed seed gives the same steps on each run, so a failure can be repeated.
    std::mt19937 random(20261212);
    std::vector<std::pair<std::string, std::string>> reference;  // in read order
    auto find = [&](const std::string& id) {
        return std::find_if(reference.begin(), reference.end(), [&](auto& row) { return row.first == id; });
    };
    for (int step = 0; step < 2000; ++step) {
        // With 40 ids and 2000 steps, each id comes up about 50 times, so puts and updates often
        // meet an existing row.
        const std::string id = "id" + std::to_string(random() % 40);
        const std::string value = "v" + std::to_string(step);
        // Two of the four cases are puts, which keeps the table filled against the deletes.
        switch (random() % 4) {
            case 0:
            case 1:
                store.putString(value, id, "t");
                if (auto row = find(id); row != reference.end()) {
                    reference.erase(row);
                }
                reference.emplace_back(id, value);
                break;
            case 2:
                store.updateString(value, id, "t");
                if (auto row = find(id); row != reference.end()) {
                    row->second = value;
                }
                break;
            case 3:
                store.deleteObjectById(id, "t");
                if (auto row = find(id); row != reference.end()) {
                    reference.erase(row);
                }
                break;
        }
    }
    auto items = store.getAllItemsFromTable("t");
    ASSERT_EQ(items.size(), reference.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].itemId, reference[i].first);
        EXPECT_EQ(items[i].itemObject, nlohmann::json::array({reference[i].second}));
    }
}

TEST_F(LRSKeyValueStoreTest, WriteCloseReopenVerifyAndClosedStoreDoesNothing) {
    putRows(3);
    store.close();
    EXPECT_FALSE(store.isOpen());
    // After closing, a write is dropped without an error, and the reopened file below shows that
    // it never arrived.
    store.putString("late", "late", "t");
    EXPECT_EQ(store.getAllItemsCountFromTable("t"), std::nullopt);
    EXPECT_TRUE(store.getAllItemsFromTable("t").empty());

    LRSKeyValueStore reopened(file);
    EXPECT_EQ(ids(reopened.getAllItemsFromTable("t")), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(reopened.getStringById("late", "t"), std::nullopt);
}

TEST_F(LRSKeyValueStoreTest, TransactionIsAllOrNothing) {
    putRows(2);
    // The exception has to reach the caller after the changes are undone; swallowing it would hide
    // the failure.
    EXPECT_THROW(store.dosomethingInTransaction([&] {
        store.clearTable("t");
        store.putString("new", "new", "t");
        throw std::runtime_error("crash midway");
    }),
                 std::runtime_error);
    EXPECT_EQ(ids(store.getAllItemsFromTable("t")), (std::vector<std::string>{"0", "1"}));
    EXPECT_THROW(store.dosomethingInTransaction([&] {
        store.createTableWithName("made");
        throw std::runtime_error("crash midway");
    }),
                 std::runtime_error);
    // If the store still believed that the table existed after the undo, this call would do
    // nothing and the count would be absent instead of 0.
    store.createTableWithName("made");
    EXPECT_EQ(store.getAllItemsCountFromTable("made"), 0) << "a table undone is made again";

    // The same steps without the exception are kept, which shows that the undo above came from the
    // throw.
    store.dosomethingInTransaction([&] {
        store.clearTable("t");
        store.putString("new", "new", "t");
    });
    EXPECT_EQ(ids(store.getAllItemsFromTable("t")), std::vector<std::string>{"new"});
}

TEST_F(LRSKeyValueStoreTest, ConcurrentTransactionsCountEveryIncrement) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 40;
    store.putNumber(0, "count", "t");
    testing::runOnThreadsAtOnce(kThreads, [&](int thread) {
        const std::string own = "thread" + std::to_string(thread);
        for (int i = 0; i < kRounds; ++i) {
            // The read and the write must form one unit. Otherwise two threads could both read 5
            // and both write 6, and one increment would be lost.
            store.dosomethingInTransaction([&] {
                // Should the read find nothing, -1000 throws the final total far off, so the
                // failure cannot pass unnoticed.
                const auto count = store.getNumberById("count", "t").value_or(-1000).get<std::int64_t>();
                store.putNumber(count + 1, "count", "t");
            });
            // Each thread writes a row of its own, so the value read back next must be the one
            // just written, even while other threads are inside transactions.
            store.putString("v" + std::to_string(i), own, "t");  // single statements meanwhile
            EXPECT_EQ(store.getStringById(own, "t"), "v" + std::to_string(i));
        }
    });
    // Six threads with 40 rounds each must give exactly 240.
    EXPECT_EQ(store.getNumberById("count", "t"), nlohmann::json(kThreads * kRounds));
}

}  // namespace
}  // namespace quelto
