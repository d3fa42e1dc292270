// The app's push connection through a real broker, cut where it leaves the broker a session of
// the sign-in's identifier without the subscription.

#include <gtest/gtest.h>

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

using PushSessionTest = testing::PushBrokerTest;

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
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("push client failed"); }, kPatience));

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
    const std::optional<std::string> identifier = MQTTPushClient::makeIdentifier();
    ASSERT_TRUE(identifier);
    GlobalData::sharedInstance().replaceClientID(identifier);
    {
        testing::BareMQTTClient away(*identifier, broker, credentials, testing::BareMQTTClient::Session::Kept);
        away.subscribe(MQTTPushClient::topicOf(*identifier));
    }
    PushPublisher publisher(broker);
    std::vector<std::string> sent = {"M1000"};
    const std::string bulk(32 * 1024, 'x');
    for (int i = 1; i <= 40; ++i) {
        sent.push_back("M" + std::to_string(1000 + i));
        ASSERT_TRUE(publisher.publish(*identifier, burstPayload(sent.back(), i, bulk)));
    }
    ASSERT_TRUE(publisher.waitUntilDelivered(kPatience));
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

}  // namespace
}  // namespace quelto
