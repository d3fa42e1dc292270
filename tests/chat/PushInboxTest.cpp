// The push inbox on its own: the order it hands payloads out in, its batches, what a reopened
// inbox hands out again, damaged files, and appends from several threads at once.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "chat/QVPushInbox.h"
#include "support/TempDir.h"
#include "support/ThreadsAtOnce.h"

namespace quelto {
namespace {

constexpr std::size_t kMaxPayload = 1024;

std::vector<std::string> payloadsOf(const std::vector<QVPushInbox::Entry>& batch) {
    std::vector<std::string> payloads;
    for (const QVPushInbox::Entry& entry : batch) {
        payloads.push_back(entry.payload);
    }
    return payloads;
}

// Everything the inbox holds, oldest first, taken batch after batch, as the chat queue takes it.
std::vector<std::string> takeAll(QVPushInbox& inbox) {
    std::vector<std::string> payloads;
    for (std::vector<QVPushInbox::Entry> batch; !(batch = inbox.nextBatch(1 << 20)).empty();) {
        EXPECT_LE(batch.size(), QVPushInbox::kMaxBatchEntries);
        for (std::string& payload : payloadsOf(batch)) {
            payloads.push_back(std::move(payload));
        }
        inbox.remove(batch.back().sequence);
    }
    return payloads;
}

// Gives back the room of an emptied inbox, turn after turn, as the chat queue does.
void giveBackAll(QVPushInbox& inbox) {
    while (inbox.giveBackSomeRoom()) {
    }
}

// A number a read of the file through a connection of its own gives, as it is committed.
std::int64_t pragma(const std::filesystem::path& file, const std::string& name) {
    sqlite3* db = nullptr;
    std::int64_t value = -1;
    sqlite3_stmt* read = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, ("PRAGMA " + name).c_str(), -1, &read, nullptr) == SQLITE_OK &&
        sqlite3_step(read) == SQLITE_ROW) {
        value = sqlite3_column_int64(read, 0);
    }
    sqlite3_finalize(read);
    sqlite3_close(db);
    return value;
}

class PushInboxTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return folder.path() / "42.inbox"; }

    // The damaged files put aside, without their logs and shared memory.
    std::vector<std::filesystem::path> filesAside() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".damaged-") != std::string::npos && !name.ends_with("-wal") && !name.ends_with("-shm")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    // The file and its log, on disk.
    std::uintmax_t onDisk() const {
        std::error_code none;
        const std::uintmax_t log = std::filesystem::file_size(file().string() + "-wal", none);
        return std::filesystem::file_size(file()) + (none ? 0 : log);
    }

    testing::TempDir folder;
};

// Oldest first, about the bytes asked a batch (at least one), each handed out once by the same
// inbox; what was not removed comes again from the inbox opened anew, as at the next start.
TEST_F(PushInboxTest, PayloadsComeOldestFirstInBatchesAndAgainAfterAReopenUntilRemoved) {
    const std::vector<std::string> appended = {"a", std::string(600, 'b'), "c", std::string(900, 'd'), "e"};
    {
        QVPushInbox inbox(file(), kMaxPayload);
        for (const std::string& payload : appended) {
            ASSERT_TRUE(inbox.append(payload));
        }
        const std::vector<QVPushInbox::Entry> first = inbox.nextBatch(500);
        EXPECT_EQ(payloadsOf(first), (std::vector<std::string>{"a", appended[1]}));
        inbox.remove(first.back().sequence);
        EXPECT_EQ(payloadsOf(inbox.nextBatch(1)), std::vector<std::string>{"c"}) << "at least one";
        EXPECT_EQ(payloadsOf(inbox.nextBatch(10000)), (std::vector<std::string>{"c", appended[3], "e"}));
        EXPECT_EQ(inbox.count(), 3u);
    }
    QVPushInbox reopened(file(), kMaxPayload);
    EXPECT_EQ(reopened.count(), 3u);
    const std::vector<QVPushInbox::Entry> rest = reopened.nextBatch(10000);
    EXPECT_EQ(payloadsOf(rest), (std::vector<std::string>{"c", appended[3], "e"}));
    reopened.remove(rest.back().sequence);
    EXPECT_TRUE(reopened.nextBatch(10000).empty());
    // Later payloads sort after all those taken before, even once the inbox was emptied.
    ASSERT_TRUE(reopened.append("f"));
    const std::vector<QVPushInbox::Entry> later = reopened.nextBatch(10000);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_GT(later.front().sequence, rest.back().sequence);
}

// A row longer than the bound (written by something else into the file) is never read into
// memory; a file that is no inbox is put aside, and a fresh one keeps what comes.
TEST_F(PushInboxTest, WhatADamagedFileHoldsIsNeitherReadWholeNorTrusted) {
    {
        QVPushInbox inbox(file(), kMaxPayload);
        ASSERT_TRUE(inbox.append("before"));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO push_inbox (payload) VALUES (zeroblob(1048576))", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    QVPushInbox inbox(file(), kMaxPayload);
    ASSERT_TRUE(inbox.append("after"));
    EXPECT_EQ(payloadsOf(inbox.nextBatch(10000)), (std::vector<std::string>{"before", "", "after"}));

    const std::filesystem::path notAnInbox = folder.path() / "other.inbox";
    std::ofstream(notAnInbox, std::ios::binary) << std::string(4096, 'x');
    QVPushInbox replaced(notAnInbox, kMaxPayload);
    EXPECT_TRUE(replaced.isOpen());
    EXPECT_TRUE(replaced.append("kept"));
    EXPECT_EQ(payloadsOf(replaced.nextBatch(10000)), std::vector<std::string>{"kept"});
    EXPECT_EQ(filesAside().size(), 1u);
}

// A file SQLite finds damaged while the inbox is open is put aside at the step that meets the
// damage; what still reads of it, and is not taken yet, goes on from a fresh inbox in order,
// numbered as it was, and what comes later sorts after everything handed out.
TEST_F(PushInboxTest, AFileDamagedWhileOpenIsReplacedByOneHoldingWhatStillReads) {
    QVPushInbox inbox(file(), kMaxPayload);
    std::vector<std::string> appended;
    for (int i = 0; i < 24; ++i) {
        appended.push_back(std::to_string(100 + i) + std::string(kMaxPayload - 3, 'p'));
    }
    ASSERT_TRUE(inbox.append(appended));
    const std::vector<QVPushInbox::Entry> first = inbox.nextBatch(1);
    ASSERT_TRUE(inbox.remove(first.back().sequence));
    // Another connection writes the log into the file, so the inbox reads the file anew; then the
    // file's last page, which holds the newest rows, is wiped.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    const std::uintmax_t size = std::filesystem::file_size(file());
    std::fstream(file(), std::ios::binary | std::ios::in | std::ios::out).seekp(static_cast<std::streamoff>(size - 4096))
        << std::string(4096, '\0');

    const std::vector<QVPushInbox::Entry> rest = inbox.nextBatch(1 << 20);
    ASSERT_FALSE(rest.empty());
    EXPECT_LT(rest.size(), appended.size() - 1);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        EXPECT_EQ(rest[i].payload, appended[i + 1]);
        EXPECT_EQ(rest[i].sequence, first.back().sequence + 1 + static_cast<std::int64_t>(i));
    }
    // With its log, as found.
    const std::vector<std::filesystem::path> aside = filesAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(aside.front().string() + "-wal"));
    ASSERT_TRUE(inbox.append("later"));
    const std::vector<QVPushInbox::Entry> all = inbox.nextBatch(1 << 20);
    EXPECT_EQ(all.back().payload, "later");
    EXPECT_GT(all.back().sequence, rest.back().sequence);
}

// A backlog grows the file and its log; once the inbox is empty they give the room back, and a
// file made before inboxes did so is made anew at an opening where it has room to give back,
// keeping what waits in order.
TEST_F(PushInboxTest, OnceEmptyTheInboxGivesBackTheRoomOfItsBacklog) {
    const std::vector<std::string> backlog(600, std::string(kMaxPayload, 'b'));
    {
        QVPushInbox inbox(file(), kMaxPayload);
        for (int round = 0; round < 30; ++round) {
            ASSERT_TRUE(inbox.append(backlog));
        }
        EXPECT_GT(onDisk(), 18u << 20);
        takeAll(inbox);
        giveBackAll(inbox);
        EXPECT_LT(onDisk(), static_cast<std::uintmax_t>(2 * QVPushInbox::kSpareBytes));
    }

    // As an earlier version made it: no room given back, a backlog taken but the last two.
    std::filesystem::remove(file());
    std::filesystem::remove(file().string() + "-wal");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS push_inbox (sequence INTEGER PRIMARY KEY "
                 "AUTOINCREMENT, payload BLOB NOT NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO push_inbox (payload) VALUES (?)", -1, &insert, nullptr);
    for (int i = 0; i < 20000; ++i) {
        const std::string payload = "old" + std::to_string(i) + std::string(1000, 'o');
        sqlite3_bind_blob(insert, 1, payload.data(), static_cast<int>(payload.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    // With no room to give back, copying the backlog would give nothing: it is left as made.
    {
        QVPushInbox full(file(), kMaxPayload);
        EXPECT_EQ(full.count(), 20000u);
    }
    EXPECT_EQ(pragma(file(), "auto_vacuum"), 0);
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "DELETE FROM push_inbox WHERE sequence < 19999", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_GT(std::filesystem::file_size(file()), 18u << 20);

    QVPushInbox upgraded(file(), kMaxPayload);
    const std::vector<QVPushInbox::Entry> waiting = upgraded.nextBatch(1 << 20);
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].sequence, 19999);
    EXPECT_EQ(waiting[1].payload.substr(0, 8), "old19999");
    EXPECT_LT(onDisk(), static_cast<std::uintmax_t>(2 * QVPushInbox::kSpareBytes));
    ASSERT_TRUE(upgraded.append("new"));
    upgraded.remove(waiting.back().sequence);
    EXPECT_EQ(payloadsOf(upgraded.nextBatch(1 << 20)), std::vector<std::string>{"new"});
}

// Room is given back a bounded step at a time under the lock appends need, and an append stops
// it: an append made while a large emptied inbox gives back its room waits for one step, not for
// the whole of it, and the rest is given back at the next emptying.
TEST_F(PushInboxTest, AnAppendWhileRoomIsGivenBackWaitsOneStepAndStopsIt) {
    QVPushInbox inbox(file(), kMaxPayload);
    const std::vector<std::string> backlog(1024, std::string(kMaxPayload, 'b'));
    for (int round = 0; round < 48; ++round) {
        ASSERT_TRUE(inbox.append(backlog));
    }
    takeAll(inbox);
    const std::int64_t freeAtFirst = pragma(file(), "freelist_count");
    ASSERT_GT(freeAtFirst, 100 * QVPushInbox::kPagesAStep);

    std::atomic<bool> ended{false};
    std::thread givingBack([&] {
        giveBackAll(inbox);
        ended.store(true);
    });
    // Once the first steps have committed, a payload comes.
    while (!ended.load() && pragma(file(), "freelist_count") == freeAtFirst) {
    }
    ASSERT_TRUE(inbox.append("new"));
    const std::int64_t freeAfterAppend = pragma(file(), "freelist_count");
    givingBack.join();
    EXPECT_GT(freeAfterAppend, freeAtFirst / 2) << "the append waited for the whole give-back";
    EXPECT_GT(pragma(file(), "freelist_count"), freeAtFirst / 2) << "the append did not stop it";

    EXPECT_EQ(takeAll(inbox), std::vector<std::string>{"new"});
    giveBackAll(inbox);
    EXPECT_EQ(pragma(file(), "freelist_count"), 0);
    EXPECT_LT(onDisk(), static_cast<std::uintmax_t>(2 * QVPushInbox::kSpareBytes));
}

// Any thread may append: payloads appended on several threads at once are each kept once, and
// each thread's in the order it appended them.
TEST_F(PushInboxTest, AppendsFromSeveralThreadsAtOnceAreEachKeptOnceInTheirOrder) {
    QVPushInbox inbox(file(), kMaxPayload);
    constexpr int kThreads = 8;
    constexpr int kEach = 200;
    testing::runOnThreadsAtOnce(kThreads, [&](int thread) {
        for (int i = 0; i < kEach; ++i) {
            EXPECT_TRUE(inbox.append(std::to_string(thread) + ":" + std::to_string(1000 + i)));
        }
    });
    const std::vector<std::string> all = takeAll(inbox);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
    std::vector<std::string> last(kThreads);
    for (const std::string& payload : all) {
        const int thread = std::stoi(payload.substr(0, payload.find(':')));
        EXPECT_LT(last[thread], payload);
        last[thread] = payload;
    }
}

}  // namespace
}  // namespace quelto
