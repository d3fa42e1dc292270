/*
 * Keeps JSON values under string ids in SQLite tables over a single connection. Reads and writes
 * check the table name, splice it into SQL and go through run(), which takes the mutex, fetches a
 * cached prepared statement, binds, executes it and notes failures for the open transaction.
 * Locked methods call other locked methods, so the mutex must be one that the same thread can take
 * again. Strings and numbers are written as one-element arrays, which their getters unwrap. A
 * table has to be created before it is written to, and after close() run() finds no connection and
 * returns false.
 */
#include "core/LRSKeyValueStore.h"

#include <sqlite3.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "core/LRSKeyValueItem.h"
#include "core/SQLiteStatement.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/JsonText.h"

namespace quelto {

namespace {

// Statements kept prepared at most; past this the cache starts afresh.
constexpr std::size_t kMostCachedStatements = 256;

// Quoting lets a reserved word such as order serve as a table name. Quotes inside the name are not
// escaped, so callers must pass it through checkTableName first.
std::string quoted(const std::string& table) { return "\"" + table + "\""; }

// The LIKE pattern that matches ids beginning with `prefix` and nothing else.
std::string prefixPattern(const std::string& prefix) {
    std::string pattern;
    for (char c : prefix) {
        // Unescaped, _ would match any one character and % any run of them. The prefix a_b%
        // becomes a\_b\%%, where only the last % is a wildcard; an empty prefix gives %, which
        // matches every id.
        if (c == '\\' || c == '%' || c == '_') {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "%";
}

// end - begin + 1 (the LIMIT of a ranged read), saturated to the 64-bit range rather than
// overflowing; a negative count still means no upper bound, as SQLite reads it.
std::int64_t rowCount(std::int64_t begin, std::int64_t end) {
    std::int64_t difference = 0;
    // Both ends are inclusive: begin 10 and end 19 differ by 9 and give 10 rows. When the
    // subtraction overflows, the sign is taken from comparing the two ends, since the wrapped
    // difference is meaningless.
    if (__builtin_sub_overflow(end, begin, &difference)) {
        return end < begin ? -1 : std::numeric_limits<std::int64_t>::max();
    }
    // Adding 1 to the largest value would overflow, as with begin 0 and end at the 64-bit maximum,
    // so that value is returned unchanged.
    return difference == std::numeric_limits<std::int64_t>::max() ? difference : difference + 1;
}

// The JSON text to write into `table`; none when the name is refused.
std::optional<std::string> storableText(const nlohmann::json& object, const std::string& table) {
    if (!LRSKeyValueStore::checkTableName(table)) {
        return std::nullopt;
    }
    return jsonText(object);
}

// A parse failure shows as the discarded state, which differs from a JSON null: the stored text
// null decodes to a value, not to nullopt.
std::optional<nlohmann::json> decoded(const std::string& text) {
    nlohmann::json value = parseJsonText(text);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

// The array and emptiness checks must precede front(), which is undefined on an empty array.
std::optional<nlohmann::json> firstElement(const std::optional<nlohmann::json>& value) {
    if (!value || !value->is_array() || value->empty()) {
        return std::nullopt;
    }
    return value->front();
}

}  // namespace

// Each statement commits on its own; a write-ahead log keeps that cheap.
LRSKeyValueStore::LRSKeyValueStore(const std::filesystem::path& path) : db_(openWithWriteAheadLog(path)) {}

// Needs a current AppContext, as the name is resolved inside the documents directory of its home.
std::unique_ptr<LRSKeyValueStore> LRSKeyValueStore::initDBWithName(const std::string& name) {
    return std::make_unique<LRSKeyValueStore>(AppContext::current().home().documents() / name);
}

LRSKeyValueStore::~LRSKeyValueStore() { close(); }

// SQL parameters cannot stand for table names, so names are spliced into the statement text and
// this check decides what may appear there. With the usual C locale, orders_2 passes, while
// 2orders, a-b and the empty name are refused.
bool LRSKeyValueStore::checkTableName(std::string_view name) {
    // The cast matters because isalpha is undefined for negative char values, which bytes above
    // 127 can be.
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
        return false;
    }
    for (char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
            return false;
        }
    }
    return true;
}

void LRSKeyValueStore::close() {
    std::lock_guard lock(mutex_);
    // Statements go first, because sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    finalizeStatements();
    createdTables_.clear();
    // The null check lets the destructor call close() again after an explicit close.
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

bool LRSKeyValueStore::isOpen() const {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

// Holds the mutex for the whole of work, so calls from other threads wait until the commit or
// rollback. A nested call simply joins the outer transaction; its true result does not mean the
// data is committed, since the outer one may still roll back.
bool LRSKeyValueStore::dosomethingInTransaction(const std::function<void()>& work) {
    std::lock_guard lock(mutex_);
    if (!db_ || transactionDepth_ > 0) {
        work();
        // A closed store wrote nothing.
        return db_ != nullptr;
    }
    // BEGIN runs while the depth is still 0, where noteRefusal records nothing, so its failure is
    // captured from the return value. The assignment also clears any refusal left by an earlier
    // transaction.
    writeRefused_ = !run("BEGIN IMMEDIATE", {});
    ++transactionDepth_;
    try {
        work();
    } catch (...) {
        // The depth drops before the rollback so that a later call starts a new transaction
        // instead of joining one that has ended.
        --transactionDepth_;
        rollBack();
        throw;
    }
    --transactionDepth_;
    // One refused write inside work spoils the whole transaction, even if the later writes
    // succeeded.
    if (writeRefused_ || !run("COMMIT", {})) {
        rollBack();
        return false;
    }
    return true;
}

void LRSKeyValueStore::rollBack() {
    // A refused commit may have ended the transaction already.
    if (!sqlite3_get_autocommit(db_)) {
        run("ROLLBACK", {});
    }
    // A table made inside it is gone again.
    createdTables_.clear();
}

void LRSKeyValueStore::createTableWithName(const std::string& table) {
    std::lock_guard lock(mutex_);
    // Names already created through this connection skip the SQL. The set is filled only after
    // success, so a failed creation is tried again on the next call.
    if (!checkTableName(table) || createdTables_.contains(table)) {
        return;
    }
    if (run("CREATE TABLE IF NOT EXISTS " + quoted(table) +
                " ( id TEXT NOT NULL, json TEXT NOT NULL, createdTime TEXT NOT NULL, PRIMARY KEY(id)) ",
            {})) {
        createdTables_.insert(table);
    }
}

void LRSKeyValueStore::clearTable(const std::string& table) {
    if (checkTableName(table)) {
        // Only the rows go; the table stays, so its entry in createdTables_ remains valid.
        run("DELETE from " + quoted(table), {});
    }
}

void LRSKeyValueStore::deleteTable(const std::string& table) {
    // The lock spans the drop and the erase, so another thread cannot call createTableWithName in
    // between and skip the creation because of a stale entry.
    std::lock_guard lock(mutex_);
    if (checkTableName(table)) {
        run("DROP TABLE " + quoted(table), {});
        createdTables_.erase(table);
    }
}

void LRSKeyValueStore::putObject(const nlohmann::json& object, const std::string& id,
                                 const std::string& table) {
    const std::optional<std::string> text = storableText(object, table);
    if (!text) {
        return;
    }
    const Date time = now();
    // REPLACE removes a row with the same id and inserts a new one, which gets a fresh createdTime
    // and normally a rowid past the highest. With rowids 1, 2 and 3, putting the id of row 1 again
    // moves it to 4, the end of the order that deleteFirstItemsFromTable and getItemsBefore
    // follow.
    run("REPLACE INTO " + quoted(table) + " (id, json, createdTime) values (?, ?, ?)",
        [&](Statement& statement) {
            statement.bind(1, id);
            statement.bind(2, *text);
            statement.bind(3, time);
        });
}

void LRSKeyValueStore::putString(const std::optional<std::string>& string, const std::string& id,
                                 const std::string& table) {
    if (string) {
        // The array wrapper is what getStringById expects; the string abc is stored as ["abc"]. An
        // absent string leaves an existing row as it is.
        putObject(nlohmann::json::array({*string}), id, table);
    }
}

void LRSKeyValueStore::putNumber(std::int64_t number, const std::string& id, const std::string& table) {
    putObject(nlohmann::json::array({number}), id, table);
}

void LRSKeyValueStore::updateObject(const nlohmann::json& object, const std::string& id, Date,
                                    const std::string& table) {
    const std::optional<std::string> text = storableText(object, table);
    if (!text) {
        return;
    }
    // Only json is set, so the row keeps its createdTime and rowid, unlike with putObject. An id
    // without a row changes nothing.
    run("UPDATE " + quoted(table) + " SET json = ? WHERE id = ?", [&](Statement& statement) {
        statement.bind(1, *text);
        statement.bind(2, id);
    });
}

void LRSKeyValueStore::updateString(const std::optional<std::string>& string, const std::string& id,
                                    const std::string& table) {
    if (!string) {
        return;
    }
    std::lock_guard lock(mutex_);  // the row must not go between the check and the update
    // The lookup also comes back empty when the stored text does not decode, so such a row is left
    // untouched.
    const std::optional<LRSKeyValueItem> item = getLRSKeyValueItemById(id, table);
    if (!item) {
        return;
    }
    updateObject(nlohmann::json::array({*string}), id, item->createdTime, table);
}

void LRSKeyValueStore::deleteObjectById(const std::string& id, const std::string& table) {
    if (checkTableName(table)) {
        run("DELETE from " + quoted(table) + " where id = ?",
            [&](Statement& statement) { statement.bind(1, id); });
    }
}

void LRSKeyValueStore::deleteObjectsByIdArray(const std::vector<std::string>& ids,
                                              const std::string& table) {
    // An empty list returns early, as there is nothing to delete.
    if (ids.empty() || !checkTableName(table)) {
        return;
    }
    std::string placeholders;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Three ids give "?, ?, ?". Each list length makes its own SQL text and so its own entry
        // in the statement cache.
        placeholders += i == 0 ? "?" : ", ?";
    }
    run("DELETE from " + quoted(table) + " where id in ( " + placeholders + " )",
        [&](Statement& statement) {
            for (std::size_t i = 0; i < ids.size(); ++i) {
                // SQLite numbers parameters from 1, hence i + 1.
                statement.bind(static_cast<int>(i + 1), ids[i]);
            }
        });
}

void LRSKeyValueStore::deleteFirstItemsFromTable(std::int64_t count, const std::string& table) {
    // SQLite reads a negative LIMIT as no limit, so without the count check a negative count would
    // empty the table. Rows with the lowest rowid go first.
    if (count > 0 && checkTableName(table)) {
        run("DELETE from " + quoted(table) + " where rowid in (SELECT rowid from " + quoted(table) +
                " ORDER BY rowid Limit ?)",
            [&](Statement& statement) { statement.bindInteger(1, count); });
    }
}

void LRSKeyValueStore::deleteObjectsByIdPrefix(const std::string& prefix, const std::string& table) {
    // SQLite's LIKE stops at a NUL, so such a prefix would match ids it does not begin.
    if (checkTableName(table) && prefix.find('\0') == std::string::npos) {
        run("DELETE from " + quoted(table) + " where id like ? ESCAPE '\\' ",
            [&](Statement& statement) { statement.bind(1, prefixPattern(prefix)); });
    }
}

std::optional<LRSKeyValueItem> LRSKeyValueStore::getLRSKeyValueItemById(const std::string& id,
                                                                        const std::string& table) {
    if (!checkTableName(table)) {
        return std::nullopt;
    }
    // Stays empty when no row matches, which keeps a missing row apart from one holding empty
    // text.
    std::optional<std::string> text;
    Date time;
    run("SELECT json, createdTime from " + quoted(table) + " where id = ? Limit 1",
        [&](Statement& statement) { statement.bind(1, id); },
        [&](Statement& row) {
            text = row.text(0);
            time = row.date(1);
        });
    if (!text) {
        return std::nullopt;
    }
    std::optional<nlohmann::json> value = decoded(*text);
    // Text that does not decode counts as no item here, whereas readItems keeps it as a raw
    // string.
    if (!value) {
        return std::nullopt;
    }
    return LRSKeyValueItem{id, std::move(*value), time};
}

std::optional<nlohmann::json> LRSKeyValueStore::getObjectById(const std::string& id,
                                                              const std::string& table) {
    std::optional<LRSKeyValueItem> item = getLRSKeyValueItemById(id, table);
    if (!item) {
        return std::nullopt;
    }
    return std::move(item->itemObject);
}

std::optional<std::string> LRSKeyValueStore::getStringById(const std::string& id,
                                                           const std::string& table) {
    if (!checkTableName(table)) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    // Reads only the json column and passes the text straight to firstStringOfArray, without
    // building an item.
    run("SELECT json from " + quoted(table) + " where id = ? Limit 1",
        [&](Statement& statement) { statement.bind(1, id); }, [&](Statement& row) { text = row.text(0); });
    return text ? firstStringOfArray(*text) : std::nullopt;
}

std::optional<nlohmann::json> LRSKeyValueStore::getNumberById(const std::string& id,
                                                              const std::string& table) {
    // Unwraps the array written by putNumber; a value that is no array, an empty array or a first
    // element of another type gives nullopt.
    std::optional<nlohmann::json> first = firstElement(getObjectById(id, table));
    if (!first || !first->is_number()) {
        return std::nullopt;
    }
    return first;
}

bool LRSKeyValueStore::hasItemWithId(const std::string& id, const std::string& table) {
    bool found = false;
    if (checkTableName(table)) {
        // Looks for the row alone and never at its text, so it can be true for an id whose value
        // getObjectById cannot decode.
        run("SELECT 1 from " + quoted(table) + " where id = ? Limit 1",
            [&](Statement& statement) { statement.bind(1, id); }, [&](Statement&) { found = true; });
    }
    return found;
}

std::vector<LRSKeyValueItem> LRSKeyValueStore::getAllItemsFromTable(const std::string& table) {
    if (!checkTableName(table)) {
        return {};
    }
    // readItems takes columns by position, so SELECT * relies on the order id, json, createdTime
    // set in createTableWithName.
    return readItems("SELECT * from " + quoted(table), {});
}

std::vector<LRSKeyValueItem> LRSKeyValueStore::getLastItemsFromTable(const std::string& table,
                                                                     std::int64_t begin,
                                                                     std::int64_t end) {
    if (!checkTableName(table)) {
        return {};
    }
    return readItems("SELECT * from " + quoted(table) + " Limit ? Offset ?",
                     [&](Statement& statement) {
                         // begin and end are zero-based, inclusive row positions: 10 and 19 become
                         // Limit 10 Offset 10.
                         statement.bindInteger(1, rowCount(begin, end));
                         statement.bindInteger(2, begin);
                     });
}

void LRSKeyValueStore::forEachStringInTable(
    const std::string& table, const std::function<void(const std::string& id, std::optional<std::string> string)>& visit) {
    if (!checkTableName(table)) {
        return;
    }
    // Rows are copied out first so that visit runs after run() has released its lock and finished
    // with the statement, which leaves the callback free to use the store.
    std::vector<std::pair<std::string, std::string>> rows;
    run("SELECT id, json from " + quoted(table), {},
        [&](Statement& row) { rows.emplace_back(row.text(0), row.text(1)); });
    for (auto& [id, text] : rows) {
        visit(id, firstStringOfArray(text));
        // Swapping with an empty string frees each raw text once visited, so memory shrinks as the
        // walk goes on.
        std::string().swap(text);
    }
}

// Pages backwards by rowid, highest first. With rowids 1 to 5, before 4 and count 2 give rows 3
// and 2, and places holds 3 and 2; passing the last place as the next before continues with row 1.
// A negative count means no limit.
std::vector<LRSKeyValueItem> LRSKeyValueStore::getItemsBefore(const std::string& table, std::optional<std::int64_t> before,
                                                              std::int64_t count, std::vector<std::int64_t>& places) {
    places.clear();
    if (!checkTableName(table)) {
        return {};
    }
    return readItems(
        "SELECT id, json, createdTime, rowid FROM " + quoted(table) + " WHERE rowid < ? ORDER BY rowid DESC LIMIT ?",
        [&](Statement& statement) {
            statement.bindInteger(1, before.value_or(std::numeric_limits<std::int64_t>::max()));
            statement.bindInteger(2, count);
        },
        &places);
}

std::optional<std::int64_t> LRSKeyValueStore::getAllItemsCountFromTable(const std::string& table) {
    if (!checkTableName(table)) {
        return std::nullopt;
    }
    // Stays empty when the query fails, so callers can tell that from a count of 0 for an empty
    // table.
    std::optional<std::int64_t> count;
    run("SELECT COUNT(*) FROM " + quoted(table), {}, [&](Statement& row) { count = row.integer(0); });
    return count;
}

// The query must yield id, json and createdTime in that order, and rowid as a fourth column when
// places is given. The result of run() is not checked, so rows received before a failure are still
// returned.
std::vector<LRSKeyValueItem> LRSKeyValueStore::readItems(const std::string& sql,
                                                         const std::function<void(Statement&)>& bind,
                                                         std::vector<std::int64_t>* places) {
    std::vector<LRSKeyValueItem> items;
    run(sql, bind, [&](Statement& row) {
        // The json text is held as a JSON string for now, which is what lets the loop below fetch
        // it with get_ref.
        items.push_back(LRSKeyValueItem{row.text(0), row.text(1), row.date(2)});
        if (places) {
            places->push_back(row.integer(3));
        }
        // Counted inside the callback, where run() holds the mutex that guards the counter.
        ++rowsRead_;
    });
    // Decoding happens off the connection's lock.
    for (LRSKeyValueItem& item : items) {
        if (std::optional<nlohmann::json> value = decoded(item.itemObject.get_ref<const std::string&>())) {
            item.itemObject = std::move(*value);
        }
    }
    return items;
}

// The lock covers bind, execution and the row callbacks. Callbacks must not call back into run():
// preparing another statement may clear the cache and destroy the one being executed.
bool LRSKeyValueStore::run(const std::string& sql, const std::function<void(Statement&)>& bind,
                           const std::function<void(Statement&)>& row) {
    std::lock_guard lock(mutex_);
    Statement* statement = prepared(sql);
    if (!statement) {
        // A closed store has no connection to ask for an error code, so SQLITE_OK stands in.
        noteRefusal(db_ ? sqlite3_errcode(db_) : SQLITE_OK);
        return false;
    }
    if (bind) {
        bind(*statement);
    }
    const bool executed = statement->execute(row);
    // Scan steps are added before the result is looked at, so a failed statement counts too.
    rowsScanned_ += statement->takeFullScanSteps();
    if (!executed) {
        noteRefusal(statement->lastResult());
        return false;
    }
    return true;
}

std::int64_t LRSKeyValueStore::rowsScanned() const {
    std::lock_guard lock(mutex_);
    return rowsScanned_;
}

std::int64_t LRSKeyValueStore::rowsRead() const {
    std::lock_guard lock(mutex_);
    return rowsRead_;
}

void LRSKeyValueStore::noteRefusal(int result) {
    // A statement that does not apply (a table not made yet) is no write refused.
    if (transactionDepth_ > 0 && isStorageFailure(result)) {
        writeRefused_ = true;
    }
}

// The pointer belongs to the cache and lasts only until the next clearing, so callers must hold
// the mutex while using it.
LRSKeyValueStore::Statement* LRSKeyValueStore::prepared(const std::string& sql) {
    if (!db_) {
        return nullptr;
    }
    if (auto found = statements_.find(sql); found != statements_.end()) {
        return found->second.get();
    }
    std::unique_ptr<Statement> statement = Statement::prepare(db_, sql);
    if (!statement) {
        return nullptr;
    }
    // The new statement is still outside the map here, so it survives the clearing. Preparing it
    // first also means that SQL which fails to prepare does not cost the cache its contents.
    if (statements_.size() >= kMostCachedStatements) {
        finalizeStatements();
    }
    return statements_.emplace(sql, std::move(statement)).first->second.get();
}

void LRSKeyValueStore::finalizeStatements() { statements_.clear(); }

Date LRSKeyValueStore::now() const {
    // Takes the time from the application's clock if there is a context, and from the system clock
    // otherwise, so a store opened by path can write without one.
    if (AppContext* context = AppContext::currentOrNull()) {
        return context->clock().now();
    }
    return std::chrono::system_clock::now();
}

}  // namespace quelto
