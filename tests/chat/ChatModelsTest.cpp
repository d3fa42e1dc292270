#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/JsonMapper.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"

namespace quelto {
namespace {

TEST(ChatModelsTest, AMessagesSendStateIsStoredButNeverTakenFromThePeer) {
    const std::string text =
        R"({"msg_id":"M1","content_type":1,"messageState":2,"cellHeight":80,
            "media_files":[{"type":"2","url":"v"},{"type":"0","url":"a"},{"type":"0","url":"b"}]})";
    auto received = fromJsonText<QVMessage>(text);
    ASSERT_TRUE(received);
    EXPECT_FALSE(received->messageState);
    EXPECT_FALSE(received->cellHeight);
    ASSERT_TRUE(received->getImage());
    EXPECT_EQ(received->getImage()->url, "a");
    EXPECT_EQ(fromStoredJsonText<QVMessage>(text)->messageState, 2);

    QVMessage sent;
    sent.msg_id = "M2";
    sent.cellHeight = 40;
    EXPECT_EQ(toJson(sent), nlohmann::json::parse(R"({"msg_id":"M2"})"));
    EXPECT_EQ(sent.getImage(), nullptr);
}

TEST(ChatModelsTest, AConversationRowKeepsOnlyWhoAndWhat) {
    QVConversation conversation;
    EXPECT_EQ(conversation.id.size(), 36u);
    EXPECT_NE(conversation.id, QVConversation().id);
    conversation.type = 0;
    conversation.fromUser = std::make_shared<QVUser>();
    conversation.toUserOrGroup = 8;
    conversation.messagesCount = 1;
    conversation.draftMessage = std::make_shared<QVMessage>();
    conversation.newestMessage = std::make_shared<QVMessage>();
    conversation.messages.push_back(conversation.newestMessage);
    conversation.databaseCurCursor = 4;

    nlohmann::json row = toJson(conversation);
    std::vector<std::string> keys;
    for (const auto& [key, value] : row.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"draftMessage", "fromUser", "id", "messagesCount", "toUserOrGroup",
                                              "type"}));
    auto back = fromStoredJson<QVConversation>(row);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, conversation.id);
    EXPECT_TRUE(back->messages.empty());
}

}  // namespace
}  // namespace quelto
