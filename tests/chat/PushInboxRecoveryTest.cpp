// The push inbox on the roads where it could break its word, through the app: a damaged file at
// the start, events that must run before they leave it, and a disk that fills up while a burst is
// stored. Whatever the client acknowledged is stored (or run) in the end, once and in order.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "PushTesting.h"
#include "activities/QVActivityRemindManager.h"
#include "chat/QVPushInbox.h"
#include "core/GlobalData.h"
#include "core/QVDBManager.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApply.h"
#include "people/QVContactsManager.h"
#include "publishing/QVPublishAtomManger.h"
#include "support/FullDisk.h"

namespace quelto {
namespace {

using testing::carrierMessage;
using testing::eventPayload;
using testing::messagePayload;
using testing::receivedJson;
using testing::tableWithPeer;
using testing::wireTime;

std::string chatPayload(const std::string& id, int minute = 0) {
    return messagePayload(receivedJson(id, wireTime(10, minute))).dump();
}

void execute(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// An inbox file holding `payloads`, as a run of the app leaves it, its log merged in.
void writeInbox(const std::filesystem::path& file, const std::vector<std::string>& payloads) {
    QVPushInbox inbox(file, PushClient::kMaxPayloadBytes);
    ASSERT_TRUE(inbox.append(payloads));
}

void overwrite(const std::filesystem::path& file, std::uintmax_t from, const std::string& bytes) {
    std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
    stream.seekp(static_cast<std::streamoff>(from));
    stream << bytes;
}

class PushInboxRecoveryTest : public testing::PushTest {
protected:
    std::filesystem::path inboxFile() const {
        return std::filesystem::path(*QVDBManager::getUserDBPath(*GlobalData::sharedInstance().user()))
            .replace_extension(".inbox");
    }

    // The app stops as a kill would stop it (its database and inbox closed, nothing else run),
    // `meanwhile` happens, and it starts again, signed in as before.
    void restart(const std::function<void()>& meanwhile = {}) {
        GlobalData::sharedInstance().logined.set(false);
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        chats.clean();
        world.loop().pump();
        if (meanwhile) {
            meanwhile();
        }
        testing::signInWithDatabase(testing::kMe);
        settle();
    }

    std::vector<std::filesystem::path> damagedFiles() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(inboxFile().parent_path())) {
            if (entry.path().filename().string().find(".inbox.damaged-") != std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    std::size_t inboxCount() {
        const auto inbox = QVDBManager::sharedInstance().pushInbox();
        return inbox ? inbox->count() : 0;
    }
};

// --- A damaged file ---

struct Damage {
    const char* name;
    // Turns the closed inbox file into the damaged one.
    std::function<void(const std::filesystem::path&)> make;
    // What it held that still reads, and is stored before what comes next.
    std::vector<std::string> waiting = {};
};

// Whatever is in the inbox's place at a start, it is put aside (with its log) and a fresh inbox
// takes its place: the client starts, keeps what comes and the chat stores it. What of the damaged
// file still reads is stored first.
TEST_F(PushInboxRecoveryTest, ADamagedInboxIsPutAsideAndAFreshOneKeepsWhatComes) {
    const std::string filler(3000, 'x');
    const std::vector<Damage> damages = {
        {"not SQLite",
         [](const auto& file) {
             std::mt19937 random(7);
             std::string garbage(8192, '\0');
             for (char& byte : garbage) {
                 byte = static_cast<char>(random());
             }
             std::ofstream(file, std::ios::binary | std::ios::trunc) << garbage;
         }},
        {"cut short",
         [&](const auto& file) {
             writeInbox(file, std::vector<std::string>(40, filler));
             std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
         }},
        {"pages zeroed",
         [&](const auto& file) {
             writeInbox(file, std::vector<std::string>(40, filler));
             overwrite(file, 4096, std::string(8 * 4096, '\0'));
         }},
        {"a folder in its place",
         [](const auto& file) {
             std::filesystem::create_directory(file);
             std::ofstream(file / "inside") << "x";
         }},
        {"a table of another shape", [](const auto& file) { execute(file, "CREATE TABLE push_inbox (id TEXT, body TEXT)"); }},
        {"a view of its name",
         [](const auto& file) { execute(file, "CREATE VIEW push_inbox AS SELECT 1 AS sequence, 'x' AS payload"); }},
        {"a trigger that empties it",
         [](const auto& file) {
             writeInbox(file, {});
             execute(file, "CREATE TRIGGER emptied AFTER INSERT ON push_inbox BEGIN DELETE FROM push_inbox; END");
         }},
        {"no room left in its sequence",
         [](const auto& file) {
             writeInbox(file, {chatPayload("W7", 1)});
             execute(file, "UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'push_inbox'");
         },
         {"W7"}},
    };
    for (std::size_t i = 0; i < damages.size(); ++i) {
        const Damage& damage = damages[i];
        SCOPED_TRACE(damage.name);
        const std::size_t asideBefore = damagedFiles().size();
        restart([&] {
            std::filesystem::remove_all(inboxFile());
            std::filesystem::remove(inboxFile().string() + "-wal");
            std::filesystem::remove(inboxFile().string() + "-shm");
            damage.make(inboxFile());
        });
        EXPECT_EQ(damagedFiles().size(), asideBefore + 1);
        EXPECT_TRUE(world.logContains("push inbox damaged"));

        const std::string next = "N" + std::to_string(i);
        ASSERT_TRUE(client().deliverPayload(chatPayload(next, 2)));
        settle();
        std::vector<std::string> expected = damage.waiting;
        expected.push_back(next);
        const std::vector<std::string> stored = tableWithPeer(chats);
        ASSERT_GE(stored.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(stored.end() - static_cast<std::ptrdiff_t>(expected.size()), stored.end()), expected);
        EXPECT_EQ(inboxCount(), 0u);
    }
    EXPECT_EQ(push.clientsMade(), damages.size());
}

// When not even a fresh inbox can be made (the disk is full), no client starts: it would be
// handed the same payload again and again, and could keep none.
TEST_F(PushInboxRecoveryTest, WithoutAnyInboxNoClientStarts) {
    testing::FullDisk disk({".inbox", ".inbox-wal"});
    restart([&] {
        std::ofstream(inboxFile(), std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
        disk.fill();
    });
    chats.registerTokenToGeTui("");
    EXPECT_EQ(push.clientsMade(), 0u);
    EXPECT_TRUE(world.logContains("push client not started: the user's inbox cannot be opened"));
}

// --- Events leave the inbox once they have run ---

struct StoredEvent {
    const char* name;
    nlohmann::json payload;
    // Whether what the event changed is there after a restart.
    std::function<bool()> stored;
};

// An event is taken from the inbox in a batch and run on the main thread: a kill (a restart
// here) after the batch and before the main thread ran it loses nothing, for the event is still
// in the inbox and runs at the next start. Once run, it has left the inbox, and a carrier's id is
// known, so the same carrier delivered again does nothing.
TEST_F(PushInboxRecoveryTest, AnEventLeavesTheInboxOnlyOnceItHasRun) {
    QVContactsManager& people = QVContactsManager::sharedInstance();
    const std::int64_t group = (std::int64_t{1} << 33) + 7;
    const std::int64_t applied = group + 1;
    const std::int64_t friendID = (std::int64_t{1} << 33) + 9;
    const nlohmann::json joined = eventPayload(1, {{"id", group}, {"group_name", "登山"}});
    const std::vector<StoredEvent> events = {
        {"a group joined", joined, [&] { return people.getChatGroupByID(group) != nullptr; }},
        {"a group joined, carried", messagePayload(carrierMessage("J1", eventPayload(1, {{"id", group + 2}, {"group_name", "骑行"}}))),
         [&] { return people.getChatGroupByID(group + 2) != nullptr; }},
        {"a friend request accepted",
         eventPayload(102, {{"approved", 1}, {"friend", {{"id", 77}, {"friend", {{"id", friendID}, {"nickname", "新朋友"}}}}}}),
         [&] { return people.getFriendByID(friendID) != nullptr; }},
        {"a join application", eventPayload(9, {{"group", {{"id", applied}, {"group_name", "申请"}}}}),
         [&] {
             for (const auto& apply : people.getPendingApplications()) {
                 if (apply->group && apply->group->id == applied) {
                     return true;
                 }
             }
             return false;
         }},
        {"an activity alert", messagePayload(carrierMessage("A1", eventPayload(201, {{"id", 5}}))),
         [] { return QVActivityRemindManager::sharedInstance().unReadAtomsCount.get() > 0; }},
        {"new blogs", eventPayload(501), [] { return QVPublishAtomManger::sharedInstance().blogUpdateCount.get() > 0; }},
    };
    for (const StoredEvent& event : events) {
        SCOPED_TRACE(event.name);
        ASSERT_TRUE(client().deliverPayload(event.payload.dump()));
        // Taken and handed to the main thread, which has not run it.
        ASSERT_TRUE(world.loop().waitForPostedTask());
        EXPECT_EQ(inboxCount(), 1u) << "it left the inbox before it ran";
        restart();
        ASSERT_TRUE(world.runUntil([&] { return inboxCount() == 0; }));
        settle();
        restart();
        EXPECT_TRUE(event.stored());
    }
    // A carrier run once is known: delivered again (as a drain hands it out), it does nothing.
    people.deleteChatGroup(*people.getChatGroupByID(group + 2));
    deliver(messagePayload(carrierMessage("J1", eventPayload(1, {{"id", group + 2}, {"group_name", "骑行"}}))));
    EXPECT_EQ(people.getChatGroupByID(group + 2), nullptr);
    EXPECT_TRUE(world.logContains("delivered again"));
}

// --- A full disk ---

// The disk fills while a burst is stored: the batch that cannot be stored stays in the inbox,
// is tried again later (not at once, again and again), and once there is room every message the
// client acknowledged is stored, once and in order, also across a restart.
TEST_F(PushInboxRecoveryTest, ABurstWhileTheDiskIsFullIsStoredWholeOnceThereIsRoom) {
    testing::FullDisk disk({".db", ".db-wal"});
    restart();
    std::vector<std::string> sent;
    const auto burst = [&](int count) {
        for (int i = 0; i < count; ++i) {
            sent.push_back("F" + std::to_string(100 + sent.size()));
            ASSERT_TRUE(client().deliverPayload(chatPayload(sent.back(), static_cast<int>(sent.size()))));
        }
    };
    burst(5);
    settle();
    ASSERT_EQ(tableWithPeer(chats), sent);

    disk.fill();
    burst(20);
    settle();
    EXPECT_GT(disk.refusedWrites(), 0);
    EXPECT_EQ(inboxCount(), 20u) << "what was not stored stays in the inbox";
    const std::size_t tries = logLines("tried again in");
    EXPECT_GE(tries, 1u);
    world.loop().pump();
    chats.onChatQueue([] {});
    EXPECT_EQ(logLines("tried again in"), tries) << "it waits before it tries again";

    disk.makeRoom();
    world.clock().advance(QVChatsManager::kInboxRetryInterval);
    ASSERT_TRUE(world.runUntil([&] { return inboxCount() == 0; }));
    settle();
    EXPECT_EQ(tableWithPeer(chats), sent);
    restart();
    EXPECT_EQ(tableWithPeer(chats), sent);
}

}  // namespace
}  // namespace quelto
