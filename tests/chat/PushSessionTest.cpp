// The app's push connection through a real broker, cut where it leaves the broker a session of
// the sign-in's identifier without the subscription.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PushBrokerTesting.h"
#include "services/MQTTPushClient.h"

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

}  // namespace
}  // namespace quelto
