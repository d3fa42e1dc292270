// The app's push connection through a real broker, cut where it leaves the broker a session of
// the sign-in's identifier without the subscription.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PushBrokerTesting.h"
#include "services/MQTTPushClient.h"
#include "support/BareMQTTClient.h"

namespace quelto {
namespace {

using testing::burstPayload;
using testing::kPatience;

class PushSessionTest : public testing::PushBrokerTest {
protected:
    // A kept session of a fresh identifier, which the sign-in's first client connects under,
    // holding the messages `ids` (the i-th of a burst, with `text`), published while no client of
    // it was connected.
    void leaveKeptSessionHolding(const std::vector<std::string>& ids, const std::string& text) {
        const std::optional<std::string> identifier = MQTTPushClient::makeIdentifier();
        ASSERT_TRUE(identifier);
        GlobalData::sharedInstance().replaceClientID(identifier);
        {
            testing::BareMQTTClient away(*identifier, broker, credentials, testing::BareMQTTClient::Session::Kept);
            away.subscribe(MQTTPushClient::topicOf(*identifier));
        }
        PushPublisher publisher(broker);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            ASSERT_TRUE(publisher.publish(*identifier, burstPayload(ids[i], static_cast<int>(i + 1), text)));
        }
        ASSERT_TRUE(publisher.waitUntilDelivered(kPatience));
    }
};

// A sign-in's first connection lost once the broker has accepted it and before the broker took
// its SUBSCRIBE leaves a kept session of the identifier without a subscription: the next client
// connects to that session, subscribes all the same, and the sign-in receives what is published
// after its registration.
TEST_F(PushSessionTest, ASignInWhoseFirstConnectionIsCutBeforeItsSubscriptionStillReceives) {
    // As a logout leaves it: the next sign-in's first client connects under it.
    const std::optional<std::string> identifier = MQTTPushClient::makeIdentifier();
    ASSERT_TRUE(identifier);
    GlobalData::sharedInstance().replaceClientID(identifier);
    // The client's Finished and CONNECT pass; its SUBSCRIBE, sent once the CONNACK has come,
    // waits in the relay.
    relay.holdNextAfterClientRecords(2);
    chats.registerTokenToGeTui("");
    ASSERT_TRUE(world.runUntil([&] { return relay.clientBytesHeld() > 0; }, kPatience));
    relay.cutAll();
    // The failure has reached the watch: a client that read in the interval is left unless it
    // is known to have failed.
    ASSERT_TRUE(world.runUntil([&] { return chats.pusherStatus.get() == 0; }, kPatience));

    world.clock().advance(QVChatsManager::kPushWatchInterval);
    ASSERT_TRUE(world.runUntil(
        [&] { return chats.pusherStatus.get() == 2 && world.logContains("offline messages read"); }, kPatience));
    EXPECT_TRUE(world.logContains("connected to the session the broker kept"));
    EXPECT_EQ(GlobalData::sharedInstance().clientID(), identifier);
    EXPECT_EQ(relay.connectionsAccepted(), 2u);

    PushPublisher publisher(broker);
    ASSERT_TRUE(publisher.publish(*identifier, burstPayload("P1000", 0)));
    EXPECT_TRUE(world.runUntil([&] { return newestStored() == "P1000"; }, kPatience));
}

// A message the service could not push (sent before the identifier's session subscribed) waits
// in its queue for a drain, and those sent later wait in the kept session: the registration's
// drain brings the first, the session the others, ahead of the subscription's answer (held up
// here), and the chat stores them in the order sent: nothing the session brought is stored
// before the registration.
TEST_F(PushSessionTest, WhatAKeptSessionHeldIsStoredAfterWhatTheRegistrationsDrainBrings) {
    std::vector<std::string> kept;
    for (int i = 1; i <= 40; ++i) {
        kept.push_back("M" + std::to_string(1000 + i));
    }
    ASSERT_NO_FATAL_FAILURE(leaveKeptSessionHolding(kept, std::string(32 * 1024, 'x')));
    std::vector<std::string> sent = {"M1000"};
    sent.insert(sent.end(), kept.begin(), kept.end());
    const nlohmann::json older = nlohmann::json::parse(burstPayload(sent.front(), 0))["data"];
    server.route("GET", "/message/",
                 testing::FakeResponse::json(nlohmann::json{{"meta", {{"code", 200}}}, {"data", {older}}}.dump()));

    relay.holdNextAfterClientRecords(2);
    chats.registerTokenToGeTui("");
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("holds back what came before its registration"); }, kPatience));
    EXPECT_EQ(inboxCount(), 0u);
    EXPECT_EQ(storedCount(), 0u);
    relay.releaseHeld();
    ASSERT_TRUE(world.runUntil([&] { return storedCount() >= sent.size(); }, kPatience));
    EXPECT_EQ(storedIDs(), sent);
}

// On a slow link a kept session's backlog, which the broker sends ahead of the subscription's
// answer, takes longer than the watch's interval to arrive. The client reads all along, so the
// watch leaves it: one client, one connection, which registers and stores the backlog once, in the
// order sent.
TEST_F(PushSessionTest, AKeptSessionsBacklogSlowerThanTheWatchsIntervalComesToOneClient) {
    std::vector<std::string> sent;
    for (int i = 1; i <= 30; ++i) {
        // Without leading zeros, so the ids' text order is not the order sent.
        sent.push_back("S" + std::to_string(i));
    }
    ASSERT_NO_FATAL_FAILURE(leaveKeptSessionHolding(sent, std::string(4 * 1024, 'x')));

    // The clients the app makes, as the service makes them; each lives until it is replaced.
    const auto made = std::make_shared<std::vector<const PushClient*>>();
    const PushBroker throughRelay{broker.host(), relay.port(), broker.caFile()};
    PushService::sharedInstance().setFactory([made, throughRelay](const PushCredentials& given, const std::string& version,
                                                                  PushClientDelegate& delegate,
                                                                  const std::optional<std::string>& id) {
        auto client = std::make_unique<MQTTPushClient>(given, version, delegate, throughRelay, id);
        made->push_back(client.get());
        return std::unique_ptr<PushClient>(std::move(client));
    });
    // Slow enough that the backlog's first bytes span both looks of the watch however busy the
    // machine; then as fast as the client reads.
    constexpr std::size_t kSlowLinkBytesPerSecond = 8 * 1024;
    relay.throttleToClients(kSlowLinkBytesPerSecond);
    chats.registerTokenToGeTui("");
    // The connect's own time-out ends with the broker's acceptance: the watch's time goes by after it.
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("connected to the session the broker kept"); }, kPatience));
    for (int look = 1; look <= 2; ++look) {
        // The look sees what the client read since the last one, not only what the relay passed it.
        const std::uint64_t passed = relay.bytesPassedToClients();
        const std::uint64_t read = made->front()->bytesRead();
        ASSERT_TRUE(world.runUntil(
            [&] { return relay.bytesPassedToClients() > passed && made->front()->bytesRead() > read; }, kPatience));
        ASSERT_FALSE(world.logContains("push client registered")) << "the backlog came before look " << look;
        world.clock().advance(QVChatsManager::kPushWatchInterval);
        ASSERT_EQ(made->size(), 1u) << "replaced at look " << look;
    }
    relay.throttleToClients(std::nullopt);

    ASSERT_TRUE(world.runUntil(
        [&] { return chats.pusherStatus.get() == 2 && newestStored() == sent.back() && inboxCount() == 0; }, kPatience));
    EXPECT_EQ(testing::tableWithPeer(chats), sent);
    EXPECT_EQ(made->size(), 1u);
    EXPECT_EQ(relay.connectionsAccepted(), 1u);
}

}  // namespace
}  // namespace quelto
