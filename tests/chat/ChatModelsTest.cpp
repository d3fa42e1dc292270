/*
 * Checks how chat messages, conversations and push payloads are read from JSON and written to it,
 * and how outgoing messages are made. Two ways of reading matter throughout: fromJsonText is for
 * what arrives from outside, fromStoredJsonText for what this device saved, and they keep
 * different fields of the same text. The plain tests work on JSON and objects alone. Those on the
 * world fixture also draw on the signed-in user, the clock or the documents folder, which have to
 * be set before a message is generated or a path restored.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "ChatTesting.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "chat/QVPushMessage.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "foundation/AppHome.h"
#include "foundation/JsonText.h"
#include "groups/QVGroup.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "services/ALAsset.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using testing::chatUser;

TEST(ChatModelsTest, AMessagesSendStateIsStoredButNeverTakenFromThePeer) {
    const std::string text =
        R"({"msg_id":"M1","content_type":1,"messageState":2,"cellHeight":80,
            "media_files":[{"type":"2","url":"v"},{"type":"0","url":"a"},{"type":"0","url":"b"}]})";
    // Read as received, the text loses its send state and its cell height, although both are in
    // it, because they describe this device's own view of a message.
    auto received = fromJsonText<QVMessage>(text);
    ASSERT_TRUE(received);
    EXPECT_FALSE(received->messageState);
    EXPECT_FALSE(received->cellHeight);
    ASSERT_TRUE(received->getImage());
    // The files are searched by type, not by place: the voice clip comes first in the list and is
    // passed over, and of the two pictures the first one, "a", is returned.
    EXPECT_EQ(received->getImage()->url, "a");
    ASSERT_TRUE(received->getAudio());
    EXPECT_EQ(received->getAudio()->url, "v");
    // The same text read as stored keeps the state, so it is the reading function that decides,
    // not the content.
    EXPECT_EQ(fromStoredJsonText<QVMessage>(text)->messageState, 2);

    QVMessage sent;
    sent.msg_id = "M2";
    sent.cellHeight = 40;
    // Unset fields leave no key behind, and the cell height is not written even when it is set.
    EXPECT_EQ(toJson(sent), nlohmann::json::parse(R"({"msg_id":"M2"})"));
    EXPECT_EQ(sent.getImage(), nullptr);
}

TEST(ChatModelsTest, AnswersAndPayloadsReadOnlyWithTheirRequiredKeys) {
    struct Case {
        const char* text;
        bool listReads;
        bool payloadReads;
    };
    // A list needs its "data", and a push payload needs its "type". The type may be a string, as
    // in "1", and a payload may come without data, but data without a type is refused.
    const Case cases[] = {
        {R"({"data":[{"msg_id":"A","receiver_id":9000000000}],"count":1})", true, false},
        {R"({"meta":{"code":200},"count":0})", false, false},
        {R"({"type":0,"data":{"msg_id":"A"}})", false, true},
        {R"({"type":"1","action":301})", false, true},
        {R"({"action":301,"data":{}})", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fromJsonText<QVMessageListResponse>(c.text) != nullptr, c.listReads) << c.text;
        EXPECT_EQ(fromJsonText<QVPushMessage>(c.text) != nullptr, c.payloadReads) << c.text;
    }
    // The texts are picked from the table by position, the list first and the payload third.
    // Reordering the cases breaks these lines.
    const auto page = fromJsonText<QVMessageListResponse>(cases[0].text);
    // 9000000000 does not fit into 32 bits, so an id narrowed on the way would come back as
    // another number.
    EXPECT_EQ(page->data.at(0)->receiver_id, 9000000000) << "ids stay 64-bit";
    const auto payload = fromJsonText<QVPushMessage>(cases[2].text);
    ASSERT_TRUE(payload->data);
    // The payload's data stays JSON and is looked into by key; it is not turned into a message at
    // this point.
    EXPECT_EQ((*payload->data)["msg_id"], "A");
    EXPECT_EQ(fromJsonText<QVMessageResponse>(R"({"meta":{"code":200},"data":{"send_time":"x"}})")->data->send_time,
              "x");
}

TEST(ChatModelsTest, SharedContentReadsAfreshOrNotAtAll) {
    struct Case {
        std::optional<std::string> text;
        std::int32_t shareType;
        bool group;
        bool post;
    };
    // A post shared by itself has no "obj_type" and still reports share type 0, the same as a
    // shared group. The type alone therefore does not tell that there is a group; ask getGroup()
    // and check for null. Text that is missing or is not JSON gives the unreadable type, and both
    // objects are null.
    const Case cases[] = {
        {R"({"obj_type":0,"obj":{"id":12,"group_name":"g"}})", 0, true, false},
        {R"({"obj_type":1,"obj":{"id":12}})", 1, true, false},
        {"not json", QVMessage::kUnreadableShareType, false, false},
        {std::nullopt, QVMessage::kUnreadableShareType, false, false},
        {R"({"id":5,"type":2,"text_content":"t"})", 0, false, true},
    };
    for (const Case& c : cases) {
        QVMessage message;
        message.text = c.text;
        EXPECT_EQ(message.getShareObjectType(), c.shareType) << c.text.value_or("none");
        EXPECT_EQ(message.getGroup() != nullptr, c.group) << c.text.value_or("none");
        EXPECT_EQ(message.getPublishAtom() != nullptr, c.post) << c.text.value_or("none");
    }
}

TEST(ChatModelsTest, AConversationRowKeepsOnlyWhoAndWhat) {
    QVConversation conversation;
    // A new conversation makes its own id, 36 characters long, and two of them do not share one.
    EXPECT_EQ(conversation.id.size(), 36u);
    EXPECT_NE(conversation.id, QVConversation().id);
    conversation.type = 0;
    conversation.fromUser = std::make_shared<QVUser>();
    conversation.toUserOrGroup = 8;
    // The newest message, the message list, the cursor and the post to forward are filled in just
    // to show that they are left out of the row.
    conversation.newestMessage = std::make_shared<QVMessage>();
    conversation.messages.push_back(conversation.newestMessage);
    conversation.databaseCurCursor = 4;
    conversation.forwardPublishAtom = std::make_shared<QVPublishAtom>();

    nlohmann::json row = toJson(conversation);
    std::vector<std::string> keys;
    for (const auto& [key, value] : row.items()) {
        keys.push_back(key);
    }
    // nlohmann::json keeps an object's keys sorted, which is why the expected names stand in
    // alphabetical order and not in the order of the fields.
    EXPECT_EQ(keys, (std::vector<std::string>{"fromUser", "id", "messagesCount", "toUserOrGroup", "type"}));
    // The count is a field of its own and is not taken from the list: one message was added above,
    // and the row still says 0.
    EXPECT_EQ(row["messagesCount"], 0);
    auto back = fromStoredJson<QVConversation>(row);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, conversation.id);
    EXPECT_TRUE(back->messages.empty());
    EXPECT_FALSE(back->forwardPublishAtom);
}

TEST(ChatModelsTest, AConversationRowNeedsItsIdAndWhoOpenedIt) {
    struct Case {
        const char* row;
        bool reads;
        std::int32_t type;
    };
    // Both "id" and "fromUser" are required, while a missing type is compared as 0. The last row
    // is valid JSON but an array, and has to be refused without an error. For rows that do not
    // read, the type column is not looked at.
    const Case cases[] = {
        {R"({"id":"A","fromUser":{"id":1},"type":1,"draftMessage":{"msg_id":"D","messageState":1}})", true, 1},
        {R"({"id":"A","fromUser":{"id":1}})", true, 0},
        {R"({"id":"A","type":0})", false, 0},
        {R"({"fromUser":{"id":1}})", false, 0},
        {R"(["id"])", false, 0},
    };
    for (const Case& c : cases) {
        const auto conversation = fromStoredJsonText<QVConversation>(c.row);
        ASSERT_EQ(conversation != nullptr, c.reads) << c.row;
        if (conversation) {
            EXPECT_EQ(conversation->type.value_or(0), c.type) << c.row;
        }
    }
    // The draft inside the row keeps its send state, because the stored way of reading applies to
    // nested messages too.
    EXPECT_EQ(fromStoredJsonText<QVConversation>(cases[0].row)->draftMessage->messageState, 1);
}

TEST(ChatModelsTest, SentMediaCarryOnlyTheirServerFields) {
    QVMediaFile voice;
    voice.id = -3;
    voice.type = "2";
    voice.size = 1200;
    voice.duration = 3000;
    voice.url = "https://files/v.amr";
    // The local path and the upload address are set so that the comparison shows them missing from
    // the result. The negative id, in contrast, is sent as it is.
    voice.localURL = "/home/me/Documents/Audio_Record/v.amr";
    voice.uploadURL = "https://files/v.amr?signature=secret";
    EXPECT_EQ(QVMessage::sentMediaObject(voice),
              nlohmann::json::parse(R"({"id":-3,"type":"2","size":1200,"duration":3000,"url":"https://files/v.amr"})"));

    QVMediaFile picture;
    picture.type = "0";
    picture.image_width = 640;
    picture.image_height = 480;
    picture.thumbnail_url = "https://files/p.jpg";
    // The album address and the selection mark belong to this phone and must not appear in what is
    // sent. Fields that were not set, such as id and url here, have no key at all instead of a
    // null.
    picture.assetURL = "assets-library://asset/asset.JPG?id=a&ext=JPG";
    picture.localCacheSelected = true;
    EXPECT_EQ(QVMessage::sentMediaObject(picture),
              nlohmann::json::parse(
                  R"({"type":"0","image_width":640,"image_height":480,"thumbnail_url":"https://files/p.jpg"})"));
}

class ChatModelsWorldTest : public testing::WorldTest {};

TEST_F(ChatModelsWorldTest, OutgoingMessagesOfEveryKind) {
    auto me = chatUser(testing::kMe, "我");
    // User and clock are set before anything is generated, because the sender and the send time
    // are taken from them at that moment.
    GlobalData::sharedInstance().setUser(me);
    world.clock().setNow(*IOS8601::dateFromISO8601("2015-03-20T10:00:00Z"));

    const auto text = QVMessage::generateOutTextMessage("你好", testing::kPeer, 0);
    EXPECT_EQ(text->content_type, QVMessage::kTextContent);
    EXPECT_EQ(text->text, "你好");
    EXPECT_EQ(text->receiver_id, testing::kPeer);
    EXPECT_EQ(text->messageState, QVMessage::kStateSending);
    EXPECT_EQ(text->incoming, false);
    EXPECT_EQ(text->send_time, "2015-03-20T10:00:00Z");
    ASSERT_TRUE(text->sender);
    // The message gets its own user object, so a later change to the signed-in user does not alter
    // the sender of messages already made.
    EXPECT_NE(text->sender, me) << "a copy of the signed-in user";
    EXPECT_EQ(text->sender->nickname, "我");
    EXPECT_EQ(text->msg_id->size(), 36u);
    EXPECT_FALSE(text->unRead);

    QVGroup group;
    group.id = testing::kGroup;
    group.group_name.set("群");
    const auto shared = QVMessage::generateOutGroupMessage(group, testing::kGroup, 1);
    EXPECT_EQ(shared->share_id, testing::kGroup);
    // The shared group is read back through the same getters a receiver would use, so this covers
    // both writing it into the message and reading it again.
    EXPECT_EQ(shared->getShareObjectType(), 0);
    EXPECT_EQ(shared->getGroup()->id, testing::kGroup);

    QVPublishAtom post;
    post.id = 77;
    post.title = "t";
    const auto postMessage = QVMessage::generateOutPublishMessage(post, testing::kPeer, 0);
    EXPECT_EQ(postMessage->content_type, QVMessage::kSharedPostContent);
    EXPECT_EQ(postMessage->getPublishAtom()->title, "t");

    // The separator carries its time as ISO 8601 text in the message's text field. It is marked as
    // sent and has no sender, so code that goes through a chat's messages must not count on a
    // sender.
    const auto separator = QVMessage::generateTimeMessage(*IOS8601::dateFromISO8601("2015-03-19T08:00:00Z"));
    EXPECT_EQ(separator->content_type, QVMessage::kTimeContent);
    EXPECT_EQ(separator->text, "2015-03-19T08:00:00Z");
    EXPECT_EQ(separator->messageState, QVMessage::kStateSent);
    EXPECT_FALSE(separator->sender);
    const auto alert = QVMessage::generateAlertMessage("line");
    EXPECT_EQ(alert->content_type, QVMessage::kAlertContent);
    EXPECT_FALSE(alert->incoming);
}

TEST_F(ChatModelsWorldTest, ForwardingMakesANewMessageWithCopiesOfTheFiles) {
    QVMessage picture;
    picture.content_type = QVMessage::kPictureContent;
    auto file = std::make_shared<QVMediaFile>();
    file->type = "0";
    file->id = 900;
    file->url = "https://files/p.jpg";
    picture.media_files = {file};

    const auto forward = QVMessage::generateOutMessageFromForwardMessage(picture, testing::kGroup, 1);
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->content_type, QVMessage::kPictureContent);
    EXPECT_EQ(forward->type, 1);
    EXPECT_EQ(forward->messageState, QVMessage::kStateSending);
    ASSERT_EQ(forward->media_files.size(), 1u);
    // The file objects are copied, so what happens to the forwarded message while it is sent does
    // not reach back into the original. Address and id are copied along with them.
    EXPECT_NE(forward->media_files[0], file) << "the send writes its outcome into its own files";
    EXPECT_EQ(forward->media_files[0]->url, file->url) << "so it is not uploaded again";
    EXPECT_EQ(forward->media_files[0]->id, 900);

    // Alerts, time separators and shared cards cannot be forwarded, and the result is null.
    // Callers have to check it before sending.
    for (const std::int32_t kind : {QVMessage::kAlertContent, QVMessage::kSharedPostContent,
                                    QVMessage::kSharedGroupContent, QVMessage::kTimeContent}) {
        QVMessage other;
        other.content_type = kind;
        EXPECT_FALSE(QVMessage::generateOutMessageFromForwardMessage(other, 1, 0)) << kind;
    }
}

TEST_F(ChatModelsWorldTest, StoredPathsComeBackOnlyAsPlainFileNamesOfTheirFolder) {
    const std::filesystem::path documents = world.context().home().documents();
    const std::string photo = "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9.jpg";
    struct Case {
        const char* kind;  // "0" picture, "2" voice
        std::string stored;
        std::optional<std::filesystem::path> expected;
    };
    // Stored paths are absolute and may name a documents folder that has since moved, so what
    // follows the known folder is joined to the current one. That remainder has to be one plain
    // file name. The third case ends in a good name but has "../../" before it and is refused, so
    // taking the last part of a path would not do. For voice, ".." alone is refused too, though it
    // contains no slash.
    const Case cases[] = {
        {"0", "/old/Documents/Camera_Cache/" + photo, documents / "Camera_Cache" / photo},
        {"0", "/old/Documents/Camera_Cache/../DataBase/1.db", std::nullopt},
        {"0", "/old/Documents/Camera_Cache/../../" + photo, std::nullopt},
        {"0", "/etc/passwd", std::nullopt},
        {"2", "/old/Documents/Audio_Record/clip.amr", documents / "Audio_Record" / "clip.amr"},
        {"2", "/old/Documents/Audio_Record/../DataBase/1.db", std::nullopt},
        {"2", "/old/Documents/Audio_Record/..", std::nullopt},
        {"2", "/old/Documents/clip.amr", std::nullopt},
    };
    for (const Case& c : cases) {
        QVMessage message;
        auto media = std::make_shared<QVMediaFile>();
        media->type = c.kind;
        media->localURL = c.stored;
        message.media_files = {media};
        // Both methods run on every message, so a picture's path also has to survive the voice
        // method, and a voice clip's path the picture method.
        message.retrieveNewImageLocalURL();
        message.retrieveNewAudioLocalURL();
        // A path that is refused is cleared, not left at its old value.
        EXPECT_EQ(media->localURL, c.expected ? std::optional(c.expected->string()) : std::nullopt) << c.stored;
    }
}

TEST_F(ChatModelsWorldTest, APeersMessageLosesWhatOnlyThisDeviceMaySet) {
    // The message is read as stored on purpose: read as received, it would have lost its state
    // already, and there would be nothing left for dropLocalOnlyFields() to remove.
    auto message = fromStoredJsonText<QVMessage>(
        R"({"msg_id":"M","messageState":1,"media_files":[{"type":"0","url":"u","progress":0.5,
            "localURL":"/x/Documents/Camera_Cache/../DataBase/1.db","uploadURL":"https://up?sig",
            "assetURL":"assets-library://asset/asset.JPG?id=me&ext=JPG","localCacheSelected":true}]})");
    ASSERT_TRUE(message);
    message->cellHeight = 10;
    // The album picture is an object in memory with no key in the text above, so it is attached by
    // hand, like the cell height.
    message->media_files[0]->asset = std::make_shared<ALAsset>("/x/a.jpg", "assets-library://x");
    message->dropLocalOnlyFields();

    EXPECT_FALSE(message->messageState);
    EXPECT_FALSE(message->cellHeight);
    const auto& media = *message->media_files[0];
    EXPECT_FALSE(media.localURL);
    EXPECT_FALSE(media.uploadURL);
    EXPECT_FALSE(media.assetURL);
    EXPECT_FALSE(media.asset);
    EXPECT_FALSE(media.localCacheSelected);
    EXPECT_FALSE(media.progress);
    // The web address is what the picture can still be loaded from, so it has to survive the
    // clearing.
    EXPECT_EQ(media.url, "u");
}

}  // namespace
}  // namespace quelto
