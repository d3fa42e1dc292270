#pragma once
// One SQLite connection to a push inbox file, set up as the inbox uses it: a write-ahead log that
// SQLite never copies back into the file by itself (the inbox does it where no one waits for it,
// see QVPushInbox), a wait for another process's lock, and the statements it keeps prepared.
// Not thread-safe: its owner guards it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace quelto {

class SQLiteStatement;

class QVPushInboxConnection {
public:
    // The log's frames added since the last copy into the file that make a copy worth it (as
    // SQLite's own automatic checkpoint).
    static constexpr int kCheckpointFrames = 1000;

    // Opens `file`, made when missing; null when it cannot be opened.
    static std::unique_ptr<QVPushInboxConnection> open(const std::filesystem::path& file);
    ~QVPushInboxConnection();
    QVPushInboxConnection(const QVPushInboxConnection&) = delete;
    QVPushInboxConnection& operator=(const QVPushInboxConnection&) = delete;

    sqlite3* db() const { return db_; }
    // SQLite's result.
    int exec(const std::string& sql);
    // The first column of the first row as a number; 0 for none.
    std::int64_t integer(const std::string& sql);
    // The statement of that text, prepared at its first use; null when SQLite refuses it.
    SQLiteStatement* statement(std::string_view sql);

    // Whether this connection's commits grew the log by kCheckpointFrames since it last said so
    // (or since the log started over): time for a copy into the file.
    bool logGrew();
    // Copies what it can of the log into the file, waiting for no one (a reader holds back what
    // it may still read); whether all of it was copied.
    bool checkpoint();
    // Empties the log, all of it copied already; false when a reader or writer is at it now,
    // without waiting for them.
    bool emptyLog();
    // Its close leaves the log and shared-memory files as they are, not copied into the file: a
    // damaged file goes aside with them.
    void leaveLogOnClose();

private:
    explicit QVPushInboxConnection(sqlite3* db);
    static int onCommit(void* self, sqlite3* db, const char* name, int frames);

    sqlite3* db_;
    std::map<std::string, std::unique_ptr<SQLiteStatement>, std::less<>> statements_;
    // The log's frames at the last commit on this connection, and when it last said the log grew.
    int logFrames_ = 0;
    int framesSaid_ = 0;
};

}  // namespace quelto
