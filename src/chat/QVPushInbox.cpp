#include "chat/QVPushInbox.h"

#include <sqlite3.h>

#include "core/SQLiteStatement.h"
#include "foundation/Log.h"

namespace quelto {

namespace {

// The sequence is the order of taking; AUTOINCREMENT never hands out a number again, also
// after the newest rows were removed, so what comes later always sorts later.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS push_inbox (sequence INTEGER PRIMARY KEY AUTOINCREMENT, payload BLOB NOT NULL)";

}  // namespace

QVPushInbox::QVPushInbox(const std::filesystem::path& file, std::size_t maxPayloadBytes)
    : maxPayloadBytes_(maxPayloadBytes), db_(openWithWriteAheadLog(file)) {
    if (db_ && sqlite3_exec(db_, kCreate, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    if (!db_) {
        debugLog("push inbox cannot be opened: ", file.string());
        return;
    }
    // Another connection to the same file (the inbox of a sign-in of the same user still
    // closing) may hold the write lock for a commit.
    sqlite3_busy_timeout(db_, 5000);
}

QVPushInbox::~QVPushInbox() {
    append_.reset();
    next_.reset();
    remove_.reset();
    count_.reset();
    sqlite3_close(db_);
}

bool QVPushInbox::isOpen() const {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

SQLiteStatement* QVPushInbox::statement(std::unique_ptr<SQLiteStatement>& slot, std::string_view sql) {
    if (!slot) {
        slot = SQLiteStatement::prepare(db_, sql);
    }
    return slot.get();
}

bool QVPushInbox::append(std::string_view payload) {
    std::lock_guard lock(mutex_);
    SQLiteStatement* insert = statement(append_, "INSERT INTO push_inbox (payload) VALUES (?)");
    if (!insert) {
        return false;
    }
    insert->bindBlob(1, payload);
    return insert->execute();
}

std::vector<QVPushInbox::Entry> QVPushInbox::nextBatch(std::size_t maxBytes) {
    std::lock_guard lock(mutex_);
    SQLiteStatement* select = statement(
        next_,
        "SELECT sequence, CASE WHEN length(payload) <= ? THEN payload END FROM push_inbox "
        "WHERE sequence > ? ORDER BY sequence LIMIT ?");
    std::vector<Entry> batch;
    if (!select) {
        return batch;
    }
    select->bindInteger(1, static_cast<std::int64_t>(maxPayloadBytes_));
    select->bindInteger(2, takenThrough_);
    select->bindInteger(3, static_cast<std::int64_t>(kMaxBatchEntries));
    std::size_t bytes = 0;
    select->executeWhile([&](SQLiteStatement& row) {
        batch.push_back({row.integer(0), row.bytes(1)});
        bytes += batch.back().payload.size();
        return bytes < maxBytes;
    });
    return batch;
}

void QVPushInbox::remove(std::int64_t throughSequence) {
    std::lock_guard lock(mutex_);
    takenThrough_ = std::max(takenThrough_, throughSequence);
    SQLiteStatement* erase = statement(remove_, "DELETE FROM push_inbox WHERE sequence <= ?");
    if (!erase) {
        return;
    }
    erase->bindInteger(1, throughSequence);
    if (!erase->execute()) {
        debugLog("push inbox: stored payloads could not be removed; they are known again at the next start");
    }
}

std::size_t QVPushInbox::count() {
    std::lock_guard lock(mutex_);
    SQLiteStatement* select = statement(count_, "SELECT COUNT(*) FROM push_inbox");
    std::size_t waiting = 0;
    if (select) {
        select->execute([&](SQLiteStatement& row) { waiting = static_cast<std::size_t>(row.integer(0)); });
    }
    return waiting;
}

}  // namespace quelto
