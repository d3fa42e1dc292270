// Bursts of pushes through a real broker (mosquitto on loopback, as the sample service runs it)
// faster than the chat queue stores them: the client holds what it has read and leaves the rest
// at the broker until the chat queue takes it, so every message is stored once, in the order it
// was sent, though the service keeps none of them for a drain; and once the client reads again
// after a held stretch the service's queue is read, once for that stretch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "PushTesting.h"
#include "certificate/LocalCertificate.h"
#include "chat/ConversationViewController.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "push-broker/LocalPushBroker.h"
#include "push-broker/PushPublisher.h"
#include "comments/LikeCommentManager.h"
#include "services/CrashReporter.h"
#include "support/AllocatedBytes.h"
#include "services/MQTTPushClient.h"
#include "support/TempDir.h"

namespace quelto {
namespace {

using testing::carrierMessage;
using testing::messageIDs;
using testing::eventPayload;
using testing::FakeResponse;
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

class PushBurstTest : public testing::WorldTest {
protected:
    ~PushBurstTest() override { chats.stopGeTui(); }

    testing::TempDir folder;
    LocalCertificate certificate{folder.path()};
    PushCredentials credentials{"QueltoPushTest00000001", "0000000000000000000000", "PushSecretNotForTheLog"};
    LocalPushBroker broker{certificate, {credentials.appID, credentials.appSecret}};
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
        PushService::sharedInstance().setBroker(PushBroker{broker.host(), broker.port(), broker.caFile()});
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

    std::size_t drains() const {
        const auto requests = server.requests();
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [](const auto& request) {
            return request.method == "GET" && request.path == "/message/";
        }));
    }

    // The newest message the chat with the peer stored; "" for none.
    std::string newestStored() {
        const std::vector<std::string> window = testing::storedWithPeer(chats);
        return window.empty() ? std::string() : window.back();
    }

    static std::size_t logLines(std::string_view fragment) {
        const auto lines = CrashReporter::sharedInstance().recentLines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(fragment) != std::string::npos; }));
    }

    QVChatsManager& chats = QVChatsManager::sharedInstance();
};

TEST_F(PushBurstTest, ABurstPastWhatTheClientHoldsWhileTheChatQueueIsBusyIsStoredOnceInTheOrderSent) {
    const std::string clientID = registeredClient();

    Gate gate;
    chats.chatQueue().async([opened = gate.opened] { opened.wait(); });
    PushPublisher publisher(broker);
    std::vector<std::string> sent;
    for (std::size_t i = 0; i < MQTTPushClient::kMaxKeptPayloads + 100; ++i) {
        sent.push_back("P" + std::to_string(1000 + i));
        const auto time = wireTime(10, static_cast<int>(i / 60), static_cast<int>(i % 60));
        ASSERT_TRUE(publisher.publish(clientID, messagePayload(receivedJson(sent.back(), time)).dump()));
    }
    // The chat queue takes nothing: the client holds its most and leaves the rest at the broker.
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("reading waits"); }, kPatience));

    gate.open();
    ASSERT_TRUE(world.runUntil([&] { return newestStored() == sent.back(); }, kPatience)) << newestStored();
    // More than a window holds: the table keeps them all.
    EXPECT_EQ(testing::tableWithPeer(chats), sent);
    EXPECT_LE(testing::storedWithPeer(chats).size(), QVChatsManager::kMaxWindowMessages);
    // Once the client reads again, the service's queue is read for what the broker dropped.
    EXPECT_TRUE(world.logContains("push client reads again"));
    EXPECT_TRUE(world.runUntil([&] { return drains() >= 2; }, kPatience)) << drains() << " reads of the queue";
}

// The broker goes away while the client holds its most, a drain is under way and the chat is
// open: the client says it is not connected at once, whatever is stored after, and the watch
// replaces it under the same identifier once the broker is back. What the failed client had kept
// and what the broker kept for it are all stored once, in the order sent, though the service
// keeps none of them for a drain.
TEST_F(PushBurstTest, AClientCutOffWhileItHoldsIsReplacedAndEveryMessageIsStoredOnceInOrder) {
    const std::string clientID = registeredClient();
    chats.receiveMessage(receivedJson("P0999", wireTime(9, 0)));
    const auto screen = std::make_shared<ConversationViewController>();
    screen->setConversation(chats.getConversations().at(0));
    screen->view()->setFrame(CGRectMake(0, 0, 320, 568));
    screen->tableView()->reloadData();
    std::vector<std::string> sent = {"P0999"};

    FakeResponse held = FakeResponse::json(R"({"meta": {"code": 200}, "data": []})");
    held.held = true;
    server.route("GET", "/message/", held);
    chats.readOfflineMessage(NetWorkCore::urlWithPath(QVChatsManager::kOfflineMessagePath));
    ASSERT_TRUE(world.runUntil([&] { return drains() == 2; }, kPatience));
    PushPublisher publisher(broker);
    for (std::size_t i = 0; i < 2 * MQTTPushClient::kMaxKeptPayloads; ++i) {
        sent.push_back("P" + std::to_string(1000 + i));
        const auto time = wireTime(10, static_cast<int>(i / 60), static_cast<int>(i % 60));
        ASSERT_TRUE(publisher.publish(clientID, messagePayload(receivedJson(sent.back(), time)).dump()));
    }
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("reading waits"); }, kPatience));
    // The burst's end is at the broker, not still with the publisher, when the broker goes.
    ASSERT_TRUE(publisher.waitUntilDelivered(kPatience));

    broker.stop();
    ASSERT_TRUE(world.runUntil([&] { return chats.pusherStatus.get() == 0; }, kPatience));
    broker.start();
    server.route("GET", "/message/", FakeResponse::json(R"({"meta": {"code": 200}, "data": []})"));
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return logLines("offline messages read") >= 2; }, kPatience));
    EXPECT_EQ(chats.pusherStatus.get(), 0) << "what was stored says nothing of the client";

    world.clock().advance(QVChatsManager::kPushWatchInterval);
    // More than a window holds (the open chat's holds more): the table keeps them all.
    ASSERT_TRUE(world.runUntil([&] { return newestStored() == sent.back(); }, 4 * kPatience)) << newestStored();
    EXPECT_EQ(testing::tableWithPeer(chats), sent);
    EXPECT_EQ(logLines("push client started"), 2u);
    EXPECT_EQ(GlobalData::sharedInstance().clientID(), clientID);
    ASSERT_TRUE(world.runUntil([&] { return chats.pusherStatus.get() == 2; }, kPatience));
    ASSERT_TRUE(world.runUntil(
        [&] {
            const std::vector<std::string> shown = messageIDs(screen->rows().shownMessages());
            return !screen->isTakingRows() && !shown.empty() && shown.back() == sent.back();
        },
        kPatience));
}

// Large messages sent faster than they are stored, with nothing holding the chat queue: the client
// holds its most, reads again once the chat queue has taken most of them, and so on, every message
// stored in the order sent. Each held stretch asks for one read of the service's queue, and none
// runs beside another; what the client keeps stays within its bound.
TEST_F(PushBurstTest, ALargeBurstIsStoredWholeInOrderWithOneDrainAHeldStretch) {
    const std::string clientID = registeredClient();
    const std::string bulk(60 * 1024, 'x');
    // The chat queue waits until the client holds its most: on a busy machine it could
    // otherwise keep up with the broker and the burst never pass the bound.
    Gate gate;
    chats.chatQueue().async([opened = gate.opened] { opened.wait(); });
    PushPublisher publisher(broker);
    std::vector<std::string> sent;
    for (std::size_t i = 0; i < 2 * MQTTPushClient::kMaxKeptPayloads; ++i) {
        sent.push_back("L" + std::to_string(1000 + i));
        nlohmann::json message = receivedJson(sent.back(), wireTime(10, static_cast<int>(i / 60), static_cast<int>(i % 60)));
        message["text"] = bulk;
        ASSERT_TRUE(publisher.publish(clientID, messagePayload(message).dump()));
    }
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("reading waits"); }, kPatience));
    gate.open();
    // More than a window holds: the table keeps them all.
    ASSERT_TRUE(world.runUntil([&] { return newestStored() == sent.back(); }, 4 * kPatience)) << newestStored();
    EXPECT_EQ(testing::tableWithPeer(chats), sent);
    EXPECT_LE(testing::storedWithPeer(chats).size(), QVChatsManager::kMaxWindowMessages);

    ASSERT_TRUE(world.runUntil([&] { return drains() == 1 + logLines("push client reads again"); }, kPatience))
        << drains() << " reads of the queue";
    // A held stretch ends once the chat queue has taken what lies between the two marks.
    const std::size_t stretches = logLines("reading waits");
    EXPECT_GE(stretches, 1u) << "the burst went past what the client keeps";
    EXPECT_LE(stretches, sent.size() / (MQTTPushClient::kMaxKeptPayloads - MQTTPushClient::kResumeKeptPayloads) + 1);
    EXPECT_LE(logLines("push client reads again"), stretches);
    for (const std::string& line : CrashReporter::sharedInstance().recentLines()) {
        if (const std::size_t at = line.find("push client holds "); at != std::string::npos) {
            const std::size_t kept = std::strtoul(line.c_str() + at + 18, nullptr, 10);
            // One read of the socket may bring what its TLS record holds beyond the bound.
            EXPECT_LE(kept, MQTTPushClient::kMaxKeptPayloads + 8) << line;
        }
    }
    EXPECT_FALSE(world.logContains("push client failed"));
}

// A burst of large in-app events past what the client keeps: each acts once, and once they have
// gone nothing of them stays behind: what the burst took up is given back.
TEST_F(PushBurstTest, ABurstOfEventsPastTheBoundActsOnceEachAndLeavesNothingBehind) {
    const std::string clientID = registeredClient();
    const std::optional<std::size_t> before = testing::liveAllocatedBytes();
    const std::string padding(60 * 1024, 'x');
    // The chat queue waits until the client holds its most, whatever the machine's speed.
    Gate gate;
    chats.chatQueue().async([opened = gate.opened] { opened.wait(); });
    PushPublisher publisher(broker);
    for (std::size_t i = 0; i < 2 * MQTTPushClient::kMaxKeptPayloads; ++i) {
        const nlohmann::json event = eventPayload(301, {{"padding", padding}});
        ASSERT_TRUE(publisher.publish(clientID, messagePayload(carrierMessage("E" + std::to_string(i), event)).dump()));
    }
    // Behind them all, a chat message: once it is stored every event has been handed on.
    ASSERT_TRUE(publisher.publish(clientID, messagePayload(receivedJson("last", wireTime(11, 0))).dump()));
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("reading waits"); }, kPatience));
    gate.open();
    ASSERT_TRUE(world.runUntil([&] { return !testing::storedWithPeer(chats).empty(); }, 4 * kPatience));
    while (world.loop().pump() > 0) {
    }
    EXPECT_EQ(testing::storedWithPeer(chats), std::vector<std::string>{"last"});
    EXPECT_EQ(LikeCommentManager::sharedInstance().unReadLikesCount.get(), 1);
    EXPECT_FALSE(world.logContains("delivered again"));
    EXPECT_GE(logLines("reading waits"), 1u) << "the burst went past what the client keeps";
    const std::optional<std::size_t> after = testing::liveAllocatedBytes();
    if (before && after) {
        // The burst carried 30 MB; what stays is the handled events' ids and the logs' lines.
        EXPECT_LT(*after, *before + 4 * 1024 * 1024) << *before << " bytes before, " << *after << " after";
    }
}

}  // namespace
}  // namespace quelto
