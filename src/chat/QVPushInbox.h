#pragma once
// The push payloads a user's app has taken from its broker and not yet stored in its chats, in
// the order taken: a SQLite file of its own beside the user's database (its write-ahead log
// commits survive the app being killed). The push client commits what each read brings here, in
// one transaction, before the broker hears that it arrived, so nothing acknowledged is lost; the
// chat queue takes the oldest in batches, stores them and then removes them. A payload stored
// and not yet removed when the app was killed is taken again at the next start, and known then
// by its msg_id (an event by its sequence). What is left at a logout stays here until the same
// user signs in again.
//
// A file that is no inbox (not SQLite, damaged, of another shape, or with no room left in its
// sequence), or that SQLite calls damaged at a later step, is put aside (QVDamagedInbox);
// whatever of it still reads moves into a fresh inbox, which takes its place. So nothing
// acknowledged waits in a file that cannot be read. The inbox is closed (every append fails) only
// when not even a fresh one can be made.
//
// Threads: appends come from the push client's thread (any thread may append), reads and
// removals from the chat queue (one thread at a time). Each side has a connection of its own,
// so a read never waits for an append nor an append for a read; their writes take turns under
// one lock, held for one bounded transaction at a time: an append of one read of the client,
// a removal of about kMostBytesAWrite, a step of giving back room. Copying the log into the file
// is the inbox's own thread's work, on a third connection, asked as the log grows: it holds no
// lock either side needs and waits for no one, so neither side waits for it. Replacing a
// damaged file stops all three. The destructor joins the thread.
//
// Once empty, an inbox gives back the room a backlog took (its free pages, then its log) in such
// steps, a chat-queue turn at a time; an append stops it, and the next emptying goes on.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quelto {

class QVDamagedInbox;
class QVPushInboxConnection;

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
    // A removal goes in transactions of about this many bytes of payloads, each its own turn of
    // the write lock.
    static constexpr std::size_t kMostBytesAWrite = 256 * 1024;
    // Free pages given back in one step of the write lock.
    static constexpr int kPagesAStep = 64;
    static constexpr int kStepsATurn = 8;
    // A sequence grows by one a payload: one past this was never reached by taking payloads,
    // only by damage, and would leave no room for the next.
    static constexpr std::int64_t kMostSequence = std::int64_t{1} << 62;

    // Opens the inbox at `file`, making it when missing, and putting a file that is no inbox
    // aside (above). Its sequence goes on above `sequenceFloor`, whatever file it opened, so a
    // number once handed out names one payload for the user's database that gave the floor.
    QVPushInbox(const std::filesystem::path& file, std::size_t maxPayloadBytes, std::int64_t sequenceFloor = 0);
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
    // How many payloads wait, counted as they come and go (at the opening, from the oldest and
    // newest sequence: a damaged file's lost rows are counted until a read finds none).
    std::size_t count() const;
    // While the inbox is empty: gives back up to kStepsATurn steps of the room a backlog took.
    // True when there is more to give back and nothing came meanwhile, for another turn; false
    // when it is all given back, or an append stopped it (the next emptying goes on).
    bool giveBackSomeRoom();

private:
    using Connection = std::unique_ptr<QVPushInboxConnection>;

    // What the file at file_ is, once opened.
    struct Verdict {
        enum Kind { Inbox, Damaged, Unreadable } kind;
        std::string why;
    };

    // Opens the file into both connections, set up and made when new; why it is no inbox when it
    // is damaged, with the connections closed (also closed, and nothing said, when it cannot be
    // opened at all).
    std::optional<std::string> openAsInbox();
    Verdict examine(QVPushInboxConnection& connection) const;
    bool setUp(QVPushInboxConnection& connection);
    // Opens the file, putting it aside and starting afresh when it is no inbox.
    void openOrReplace(bool alreadyDamaged, const std::string& why);
    // The file (closed) is no inbox: it goes aside and a fresh one takes its place, holding what
    // still reads of it. Closed when no fresh one can be made.
    void replaceDamaged(const std::string& why);
    void moveFrom(const QVDamagedInbox& aside);
    // The sequence goes on above `floor`.
    void keepSequenceAbove(QVPushInboxConnection& connection, std::int64_t floor);
    void closeConnections(bool leaveLog);
    void countWaiting();

    // After a step refused with `result` on the file of `generation`: true when the file was
    // damaged and has been replaced (by this step or another since), so the step may be tried
    // again. Called holding none of the inbox's locks.
    bool replacedAfter(const char* step, int result, std::uint64_t generation);
    // Runs `step` (SQLite's result) with the file's lock and `role`'s, the lock of `connection`;
    // a step the file refused as damaged replaces it, and runs once more on the fresh one unless
    // told never to. Whether a run succeeded.
    enum class Retry { OnFreshFile, Never };
    template <class Step>
    bool onFile(const char* what, std::mutex& role, const Connection& connection, Retry retry, Step step);

    // SQLite's results. Each takes the write lock for its own transaction.
    int appendInOneTransaction(const std::vector<std::string>& payloads);
    int readBatch(std::size_t maxBytes, std::vector<Entry>& batch);
    int removeInParts(std::int64_t throughSequence);
    int removeThrough(std::int64_t sequence);
    // Whether nothing was appended or is being appended since the inbox was last found empty.
    bool stillEmpty() const;
    // One step of giving back free pages; false when there were none to give back or the step
    // failed.
    bool giveBackPages();
    bool giveBackLog();
    // When `connection`'s commits grew the log enough: the inbox's thread copies it into the file.
    void checkpointIfLogGrew(QVPushInboxConnection& connection);
    void runCheckpoints();

    const std::filesystem::path file_;
    const std::size_t maxPayloadBytes_;
    const std::int64_t sequenceFloor_;

    // Shared by every operation, held alone while the file is replaced.
    mutable std::shared_mutex fileMutex_;
    std::uint64_t generation_ = 0;  // which file is open: counts replacements
    // The appends' connection, and the chat queue's (reads, removals, giving back).
    std::mutex intakeMutex_;
    Connection intake_;
    std::mutex storeMutex_;
    Connection store_;
    // One write transaction at a time, whichever connection.
    std::mutex writeMutex_;
    // Copying the log into the file: its connection, and the thread that does it when asked. The
    // mutex also keeps that copying from running beside giving back the log.
    std::mutex checkpointerMutex_;
    Connection checkpointer_;
    std::mutex askMutex_;
    std::condition_variable asked_;
    bool checkpointAsked_ = false;  // under askMutex_
    bool stopping_ = false;         // under askMutex_
    std::thread checkpointThread_;

    // Under storeMutex_: the newest sequence taken, and the sizes of the entries handed out and
    // not removed yet, in order.
    std::int64_t takenThrough_ = 0;
    std::deque<std::pair<std::int64_t, std::size_t>> handedOut_;
    bool givingBack_ = false;

    // Counted as payloads come and go.
    std::atomic<std::size_t> waiting_{0};
    // Appends begun (not yet counted) and counted, so a read that found nothing knows whether
    // one came meanwhile.
    std::atomic<int> appendsUnderWay_{0};
    std::atomic<std::uint64_t> appendsCounted_{0};
    mutable std::mutex countMutex_;
};

}  // namespace quelto
