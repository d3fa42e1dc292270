// Bursts of pushes through a real broker (mosquitto on loopback, as the sample service runs it),
// faster than the chat queue stores them: the client reads every message as it comes and keeps
// it in the user's inbox on disk before the broker hears of it, so whatever the chat queue's pace,
// a cut connection or a flood, every message is stored once, in the order it was sent, though
// the service keeps none of them for a drain, and what waits costs no memory.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "PushTesting.h"
#include "certificate/LocalCertificate.h"
#include "chat/ConversationViewController.h"
#include "chat/QVPushInbox.h"
#include "comments/LikeCommentManager.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
#include "push-broker/LocalPushBroker.h"
#include "push-broker/PushPublisher.h"
#include "services/CrashReporter.h"
#include "support/AllocatedBytes.h"
#include "support/ConnectionRelay.h"
#include "support/TempDir.h"

namespace quelto {
namespace {

using testing::carrierMessage;
using testing::eventPayload;
using testing::FakeResponse;
using testing::messageIDs;
using testing::messagePayload;
using testing::receivedJson;
using testing::wireTime;

// Real time a step may take on a busy machine under the sanitizers; the steps wait on what they
// show, never for this long when they work.
constexpr std::chrono::seconds kPatience{120};

// Shuts a queue until it is opened, and opens it on every way out of a test, so a failed step
// never leaves the queue shut.
struct Gate {
    Gate() = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    ~Gate() { open(); }
    void open() {
        if (!isOpen) {
            isOpen = true;
            promise.set_value();
        }
    }

    std::promise<void> promise;
    const std::shared_future<void> opened = promise.get_future().share();
    bool isOpen = false;
};

// A chat message from the peer, the i-th of a burst, with `text` when given.
std::string burstPayload(const std::string& id, int i, const std::string& text = {}) {
    nlohmann::json message = receivedJson(id, wireTime(10 + i / 3600, i / 60 % 60, i % 60));
    if (!text.empty()) {
        message["text"] = text;
    }
    return messagePayload(message).dump();
}

class PushBurstTest : public testing::WorldTest {
protected:
    ~PushBurstTest() override { chats.stopGeTui(); }

    testing::TempDir folder;
    LocalCertificate certificate{folder.path()};
    PushCredentials credentials{"QueltoPushTest00000001", "0000000000000000000000", "PushSecretNotForTheLog"};
    LocalPushBroker broker{certificate, {credentials.appID, credentials.appSecret}};
    // The app's connection goes through it, so a test can cut it.
    testing::ConnectionRelay relay{broker.host(), broker.port()};
    testing::FakeServer server;

private:
    // Before the chat manager exists: the service keeps nothing for a drain.
    bool ready_ = [this] {
        testing::signInWithDatabase(testing::kMe);
        testing::useApiServer(server);
        server.route("POST", "/setting/push/", FakeResponse::json(R"({"meta": {"code": 200}})"));
        server.route("GET", "/message/", FakeResponse::json(R"({"meta": {"code": 200}, "data": []})"));
        Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
        AppSettings::sharedInstance().serviceKeys.pushTest = credentials;
        PushService::sharedInstance().setBroker(PushBroker{broker.host(), relay.port(), broker.caFile()});
        return true;
    }();

protected:
    // A registered client, whose first drain has ended; its identifier.
    std::string registeredClient() {
        chats.registerTokenToGeTui("");
        EXPECT_TRUE(world.runUntil(
            [&] { return chats.pusherStatus.get() == 2 && world.logContains("offline messages read"); }, kPatience));
        return GlobalData::sharedInstance().clientID().value_or("");
    }

    // The newest message the chat with the peer stored; "" for none.
    std::string newestStored() {
        const std::vector<std::string> window = testing::storedWithPeer(chats);
        return window.empty() ? std::string() : window.back();
    }

    // How many messages the chat with the peer stored, counted in its table.
    std::size_t storedCount() {
        const auto conversation = chats.getConversation(*testing::chatWith(QVConversation::kSingleChat, testing::kPeer, testing::kMe));
        const auto table = conversation ? QVDBManager::getMessageDBName(*conversation) : std::nullopt;
        const auto store = QVDBManager::sharedInstance().dbStore();
        return table && store ? static_cast<std::size_t>(store->getAllItemsCountFromTable(*table).value_or(0)) : 0;
    }

    static std::size_t inboxCount() { return QVDBManager::sharedInstance().pushInbox()->count(); }

    // The ids the chat with the peer stored, in its table's order, read from the file without
    // reading the messages' texts (a burst's are many megabytes).
    std::vector<std::string> storedIDs() {
        const auto conversation = chats.getConversation(*testing::chatWith(QVConversation::kSingleChat, testing::kPeer, testing::kMe));
        const auto table = conversation ? QVDBManager::getMessageDBName(*conversation) : std::nullopt;
        const auto file = QVDBManager::getUserDBPath(*GlobalData::sharedInstance().user());
        std::vector<std::string> ids;
        sqlite3* db = nullptr;
        if (table && file && sqlite3_open_v2(file->c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* select = nullptr;
            sqlite3_prepare_v2(db, ("SELECT id FROM \"" + *table + "\"").c_str(), -1, &select, nullptr);
            while (select && sqlite3_step(select) == SQLITE_ROW) {
                ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
            }
            sqlite3_finalize(select);
        }
        sqlite3_close(db);
        return ids;
    }

    static std::size_t logLines(std::string_view fragment) {
        const auto lines = CrashReporter::sharedInstance().recentLines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(fragment) != std::string::npos; }));
    }

    QVChatsManager& chats = QVChatsManager::sharedInstance();
};

// While the chat queue is busy the client goes on reading: the whole burst waits in the inbox on
// disk, not in memory, and once the chat queue goes on it is stored once, in the order sent,
// more than a window holds.
TEST_F(PushBurstTest, ABurstWhileTheChatQueueIsBusyWaitsOnDiskAndIsStoredOnceInOrder) {
    const std::string clientID = registeredClient();
    const std::string bulk(32 * 1024, 'x');
    Gate gate;
    chats.chatQueue().async([opened = gate.opened] { opened.wait(); });
    const std::optional<std::size_t> before = testing::liveAllocatedBytes();
    PushPublisher publisher(broker);
    std::vector<std::string> sent;
    for (int i = 0; i < 600; ++i) {
        sent.push_back("P" + std::to_string(1000 + i));
        ASSERT_TRUE(publisher.publish(clientID, burstPayload(sent.back(), i, bulk)));
    }
    ASSERT_TRUE(world.runUntil([&] { return inboxCount() == sent.size(); }, kPatience)) << inboxCount();
    const std::optional<std::size_t> during = testing::liveAllocatedBytes();
    if (before && during) {
        // The burst carried 19 MB.
        EXPECT_LT(*during, *before + 4 * 1024 * 1024) << *before << " bytes before, " << *during << " during";
    }

    gate.open();
    ASSERT_TRUE(world.runUntil([&] { return newestStored() == sent.back(); }, kPatience)) << newestStored();
    EXPECT_EQ(storedIDs(), sent);
    EXPECT_LE(testing::storedWithPeer(chats).size(), QVChatsManager::kMaxWindowMessages);
    EXPECT_EQ(inboxCount(), 0u);
    EXPECT_FALSE(world.logContains("push client failed"));
}

// The connection is cut while a burst of large messages arrives with the chat open: the client
// says it is not connected at once, the watch replaces it once under the same identifier, whose
// session the broker kept, so it is registered at once and connected again within the watch's
// interval; every message is stored once, in the order sent, though the service keeps none for
// a drain.
TEST_F(PushBurstTest, AConnectionCutDuringABurstIsReplacedOnceAndEveryMessageIsStoredOnceInOrder) {
    const std::string clientID = registeredClient();
    chats.receiveMessage(receivedJson("P0999", wireTime(9, 0)));
    const auto screen = std::make_shared<ConversationViewController>();
    screen->setConversation(chats.getConversations().at(0));
    screen->view()->setFrame(CGRectMake(0, 0, 320, 568));
    screen->tableView()->reloadData();
    std::vector<std::string> sent = {"P0999"};

    const std::string bulk(60 * 1024 - 512, 'x');
    PushPublisher publisher(broker);
    for (int i = 0; i < 3000; ++i) {
        sent.push_back("P" + std::to_string(1000 + i));
        ASSERT_TRUE(publisher.publish(clientID, burstPayload(sent.back(), i, bulk)));
    }
    ASSERT_TRUE(world.runUntil([&] { return storedCount() >= 300; }, kPatience));
    relay.cutAll();
    ASSERT_TRUE(world.runUntil([&] { return chats.pusherStatus.get() == 0; }, kPatience));
    world.clock().advance(QVChatsManager::kPushWatchInterval);
    ASSERT_TRUE(world.runUntil([&] { return chats.pusherStatus.get() == 2; }, kPatience))
        << "connected again within the watch's interval";

    ASSERT_TRUE(world.runUntil([&] { return newestStored() == sent.back(); }, 4 * kPatience)) << newestStored();
    EXPECT_EQ(storedIDs(), sent);
    EXPECT_EQ(logLines("push client started"), 2u);
    EXPECT_EQ(GlobalData::sharedInstance().clientID(), clientID);
    EXPECT_TRUE(world.logContains("connected to the session the broker kept"));
    EXPECT_EQ(chats.pusherStatus.get(), 2);
    ASSERT_TRUE(world.runUntil(
        [&] {
            const std::vector<std::string> shown = messageIDs(screen->rows().shownMessages());
            return !screen->isTakingRows() && !shown.empty() && shown.back() == sent.back();
        },
        kPatience));
}

// A burst of large in-app events: each acts once, and once they have gone nothing of them stays
// behind: what the burst took up is given back.
TEST_F(PushBurstTest, ABurstOfEventsActsOnceEachAndLeavesNothingBehind) {
    const std::string clientID = registeredClient();
    const std::optional<std::size_t> before = testing::liveAllocatedBytes();
    const std::string padding(60 * 1024, 'x');
    PushPublisher publisher(broker);
    for (int i = 0; i < 512; ++i) {
        const nlohmann::json event = eventPayload(301, {{"padding", padding}});
        ASSERT_TRUE(publisher.publish(clientID, messagePayload(carrierMessage("E" + std::to_string(i), event)).dump()));
    }
    // Behind them all, a chat message: once it is stored every event has been handed on.
    ASSERT_TRUE(publisher.publish(clientID, messagePayload(receivedJson("last", wireTime(11, 0))).dump()));
    ASSERT_TRUE(world.runUntil([&] { return !testing::storedWithPeer(chats).empty(); }, 4 * kPatience));
    while (world.loop().pump() > 0) {
    }
    EXPECT_EQ(testing::storedWithPeer(chats), std::vector<std::string>{"last"});
    EXPECT_EQ(LikeCommentManager::sharedInstance().unReadLikesCount.get(), 1);
    EXPECT_FALSE(world.logContains("delivered again"));
    const std::optional<std::size_t> after = testing::liveAllocatedBytes();
    if (before && after) {
        // The burst carried 30 MB; what stays is the logs' lines.
        EXPECT_LT(*after, *before + 4 * 1024 * 1024) << *before << " bytes before, " << *after << " after";
    }
}

// A flood half as fast again as the chat queue stores, for a minute: the client keeps up with the
// broker, which drops nothing; what waits is on disk, so memory stays flat; and the inbox then
// empties about as fast as the chat queue stored during the flood (at 1.5 times its rate, within
// half a minute of the flood's end).
TEST_F(PushBurstTest, AFloodAboveTheStoreRateIsStoredWholeWithFlatMemory) {
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;
    const std::string clientID = registeredClient();
    const std::string text(2 * 1024, 'x');
    PushPublisher publisher(broker);
    const std::int64_t unreadBefore = chats.unReadMsgCount.get();
    int published = 0;
    bool refused = false;
    // Whatever the machine's speed: until the inbox holds a backlog, each second the flood's rate
    // rises to half as much again as the chat queue stored in the second before (every message
    // stored counts as unread); from then on it is 1.5 times the chat queue's rate since.
    double perSecond = 100;
    double due = 0;
    struct Mark {
        Clock::time_point at;
        std::int64_t stored;
    };
    Mark second{Clock::now(), chats.unReadMsgCount.get()};
    std::optional<Mark> behind;
    Clock::time_point last = second.at;
    const auto storingSince = [&](const Mark& mark, Clock::time_point now) {
        return static_cast<double>(chats.unReadMsgCount.get() - mark.stored) / Seconds(now - mark.at).count();
    };
    const auto flood = [&] {
        const Clock::time_point now = Clock::now();
        if (now - second.at >= std::chrono::seconds(1)) {
            if (behind) {
                perSecond = 1.5 * storingSince(*behind, now);
            } else {
                perSecond = std::max(perSecond, 1.5 * storingSince(second, now));
                if (inboxCount() > static_cast<std::size_t>(perSecond)) {
                    behind = Mark{now, chats.unReadMsgCount.get()};
                }
            }
            second = Mark{now, chats.unReadMsgCount.get()};
        }
        due += perSecond * Seconds(now - last).count();
        last = now;
        for (; published < static_cast<int>(due); ++published) {
            refused |= !publisher.publish(clientID, burstPayload("F" + std::to_string(100000 + published), published, text));
        }
    };
    const Clock::time_point start = Clock::now();
    const auto floodFor = [&](std::chrono::seconds span) {
        world.runUntil([&] {
            flood();
            return Clock::now() - start >= span;
        }, 2 * span);
    };
    floodFor(std::chrono::seconds(10));
    const std::optional<std::size_t> early = testing::liveAllocatedBytes();
    const std::int64_t storedAtTen = chats.unReadMsgCount.get();
    floodFor(std::chrono::seconds(60));
    const std::optional<std::size_t> late = testing::liveAllocatedBytes();
    const double storingDuringFlood = static_cast<double>(chats.unReadMsgCount.get() - storedAtTen) / Seconds(Clock::now() - start - std::chrono::seconds(10)).count();
    const Clock::time_point floodEnd = Clock::now();
    const std::size_t backlog = inboxCount();
    EXPECT_FALSE(refused);
    EXPECT_TRUE(behind) << "the flood outran the chat queue";

    ASSERT_TRUE(publisher.waitUntilDelivered(kPatience));
    // Counted as they are stored: counting the rows would slow the chat queue.
    ASSERT_TRUE(world.runUntil([&] { return chats.unReadMsgCount.get() - unreadBefore >= published; }, 4 * kPatience))
        << storedCount() << " of " << published << " stored";
    const double emptiedAfter = Seconds(Clock::now() - floodEnd).count();
    EXPECT_EQ(storedCount(), static_cast<std::size_t>(published)) << "nothing dropped";
    EXPECT_TRUE(world.runUntil([&] { return inboxCount() == 0; }));
    EXPECT_EQ(newestStored(), "F" + std::to_string(100000 + published - 1));
    if (early && late) {
        EXPECT_LT(*late, *early + 16 * 1024 * 1024) << *early << " bytes at 10 s, " << *late << " at 60 s";
    }
    std::cout << published << " published at up to " << perSecond << " a second; " << storingDuringFlood
              << " stored a second during the flood; " << backlog << " waiting at its end, gone after " << emptiedAfter
              << " s\n";
    // A backlog on disk costs the chat queue nothing: it empties at least about as fast as the
    // chat queue stored during the flood (a busy machine slows both alike).
    EXPECT_GE(static_cast<double>(backlog) / emptiedAfter, 0.5 * storingDuringFlood);
    EXPECT_FALSE(world.logContains("push client failed"));
}

}  // namespace
}  // namespace quelto
