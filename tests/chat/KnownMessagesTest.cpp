#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PushTesting.h"
#include "chat/QVKnownMessageIDs.h"
#include "core/GlobalData.h"
#include "core/LRSKeyValueItem.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
#include "people/QVContactsManager.h"

namespace quelto {
namespace {

using testing::addFriend;
using testing::FakeResponse;
using testing::kMe;
using testing::kPeer;
using testing::receivedJson;
using testing::storedWithPeer;
using testing::wireTime;

class KnownMessagesTest : public testing::PushTest {
protected:
    KnownMessagesTest() {
        chats.setMessageTaskInserter([](const auto&, const auto&) {});
    }

    // The service's queue handed out by a drain, as the next start's registration reads it.
    void drain(const std::vector<nlohmann::json>& queued) {
        const std::size_t drainsBefore = logLines("offline messages read");
        server.route("GET", "/message/",
                     FakeResponse::json(nlohmann::json{{"meta", {{"code", 200}}}, {"data", queued}}.dump()));
        chats.readOfflineMessage(NetWorkCore::urlWithPath(QVChatsManager::kOfflineMessagePath));
        ASSERT_TRUE(world.runUntil([&] { return logLines("offline messages read") > drainsBefore; }));
        settle();
    }

    // Closes the database and opens it again as the next start does, nothing of this run in memory.
    void restart() {
        QVDBManager& database = QVDBManager::sharedInstance();
        database.releaseCurrentUserDB();
        chats.clean();
        database.initWithCurrentUserDB();
        settle();
    }

    void logOutAndSignIn(std::int64_t userID) {
        GlobalData::sharedInstance().logined.set(false);
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        chats.clean();
        testing::signInWithDatabase(userID);
        settle();
    }

    std::shared_ptr<QVConversation> chatWithPeer() {
        return chats.getConversation(*testing::chatWith(QVConversation::kSingleChat, kPeer, kMe));
    }
};

// --- What the user removed stays removed ---

struct RemovalRoad {
    const char* name;
    std::function<void(QVChatsManager&, const std::shared_ptr<QVConversation>&)> remove;
};

class RemovalRoadTest : public KnownMessagesTest, public ::testing::WithParamInterface<RemovalRoad> {};

// A service hands out again at the next start's drain what its push brought, and what it hands
// back of one's own message is that message: neither brings back a chat swiped away, cleared or
// of a friend deleted, nor lights anything, while a message new to the app is stored.
TEST_P(RemovalRoadTest, ADrainAfterARestartBringsNothingBack) {
    addFriend(kPeer, "老王", false);
    const nlohmann::json live = receivedJson("A", wireTime(10, 0));
    deliver(testing::messagePayload(live));
    const std::shared_ptr<QVConversation> conversation = chatWithPeer();
    ASSERT_TRUE(conversation);
    chats.sendMessage(testing::sentMessage("S", wireTime(10, 1)), conversation);
    ASSERT_EQ(storedWithPeer(chats), (std::vector<std::string>{"A", "S"}));

    GetParam().remove(chats, conversation);
    settle();
    restart();
    const nlohmann::json echo = receivedJson("S", wireTime(10, 1), kMe, kPeer);
    const nlohmann::json fresh = receivedJson("B", wireTime(10, 2), kPeer + 1);
    drain({live, echo, fresh});

    EXPECT_EQ(storedWithPeer(chats), std::vector<std::string>{});
    EXPECT_EQ(chats.getConversations().size(), 1u);
    EXPECT_EQ(storedWithPeer(chats, kPeer + 1), std::vector<std::string>{"B"});
    EXPECT_EQ(chats.unReadMsgCount.get(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, RemovalRoadTest,
    ::testing::Values(
        RemovalRoad{"SwipedAway", [](QVChatsManager& chats, const auto& chat) { chats.removeConversation(chat); }},
        RemovalRoad{"Cleared", [](QVChatsManager& chats, const auto& chat) { chats.clearMessageInConversation(chat); }},
        RemovalRoad{"FriendDeleted",
                    [](QVChatsManager&, const auto&) {
                        QVContactsManager& people = QVContactsManager::sharedInstance();
                        people.deleteFriend(people.getFriendByID(kPeer));
                    }}),
    [](const ::testing::TestParamInfo<RemovalRoad>& info) { return info.param.name; });

// The ids go with the sign-in that took them: another user takes the same id as new, and the
// first user's next sign-in still knows it.
TEST_F(KnownMessagesTest, TheIdsTakenStayWithTheirSignIn) {
    const nlohmann::json message = receivedJson("A", wireTime(10, 0));
    deliver(testing::messagePayload(message));
    chats.removeConversation(chatWithPeer());
    settle();

    logOutAndSignIn(2);
    drain({receivedJson("A", wireTime(10, 0), kPeer, 2)});
    EXPECT_EQ(chats.getConversations().size(), 1u) << "new to user 2";
    EXPECT_EQ(chats.unReadMsgCount.get(), 1);

    logOutAndSignIn(kMe);
    drain({message});
    EXPECT_TRUE(chats.getConversations().empty());
}

// --- The record itself ---

// A message's id is chosen by the client that sent it: a message of another chat under an id
// taken before is new, and stored; one of the same chat is not.
TEST_F(KnownMessagesTest, AnIdIsKnownInItsChatOnly) {
    deliver(testing::messagePayload(receivedJson("A", wireTime(10, 0))));
    deliver(testing::messagePayload(receivedJson("A", wireTime(10, 1), kPeer + 1)));
    deliver(testing::messagePayload(receivedJson("A", wireTime(10, 2), kPeer, 4000, QVConversation::kGroupChat)));
    deliver(testing::messagePayload(receivedJson("A", wireTime(10, 3))));
    EXPECT_EQ(storedWithPeer(chats), std::vector<std::string>{"A"});
    EXPECT_EQ(storedWithPeer(chats, kPeer + 1), std::vector<std::string>{"A"});
    EXPECT_EQ(chats.getConversations().size(), 3u);
    EXPECT_EQ(chats.unReadMsgCount.get(), 3);
}

// The ids kept are bounded: past the bound the oldest are forgotten, in the database too.
TEST_F(KnownMessagesTest, TheIdsKeptAreTheNewestUpToTheirBound) {
    {
        QVKnownMessageIDs known(3);
        for (const char* id : {"A", "B", "C", "D"}) {
            EXPECT_TRUE(known.firstTime("u1-2", id)) << id;
        }
        EXPECT_FALSE(known.firstTime("u1-2", "D"));
    }
    QVKnownMessageIDs readAgain(3);
    EXPECT_FALSE(readAgain.firstTime("u1-2", "B"));
    EXPECT_FALSE(readAgain.firstTime("u1-2", "D"));
    EXPECT_TRUE(readAgain.firstTime("u1-2", "A")) << "forgotten";
}

// An id of any length is known again, also after a restart, and none kept is longer than a
// chat's name and a digest's key: two long ids alike in their first bytes stay two. An id an
// earlier version kept without its chat is still known.
TEST_F(KnownMessagesTest, IdsOfAnyLengthAreKnownAgainAndKeptWithinTheirBound) {
    const std::string prefix(QVKnownMessageIDs::kMaxPlainIDBytes, 'x');
    const std::vector<std::string> ids = {
        "C46D74BD-DA52-4D0D-BB5A-26461CD9429F", prefix, prefix + "1", prefix + "2",
        std::string(PushClient::kMaxPayloadBytes, 'y'), "#" + std::string(64, '0'),
    };
    const std::string chat = "u10-20";
    {
        QVKnownMessageIDs known;
        for (const std::string& id : ids) {
            EXPECT_TRUE(known.firstTime(chat, id)) << id.size();
            EXPECT_FALSE(known.firstTime(chat, id)) << id.size();
        }
    }
    LRSKeyValueStore& store = *QVDBManager::sharedInstance().dbStore();
    store.createTableWithName(QVKnownMessageIDs::kEarlierTable);
    store.putNumber(1, QVKnownMessageIDs::keyOf(prefix + "3"), QVKnownMessageIDs::kEarlierTable);
    QVKnownMessageIDs readAgain;
    for (const std::string& id : ids) {
        EXPECT_FALSE(readAgain.firstTime(chat, id)) << id.size();
    }
    EXPECT_FALSE(readAgain.firstTime("g5", prefix + "3")) << "kept by an earlier version";
    const auto rows = store.getAllItemsFromTable(QVKnownMessageIDs::kTable);
    ASSERT_EQ(rows.size(), ids.size());
    for (const LRSKeyValueItem& row : rows) {
        EXPECT_LE(row.itemId.size(), chat.size() + 1 + QVKnownMessageIDs::kMaxPlainIDBytes + 1);
    }
}

// The ids an earlier version kept without their chat count until a drain has read the service's
// queue to its end, which hands out nothing older after it: then they go, and a message of
// another chat under such an id is new. A drain that fails leaves them.
TEST_F(KnownMessagesTest, IdsKeptWithoutTheirChatGoOnceADrainHasReadTheQueueToItsEnd) {
    LRSKeyValueStore& store = *QVDBManager::sharedInstance().dbStore();
    store.createTableWithName(QVKnownMessageIDs::kEarlierTable);
    store.putNumber(1, QVKnownMessageIDs::keyOf("OLD1"), QVKnownMessageIDs::kEarlierTable);
    restart();
    const nlohmann::json again = receivedJson("OLD1", wireTime(10, 0));
    server.route("GET", "/message/", FakeResponse::json(R"({"meta": {"code": 500}})", 500));
    chats.readOfflineMessage(NetWorkCore::urlWithPath(QVChatsManager::kOfflineMessagePath));
    ASSERT_TRUE(world.runUntil([&] { return logLines("GET /message/") > 0; }));
    settle();
    deliver(testing::messagePayload(again));
    EXPECT_TRUE(storedWithPeer(chats).empty()) << "known while no drain read the queue to its end";

    drain({});
    EXPECT_FALSE(QVDBManager::sharedInstance().dbStore()->getAllItemsCountFromTable(QVKnownMessageIDs::kEarlierTable));
    deliver(testing::messagePayload(again));
    EXPECT_EQ(storedWithPeer(chats), std::vector<std::string>{"OLD1"});
}

}  // namespace
}  // namespace quelto
