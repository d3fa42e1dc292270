#pragma once
// The push payloads a user's app has taken from its broker and not yet stored in its chats, in
// the order taken: a SQLite file of its own beside the user's database (its write-ahead log
// commits survive the app being killed). The push client commits what each read brings here, in
// one transaction, before the broker hears that it arrived, so nothing acknowledged is lost; the
// chat queue takes the oldest in batches, stores them and then removes them. A payload stored
// and not yet removed when the app was killed is taken again at the next start, and known then
// by its msg_id. What is left at a logout stays here until the same user signs in again.
//
// A file that is no inbox (not SQLite, damaged, of another shape, or with no room left in its
// sequence), or that SQLite calls damaged at a later step, is put aside with its log and
// shared-memory files as "<name>.damaged-<time>"; whatever of it still reads moves into a fresh
// inbox, which takes its place. So nothing acknowledged waits in a file that cannot be read. The
// inbox is closed (every append fails) only when not even a fresh one can be made.
//
// Once empty, an inbox gives back the room a backlog took: its free pages and its log.
//
// Any thread: every operation runs under the inbox's own lock, one short statement at a time,
// so the push client's commit never waits for the chat queue's storing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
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
    // An empty inbox gives its room back once its free pages, or its log, pass this.
    static constexpr std::int64_t kSpareBytes = 4 * 1024 * 1024;

    // Opens the inbox at `file`, making it when missing, and putting a file that is no inbox
    // aside (above).
    explicit QVPushInbox(const std::filesystem::path& file, std::size_t maxPayloadBytes);
    ~QVPushInbox();
    QVPushInbox(const QVPushInbox&) = delete;
    QVPushInbox& operator=(const QVPushInbox&) = delete;

    bool isOpen() const;
    // Commits the payloads after every other, in one transaction: all are kept, or none (false).
    bool append(const std::vector<std::string>& payloads);
    bool append(std::string_view payload);
    // The oldest payloads not yet taken, about `maxBytes` of them (at least one when any
    // waits). A row longer than the inbox's payload bound (a damaged file) comes as an empty
    // payload, never read.
    std::vector<Entry> nextBatch(std::size_t maxBytes);
    // The entries through `sequence` were taken and stored: they go, and this inbox hands them
    // out no more, even when the file refused to let them go (false then).
    bool remove(std::int64_t throughSequence);
    // How many payloads wait, counted as they come and go.
    std::size_t count();

private:
    using Statement = std::unique_ptr<SQLiteStatement>;
    // What an opened file is.
    struct Verdict {
        enum Kind { Inbox, Damaged, Unreadable } kind;
        std::string why;
    };

    // Opens the file as an inbox into db_, set up and made when new; why it is none when it is
    // damaged, with db_ null (also null, and nothing said, when it cannot be opened at all).
    std::optional<std::string> openAsInbox();
    Verdict examine() const;
    bool setUp();
    // The file (db_ closed) is no inbox: it goes aside and a fresh one takes its place, holding
    // what still reads of it (under their sequences when `keepSequences`, as once entries were
    // handed out). db_ stays null when no fresh one can be made.
    void replaceDamaged(const std::string& why, bool keepSequences);
    // Into the fresh inbox: the rows of the file put aside that are not taken yet, in order, up
    // to the first that does not read. Its sequence goes on after every number handed out.
    void moveWhatReads(const std::filesystem::path& aside, bool keepSequences);
    void keepSequenceAbove(std::int64_t floor);
    // After a step refused with `result`: true when the file was damaged and has been replaced,
    // so the step may be tried again.
    bool replacedAfter(const char* step, int result);
    void closeDatabase();
    // SQLite's result.
    int appendInOneTransaction(const std::vector<std::string>& payloads);
    int readBatch(std::size_t maxBytes, std::vector<Entry>& batch);
    void countWaiting();
    // Gives back the room of an empty inbox once it passes kSpareBytes.
    void giveBackRoom();
    SQLiteStatement* statement(Statement& slot, std::string_view sql);

    const std::filesystem::path file_;
    const std::size_t maxPayloadBytes_;
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    Statement append_;
    Statement next_;
    Statement remove_;
    std::int64_t takenThrough_ = 0;
    std::size_t waiting_ = 0;
};

}  // namespace quelto
