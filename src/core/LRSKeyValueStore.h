#pragma once
// JSON values under text ids, in tables of (id, json, createdTime) in one SQLite file.
//
// A put replaces the row, which moves it to the end of the table's read order with a new time;
// an update rewrites the JSON in place and keeps both. Statements run one at a time on the
// store's one connection (callers on other threads wait); nothing is reported or logged on
// failure: a refused statement simply has no effect, reads give nothing. After close() every
// operation does nothing.
//
// Table names must be plain identifiers (letters, digits, underscores, not starting with a
// digit); anything else is refused. Values are always bound, never pasted into SQL.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "foundation/Clock.h"

struct sqlite3;

namespace quelto {

class LRSKeyValueItem;
class SQLiteStatement;

class LRSKeyValueStore {
public:
    // Opens (creating if missing) the SQLite file at `path`; its folder must exist.
    explicit LRSKeyValueStore(const std::filesystem::path& path);
    // The file of that name in the documents folder.
    static std::unique_ptr<LRSKeyValueStore> initDBWithName(const std::string& name = "database.sqlite");
    ~LRSKeyValueStore();
    LRSKeyValueStore(const LRSKeyValueStore&) = delete;
    LRSKeyValueStore& operator=(const LRSKeyValueStore&) = delete;

    static bool checkTableName(std::string_view name);

    void close();
    bool isOpen() const;

    // Runs `work` with every statement it makes in one transaction: all of them take effect, or
    // none when `work` throws (the exception is passed on) or the file refused a write (a full
    // disk, damage): false then. Other threads wait meanwhile. Within another transaction it
    // joins that one, whose end decides.
    bool dosomethingInTransaction(const std::function<void()>& work);

    // Made once per connection; a table it dropped is made again at its next use.
    void createTableWithName(const std::string& table);
    void clearTable(const std::string& table);
    void deleteTable(const std::string& table);

    void putObject(const nlohmann::json& object, const std::string& id, const std::string& table);
    void putString(const std::optional<std::string>& string, const std::string& id,
                   const std::string& table);
    void putNumber(std::int64_t number, const std::string& id, const std::string& table);
    // Rewrites the JSON only; the time is accepted and not written.
    void updateObject(const nlohmann::json& object, const std::string& id, Date time,
                      const std::string& table);
    // Rewrites an existing row's JSON with a one-element array; never creates a row.
    void updateString(const std::optional<std::string>& string, const std::string& id,
                      const std::string& table);
    void deleteObjectById(const std::string& id, const std::string& table);
    void deleteObjectsByIdArray(const std::vector<std::string>& ids, const std::string& table);
    // Deletes the first `count` rows of the read order: the ones put longest ago.
    void deleteFirstItemsFromTable(std::int64_t count, const std::string& table);
    // Deletes the ids that begin with `prefix` (ASCII letters compared without case); a prefix
    // holding a NUL is refused.
    void deleteObjectsByIdPrefix(const std::string& prefix, const std::string& table);

    std::optional<LRSKeyValueItem> getLRSKeyValueItemById(const std::string& id,
                                                          const std::string& table);
    std::optional<nlohmann::json> getObjectById(const std::string& id, const std::string& table);
    // The first element of a stored array, when it is a text (or a number, for getNumberById).
    std::optional<std::string> getStringById(const std::string& id, const std::string& table);
    std::optional<nlohmann::json> getNumberById(const std::string& id, const std::string& table);
    // Whether a row of that id is stored, by the table's index alone.
    bool hasItemWithId(const std::string& id, const std::string& table);
    std::vector<LRSKeyValueItem> getAllItemsFromTable(const std::string& table);
    // Each row's id and the string its stored array holds first (none when it holds no string),
    // in storage order. The rows are read under the connection's lock and decoded off it, one at
    // a time, each row's text freed once visited.
    void forEachStringInTable(const std::string& table,
                              const std::function<void(const std::string& id, std::optional<std::string> string)>& visit);
    // Rows `begin` to `end` of the read order: LIMIT end - begin + 1 OFFSET begin, the limit
    // saturated at the 64-bit range.
    std::vector<LRSKeyValueItem> getLastItemsFromTable(const std::string& table, std::int64_t begin,
                                                       std::int64_t end);
    // Rows of the read order, the newest first: up to `count` of those before the row at `before`
    // (from the table's end when none); `places` gets each one's place, to go on from. Found
    // through the table's own order: no row before them is stepped through, however long the
    // table.
    std::vector<LRSKeyValueItem> getItemsBefore(const std::string& table, std::optional<std::int64_t> before,
                                                std::int64_t count, std::vector<std::int64_t>& places);
    std::optional<std::int64_t> getAllItemsCountFromTable(const std::string& table);
    // How many rows the statements run so far have stepped through in whole-table scans
    // (SQLite's count): a statement that finds its rows by an index adds none.
    std::int64_t rowsScanned() const;
    // How many rows the reads so far have handed back.
    std::int64_t rowsRead() const;

private:
    using Statement = SQLiteStatement;

    // Runs `sql` with `bind` filling its parameters and `row` called for each result row, under
    // the connection's lock. False when the store is closed or SQLite refused the statement.
    bool run(const std::string& sql, const std::function<void(Statement&)>& bind,
             const std::function<void(Statement&)>& row = {});
    // Within a transaction, a refusal of the file (not of the statement) fails it.
    void noteRefusal(int result);
    void rollBack();
    // The rows of `sql`, whose first columns are a row's id, JSON and time, decoded; a fourth,
    // when `places` is given, goes there.
    std::vector<LRSKeyValueItem> readItems(const std::string& sql, const std::function<void(Statement&)>& bind,
                                           std::vector<std::int64_t>* places = nullptr);
    Statement* prepared(const std::string& sql);
    void finalizeStatements();
    Date now() const;

    mutable std::recursive_mutex mutex_;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
    int transactionDepth_ = 0;
    // The file refused a write of the transaction under way.
    bool writeRefused_ = false;
    // Made on this connection and not dropped since: making them again is skipped.
    std::unordered_set<std::string> createdTables_;
    std::int64_t rowsScanned_ = 0;
    std::int64_t rowsRead_ = 0;
};

}  // namespace quelto
