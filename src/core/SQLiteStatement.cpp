/*
 * Takes SQLite statements through one cycle: prepare compiles the text, the bind calls fill its
 * parameters, and executeWhile steps the rows, handing this same object to a callback that reads
 * the columns of the current row. Each run ends with a reset and cleared bindings, so values have
 * to be bound again before the next one. Parameters count from 1 and columns from 0, as SQLite has
 * them.
 */
#include "core/SQLiteStatement.h"

namespace quelto {

std::unique_ptr<SQLiteStatement> SQLiteStatement::prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    if (!db || sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return std::unique_ptr<SQLiteStatement>(new SQLiteStatement(raw));
}

SQLiteStatement::~SQLiteStatement() { sqlite3_finalize(statement_); }

void SQLiteStatement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text may go away before the
    // statement runs.
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void SQLiteStatement::bindBlob(int index, std::string_view bytes) {
    sqlite3_bind_blob(statement_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void SQLiteStatement::bind(int index, double number) { sqlite3_bind_double(statement_, index, number); }

void SQLiteStatement::bindInteger(int index, std::int64_t number) { sqlite3_bind_int64(statement_, index, number); }

void SQLiteStatement::bind(int index, Date date) {
    // Stored as seconds with a fraction, 1500 ms after the epoch as 1.5; date() reads the same
    // unit back.
    bind(index, std::chrono::duration<double>(date.time_since_epoch()).count());
}

std::string SQLiteStatement::text(int column) const {
    const auto* bytes = sqlite3_column_text(statement_, column);
    // The length is asked for only after the text, because fetching the text may convert the value
    // and change its size. Passing it keeps zero bytes inside the text.
    return bytes ? std::string(reinterpret_cast<const char*>(bytes),
                               static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                 : std::string();
}

std::string SQLiteStatement::bytes(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                 : std::string();
}

Date SQLiteStatement::date(int column) const {
    return dateSinceEpoch(std::chrono::duration<double>(sqlite3_column_double(statement_, column))).value_or(Date{});
}

std::int64_t SQLiteStatement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

bool SQLiteStatement::execute(const std::function<void(SQLiteStatement&)>& row) {
    return executeWhile([&](SQLiteStatement& statement) {
        if (row) {
            row(statement);
        }
        return true;
    });
}

bool SQLiteStatement::executeWhile(const std::function<bool(SQLiteStatement&)>& row) {
    int result = SQLITE_DONE;
    bool more = true;
    while (more && (result = sqlite3_step(statement_)) == SQLITE_ROW) {
        more = row(*this);
    }
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    // A callback that stops early leaves result at SQLITE_ROW, so !more has to count as success by
    // itself.
    const bool succeeded = !more || result == SQLITE_DONE;
    lastResult_ = succeeded ? SQLITE_OK : result;
    return succeeded;
}

bool isStorageFailure(int result) {
    // Extended codes keep their primary code in the low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR.
    switch (result & 0xff) {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_READONLY:
        case SQLITE_NOMEM:
        case SQLITE_CANTOPEN:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_PROTOCOL:
            return true;
        default:
            return false;
    }
}

sqlite3* openWithWriteAheadLog(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it must still be
        // closed; closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    return db;
}

}  // namespace quelto
