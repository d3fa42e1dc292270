#pragma once
// One prepared SQLite statement: values bound by position, rows read by column, stepped through
// at once. Shared by the app's SQLite files (the key-value store, the push inbox).

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Clock.h"

namespace quelto {

class SQLiteStatement {
public:
    // None when SQLite refuses the text.
    static std::unique_ptr<SQLiteStatement> prepare(sqlite3* db, std::string_view sql);
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    void bind(int index, std::string_view text);
    void bindBlob(int index, std::string_view bytes);
    void bind(int index, double number);
    void bindInteger(int index, std::int64_t number);
    void bind(int index, Date date);

    // A column's text or bytes as they are stored ("" for NULL).
    std::string text(int column) const;
    std::string bytes(int column) const;
    // A time that no Date holds (a damaged row) reads as 1970.
    Date date(int column) const;
    std::int64_t integer(int column) const;

    // Steps through every row, handing each to `row`; false when SQLite refused the statement.
    // The statement is ready for new values afterwards.
    bool execute(const std::function<void(SQLiteStatement&)>& row = {});
    // The same, stopping after the row for which `row` says no more.
    bool executeWhile(const std::function<bool(SQLiteStatement&)>& row);
    // SQLite's result of the last execution: SQLITE_OK, or why it was refused.
    int lastResult() const { return lastResult_; }
    // The rows its executions stepped through in whole-table scans since the last call.
    int takeFullScanSteps() { return sqlite3_stmt_status(statement_, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1); }

private:
    explicit SQLiteStatement(sqlite3_stmt* statement) : statement_(statement) {}

    sqlite3_stmt* statement_;
    int lastResult_ = SQLITE_OK;
};

// Whether SQLite's `result` says the file could not be read or written (full, damaged, locked,
// out of memory), rather than that a statement does not apply.
bool isStorageFailure(int result);

// Opens (creating if missing) the SQLite file at `path` with a write-ahead log: each statement
// may commit on its own cheaply, and what was committed survives the app being killed. Null,
// with nothing left open, when it cannot be opened.
sqlite3* openWithWriteAheadLog(const std::filesystem::path& path);

}  // namespace quelto
