/*
 * Renames a broken inbox database out of the way and copies its readable rows into another one.
 * putAside comes first and yields the object that holds the new path; moveWhatReads then opens the
 * file at that path and feeds each row of one scan straight into an insert on the caller's
 * connection. The last sequence moved is carried from row to row: it decides which rows are
 * skipped, and goes back to the caller with the count.
 */
#include "chat/QVDamagedInbox.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <system_error>

#include "chat/QVPushInbox.h"
#include "chat/QVPushInboxConnection.h"
#include "core/SQLiteStatement.h"
#include "foundation/AppContext.h"
#include "foundation/Log.h"

namespace quelto {

namespace {

// The terminating zero counts: 15 characters and the zero make the 16 bytes compared with the
// start of a file.
constexpr char kSQLiteHeader[] = "SQLite format 3";

std::filesystem::path withSuffix(const std::filesystem::path& file, const char* suffix) {
    return file.string() + suffix;
}

// Beside the file: its name, "damaged" and the time (and a number when that is taken).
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
    // A rename would replace a file already at the target, so a taken name gets "-2", then "-3"
    // and so on. symlink_status does not follow links, so a dangling link counts as taken too.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, error)); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    return aside;
}

// The file aside, opened so that nothing is written back into it or its log.
struct AsideConnection {
    explicit AsideConnection(const std::filesystem::path& file) {
        // Without the create flag a missing file stays missing. SQLite usually hands out a handle
        // even when opening fails, so that one is closed as well.
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
            return;
        }
        // Otherwise closing the last connection would copy the log into the database and delete
        // it.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    ~AsideConnection() { sqlite3_close(db); }
    AsideConnection(const AsideConnection&) = delete;
    AsideConnection& operator=(const AsideConnection&) = delete;

    sqlite3* db = nullptr;
};

}  // namespace

std::optional<QVDamagedInbox> QVDamagedInbox::putAside(const std::filesystem::path& file, const std::string& why) {
    const std::filesystem::path aside = asideName(file);
    std::error_code error;
    // The database goes first: if this fails, its log has not moved either and the three still
    // belong together.
    std::filesystem::rename(file, aside, error);
    if (error) {
        debugLog("push inbox damaged (", why, ") and cannot be put aside: ", error.message());
        return std::nullopt;
    }
    // SQLite finds a log by the database's name plus "-wal", so both take the new name with the
    // same suffix. A database may have neither file, so errors here are ignored.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code missing;
        std::filesystem::rename(withSuffix(file, suffix), withSuffix(aside, suffix), missing);
    }
    debugLog("push inbox damaged (", why, "): put aside as ", aside.filename().string(), "; a fresh one takes its place");
    return QVDamagedInbox(aside);
}

bool QVDamagedInbox::hasSQLiteHeader(const std::filesystem::path& file) {
    std::array<char, sizeof kSQLiteHeader> header{};
    std::ifstream stream(file, std::ios::binary);
    return stream.read(header.data(), header.size()) && std::memcmp(header.data(), kSQLiteHeader, header.size()) == 0;
}

QVDamagedInbox::Moved QVDamagedInbox::moveWhatReads(QVPushInboxConnection& into, std::int64_t after,
                                                    std::size_t maxPayloadBytes) const {
    Moved moved{0, after};
    // Nothing of a file that is no SQLite reads, and opening it would delete its log.
    if (!hasSQLiteHeader(aside_)) {
        return moved;
    }
    const AsideConnection damaged(aside_);
    std::unique_ptr<SQLiteStatement> scan = SQLiteStatement::prepare(
        damaged.db, "SELECT sequence, CASE WHEN length(payload) <= ? THEN payload END FROM push_inbox");
    SQLiteStatement* insert = into.statement("INSERT INTO push_inbox (sequence, payload) VALUES (?, ?)");
    if (!scan || !insert) {
        return moved;
    }
    scan->bindInteger(1, static_cast<std::int64_t>(maxPayloadBytes));
    scan->execute([&](SQLiteStatement& row) {
        std::int64_t sequence = row.integer(0);
        const std::string payload = row.bytes(1);
        // With `after` 5 and rows 4, 6, 6, 9 in scan order, 6 and 9 are moved, giving 2 rows and a
        // last sequence of 9.
        if (sequence <= moved.lastSequence || payload.empty()) {
            return;
        }
        if (sequence > QVPushInbox::kMostSequence) {
            sequence = moved.lastSequence + 1;
        }
        insert->bindInteger(1, sequence);
        insert->bindBlob(2, payload);
        // Only a row that went in advances the last sequence, so a failed insert does not block a
        // later row with the same number.
        if (insert->execute()) {
            ++moved.rows;
            moved.lastSequence = sequence;
        }
    });
    return moved;
}

}  // namespace quelto
