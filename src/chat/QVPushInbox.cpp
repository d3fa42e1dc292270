#include "chat/QVPushInbox.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <system_error>

#include "core/SQLiteStatement.h"
#include "foundation/AppContext.h"
#include "foundation/Log.h"

namespace quelto {

namespace {

// The sequence is the order of taking; AUTOINCREMENT never hands out a number again, also
// after the newest rows were removed, so what comes later always sorts later.
constexpr const char* kCreate =
    "CREATE TABLE push_inbox (sequence INTEGER PRIMARY KEY AUTOINCREMENT, payload BLOB NOT NULL)";
constexpr const char* kCreateIfMissing =
    "CREATE TABLE IF NOT EXISTS push_inbox (sequence INTEGER PRIMARY KEY AUTOINCREMENT, payload BLOB NOT NULL)";
// A sequence grows by one a payload: one past this was never reached by taking payloads, only
// by damage, and would leave no room for the next.
constexpr std::int64_t kMostSequence = std::int64_t{1} << 62;
constexpr int kIncrementalVacuum = 2;
// Another connection to the same file (the inbox of a sign-in of the same user still closing)
// may hold the write lock for a commit.
constexpr int kBusyMilliseconds = 5000;

bool isDamage(int result) {
    const int primary = result & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

int exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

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

// The first column of the first row as a number; 0 for none.
std::int64_t firstInteger(sqlite3* db, const std::string& sql) {
    std::int64_t number = 0;
    if (std::unique_ptr<SQLiteStatement> statement = SQLiteStatement::prepare(db, sql)) {
        statement->executeWhile([&](SQLiteStatement& row) {
            number = row.integer(0);
            return false;
        });
    }
    return number;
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
        exec(db, kCreate);
        std::string made = schemaOf(db);
        sqlite3_close(db);
        return made;
    }();
    return schema;
}

// What a damaged file is renamed to, beside it: its name, "damaged" and the time (and a number
// when that is taken).
std::filesystem::path asideName(const std::filesystem::path& file) {
    const AppContext* context = AppContext::currentOrNull();
    const std::time_t now =
        std::chrono::system_clock::to_time_t(context ? context->clock().now() : std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &parts);
    const std::string base = file.string() + ".damaged-" + stamp;
    std::filesystem::path aside = base;
    std::error_code error;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, error)); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    return aside;
}

std::filesystem::path withSuffix(const std::filesystem::path& file, const char* suffix) {
    return file.string() + suffix;
}

}  // namespace

QVPushInbox::QVPushInbox(const std::filesystem::path& file, std::size_t maxPayloadBytes)
    : file_(file), maxPayloadBytes_(maxPayloadBytes) {
    std::lock_guard lock(mutex_);
    if (const std::optional<std::string> damage = openAsInbox()) {
        // Nothing was handed out yet: what it still holds is numbered anew.
        replaceDamaged(*damage, false);
    }
    if (!db_) {
        debugLog("push inbox cannot be opened: ", file.string());
        return;
    }
    countWaiting();
    giveBackRoom();
}

QVPushInbox::~QVPushInbox() {
    std::lock_guard lock(mutex_);
    closeDatabase();
}

void QVPushInbox::closeDatabase() {
    append_.reset();
    next_.reset();
    remove_.reset();
    sqlite3_close(db_);
    db_ = nullptr;
    waiting_ = 0;
}

std::optional<std::string> QVPushInbox::openAsInbox() {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(file_, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return "it is not a file";
    }
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        closeDatabase();
        return std::nullopt;
    }
    sqlite3_busy_timeout(db_, kBusyMilliseconds);
    // Before the log: a new file takes it only while it holds nothing.
    exec(db_, "PRAGMA auto_vacuum=INCREMENTAL");
    const Verdict verdict = examine();
    if (verdict.kind != Verdict::Inbox || !setUp()) {
        if (verdict.kind == Verdict::Unreadable) {
            debugLog("push inbox cannot be read now: ", verdict.why);
        }
        closeDatabase();
    }
    return verdict.kind == Verdict::Damaged ? std::optional<std::string>(verdict.why) : std::nullopt;
}

QVPushInbox::Verdict QVPushInbox::examine() const {
    std::string check;
    const int checked = firstText(db_, "PRAGMA quick_check", check);
    if (checked != SQLITE_OK) {
        return {isDamage(checked) ? Verdict::Damaged : Verdict::Unreadable, sqlite3_errstr(checked)};
    }
    if (check != "ok") {
        return {Verdict::Damaged, "it is damaged: " + check};
    }
    const std::string schema = schemaOf(db_);
    if (schema.empty()) {
        return {Verdict::Inbox, {}};
    }
    if (schema != inboxSchema()) {
        return {Verdict::Damaged, "it holds something else"};
    }
    const std::int64_t newest = firstInteger(
        db_, "SELECT max(ifnull((SELECT max(sequence) FROM push_inbox), 0), "
             "ifnull((SELECT max(seq) FROM sqlite_sequence WHERE name = 'push_inbox'), 0))");
    if (newest >= kMostSequence) {
        return {Verdict::Damaged, "its sequence has no room left"};
    }
    return {Verdict::Inbox, {}};
}

bool QVPushInbox::setUp() {
    const bool ready = exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA journal_size_limit=" +
                                     std::to_string(kSpareBytes)) == SQLITE_OK &&
                       exec(db_, kCreateIfMissing) == SQLITE_OK;
    if (!ready) {
        debugLog("push inbox cannot be set up: ", sqlite3_errmsg(db_));
        return false;
    }
    // Made before an inbox gave back its room: made anew once, in place, so it does from now on;
    // the checkpoint lets the file shrink at once.
    if (firstInteger(db_, "PRAGMA auto_vacuum") != kIncrementalVacuum &&
        (exec(db_, "PRAGMA auto_vacuum=INCREMENTAL") != SQLITE_OK || exec(db_, "VACUUM") != SQLITE_OK ||
         exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)") != SQLITE_OK)) {
        debugLog("push inbox left as it was made: ", sqlite3_errmsg(db_));
    }
    return true;
}

void QVPushInbox::replaceDamaged(const std::string& why, bool keepSequences) {
    closeDatabase();
    const std::filesystem::path aside = asideName(file_);
    std::error_code error;
    std::filesystem::rename(file_, aside, error);
    if (error) {
        debugLog("push inbox damaged (", why, ") and cannot be put aside: ", error.message());
        return;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code missing;
        std::filesystem::rename(withSuffix(file_, suffix), withSuffix(aside, suffix), missing);
    }
    debugLog("push inbox damaged (", why, "): put aside as ", aside.filename().string(), "; a fresh one takes its place");
    if (openAsInbox() || !db_) {
        closeDatabase();
        debugLog("push inbox: no fresh one could be made; nothing is received until it can");
        return;
    }
    moveWhatReads(aside, keepSequences);
}

void QVPushInbox::moveWhatReads(const std::filesystem::path& aside, bool keepSequences) {
    sqlite3* damaged = nullptr;
    if (sqlite3_open_v2(aside.c_str(), &damaged, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(damaged);
        return;
    }
    std::unique_ptr<SQLiteStatement> select = SQLiteStatement::prepare(
        damaged, "SELECT sequence, CASE WHEN length(payload) <= ? THEN payload END FROM push_inbox "
                 "WHERE sequence > ? ORDER BY sequence");
    std::unique_ptr<SQLiteStatement> insert = SQLiteStatement::prepare(
        db_, keepSequences ? "INSERT INTO push_inbox (sequence, payload) VALUES (?, ?)"
                           : "INSERT INTO push_inbox (payload) VALUES (?)");
    std::size_t moved = 0;
    if (select && insert && exec(db_, "BEGIN IMMEDIATE") == SQLITE_OK) {
        select->bindInteger(1, static_cast<std::int64_t>(maxPayloadBytes_));
        select->bindInteger(2, takenThrough_);
        // Up to the first row that does not read.
        select->execute([&](SQLiteStatement& row) {
            const std::string payload = row.bytes(1);
            if (payload.empty()) {
                return;
            }
            if (keepSequences) {
                insert->bindInteger(1, row.integer(0));
            }
            insert->bindBlob(keepSequences ? 2 : 1, payload);
            moved += insert->execute() ? 1 : 0;
        });
        keepSequenceAbove(takenThrough_);
        if (exec(db_, "COMMIT") != SQLITE_OK) {
            exec(db_, "ROLLBACK");
            moved = 0;
        }
    }
    select.reset();
    sqlite3_close(damaged);
    countWaiting();
    debugLog("push inbox: ", moved, " payloads moved out of the damaged file");
}

void QVPushInbox::keepSequenceAbove(std::int64_t floor) {
    std::unique_ptr<SQLiteStatement> raise =
        SQLiteStatement::prepare(db_, "UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = 'push_inbox'");
    if (floor <= 0 || !raise) {
        return;
    }
    raise->bindInteger(1, floor);
    if (raise->execute() && sqlite3_changes(db_) == 0) {
        std::unique_ptr<SQLiteStatement> start =
            SQLiteStatement::prepare(db_, "INSERT INTO sqlite_sequence (name, seq) VALUES ('push_inbox', ?)");
        if (start) {
            start->bindInteger(1, floor);
            start->execute();
        }
    }
}

bool QVPushInbox::replacedAfter(const char* step, int result) {
    if (!db_ || !isDamage(result)) {
        return false;
    }
    replaceDamaged(std::string(step) + " refused: " + sqlite3_errstr(result), true);
    return db_ != nullptr;
}

bool QVPushInbox::isOpen() const {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

SQLiteStatement* QVPushInbox::statement(Statement& slot, std::string_view sql) {
    if (!slot) {
        slot = SQLiteStatement::prepare(db_, sql);
    }
    return slot.get();
}

bool QVPushInbox::append(std::string_view payload) { return append(std::vector<std::string>{std::string(payload)}); }

bool QVPushInbox::append(const std::vector<std::string>& payloads) {
    std::lock_guard lock(mutex_);
    if (payloads.empty()) {
        return true;
    }
    const int result = appendInOneTransaction(payloads);
    const bool kept =
        result == SQLITE_OK || (replacedAfter("an append", result) && appendInOneTransaction(payloads) == SQLITE_OK);
    if (kept) {
        waiting_ += payloads.size();
    }
    return kept;
}

int QVPushInbox::appendInOneTransaction(const std::vector<std::string>& payloads) {
    SQLiteStatement* insert = statement(append_, "INSERT INTO push_inbox (payload) VALUES (?)");
    if (!insert) {
        return db_ ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
    }
    int result = exec(db_, "BEGIN IMMEDIATE");
    for (std::size_t i = 0; result == SQLITE_OK && i < payloads.size(); ++i) {
        insert->bindBlob(1, payloads[i]);
        result = insert->execute() ? SQLITE_OK : insert->lastResult();
    }
    if (result == SQLITE_OK) {
        result = exec(db_, "COMMIT");
    }
    // A failed commit may have ended the transaction already.
    if (result != SQLITE_OK && !sqlite3_get_autocommit(db_)) {
        exec(db_, "ROLLBACK");
    }
    return result;
}

std::vector<QVPushInbox::Entry> QVPushInbox::nextBatch(std::size_t maxBytes) {
    std::lock_guard lock(mutex_);
    std::vector<Entry> batch;
    const int result = readBatch(maxBytes, batch);
    if (result != SQLITE_OK && replacedAfter("a read", result)) {
        readBatch(maxBytes, batch);
    }
    return batch;
}

int QVPushInbox::readBatch(std::size_t maxBytes, std::vector<Entry>& batch) {
    batch.clear();
    SQLiteStatement* select = statement(
        next_,
        "SELECT sequence, CASE WHEN length(payload) <= ? THEN payload END FROM push_inbox "
        "WHERE sequence > ? ORDER BY sequence LIMIT ?");
    if (!select) {
        return db_ ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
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
    return SQLITE_OK;
}

bool QVPushInbox::remove(std::int64_t throughSequence) {
    std::lock_guard lock(mutex_);
    takenThrough_ = std::max(takenThrough_, throughSequence);
    SQLiteStatement* erase = statement(remove_, "DELETE FROM push_inbox WHERE sequence <= ?");
    if (!erase) {
        return false;
    }
    erase->bindInteger(1, throughSequence);
    const bool erased = erase->execute();
    if (erased) {
        waiting_ -= std::min(waiting_, static_cast<std::size_t>(sqlite3_changes(db_)));
    }
    if (!erased) {
        const int result = erase->lastResult();
        debugLog("push inbox: stored payloads could not be removed (", sqlite3_errstr(result),
                 "); they are known again at the next start");
        // Rows after them go on into a fresh inbox; these are not moved.
        replacedAfter("a removal", result);
        return false;
    }
    giveBackRoom();
    return true;
}

std::size_t QVPushInbox::count() {
    std::lock_guard lock(mutex_);
    return waiting_;
}

void QVPushInbox::countWaiting() {
    waiting_ = db_ ? static_cast<std::size_t>(std::max<std::int64_t>(firstInteger(db_, "SELECT COUNT(*) FROM push_inbox"), 0)) : 0;
}

void QVPushInbox::giveBackRoom() {
    if (waiting_ > 0) {
        return;
    }
    const std::int64_t freeBytes = firstInteger(db_, "PRAGMA freelist_count") * firstInteger(db_, "PRAGMA page_size");
    std::error_code error;
    const std::uintmax_t logBytes = std::filesystem::file_size(withSuffix(file_, "-wal"), error);
    if (freeBytes <= kSpareBytes && (error || logBytes <= static_cast<std::uintmax_t>(kSpareBytes))) {
        return;
    }
    // The free pages leave the file at the checkpoint, which then empties the log.
    if (exec(db_, "PRAGMA incremental_vacuum") != SQLITE_OK ||
        exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)") != SQLITE_OK) {
        debugLog("push inbox: its room could not be given back now: ", sqlite3_errmsg(db_));
    }
}

}  // namespace quelto
