#pragma once
// The push payloads a user's app has taken from its broker and not yet stored in its chats, in
// the order taken: a SQLite file of its own beside the user's database (its write-ahead log
// commits survive the app being killed). The push client commits each payload here before the
// broker hears that it arrived, so nothing acknowledged is lost; the chat queue takes the oldest
// in batches, stores them and then removes them. A payload stored and not yet removed when the
// app was killed is taken again at the next start, and known then by its msg_id. What is left
// at a logout stays here until the same user signs in again.
//
// Any thread: every operation runs under the inbox's own lock, one short statement at a time,
// so the push client's commit never waits for the chat queue's storing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace quelto {

class SQLiteStatement;

class QVPushInbox {
public:
    struct Entry {
        std::int64_t sequence = 0;
        std::string payload;
    };
    // A batch holds at most this many payloads, whatever their size.
    static constexpr std::size_t kMaxBatchEntries = 256;

    // Opens the inbox at `file`, making it when missing; a file that cannot be opened as one
    // leaves the inbox closed (logged), and every append then fails.
    explicit QVPushInbox(const std::filesystem::path& file, std::size_t maxPayloadBytes);
    ~QVPushInbox();
    QVPushInbox(const QVPushInbox&) = delete;
    QVPushInbox& operator=(const QVPushInbox&) = delete;

    bool isOpen() const;
    // Commits one payload after every other; false when it was not written.
    bool append(std::string_view payload);
    // The oldest payloads not yet taken, about `maxBytes` of them (at least one when any
    // waits). A row longer than the inbox's payload bound (a damaged file) comes as an empty
    // payload, never read.
    std::vector<Entry> nextBatch(std::size_t maxBytes);
    // The entries through `sequence` were taken and stored: they go, and this inbox hands them
    // out no more, even when the file refused to let them go.
    void remove(std::int64_t throughSequence);
    // How many payloads wait.
    std::size_t count();

private:
    SQLiteStatement* statement(std::unique_ptr<SQLiteStatement>& slot, std::string_view sql);

    const std::size_t maxPayloadBytes_;
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<SQLiteStatement> append_;
    std::unique_ptr<SQLiteStatement> next_;
    std::unique_ptr<SQLiteStatement> remove_;
    std::unique_ptr<SQLiteStatement> count_;
    std::int64_t takenThrough_ = 0;
};

}  // namespace quelto
