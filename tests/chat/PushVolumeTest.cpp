// Large volumes of pushes through a real broker: a cut connection in the middle of a burst of
// large messages with the chat open, and a flood above the chat queue's pace for a minute. They
// run under AddressSanitizer only (tests/CMakeLists.txt): their threads are those of the burst
// tests, and under ThreadSanitizer they would take many minutes.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PushBrokerTesting.h"
#include "chat/ConversationViewController.h"
#include "support/AllocatedBytes.h"

namespace quelto {
namespace {

using testing::burstPayload;
using testing::kPatience;
using testing::messageIDs;
using testing::receivedJson;
using testing::wireTime;

using PushVolumeTest = testing::PushBrokerTest;

// The connection is cut while a burst of large messages arrives with the chat open: the client
// says it is not connected at once, the watch replaces it once under the same identifier, whose
// session the broker kept: it subscribes again, reads what the broker kept, registers once its
// subscription is answered and is connected again within the watch's interval; every message is
// stored once, in the order sent, though the service keeps none for a drain.
TEST_F(PushVolumeTest, AConnectionCutDuringABurstIsReplacedOnceAndEveryMessageIsStoredOnceInOrder) {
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

    ASSERT_TRUE(runWhileProgressing([&] { return newestStored() == sent.back(); }, [&] { return storedSoFar(); }))
        << newestStored();
    EXPECT_EQ(storedIDs(), sent);
    // The burst took about 180 MB on disk while it waited.
    EXPECT_TRUE(world.runUntil([&] { return inboxCount() == 0; }));
    EXPECT_TRUE(givesBackItsRoom()) << inboxBytesOnDisk();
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

// A flood half as fast again as the chat queue stores, for a minute: the client keeps up with the
// broker, which drops nothing; what waits is on disk, so memory stays flat; and the inbox then
// empties about as fast as the chat queue stored during the flood (at 1.5 times its rate, within
// half a minute of the flood's end).
TEST_F(PushVolumeTest, AFloodAboveTheStoreRateIsStoredWholeWithFlatMemory) {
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
    ASSERT_TRUE(runWhileProgressing([&] { return chats.unReadMsgCount.get() - unreadBefore >= published; },
                                    [&] { return storedSoFar(); }))
        << storedCount() << " of " << published << " stored";
    const double emptiedAfter = Seconds(Clock::now() - floodEnd).count();
    EXPECT_EQ(storedCount(), static_cast<std::size_t>(published)) << "nothing dropped";
    EXPECT_TRUE(world.runUntil([&] { return inboxCount() == 0; }));
    EXPECT_TRUE(givesBackItsRoom()) << inboxBytesOnDisk() << " bytes: what waited did not give its room back";
    EXPECT_EQ(newestStored(), "F" + std::to_string(100000 + published - 1));
    if (early && late) {
        EXPECT_LT(*late, *early + 16 * 1024 * 1024) << *early << " bytes at 10 s, " << *late << " at 60 s";
    }
    std::cout << published << " published at up to " << perSecond << " a second; " << storingDuringFlood
              << " stored a second during the flood; " << backlog << " waiting at its end, gone after " << emptiedAfter
              << " s\n";
    // A backlog on disk costs the chat queue nothing: it empties at least about as fast as the
    // chat queue stored during the flood (a busy machine slows both alike). A backlog of less
    // than a second's storing, which a busy machine's slower publisher may leave, says nothing
    // of a rate: its time is the hand-over's latency.
    if (static_cast<double>(backlog) >= storingDuringFlood) {
        EXPECT_GE(static_cast<double>(backlog) / emptiedAfter, 0.5 * storingDuringFlood);
    }
    EXPECT_FALSE(world.logContains("push client failed"));
}

}  // namespace
}  // namespace quelto
