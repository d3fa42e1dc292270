// Bursts of pushes through a real broker faster than the chat queue stores them: the client
// reads every message as it comes and keeps it in the user's inbox on disk before the broker hears
// of it, so whatever the chat queue's pace every message is stored once, in the order it was
// sent, though the service keeps none of them for a drain, and what waits costs no memory.

#include <gtest/gtest.h>

#include "PushBrokerTesting.h"
#include "comments/LikeCommentManager.h"
#include "support/AllocatedBytes.h"

namespace quelto {
namespace {

using testing::burstPayload;
using testing::carrierMessage;
using testing::eventPayload;
using testing::Gate;
using testing::messagePayload;
using testing::receivedJson;
using testing::wireTime;

using PushBurstTest = testing::PushBrokerTest;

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
    ASSERT_TRUE(runWhileProgressing([&] { return inboxCount() == sent.size(); }, [] { return inboxCount(); }))
        << inboxCount();
    const std::optional<std::size_t> during = testing::liveAllocatedBytes();
    if (before && during) {
        // The burst carried 19 MB.
        EXPECT_LT(*during, *before + 4 * 1024 * 1024) << *before << " bytes before, " << *during << " during";
    }

    gate.open();
    ASSERT_TRUE(runWhileProgressing([&] { return newestStored() == sent.back(); }, [&] { return storedSoFar(); }))
        << newestStored();
    EXPECT_EQ(storedIDs(), sent);
    EXPECT_LE(testing::storedWithPeer(chats).size(), QVChatsManager::kMaxWindowMessages);
    EXPECT_EQ(inboxCount(), 0u);
    // The burst took 19 MB on disk while it waited.
    EXPECT_TRUE(givesBackItsRoom()) << inboxBytesOnDisk();
    EXPECT_FALSE(world.logContains("push client failed"));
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
    ASSERT_TRUE(runWhileProgressing([&] { return !testing::storedWithPeer(chats).empty(); }, [] { return inboxCount(); }));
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

}  // namespace
}  // namespace quelto
