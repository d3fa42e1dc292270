// The push inbox on the roads where it could break its word, through the app: a damaged file at
// the start, events that must run before they leave it, and a disk that fills up while a burst is
// stored. Whatever the client acknowledged is stored (or run) in the end, once and in order.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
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
#include "foundation/NotificationCenter.h"
#include "services/UIApplication.h"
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

std::string readBytes(const std::filesystem::path& file, std::uintmax_t from, std::size_t count) {
    std::string bytes(count, '\0');
    std::ifstream stream(file, std::ios::binary);
    stream.seekg(static_cast<std::streamoff>(from));
    stream.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes;
}

std::uint32_t bigEndian(const std::string& bytes) {
    std::uint32_t value = 0;
    for (const char byte : bytes) {
        value = value << 8 | static_cast<unsigned char>(byte);
    }
    return value;
}

// `count` chat payloads, "<prefix>1000" on, each a second after the one before.
std::vector<std::string> rowsOf(int count, const std::string& prefix) {
    std::vector<std::string> payloads;
    for (int i = 0; i < count; ++i) {
        payloads.push_back(
            messagePayload(receivedJson(prefix + std::to_string(1000 + i), wireTime(10, i / 60 % 60, i % 60))).dump());
    }
    return payloads;
}

// The table's b-tree as its file holds it (4 KiB pages): the offset of its root page and, under
// it, the pages of its leaves in order.
struct TableTree {
    std::uintmax_t root = 0;
    std::vector<std::uint32_t> leaves;
};

TableTree treeOf(const std::filesystem::path& file) {
    constexpr std::uintmax_t kPage = 4096;
    std::uint32_t rootPage = 0;
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'push_inbox'", -1, &select, nullptr) == SQLITE_OK &&
        sqlite3_step(select) == SQLITE_ROW) {
        rootPage = static_cast<std::uint32_t>(sqlite3_column_int(select, 0));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    TableTree tree{(rootPage - 1) * kPage, {}};
    const std::string page = readBytes(file, tree.root, kPage);
    const std::uint32_t cells = bigEndian(page.substr(3, 2));
    for (std::uint32_t cell = 0; cell < cells; ++cell) {
        tree.leaves.push_back(bigEndian(page.substr(bigEndian(page.substr(12 + 2 * cell, 2)), 4)));
    }
    tree.leaves.push_back(bigEndian(page.substr(8, 4)));
    return tree;
}

// What a plain scan of the file reads, from its first leaf to the first row that does not read,
// each row once, in the order of its sequence; read without changing the file or its log.
std::map<std::int64_t, std::string> plainScan(const std::filesystem::path& file) {
    std::map<std::int64_t, std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* scan = nullptr;
    if (std::filesystem::is_regular_file(file) &&
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (sqlite3_prepare_v2(db, "SELECT sequence, payload FROM push_inbox", -1, &scan, nullptr) == SQLITE_OK) {
            while (sqlite3_step(scan) == SQLITE_ROW) {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(scan, 1));
                rows.emplace(sqlite3_column_int64(scan, 0),
                             bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(scan, 1))) : "");
            }
        }
    }
    sqlite3_finalize(scan);
    sqlite3_close(db);
    return rows;
}

// The ids of the chat messages those rows carry.
std::vector<std::string> messageIDsOf(const std::map<std::int64_t, std::string>& rows) {
    std::vector<std::string> ids;
    for (const auto& [sequence, payload] : rows) {
        const nlohmann::json parsed = nlohmann::json::parse(payload, nullptr, false);
        if (parsed.is_object() && parsed.contains("data") && parsed["data"].contains("msg_id")) {
            ids.push_back(parsed["data"]["msg_id"].get<std::string>());
        }
    }
    return ids;
}

class PushInboxRecoveryTest : public testing::PushTest {
protected:
    std::filesystem::path inboxFile() const {
        return std::filesystem::path(*QVDBManager::getUserDBPath(*GlobalData::sharedInstance().user()))
            .replace_extension(".inbox");
    }

    // The app stops as a kill would stop it (its database and inbox closed, nothing else run),
    // `meanwhile` happens, and it starts again, signed in as before.
    // `signedIn` comes once signed in, before anything the start does on the main thread.
    void restart(const std::function<void()>& meanwhile = {}, const std::function<void()>& signedIn = {}) {
        GlobalData::sharedInstance().logined.set(false);
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        chats.clean();
        world.loop().pump();
        if (meanwhile) {
            meanwhile();
        }
        testing::signInWithDatabase(testing::kMe);
        if (signedIn) {
            signedIn();
        }
        settle();
    }

    // The damaged files put aside (without their logs and shared memory), in the order put aside.
    std::vector<std::filesystem::path> damagedFiles() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(inboxFile().parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".inbox.damaged-") != std::string::npos && !name.ends_with("-wal") && !name.ends_with("-shm")) {
                found.push_back(entry.path());
            }
        }
        std::sort(found.begin(), found.end(), [](const auto& one, const auto& other) {
            return std::filesystem::last_write_time(one) < std::filesystem::last_write_time(other);
        });
        return found;
    }

    std::size_t inboxCount() {
        const auto inbox = QVDBManager::sharedInstance().pushInbox();
        return inbox ? inbox->count() : 0;
    }

    // Delivered by the running client (started when none runs); a failure when none could start.
    bool delivered(const std::string& payload) {
        chats.registerTokenToGeTui("");
        testing::FakePushClient* running = push.current();
        if (!running) {
            ADD_FAILURE() << "no push client runs";
            return false;
        }
        return running->deliverPayload(payload);
    }
};

// --- A damaged file ---

struct Damage {
    const char* name;
    // Turns the closed inbox file into the damaged one.
    std::function<void(const std::filesystem::path&)> make;
};

// Whatever is in the inbox's place at a start, it is put aside (with its log and shared memory,
// as found) and a fresh inbox takes its place: the client starts, keeps what comes and the chat
// stores it. Every row of the damaged file that a plain scan reads is moved once, in order, and
// stored first: a damaged root page does not keep the scan from the rows before the damage, and
// a page copied over another hands none out twice.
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
         }},
        {"a cell of its root page moved",
         [](const auto& file) {
             writeInbox(file, rowsOf(1300, "R"));
             // The place of the cell a seek's search looks at first, two bytes early: a seek through
             // the root fails at its first step, while a scan from the first leaf reads up to that
             // cell.
             const TableTree tree = treeOf(file);
             const std::size_t cells = tree.leaves.size() - 1;
             const std::uintmax_t pointer = tree.root + 12 + 2 * ((cells - 1) / 2);
             const std::uint32_t cell = bigEndian(readBytes(file, pointer, 2)) - 2;
             overwrite(file, pointer, std::string{static_cast<char>(cell >> 8), static_cast<char>(cell & 0xff)});
         }},
        {"a leaf copied over a later one",
         [](const auto& file) {
             writeInbox(file, rowsOf(1300, "C"));
             const TableTree tree = treeOf(file);
             overwrite(file, (tree.leaves.at(20) - 1) * 4096, readBytes(file, (tree.leaves.at(10) - 1) * 4096, 4096));
         }},
        {"an unsupported file format",
         [](const auto& file) {
             writeInbox(file, {chatPayload("U1", 1)});
             overwrite(file, 44, std::string{0, 0, 0, 9});
         }},
        {"damaged with newer rows in its log",
         [](const auto& file) {
             writeInbox(file, rowsOf(300, "G"));
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
             sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
             for (const std::string& payload : {chatPayload("L1", 7), chatPayload("L2", 8)}) {
                 sqlite3_stmt* insert = nullptr;
                 sqlite3_prepare_v2(db, "INSERT INTO push_inbox (payload) VALUES (?)", -1, &insert, nullptr);
                 sqlite3_bind_blob(insert, 1, payload.data(), static_cast<int>(payload.size()), SQLITE_TRANSIENT);
                 EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
                 sqlite3_finalize(insert);
             }
             // The process ends with the log unwritten into the file, as a kill leaves it.
             sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
             sqlite3_close(db);
             const TableTree tree = treeOf(file);
             overwrite(file, (tree.leaves.at(tree.leaves.size() / 2) - 1) * 4096, std::string(4096, '\0'));
         }},
    };
    for (std::size_t i = 0; i < damages.size(); ++i) {
        const Damage& damage = damages[i];
        SCOPED_TRACE(damage.name);
        // Each case on its own: a failed step ends that case only.
        [&] {
            const std::size_t asideBefore = damagedFiles().size();
            std::map<std::int64_t, std::string> readable;
            std::uintmax_t logBytes = 0;
            restart([&] {
                std::filesystem::remove_all(inboxFile());
                std::filesystem::remove(inboxFile().string() + "-wal");
                std::filesystem::remove(inboxFile().string() + "-shm");
                damage.make(inboxFile());
                readable = plainScan(inboxFile());
                std::error_code none;
                logBytes = std::filesystem::file_size(inboxFile().string() + "-wal", none);
            });
            const std::vector<std::filesystem::path> aside = damagedFiles();
            ASSERT_EQ(aside.size(), asideBefore + 1);
            EXPECT_TRUE(world.logContains("push inbox damaged"));
            if (logBytes > 0) {
                std::error_code none;
                EXPECT_EQ(std::filesystem::file_size(aside.back().string() + "-wal", none), logBytes)
                    << "its log went aside with it, as found";
            }
            EXPECT_TRUE(world.logContains("push inbox: " + std::to_string(readable.size()) + " payloads moved"))
                << readable.size() << " read by a plain scan";

            const std::string next = "N" + std::to_string(i);
            ASSERT_TRUE(delivered(chatPayload(next, 2)));
            settle();
            std::vector<std::string> expected = messageIDsOf(readable);
            expected.push_back(next);
            const std::vector<std::string> stored = tableWithPeer(chats);
            ASSERT_GE(stored.size(), expected.size());
            EXPECT_EQ(std::vector<std::string>(stored.end() - static_cast<std::ptrdiff_t>(expected.size()), stored.end()),
                      expected);
            EXPECT_EQ(inboxCount(), 0u);
        }();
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
        // Each case on its own: a failed step ends that case only.
        [&] {
            ASSERT_TRUE(delivered(event.payload.dump()));
            // Taken and handed to the main thread, which has not run it.
            ASSERT_TRUE(world.loop().waitForPostedTask());
            EXPECT_EQ(inboxCount(), 1u) << "it left the inbox before it ran";
            restart();
            ASSERT_TRUE(world.runUntil([&] { return inboxCount() == 0; }));
            settle();
            restart();
            EXPECT_TRUE(event.stored());
        }();
    }
    // A carrier run once is known: delivered again (as a drain hands it out), it does nothing.
    const std::shared_ptr<QVGroup> carried = people.getChatGroupByID(group + 2);
    ASSERT_NE(carried, nullptr);
    people.deleteChatGroup(*carried);
    deliver(messagePayload(carrierMessage("J1", eventPayload(1, {{"id", group + 2}, {"group_name", "骑行"}}))));
    EXPECT_EQ(people.getChatGroupByID(group + 2), nullptr);
    EXPECT_TRUE(world.logContains("delivered again"));
}

struct CountedEvent {
    const char* name;
    nlohmann::json payload;
    // What it counted, and the alerts it showed.
    std::function<std::int64_t()> counted;
    std::size_t alerts;
};

// An event that has run is recorded as run before it leaves the inbox: killed after its handler
// and before its removal, it runs again at the next start for what it changes, but counts and
// alerts nothing more.
TEST_F(PushInboxRecoveryTest, AnEventRunAgainAfterAKillCountsAndAlertsOnce) {
    QVContactsManager& people = QVContactsManager::sharedInstance();
    const std::int64_t group = (std::int64_t{1} << 33) + 21;
    const auto applications = [&] {
        for (const auto& apply : people.getPendingApplications()) {
            if (apply->group && apply->group->id == group) {
                return apply->alertCount.value_or(0);
            }
        }
        return std::int64_t{0};
    };
    const auto requests = [&] { return static_cast<std::int64_t>(people.getPendingFriends().size()); };
    const std::vector<CountedEvent> events = {
        {"a join application", eventPayload(9, {{"group", {{"id", group}, {"group_name", "申请"}}}}), applications, 0},
        {"a friend request",
         eventPayload(101, {{"id", 31}, {"friend", {{"id", (std::int64_t{1} << 33) + 31}, {"nickname", "新朋友"}}}}),
         requests, 1},
        {"an activity invitation", eventPayload(202, {{"activity", {{"id", 5}, {"title", "登山"}}}}),
         [] { return QVActivityRemindManager::sharedInstance().unReadAtomsCount.get(); }, 1},
    };
    UIApplication& application = UIApplication::sharedApplication();
    const auto alertsShown = [&] { return application.scheduledLocalNotifications().size(); };
    const auto alertInTheBackground = [&] {
        auto user = std::make_shared<QVUser>(*GlobalData::sharedInstance().user());
        user->notification = true;
        GlobalData::sharedInstance().setUser(user);
        application.enterBackground();
    };
    for (const CountedEvent& event : events) {
        SCOPED_TRACE(event.name);
        [&] {
            alertInTheBackground();
            const std::size_t alertsBefore = alertsShown();
            ASSERT_TRUE(delivered(event.payload.dump()));
            // Handed to the main thread; the chat queue, where its removal comes after its
            // handler, then waits. The handler runs, and the app is killed before the removal.
            chats.onChatQueue([] {});
            std::promise<void> gate;
            chats.chatQueue().async([opened = gate.get_future().share()] { opened.wait(); });
            ASSERT_TRUE(world.runUntil([&] { return event.counted() == 1; }));
            const std::int64_t countedOnce = event.counted();
            GlobalData::sharedInstance().logined.set(false);
            gate.set_value();
            restart({}, alertInTheBackground);
            ASSERT_TRUE(world.runUntil([&] { return inboxCount() == 0; }));
            settle();
            EXPECT_EQ(event.counted(), countedOnce);
            EXPECT_EQ(alertsShown(), alertsBefore + event.alerts);
        }();
    }
}

// An event whose handler fails is set aside, logged, and run no more: it leaves the inbox, what
// came after it is stored, and the next start does not run it again.
TEST_F(PushInboxRecoveryTest, AnEventWhoseHandlerFailsIsSetAsideNotRunAgain) {
    int runs = 0;
    const ObserverToken failing = NotificationCenter::defaultCenter().addObserver(
        QVChatsManager::kAccountLoginOnOtherDeviceMessage, [&](const Notification&) {
            ++runs;
            throw std::runtime_error("a handler's fault");
        });
    ASSERT_TRUE(delivered(eventPayload(401).dump()));
    ASSERT_TRUE(delivered(chatPayload("after", 3)));
    ASSERT_TRUE(world.runUntil([&] { return !tableWithPeer(chats).empty(); }));
    settle();
    EXPECT_EQ(tableWithPeer(chats), std::vector<std::string>{"after"});
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(world.logContains("push event 401 set aside: its handler failed (a handler's fault)"));
    EXPECT_EQ(inboxCount(), 0u);
    restart();
    settle();
    EXPECT_EQ(runs, 1);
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
            ASSERT_TRUE(delivered(chatPayload(sent.back(), static_cast<int>(sent.size()))));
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
