#include <gtest/gtest.h>

#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "foundation/NotificationCenter.h"
#include "people/QVUser.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

std::shared_ptr<QVUser> user(std::int64_t id) {
    auto made = std::make_shared<QVUser>();
    made->id = id;
    return made;
}

std::shared_ptr<QVConversation> chat(std::int32_t type, std::int64_t from, std::int64_t to) {
    auto conversation = std::make_shared<QVConversation>();
    conversation->type = type;
    conversation->fromUser = user(from);
    conversation->toUserOrGroup = to;
    return conversation;
}

using ChatsManagerTest = testing::WorldTest;

TEST_F(ChatsManagerTest, FindsTheSameChatByItsIdentity) {
    auto& manager = QVChatsManager::sharedInstance();
    const auto single = manager.insertConversation(chat(0, 1, 2));
    const auto group = manager.insertConversation(chat(1, 1, 50));
    EXPECT_EQ(manager.insertConversation(chat(0, 2, 1)), single) << "same two users, swapped";
    EXPECT_EQ(manager.conversationCount.get(), 2);

    struct Case {
        std::shared_ptr<QVConversation> probe;
        std::shared_ptr<QVConversation> expected;
    };
    const Case cases[] = {
        {chat(0, 1, 2), single},
        {chat(0, 2, 1), single},
        {chat(0, 1, 3), nullptr},
        {chat(1, 9, 50), group},
        {chat(1, 9, 50 + (std::int64_t{1} << 32)), nullptr},  // ids are 64-bit
        {chat(0, 1, 50), nullptr},                          // a group id is no user
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager.getConversation(*c.probe), c.expected)
            << *c.probe->type << " " << *c.probe->toUserOrGroup;
    }
    EXPECT_EQ(manager.getConversationIncludeUser(*user(2)), single);
    EXPECT_EQ(manager.getConversationIncludeUser(*user(50)), nullptr) << "groups are skipped";
}

TEST_F(ChatsManagerTest, RemovingRecountsAndTellsTheScreensEvenWhenNothingWasListed) {
    auto& manager = QVChatsManager::sharedInstance();
    const auto listed = manager.insertConversation(chat(0, 1, 2));
    auto unread = std::make_shared<QVMessage>();
    unread->unRead = true;
    listed->messages.push_back(unread);
    manager.insertConversation(chat(0, 1, 3))->messages.push_back(unread);

    int broadcasts = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(
        "_QV_CONVERSATION_DELETE_MESSAGE_", [&](const Notification&) { ++broadcasts; });
    manager.removeConversation(listed);
    manager.removeConversation(nullptr);
    ASSERT_TRUE(world.runUntil([&] { return broadcasts == 2; }));
    EXPECT_EQ(manager.conversationCount.get(), 1);
    EXPECT_EQ(manager.unReadMsgCount.get(), 1);
}

TEST_F(ChatsManagerTest, ChangedProfileReachesTheChatAndItsMessages) {
    auto& manager = QVChatsManager::sharedInstance();
    const auto conversation = manager.insertConversation(chat(0, 7, 1));
    auto message = std::make_shared<QVMessage>();
    message->sender = user(7);
    conversation->messages.push_back(message);

    auto changed = user(7);
    changed->nickname = "新名字";
    manager.updateMessageAuthorAsyncWithUser(*changed);
    EXPECT_EQ(conversation->fromUser->nickname, "新名字");
    EXPECT_EQ(message->sender->nickname, "新名字");
}

}  // namespace
}  // namespace quelto
