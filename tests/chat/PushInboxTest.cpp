// The push inbox on its own: the order it hands payloads out in, its batches, what a reopened
// inbox hands out again, damaged files, and appends from several threads at once.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <set>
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

// Everything the inbox holds, oldest first, taken batch after batch.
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

class PushInboxTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return folder.path() / "42.inbox"; }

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
// memory; a file that is no inbox keeps nothing, and says so.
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
    QVPushInbox damaged(notAnInbox, kMaxPayload);
    EXPECT_FALSE(damaged.isOpen());
    EXPECT_FALSE(damaged.append("lost"));
    EXPECT_TRUE(damaged.nextBatch(10000).empty());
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
