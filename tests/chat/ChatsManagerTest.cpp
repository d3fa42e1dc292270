#include <gtest/gtest.h>

#include <thread>

#include "ChatTesting.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "core/LRSKeyValueStore.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "support/ThreadsAtOnce.h"

namespace quelto {
namespace {

using testing::chatUser;
using testing::addFriend;
using testing::chatWith;
using testing::kGroup;
using testing::kMe;
using testing::kPeer;
using testing::messageIDs;
using testing::sentMessage;
using testing::windowShape;
using testing::wireTime;

class ChatsManagerTest : public testing::ChatTest {
protected:
    // A listed chat whose window holds these entries ("S" a separator).
    std::shared_ptr<QVConversation> listedChatWithWindow(const std::vector<std::string>& entries,
                                                         std::int64_t peer = kPeer) {
        auto conversation = chats.insertConversation(chatWith(QVConversation::kSingleChat, kMe, peer));
        chats.onChatQueue([&] {
            int minute = 0;
            for (const std::string& entry : entries) {
                auto message = entry == "S" ? QVMessage::generateTimeMessage(*IOS8601::dateFromISO8601(wireTime(9, 0)))
                                            : sentMessage(entry, wireTime(9, ++minute));
                if (entry != "S") {
                    database.insertMessage(*message, *conversation);
                }
                conversation->messages.push_back(message);
                conversation->newestMessage = message;
            }
        });
        return conversation;
    }

    std::shared_ptr<QVMessage> windowEntry(const std::shared_ptr<QVConversation>& conversation, const std::string& id) {
        for (const auto& message : chats.getMessages(*conversation)) {
            if (message->msg_id == id) {
                return message;
            }
        }
        return nullptr;
    }

};

TEST_F(ChatsManagerTest, FindsTheSameChatByItsIdentity) {
    const auto single = chats.insertConversation(chatWith(0, 1, 2));
    const auto group = chats.insertConversation(chatWith(1, 1, 50));
    EXPECT_EQ(chats.insertConversation(chatWith(0, 2, 1)), single) << "same two users, swapped";
    const auto other = chats.insertConversation(chatWith(2, 1, 2));
    EXPECT_NE(chats.insertConversation(chatWith(2, 1, 2)), other) << "a type 2 chat is never found";
    settle();
    EXPECT_EQ(chats.conversationCount.get(), 4);

    struct Case {
        std::shared_ptr<QVConversation> probe;
        std::shared_ptr<QVConversation> expected;
    };
    const Case cases[] = {
        {chatWith(0, 1, 2), single},
        {chatWith(0, 2, 1), single},
        {chatWith(0, 1, 3), nullptr},
        {chatWith(1, 9, 50), group},
        {chatWith(1, 9, 50 + (std::int64_t{1} << 32)), nullptr},  // ids are 64-bit
        {chatWith(0, 1, 50), nullptr},                          // a group id is no user
        {chatWith(2, 1, 2), nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chats.getConversation(*c.probe), c.expected) << *c.probe->type << " " << *c.probe->toUserOrGroup;
    }
    EXPECT_EQ(chats.getConversationIncludeUser(*chatUser(2)), single);
    EXPECT_EQ(chats.getConversationIncludeUser(*chatUser(50)), nullptr) << "groups are skipped";
    QVGroup probeGroup;
    probeGroup.id = 50;
    EXPECT_EQ(chats.getConversationIncludeGroup(probeGroup), group);
    EXPECT_TRUE(database.dbStore()->getStringById(single->id, QVDBManager::kConversationTable)) << "stored";
}

TEST_F(ChatsManagerTest, RemovingForgetsTheChatWithItsRowsRecountsAndTellsTheScreens) {
    const auto listed = listedChatWithWindow({"S", "A"});
    const auto other = listedChatWithWindow({"S", "B"}, kPeer + 1);
    chats.onChatQueue([&] {
        chats.getMessages(*listed)[1]->unRead = true;
        chats.getMessages(*other)[1]->unRead = true;
    });

    int broadcasts = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(
        QVChatsManager::kConversationDeleteMessage, [&](const Notification&) { ++broadcasts; });
    chats.removeConversation(listed);
    chats.removeConversation(nullptr);
    ASSERT_TRUE(world.runUntil([&] { return broadcasts == 2; }));
    EXPECT_EQ(chats.conversationCount.get(), 1);
    EXPECT_EQ(chats.unReadMsgCount.get(), 1);
    EXPECT_FALSE(database.dbStore()->getStringById(listed->id, QVDBManager::kConversationTable));
    EXPECT_FALSE(database.dbStore()->getAllItemsCountFromTable(*QVDBManager::getMessageDBName(*listed)));
}

TEST_F(ChatsManagerTest, RemovingAMessageTakesItsSeparatorWhenNothingButASeparatorFollows) {
    struct Case {
        std::vector<std::string> window;
        std::string removed;
        std::optional<std::vector<std::size_t>> rows;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {{"S", "M1", "S", "M2"}, "M2", {{2, 3}}, {"S", "M1"}},
        {{"S", "M1", "S", "M2"}, "M1", {{0, 1}}, {"S", "M2"}},
        {{"S", "M1", "M2"}, "M1", {{1}}, {"S", "M2"}},
        {{"M1"}, "M1", {{0}}, {}},
        {{"S", "M1"}, "M9", std::nullopt, {"S", "M1"}},
    };
    for (const Case& c : cases) {
        const auto conversation = listedChatWithWindow(c.window);
        EXPECT_EQ(chats.removeMessage(*sentMessage(c.removed, ""), conversation), c.rows) << c.removed;
        const auto window = chats.getMessages(*conversation);
        EXPECT_EQ(windowShape(window), c.left) << c.removed;
        EXPECT_EQ(chats.onChatQueue([&] { return conversation->newestMessage; }),
                  window.empty() ? nullptr : window.back());
        if (c.rows) {
            EXPECT_FALSE(chats.checkMessageExist(*sentMessage(c.removed, ""), conversation)) << "its row is gone";
        }
        chats.removeConversation(conversation);
    }
}

TEST_F(ChatsManagerTest, DraftsAndNewMessagesOrderTheList) {
    const auto first = listedChatWithWindow({"S", "A"}, kPeer);        // newest 09:01
    const auto second = listedChatWithWindow({"S", "B", "C"}, kPeer + 1);  // newest 09:02
    chats.resetConversationOrder();
    EXPECT_EQ(chats.getConversations(), (std::vector{second, first}));

    auto draft = sentMessage("D", wireTime(8, 0));
    draft->text = "draft";
    chats.sendMessageToDraft(draft, first);
    EXPECT_EQ(chats.getConversations(), (std::vector{first, second})) << "a new draft moves its chat up";
    chats.updateConversationOrder(second);
    auto sameText = sentMessage("E", wireTime(8, 1));
    sameText->text = "draft";
    chats.sendMessageToDraft(sameText, first);
    EXPECT_EQ(chats.getConversations(), (std::vector{second, first})) << "the same text changes nothing";
    EXPECT_EQ(chats.onChatQueue([&] { return first->draftMessage; }), draft);

    chats.cleanDraftMessage(second);  // none: nothing
    EXPECT_EQ(chats.getConversations(), (std::vector{second, first}));
    auto lateDraft = sentMessage("F", wireTime(10, 0));
    lateDraft->text = "later";
    chats.sendMessageToDraft(lateDraft, first);
    chats.updateConversationOrder(second);
    chats.cleanDraftMessage(first);
    EXPECT_EQ(chats.getConversations(), (std::vector{second, first})) << "re-sorted by the newest message";
    const auto row = fromStoredJsonText<QVConversation>(
        *database.dbStore()->getStringById(first->id, QVDBManager::kConversationTable));
    EXPECT_FALSE(row->draftMessage) << "the row follows";
    settle();
    EXPECT_TRUE(chats.conversationOrderChanged.get());
}

TEST_F(ChatsManagerTest, MarkingAChatReadLeavesOnlyTheOtherChatsUnread) {
    const auto read = listedChatWithWindow({"S", "A", "B"});
    const auto other = listedChatWithWindow({"S", "C"}, kPeer + 1);
    chats.onChatQueue([&] {
        for (const auto& conversation : {read, other}) {
            for (const auto& message : conversation->messages) {
                message->unRead = !message->isTimeSeparator();
                database.updateMessage(*message, *conversation);
            }
        }
    });
    chats.updateUnReadMessageCount();
    settle();
    EXPECT_EQ(chats.unReadMsgCount.get(), 3);

    chats.updateConversationMessageToRead(read);
    settle();
    EXPECT_EQ(chats.unReadMsgCount.get(), 1);
    EXPECT_EQ(chats.getUnReadMsgCountInConversation(*read), 0);
    const auto stored = database.readAllMessage(*read);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->unRead, false) << "the rows say so too";
}

TEST_F(ChatsManagerTest, ClearingEmptiesTheChatButKeepsItListed) {
    const auto conversation = listedChatWithWindow({"S", "A", "B"});
    std::vector<std::int32_t> heard;
    auto token = conversation->messageOperation.observe([&](std::int32_t operation) { heard.push_back(operation); });
    chats.clearMessageInConversation(conversation);
    settle();
    EXPECT_TRUE(chats.getMessages(*conversation).empty());
    EXPECT_EQ(chats.onChatQueue([&] { return conversation->newestMessage; }), nullptr) << "no stale preview";
    EXPECT_EQ(chats.onChatQueue([&] { return conversation->databaseCurCursor; }), 0);
    EXPECT_TRUE(chats.checkConversationExist(*conversation));
    EXPECT_TRUE(database.readAllMessage(*conversation).empty());
    EXPECT_EQ(heard, std::vector<std::int32_t>{QVConversation::kOperationCleared});
}

TEST_F(ChatsManagerTest, PeersTitlesAndMutingComeFromThePeopleManager) {
    addFriend(kPeer, "老王", true);
    const auto single = chats.insertConversation(chatWith(QVConversation::kSingleChat, kPeer, kMe));
    const auto stranger = chats.insertConversation(chatWith(QVConversation::kSingleChat, kMe, kPeer + 1));
    const auto group = chats.insertConversation(chatWith(QVConversation::kGroupChat, kMe, kGroup));

    EXPECT_EQ(chats.getConversationTitle(*single), "老王");
    EXPECT_EQ(chats.getConversationTitle(*stranger), std::nullopt);
    EXPECT_EQ(chats.getConversationTitle(*group), "FRIEND_GROUP") << "a group not cached";
    EXPECT_EQ(chats.getConversationOutReceive(*single), kPeer) << "the other side, whoever opened it";
    EXPECT_EQ(chats.getConversationOutReceive(*stranger), kPeer + 1);
    EXPECT_EQ(chats.getConversationOutReceive(*group), kGroup);
    EXPECT_EQ(chats.getConversationTargetUser(*single)->id, kPeer);
    EXPECT_TRUE(chats.chatNoDisturbSetting(*single));
    EXPECT_FALSE(chats.chatNoDisturbSetting(*stranger));
    EXPECT_FALSE(chats.chatNoDisturbSetting(*group));

    auto cached = std::make_shared<QVGroup>();
    cached->id = kGroup;
    cached->group_name.set("登山群");
    auto membership = std::make_shared<QVGroupMember>();
    membership->disturb_mode = true;
    cached->member_info.set(membership);
    QVContactsManager::sharedInstance().importChatGroupFromDB({cached});
    EXPECT_EQ(chats.getConversationTitle(*group), "登山群");
    EXPECT_TRUE(chats.getDisturbStateByConversation(*group));
}

TEST_F(ChatsManagerTest, AChangedProfileReachesTheChatItsMessagesAndItsRow) {
    const auto conversation = chats.insertConversation(chatWith(QVConversation::kSingleChat, kPeer, kMe));
    auto message = sentMessage("A", wireTime(9, 0));
    message->sender = chatUser(kPeer);
    chats.onChatQueue([&] { conversation->messages.push_back(message); });

    auto changed = chatUser(kPeer, "新名字");
    chats.updateMessageAuthorAsyncWithUser(*changed);
    EXPECT_EQ(chats.onChatQueue([&] { return conversation->fromUser->nickname; }), "新名字");
    EXPECT_EQ(chats.onChatQueue([&] { return message->sender->nickname; }), "新名字");
    const auto row = fromStoredJsonText<QVConversation>(
        *database.dbStore()->getStringById(conversation->id, QVDBManager::kConversationTable));
    EXPECT_EQ(row->fromUser->nickname, "新名字");
}

// Screens on many threads open a new chat at once while its first message is stored: each gets
// the same conversation, listed once, which holds the message. A round a peer, so they overlap.
TEST_F(ChatsManagerTest, AChatOpenedOnManyThreadsAsItsFirstMessageArrivesIsListedOnce) {
    constexpr int kOpeners = 8;
    for (std::int64_t peer = kPeer; peer < kPeer + 10; ++peer) {
        SCOPED_TRACE(peer);
        std::vector<std::shared_ptr<QVConversation>> opened(kOpeners);
        testing::runOnThreadsAtOnce(kOpeners + 2, [&](int thread) {
            if (thread < kOpeners) {
                opened[thread] = chats.openConversation(chatWith(QVConversation::kSingleChat, kMe, peer));
            } else {
                chats.receiveMessage(testing::receivedJson("first" + std::to_string(peer), wireTime(10, 0), peer));
            }
        });
        settle();
        const auto listed = chats.getConversation(*chatWith(QVConversation::kSingleChat, peer, kMe));
        for (const auto& conversation : opened) {
            EXPECT_EQ(conversation, listed);
        }
        EXPECT_EQ(messageIDs(chats.getMessages(*listed)), std::vector<std::string>{"first" + std::to_string(peer)});
    }
    EXPECT_EQ(chats.getConversations().size(), 10u) << "each chat once";
}

TEST_F(ChatsManagerTest, ScreensHearOnTheMainThreadWhateverThreadChangedTheChat) {
    const auto conversation = listedChatWithWindow({"S", "A"});
    settle();
    std::vector<std::thread::id> heardOn;
    auto operation = conversation->messageOperation.observe([&](std::int32_t) { heardOn.push_back(std::this_thread::get_id()); });
    auto count = chats.conversationCount.observe([&](std::int64_t) { heardOn.push_back(std::this_thread::get_id()); });
    std::thread([&] {
        chats.removeMessage(*sentMessage("A", ""), conversation);
        chats.insertConversation(chatWith(QVConversation::kSingleChat, kMe, kPeer + 9));
    }).join();
    ASSERT_TRUE(world.runUntil([&] { return heardOn.size() == 2; }));
    for (const std::thread::id thread : heardOn) {
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
}

}  // namespace
}  // namespace quelto
