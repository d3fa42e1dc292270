// A burst of pushes through a real broker (mosquitto on loopback, as the sample service runs it)
// while the chat queue is busy: the client holds what it has read and leaves the rest at the
// broker until the chat queue takes it, so every message is stored once, in the order it was
// sent, though the service keeps none of them for a drain; and once the client reads again the
// service's queue is read for what a broker may have dropped meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "PushTesting.h"
#include "certificate/LocalCertificate.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "push-broker/LocalPushBroker.h"
#include "push-broker/PushPublisher.h"
#include "services/MQTTPushClient.h"
#include "support/TempDir.h"

namespace quelto {
namespace {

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
    QVChatsManager& chats = QVChatsManager::sharedInstance();
};

TEST_F(PushBurstTest, ABurstPastWhatTheClientHoldsWhileTheChatQueueIsBusyIsStoredOnceInTheOrderSent) {
    chats.registerTokenToGeTui("");
    ASSERT_TRUE(world.runUntil(
        [&] { return chats.pusherStatus.get() == 2 && world.logContains("offline messages read"); }, kPatience));
    const std::string clientID = GlobalData::sharedInstance().clientID().value_or("");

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
    ASSERT_TRUE(world.runUntil([&] { return testing::storedWithPeer(chats).size() >= sent.size(); }, kPatience))
        << testing::storedWithPeer(chats).size() << " stored";
    EXPECT_EQ(testing::storedWithPeer(chats), sent);
    // Once the client reads again, the service's queue is read for what the broker dropped.
    const auto drains = [&] {
        const auto requests = server.requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const auto& request) { return request.method == "GET" && request.path == "/message/"; });
    };
    EXPECT_TRUE(world.logContains("push client reads again"));
    EXPECT_TRUE(world.runUntil([&] { return drains() >= 2; }, kPatience)) << drains() << " reads of the queue";
}

}  // namespace
}  // namespace quelto
