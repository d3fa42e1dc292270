#include "chat/QVPushInbox.h"

#include <sqlite3.h>

#include <algorithm>
#include <system_error>

#include "chat/QVDamagedInbox.h"
#include "chat/QVPushInboxConnection.h"
#include "core/SQLiteStatement.h"
#include "foundation/Log.h"

namespace quelto {

namespace {

// The sequence is the order of taking; AUTOINCREMENT never hands out a number again, also
// after the newest rows were removed, so what comes later always sorts later.
constexpr const char* kCreate =
    "CREATE TABLE push_inbox (sequence INTEGER PRIMARY KEY AUTOINCREMENT, payload BLOB NOT NULL)";
constexpr const char* kCreateIfMissing =
    "CREATE TABLE IF NOT EXISTS push_inbox (sequence INTEGER PRIMARY KEY AUTOINCREMENT, payload BLOB NOT NULL)";
constexpr int kIncrementalVacuum = 2;

// What SQLite says of a file that is no database, or a damaged one.
bool isDamage(int result) {
    const int primary = result & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Failures a later start may not meet: the file is left as it is.
bool mayPass(int result) {
    switch (result & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_FULL:
            return true;
        default:
            return false;
    }
}

// The first column of the first row, as text ("" for none); the statement's result.
int firstText(sqlite3* db, const std::string& sql, std::string& text) {
    std::unique_ptr<SQLiteStatement> statement = SQLiteStatement::prepare(db, sql);
    if (!statement) {
        return sqlite3_errcode(db);
    }
    text.clear();
    statement->executeWhile([&](SQLiteStatement& row) {
        text = row.text(0);
        return false;
    });
    return statement->lastResult();
}

// The objects a file's schema holds, one a line.
std::string schemaOf(sqlite3* db) {
    std::string schema;
    std::unique_ptr<SQLiteStatement> select =
        SQLiteStatement::prepare(db, "SELECT type || '|' || name || '|' || tbl_name || '|' || ifnull(sql, '') "
                                     "FROM sqlite_master ORDER BY type, name");
    if (select) {
        select->execute([&](SQLiteStatement& row) { schema += row.text(0) + "\n"; });
    }
    return schema;
}

// The schema of an inbox, as SQLite records it.
const std::string& inboxSchema() {
    static const std::string schema = [] {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
        std::string made = schemaOf(db);
        sqlite3_close(db);
        return made;
    }();
    return schema;
}

// The first problem a check lists (it may list thousands, a line each).
std::string firstProblem(const std::string& check) {
    constexpr std::string_view kHeading = "*** in database main ***\n";
    std::string_view problems = check;
    if (problems.starts_with(kHeading)) {
        problems.remove_prefix(kHeading.size());
    }
    return std::string(problems.substr(0, problems.find('\n')));
}

std::uintmax_t sizeOf(const std::filesystem::path& file) {
    std::error_code missing;
    const std::uintmax_t size = std::filesystem::file_size(file, missing);
    return missing ? 0 : size;
}

std::filesystem::path logOf(const std::filesystem::path& file) { return file.string() + "-wal"; }

// Why the file at `file` is no inbox before SQLite opens it (which would delete the log of a file
// it takes for none); none when SQLite may look.
std::optional<std::string> damageBeforeOpening(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    if (!std::filesystem::exists(status)) {
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(status)) {
        return "it is not a file";
    }
    if (sizeOf(file) == 0) {
        if (sizeOf(logOf(file)) > 0) {
            return "it is empty but its log is not";
        }
        return std::nullopt;
    }
    if (!QVDamagedInbox::hasSQLiteHeader(file)) {
        return "it is not SQLite";
    }
    return std::nullopt;
}

// Holds the inbox's write lock: one write transaction at a time, whichever connection.
using WriteLock = std::lock_guard<std::mutex>;

}  // namespace

QVPushInbox::QVPushInbox(const std::filesystem::path& file, std::size_t maxPayloadBytes, std::int64_t sequenceFloor)
    : file_(file), maxPayloadBytes_(maxPayloadBytes), sequenceFloor_(sequenceFloor) {
    std::unique_lock lock(fileMutex_);
    const std::optional<std::string> damage = damageBeforeOpening(file_);
    const std::optional<std::string> opened = damage ? damage : openAsInbox();
    if (opened) {
        replaceDamaged(*opened);
    }
    if (!store_) {
        debugLog("push inbox cannot be opened: ", file.string());
        return;
    }
    keepSequenceAbove(*store_, sequenceFloor_);
    countWaiting();
    checkpointThread_ = std::thread([this] { runCheckpoints(); });
}

QVPushInbox::~QVPushInbox() {
    if (checkpointThread_.joinable()) {
        {
            std::lock_guard ask(askMutex_);
            stopping_ = true;
        }
        asked_.notify_one();
        checkpointThread_.join();
    }
    std::unique_lock lock(fileMutex_);
    closeConnections(false);
}

void QVPushInbox::checkpointIfLogGrew(QVPushInboxConnection& connection) {
    if (!connection.logGrew()) {
        return;
    }
    {
        std::lock_guard ask(askMutex_);
        checkpointAsked_ = true;
    }
    asked_.notify_one();
}

void QVPushInbox::runCheckpoints() {
    std::unique_lock ask(askMutex_);
    for (;;) {
        asked_.wait(ask, [&] { return checkpointAsked_ || stopping_; });
        if (stopping_) {
            return;
        }
        checkpointAsked_ = false;
        ask.unlock();
        {
            std::shared_lock file(fileMutex_);
            std::lock_guard hold(checkpointerMutex_);
            if (checkpointer_) {
                checkpointer_->checkpoint();
            }
        }
        ask.lock();
    }
}

void QVPushInbox::closeConnections(bool leaveLog) {
    for (Connection* connection : {&intake_, &store_, &checkpointer_}) {
        if (*connection && leaveLog) {
            (*connection)->leaveLogOnClose();
        }
        connection->reset();
    }
    waiting_.store(0);
}

std::optional<std::string> QVPushInbox::openAsInbox() {
    const bool made = sizeOf(file_) == 0;
    store_ = QVPushInboxConnection::open(file_);
    if (!store_) {
        return std::nullopt;
    }
    // Before the log: a new file takes it only while it holds nothing. Said to a file that has
    // it, it would write, and nothing is written into a file before it is examined.
    if (made) {
        store_->exec("PRAGMA auto_vacuum=INCREMENTAL");
    }
    const Verdict verdict = examine(*store_);
    if (verdict.kind == Verdict::Inbox && setUp(*store_) && (intake_ = QVPushInboxConnection::open(file_)) &&
        setUp(*intake_) && (checkpointer_ = QVPushInboxConnection::open(file_)) && setUp(*checkpointer_)) {
        return std::nullopt;
    }
    if (verdict.kind == Verdict::Unreadable) {
        debugLog("push inbox cannot be read now: ", verdict.why);
    }
    const bool damaged = verdict.kind == Verdict::Damaged;
    closeConnections(damaged);
    return damaged ? std::optional<std::string>(verdict.why) : std::nullopt;
}

QVPushInbox::Verdict QVPushInbox::examine(QVPushInboxConnection& connection) const {
    std::string check;
    // Any refusal but one a later start may not meet (an unsupported format too) says the file
    // will never read as an inbox.
    const int checked = firstText(connection.db(), "PRAGMA quick_check", check);
    if (checked != SQLITE_OK) {
        return {mayPass(checked) ? Verdict::Unreadable : Verdict::Damaged, sqlite3_errmsg(connection.db())};
    }
    if (check != "ok") {
        return {Verdict::Damaged, "it is damaged: " + firstProblem(check)};
    }
    const std::string schema = schemaOf(connection.db());
    if (schema.empty()) {
        return {Verdict::Inbox, {}};
    }
    if (schema != inboxSchema()) {
        return {Verdict::Damaged, "it holds something else"};
    }
    const std::int64_t newest = connection.integer(
        "SELECT max(ifnull((SELECT max(sequence) FROM push_inbox), 0), "
        "ifnull((SELECT max(seq) FROM sqlite_sequence WHERE name = 'push_inbox'), 0))");
    if (newest >= kMostSequence) {
        return {Verdict::Damaged, "its sequence has no room left"};
    }
    return {Verdict::Inbox, {}};
}

bool QVPushInbox::setUp(QVPushInboxConnection& connection) {
    const bool ready = connection.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA journal_size_limit=" +
                                       std::to_string(kSpareBytes)) == SQLITE_OK &&
                       connection.exec(kCreateIfMissing) == SQLITE_OK;
    if (!ready) {
        debugLog("push inbox cannot be set up: ", sqlite3_errmsg(connection.db()));
        return false;
    }
    // Made before an inbox gave back its room: made anew once, in place, so it does from now on,
    // once it has room to give back (a copy of a backlog gives nothing back); the checkpoint lets
    // the file shrink at once.
    const bool madeBefore = connection.integer("PRAGMA auto_vacuum") != kIncrementalVacuum;
    if (madeBefore &&
        connection.integer("PRAGMA freelist_count") * connection.integer("PRAGMA page_size") > kSpareBytes &&
        (connection.exec("PRAGMA auto_vacuum=INCREMENTAL") != SQLITE_OK || connection.exec("VACUUM") != SQLITE_OK ||
         connection.exec("PRAGMA wal_checkpoint(TRUNCATE)") != SQLITE_OK)) {
        debugLog("push inbox left as it was made: ", sqlite3_errmsg(connection.db()));
    }
    return true;
}

void QVPushInbox::replaceDamaged(const std::string& why) {
    closeConnections(true);
    ++generation_;
    const std::optional<QVDamagedInbox> aside = QVDamagedInbox::putAside(file_, why);
    if (!aside) {
        return;
    }
    if (openAsInbox() || !store_) {
        closeConnections(false);
        debugLog("push inbox: no fresh one could be made; nothing is received until it can");
        return;
    }
    moveFrom(*aside);
}

void QVPushInbox::moveFrom(const QVDamagedInbox& aside) {
    std::size_t moved = 0;
    if (store_->exec("BEGIN IMMEDIATE") == SQLITE_OK) {
        moved = aside.moveWhatReads(*store_, takenThrough_, maxPayloadBytes_).rows;
        // Nothing handed out before is numbered again.
        keepSequenceAbove(*store_, std::max(takenThrough_, sequenceFloor_));
        if (store_->exec("COMMIT") != SQLITE_OK) {
            store_->exec("ROLLBACK");
            moved = 0;
        }
    }
    waiting_.store(moved);
    debugLog("push inbox: ", moved, " payloads moved out of the damaged file");
}

void QVPushInbox::keepSequenceAbove(QVPushInboxConnection& connection, std::int64_t floor) {
    if (floor <= 0 ||
        connection.integer("SELECT ifnull((SELECT seq FROM sqlite_sequence WHERE name = 'push_inbox'), 0)") >= floor) {
        return;
    }
    for (const char* sql : {"UPDATE sqlite_sequence SET seq = ? WHERE name = 'push_inbox'",
                            "INSERT INTO sqlite_sequence (name, seq) SELECT 'push_inbox', ? WHERE changes() = 0"}) {
        if (SQLiteStatement* write = connection.statement(sql)) {
            write->bindInteger(1, floor);
            write->execute();
        }
    }
}

bool QVPushInbox::replacedAfter(const char* step, int result, std::uint64_t generation) {
    if (!isDamage(result)) {
        return false;
    }
    std::unique_lock lock(fileMutex_);
    // Another step may have met the same damage and replaced the file since.
    if (generation_ == generation && store_) {
        replaceDamaged(std::string(step) + " refused: " + sqlite3_errstr(result));
    }
    return store_ != nullptr;
}

bool QVPushInbox::isOpen() const {
    std::shared_lock lock(fileMutex_);
    return store_ != nullptr;
}

void QVPushInbox::countWaiting() {
    const std::int64_t span = store_->integer(
        "SELECT ifnull((SELECT max(sequence) FROM push_inbox) - (SELECT min(sequence) FROM push_inbox) + 1, 0)");
    waiting_.store(static_cast<std::size_t>(std::max<std::int64_t>(span, 0)));
}

std::size_t QVPushInbox::count() const { return waiting_.load(); }

// --- Appending ---

bool QVPushInbox::append(std::string_view payload) { return append(std::vector<std::string>{std::string(payload)}); }

bool QVPushInbox::append(const std::vector<std::string>& payloads) {
    if (payloads.empty()) {
        return true;
    }
    // Giving back room stops at the next step.
    ++appendsUnderWay_;
    struct Ended {
        std::atomic<int>& underWay;
        ~Ended() { --underWay; }
    } ended{appendsUnderWay_};
    return onFile("an append", intakeMutex_, intake_, Retry::OnFreshFile, [&] {
        const int result = appendInOneTransaction(payloads);
        if (result == SQLITE_OK) {
            {
                std::lock_guard count(countMutex_);
                waiting_ += payloads.size();
                ++appendsCounted_;
            }
            checkpointIfLogGrew(*intake_);
        }
        return result;
    });
}

template <class Step>
bool QVPushInbox::onFile(const char* what, std::mutex& role, const Connection& connection, Retry retry, Step step) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int result = SQLITE_OK;
        std::uint64_t generation = 0;
        {
            std::shared_lock file(fileMutex_);
            std::lock_guard hold(role);
            generation = generation_;
            if (!connection) {
                return false;
            }
            result = step();
            if (result == SQLITE_OK) {
                return true;
            }
        }
        if (!replacedAfter(what, result, generation) || retry == Retry::Never) {
            return false;
        }
    }
    return false;
}

int QVPushInbox::appendInOneTransaction(const std::vector<std::string>& payloads) {
    SQLiteStatement* insert = intake_->statement("INSERT INTO push_inbox (payload) VALUES (?)");
    if (!insert) {
        return sqlite3_errcode(intake_->db());
    }
    const WriteLock write(writeMutex_);
    int result = intake_->exec("BEGIN IMMEDIATE");
    for (std::size_t i = 0; result == SQLITE_OK && i < payloads.size(); ++i) {
        insert->bindBlob(1, payloads[i]);
        result = insert->execute() ? SQLITE_OK : insert->lastResult();
    }
    if (result == SQLITE_OK) {
        result = intake_->exec("COMMIT");
    }
    // A failed commit may have ended the transaction already.
    if (result != SQLITE_OK && !sqlite3_get_autocommit(intake_->db())) {
        intake_->exec("ROLLBACK");
    }
    return result;
}

// --- Taking ---

std::vector<QVPushInbox::Entry> QVPushInbox::nextBatch(std::size_t maxBytes) {
    std::vector<Entry> batch;
    onFile("a read", storeMutex_, store_, Retry::OnFreshFile, [&] {
        const std::uint64_t countedBefore = appendsCounted_.load();
        const int result = readBatch(maxBytes, batch);
        std::lock_guard count(countMutex_);
        // Rows a damaged file lost were counted at the opening.
        if (result == SQLITE_OK && batch.empty() && appendsCounted_.load() == countedBefore) {
            waiting_.store(0);
        }
        return result;
    });
    return batch;
}

int QVPushInbox::readBatch(std::size_t maxBytes, std::vector<Entry>& batch) {
    batch.clear();
    SQLiteStatement* select = store_->statement(
        "SELECT sequence, CASE WHEN length(payload) <= ? THEN payload END FROM push_inbox "
        "WHERE sequence > ? ORDER BY sequence LIMIT ?");
    if (!select) {
        return sqlite3_errcode(store_->db());
    }
    select->bindInteger(1, static_cast<std::int64_t>(maxPayloadBytes_));
    select->bindInteger(2, takenThrough_);
    select->bindInteger(3, static_cast<std::int64_t>(kMaxBatchEntries));
    std::size_t bytes = 0;
    const bool read = select->executeWhile([&](SQLiteStatement& row) {
        batch.push_back({row.integer(0), row.bytes(1)});
        bytes += batch.back().payload.size();
        return bytes < maxBytes;
    });
    if (!read) {
        // What came before the damage is taken from the fresh inbox, should it come to that.
        batch.clear();
        return select->lastResult();
    }
    for (const Entry& entry : batch) {
        if (handedOut_.empty() || entry.sequence > handedOut_.back().first) {
            handedOut_.emplace_back(entry.sequence, entry.payload.size());
        }
    }
    return SQLITE_OK;
}

bool QVPushInbox::remove(std::int64_t throughSequence) {
    // Rows after them go on into a fresh inbox; these are not moved.
    return onFile("a removal", storeMutex_, store_, Retry::Never, [&] {
        takenThrough_ = std::max(takenThrough_, throughSequence);
        const int result = removeInParts(throughSequence);
        if (result != SQLITE_OK) {
            debugLog("push inbox: stored payloads could not be removed (", sqlite3_errstr(result),
                     "); they are known again at the next start");
            return result;
        }
        checkpointIfLogGrew(*store_);
        return result;
    });
}

int QVPushInbox::removeInParts(std::int64_t throughSequence) {
    std::size_t bytes = 0;
    while (!handedOut_.empty() && handedOut_.front().first <= throughSequence) {
        const auto [sequence, size] = handedOut_.front();
        handedOut_.pop_front();
        bytes += size;
        if (bytes >= kMostBytesAWrite) {
            if (const int result = removeThrough(sequence); result != SQLITE_OK) {
                return result;
            }
            bytes = 0;
        }
    }
    // The rest, with any this inbox did not hand out.
    return removeThrough(throughSequence);
}

int QVPushInbox::removeThrough(std::int64_t sequence) {
    SQLiteStatement* erase = store_->statement("DELETE FROM push_inbox WHERE sequence <= ?");
    if (!erase) {
        return sqlite3_errcode(store_->db());
    }
    erase->bindInteger(1, sequence);
    const WriteLock write(writeMutex_);
    if (!erase->execute()) {
        return erase->lastResult();
    }
    const auto erased = static_cast<std::size_t>(sqlite3_changes(store_->db()));
    std::lock_guard count(countMutex_);
    waiting_.store(waiting_.load() - std::min(waiting_.load(), erased));
    return SQLITE_OK;
}

// --- Giving back room ---

bool QVPushInbox::stillEmpty() const { return appendsUnderWay_.load() == 0 && waiting_.load() == 0; }

bool QVPushInbox::giveBackSomeRoom() {
    std::shared_lock file(fileMutex_);
    std::lock_guard store(storeMutex_);
    if (!store_ || !stillEmpty()) {
        return false;
    }
    if (!givingBack_) {
        const std::int64_t freeBytes = store_->integer("PRAGMA freelist_count") * store_->integer("PRAGMA page_size");
        givingBack_ = freeBytes > kSpareBytes || sizeOf(logOf(file_)) > static_cast<std::uintmax_t>(kSpareBytes);
    }
    if (!givingBack_) {
        return false;
    }
    for (int step = 0; step < kStepsATurn; ++step) {
        if (!stillEmpty()) {
            return false;
        }
        if (!giveBackPages()) {
            givingBack_ = !giveBackLog();
            return false;
        }
    }
    checkpointIfLogGrew(*store_);
    return stillEmpty();
}

bool QVPushInbox::giveBackPages() {
    const std::int64_t freePages = store_->integer("PRAGMA freelist_count");
    if (freePages == 0) {
        return false;
    }
    const WriteLock write(writeMutex_);
    if (!stillEmpty()) {
        return true;
    }
    if (store_->exec("PRAGMA incremental_vacuum(" + std::to_string(kPagesAStep) + ")") != SQLITE_OK) {
        debugLog("push inbox: its room could not be given back now: ", sqlite3_errmsg(store_->db()));
        return false;
    }
    // A file made before inboxes gave back room keeps its free pages until it is made anew.
    return store_->integer("PRAGMA freelist_count") < freePages;
}

bool QVPushInbox::giveBackLog() {
    // The free pages leave the file once the log is copied into it; then the log goes. Not
    // beside the inbox's own copying, whose read of the log would keep the log from going.
    std::lock_guard hold(checkpointerMutex_);
    if (!store_->checkpoint()) {
        return false;
    }
    const WriteLock write(writeMutex_);
    return stillEmpty() && store_->emptyLog();
}

}  // namespace quelto
