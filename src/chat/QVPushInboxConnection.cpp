#include "chat/QVPushInboxConnection.h"

#include <sqlite3.h>

#include "core/SQLiteStatement.h"

namespace quelto {

namespace {

// Another process on the same file (the inbox of a sign-in of the same user still closing) may
// hold its write lock for a commit.
constexpr int kBusyMilliseconds = 5000;

}  // namespace

std::unique_ptr<QVPushInboxConnection> QVPushInboxConnection::open(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<QVPushInboxConnection>(new QVPushInboxConnection(db));
}

QVPushInboxConnection::QVPushInboxConnection(sqlite3* db) : db_(db) {
    sqlite3_busy_timeout(db_, kBusyMilliseconds);
    // In place of the automatic checkpoint, which would copy the log inside a commit, on the
    // committing thread.
    sqlite3_wal_hook(db_, &QVPushInboxConnection::onCommit, this);
}

QVPushInboxConnection::~QVPushInboxConnection() {
    statements_.clear();
    sqlite3_close(db_);
}

int QVPushInboxConnection::onCommit(void* self, sqlite3*, const char*, int frames) {
    static_cast<QVPushInboxConnection*>(self)->logFrames_ = frames;
    return SQLITE_OK;
}

int QVPushInboxConnection::exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

std::int64_t QVPushInboxConnection::integer(const std::string& sql) {
    std::int64_t number = 0;
    if (std::unique_ptr<SQLiteStatement> select = SQLiteStatement::prepare(db_, sql)) {
        select->executeWhile([&](SQLiteStatement& row) {
            number = row.integer(0);
            return false;
        });
    }
    return number;
}

SQLiteStatement* QVPushInboxConnection::statement(std::string_view sql) {
    auto kept = statements_.find(sql);
    if (kept == statements_.end()) {
        std::unique_ptr<SQLiteStatement> prepared = SQLiteStatement::prepare(db_, sql);
        if (!prepared) {
            return nullptr;
        }
        kept = statements_.emplace(std::string(sql), std::move(prepared)).first;
    }
    return kept->second.get();
}

bool QVPushInboxConnection::logGrew() {
    // The log started over since.
    if (logFrames_ < framesSaid_) {
        framesSaid_ = 0;
    }
    if (logFrames_ - framesSaid_ < kCheckpointFrames) {
        return false;
    }
    framesSaid_ = logFrames_;
    return true;
}

bool QVPushInboxConnection::checkpoint() {
    int logged = 0;
    int copied = 0;
    // A passive checkpoint neither waits for nor stops readers and writers.
    return sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) == SQLITE_OK &&
           copied == logged;
}

bool QVPushInboxConnection::emptyLog() {
    sqlite3_busy_timeout(db_, 0);
    const bool emptied = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
    sqlite3_busy_timeout(db_, kBusyMilliseconds);
    if (emptied) {
        logFrames_ = 0;
        framesSaid_ = 0;
    }
    return emptied;
}

void QVPushInboxConnection::leaveLogOnClose() { sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

}  // namespace quelto
