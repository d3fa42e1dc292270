// The sample service's chat, through the client's own models and a real push client on its
// broker: registration, the queue drained page by page, live payloads, a friend's reply, the
// messages the service takes and their way to the other accounts, in a single chat or a group.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "account/QVToken.h"
#include "app/SampleServiceFixture.h"
#include "chat/QVMessage.h"
#include "chat/QVPushMessage.h"
#include "core/JsonMapper.h"
#include "core/QVUtils.h"
#include "foundation/FileManager.h"
#include "foundation/NSUUID.h"
#include "groups/QVGroup.h"
#include "services/AMRFile.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "services/MQTTPushClient.h"
#include "support/PushRecorder.h"

namespace quelto {
namespace sample_chat_tests {

using namespace std::chrono_literals;

constexpr std::int64_t kMe = 10001;
constexpr std::int64_t kFriend = 10002;
constexpr std::int64_t kNotAFriend = 10005;  // only asked to be one

using Messages = std::vector<std::shared_ptr<QVMessage>>;

class SampleChatTest : public testing::SampleServiceTest {
protected:
    SampleChatTest() : sampleToken(sampleSignIn()) {}

    // A push client on the sample broker, registered with the service for the signed-in user
    // (or the user of `token`); its id in `clientID`.
    std::unique_ptr<MQTTPushClient> registeredClient(testing::PushRecorder& recorder, std::string& clientID,
                                                     const std::string& token = "") {
        auto client = std::make_unique<MQTTPushClient>(pushCredentials, "0.0.0", recorder,
                                                       PushBroker{broker.host(), broker.port(), broker.caFile()});
        recorder.attach(*client);
        EXPECT_TRUE(recorder.waitForRegistration());
        clientID = recorder.read([&] { return recorder.clientIDs.at(0); });
        const nlohmann::json body{{"client_id", clientID}};
        EXPECT_TRUE(token.empty() ? post<RegisterPushResponse>("/setting/push/", body).success
                                  : ask(service, HTTPMethod::POST, "/setting/push/", body, token).second == 200);
        return client;
    }

    struct Account {
        std::int64_t id = 0;
        std::string token;  // as a request sends it
    };

    // A new account signed up with that number.
    Account signUp(const std::string& phone) {
        const nlohmann::json made = ask(service, HTTPMethod::POST, "/account/register/",
                                        {{"account", phone}, {"password", QVUtils::stringMD5("newpass9")},
                                         {"code", "123456"}, {"nickname", "阿明" + phone.substr(9)}},
                                        "")
                                        .first.value("data", nlohmann::json());
        return {made.value("id", std::int64_t{0}), "Bearer " + made.value("access_token", std::string())};
    }

    // The messages waiting for the user of `token`, as the client reads them; they leave the queue.
    Messages queueOf(const std::string& token) {
        Messages messages;
        for (const nlohmann::json& item : data(service, "/message/?page_size=100", token)) {
            messages.push_back(fromJson<QVMessage>(item));
        }
        return messages;
    }

    int send(const std::string& token, const nlohmann::json& message) {
        return ask(service, HTTPMethod::POST, "/message/", message, token).second;
    }

    template <class Answer>
    typename RestCall<Answer>::Result post(const std::string& path, const nlohmann::json& body) {
        return call<Answer>({.method = HTTPMethod::POST, .url = NetWorkCore::urlWithPath(path), .parameters = body});
    }

    Messages page(int size) {
        const auto answer = call<QVMessageListResponse>(
            {.url = NetWorkCore::urlWithPath("/message/?page_size=" + std::to_string(size))});
        EXPECT_TRUE(answer.success);
        return answer.success ? answer.response->data : Messages{};
    }

    // The chat message of the recorder's payload at `index`.
    std::shared_ptr<QVMessage> livePayload(testing::PushRecorder& recorder, std::size_t index) {
        const std::shared_ptr<QVPushMessage> payload =
            fromJsonText<QVPushMessage>(recorder.read([&] { return recorder.payloads.at(index); }));
        EXPECT_TRUE(payload && payload->type == QVPushMessage::kChatMessage && payload->data);
        return payload && payload->data ? fromJson<QVMessage>(*payload->data) : nullptr;
    }

    static nlohmann::json textTo(std::int64_t receiver, const std::string& text) {
        return {{"msg_id", NSUUID().UUIDString()}, {"type", "0"}, {"content_type", "0"}, {"receiver_id", receiver},
                {"text", text}};
    }

    static nlohmann::json inGroup(nlohmann::json message) {
        message["type"] = "1";
        return message;
    }

    // The sample user's sign-in, as a request sends it.
    const std::string sampleToken;
};

// The newcomer and the sample user chat: each message reaches the other's registered client
// live and waits in the other's queue, as the client reads an incoming message (from its
// sender, to its reader); neither gets its own message back.
TEST_F(SampleChatTest, AMessageBetweenTwoAccountsReachesTheOtherBothWays) {
    while (!page(32).empty()) {
    }
    const Account newcomer = signUp("13700137001");
    testing::PushRecorder mine;
    testing::PushRecorder theirs;
    std::string myClientID;
    std::string theirClientID;
    auto myClient = registeredClient(mine, myClientID);
    auto theirClient = registeredClient(theirs, theirClientID, newcomer.token);

    const nlohmann::json hello = textTo(kMe, "你好，我是阿明");
    ASSERT_EQ(send(newcomer.token, hello), 200);
    ASSERT_TRUE(mine.waitForPayloads(1));
    const std::shared_ptr<QVMessage> live = livePayload(mine, 0);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->msg_id, hello["msg_id"].get<std::string>());
    EXPECT_EQ(live->sender->id, newcomer.id);
    EXPECT_EQ(live->receiver_id, kMe);
    EXPECT_EQ(live->type, 0);
    EXPECT_EQ(live->text, "你好，我是阿明");
    const Messages mineQueued = page(32);
    ASSERT_EQ(mineQueued.size(), 1u);
    EXPECT_EQ(mineQueued[0]->msg_id, live->msg_id);

    const auto answer = post<QVMessageResponse>("/message/", textTo(newcomer.id, "欢迎！"));
    ASSERT_TRUE(answer.success);
    ASSERT_TRUE(theirs.waitForPayloads(1));
    const std::shared_ptr<QVMessage> reply = livePayload(theirs, 0);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->msg_id, answer.response->data->msg_id);
    EXPECT_EQ(reply->sender->id, kMe);
    EXPECT_EQ(reply->receiver_id, newcomer.id);
    EXPECT_EQ(reply->text, "欢迎！");
    const Messages theirsQueued = queueOf(newcomer.token);
    ASSERT_EQ(theirsQueued.size(), 1u);
    EXPECT_EQ(theirsQueued[0]->msg_id, reply->msg_id);
    EXPECT_TRUE(page(32).empty()) << "the sample user got its own message back";
}

// A line in a group chat reaches every other member who is an account, in that group's chat;
// a shared post comes as the post, a shared group as its card. Someone not in the group is
// refused, and so is a group, post or shared group that does not exist.
TEST_F(SampleChatTest, AGroupMessageReachesEveryOtherMemberWithWhatItShares) {
    while (!page(32).empty()) {
    }
    const Account first = signUp("13700137001");
    const Account second = signUp("13700137002");
    const Account outsider = signUp("13700137003");
    const nlohmann::json made = ask(service, HTTPMethod::POST, "/group/",
                                    {{"group_type", "0"}, {"group_name", "周末约饭"}, {"apply_mode", false},
                                     {"members", {first.id, second.id, kFriend}}},
                                    sampleToken)
                                    .first.value("data", nlohmann::json());
    const std::int64_t group = made.value("id", std::int64_t{0});
    ASSERT_NE(group, 0) << made.dump();
    for (const Account& member : {first, second}) {
        const Messages told = queueOf(member.token);
        ASSERT_EQ(told.size(), 1u) << "each member is told of the group it was put in";
        EXPECT_EQ(told[0]->content_type, 4);
    }
    testing::PushRecorder firstRecorder;
    std::string firstClientID;
    auto firstClient = registeredClient(firstRecorder, firstClientID, first.token);

    const nlohmann::json line = inGroup(textTo(group, "周五晚上吃火锅？"));
    ASSERT_EQ(send(first.token, line), 200);
    for (const Messages& received : {page(32), queueOf(second.token)}) {
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0]->msg_id, line["msg_id"].get<std::string>());
        EXPECT_EQ(received[0]->type, 1);
        EXPECT_EQ(received[0]->receiver_id, group);
        EXPECT_EQ(received[0]->sender->id, first.id);
    }
    EXPECT_TRUE(queueOf(first.token).empty()) << "the sender got its own line back";

    nlohmann::json sharedPost = inGroup(textTo(group, ""));
    sharedPost.erase("text");
    sharedPost["content_type"] = "5";
    sharedPost["share_id"] = 8101;
    nlohmann::json sharedGroup = sharedPost;
    sharedGroup["msg_id"] = NSUUID().UUIDString();
    sharedGroup["content_type"] = "6";
    sharedGroup["share_id"] = 3001;
    sharedGroup["obj_type"] = "0";
    ASSERT_TRUE(post<QVMessageResponse>("/message/", sharedPost).success);
    ASSERT_TRUE(post<QVMessageResponse>("/message/", sharedGroup).success);
    ASSERT_TRUE(firstRecorder.waitForPayloads(2));
    const std::shared_ptr<QVMessage> postCard = livePayload(firstRecorder, 0);
    ASSERT_TRUE(postCard && postCard->getPublishAtom());
    EXPECT_EQ(postCard->getPublishAtom()->id, 8101);
    EXPECT_EQ(postCard->receiver_id, group);
    const std::shared_ptr<QVMessage> card = livePayload(firstRecorder, 1);
    ASSERT_TRUE(card && card->getGroup());
    EXPECT_EQ(card->getShareObjectType(), 0);
    EXPECT_EQ(card->getGroup()->id, 3001);
    // Both wait in the queues as well.
    EXPECT_EQ(queueOf(first.token).size(), 2u);
    EXPECT_EQ(queueOf(second.token).size(), 2u);

    nlohmann::json unknownPost = sharedPost;
    unknownPost["share_id"] = 4294967301LL;
    nlohmann::json unknownGroup = sharedGroup;
    unknownGroup["share_id"] = 4294967301LL;
    struct Refused {
        std::string token;
        nlohmann::json message;
        int status;
    };
    for (const Refused& refused : {Refused{outsider.token, inGroup(textTo(group, "我也来")), 403},
                                   Refused{sampleToken, inGroup(textTo(4294967301LL, "有人吗")), 404},
                                   Refused{sampleToken, unknownPost, 404}, Refused{sampleToken, unknownGroup, 404}}) {
        SCOPED_TRACE(refused.message.dump());
        EXPECT_EQ(send(refused.token, refused.message), refused.status);
    }
    EXPECT_TRUE(queueOf(first.token).empty());
    EXPECT_TRUE(queueOf(second.token).empty());
}

// The sample friends' messages wait from the start; each read takes the oldest off the queue,
// so reading the first page again ends with an empty one. Among them a text in a group's chat
// and a group's card.
TEST_F(SampleChatTest, TheWaitingMessagesAreDrainedOldestFirstPageByPage) {
    Messages all;
    for (std::size_t pages = 0; pages < 5; ++pages) {
        const Messages next = page(2);
        ASSERT_LE(next.size(), 2u);
        if (next.empty()) {
            break;
        }
        all.insert(all.end(), next.begin(), next.end());
    }
    EXPECT_TRUE(page(2).empty());
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(*all[0]->msg_id, "C46D74BD-DA52-4D0D-BB5A-26461CD9429F");
    EXPECT_EQ(all[0]->sender->id, kFriend);
    // The friend looks as in the posts.
    EXPECT_EQ(all[0]->sender->icon_url, service.baseURL() + "/media/avatar-200.jpg");
    EXPECT_EQ(*all[0]->text, "周六的徒步你去吗？");
    for (std::size_t i = 1; i < all.size(); ++i) {
        EXPECT_LT(*all[i - 1]->send_time, *all[i]->send_time);
    }
    EXPECT_EQ(*all[2]->type, 1);
    EXPECT_EQ(*all[2]->receiver_id, 3001);
    EXPECT_EQ(*all[3]->content_type, QVMessage::kSharedGroupContent);
    const auto card = all[3]->getGroup();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->id, 3004);
    EXPECT_EQ(card->icon_url.get()->rfind(service.baseURL() + "/media/", 0), 0u) << "the card's picture is on the service";
    EXPECT_EQ(*all[4]->receiver_id, kMe);
}

// A friend answers a single-chat text a moment later: live to every registered client, and
// in the queue as well, under the same msg_id. A stranger does not answer.
TEST_F(SampleChatTest, AFriendsReplyIsPushedToTheRegisteredClientAndWaitsInTheQueue) {
    while (!page(32).empty()) {
    }
    testing::PushRecorder recorder;
    std::string clientID;
    auto client = registeredClient(recorder, clientID);

    ASSERT_TRUE(post<QVMessageResponse>("/message/", textTo(kNotAFriend, "你好")).success);
    const auto sent = post<QVMessageResponse>("/message/", textTo(kFriend, "周六见！"));
    ASSERT_TRUE(sent.success);
    EXPECT_EQ(*sent.response->data->text, "周六见！");
    EXPECT_EQ(sent.response->data->send_time->size(), 19u);

    ASSERT_TRUE(recorder.waitForPayloads(1));
    const std::shared_ptr<QVMessage> reply = livePayload(recorder, 0);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->sender->id, kFriend);
    EXPECT_EQ(reply->sender->icon_url, service.baseURL() + "/media/avatar-200.jpg");
    EXPECT_EQ(*reply->receiver_id, kMe);
    EXPECT_EQ(reply->content_type, 0);
    EXPECT_FALSE(reply->text->empty());

    const Messages queued = page(32);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]->msg_id, reply->msg_id);
    EXPECT_EQ(recorder.read([&] { return recorder.payloadIDs.size(); }), 1u);
}

// A voice message is answered in voice: a clip the service serves, of the length it names.
TEST_F(SampleChatTest, AVoiceMessageIsAnsweredWithAClipTheServiceServes) {
    testing::PushRecorder recorder;
    std::string clientID;
    auto client = registeredClient(recorder, clientID);
    nlohmann::json voice{{"msg_id", NSUUID().UUIDString()}, {"type", "0"}, {"content_type", "3"},
                         {"receiver_id", kFriend}};
    voice["media_files"] = {{{"id", -4}, {"type", "2"}, {"url", "https://127.0.0.1/v.amr"}, {"duration", 2000}}};
    ASSERT_TRUE(post<QVMessageResponse>("/message/", voice).success);

    ASSERT_TRUE(recorder.waitForPayloads(1));
    const std::shared_ptr<QVMessage> reply = livePayload(recorder, 0);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->sender->id, kFriend);
    EXPECT_EQ(reply->content_type, 3);
    ASSERT_EQ(reply->media_files.size(), 1u);
    const QVMediaFile& clip = *reply->media_files[0];
    EXPECT_EQ(clip.type, "2");
    ASSERT_TRUE(clip.url && NetWorkCore::isApiURL(*clip.url));
    const std::optional<std::string> body = download(*clip.url);
    ASSERT_TRUE(body);
    const auto file = world.homeRoot() / "reply.amr";
    ASSERT_TRUE(FileManager::writeAtomically(file, *body));
    const std::optional<double> seconds = AMRFile::duration(file);
    ASSERT_TRUE(seconds);
    EXPECT_NEAR(*seconds * 1000, static_cast<double>(clip.duration.value_or(0)), 40);
}

// The service closes a connection left idle for a second, which the client may learn only when
// it sends on it: a message sent then still goes through, though every pooled connection is
// closed.
TEST_F(SampleChatTest, AMessageSentWhenTheServiceClosedTheIdleConnectionsGoesThrough) {
    constexpr int kPooled = 8;
    int answered = 0;
    for (int i = 0; i < kPooled; ++i) {
        RestCall<QVMessageListResponse>{.request = {.url = NetWorkCore::urlWithPath("/message/?page_size=1")},
                                        .completion = [&answered](const auto&) { ++answered; }}
            .send();
    }
    ASSERT_TRUE(world.runUntil([&] { return answered == kPooled; }));
    std::this_thread::sleep_for(2500ms);  // past the service's keep-alive time
    EXPECT_TRUE(post<QVMessageResponse>("/message/", textTo(kNotAFriend, "在吗？")).success);
}

// A sign-in ends the sample user's earlier one: the push client that sign-in registered is told
// through the broker (the in-app event 401), and the event waits in no queue: the queue is the
// account's, and the new sign-in reads it.
TEST_F(SampleChatTest, ASignInTellsTheEarlierSignInsClientByPush) {
    while (!page(32).empty()) {
    }
    testing::PushRecorder earlier;
    std::string earlierID;
    auto earlierClient = registeredClient(earlier, earlierID, sampleToken);
    sampleSignIn();
    ASSERT_TRUE(earlier.waitForPayloads(1));
    const std::shared_ptr<QVMessage> carrier = livePayload(earlier, 0);
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->content_type, 4);
    const std::shared_ptr<QVPushMessage> event = fromJsonText<QVPushMessage>(carrier->text.value_or(""));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->type, QVPushMessage::kInAppEvent);
    EXPECT_EQ(event->action, 401);
    EXPECT_TRUE(page(32).empty());
    EXPECT_EQ(ask(service, HTTPMethod::GET, "/message/?page_size=32", nullptr, sampleToken).second, 401);
}

// After a logout removes a client, only the clients still registered hear the next message.
TEST_F(SampleChatTest, ALoggedOutClientIsNoLongerPushedTo) {
    testing::PushRecorder leaving;
    testing::PushRecorder staying;
    std::string leavingID;
    std::string stayingID;
    auto leavingClient = registeredClient(leaving, leavingID);
    auto stayingClient = registeredClient(staying, stayingID);
    ASSERT_TRUE(post<RegisterPushResponse>("/account/logout/", {{"client_id", leavingID}}).success);

    ASSERT_TRUE(post<QVMessageResponse>("/message/", textTo(kFriend, "在吗？")).success);
    ASSERT_TRUE(staying.waitForPayloads(1));
    // The one publisher sends in order of registration, so a copy for the first client would
    // have come first.
    EXPECT_TRUE(leaving.read([&] { return leaving.payloadIDs.empty(); }));
}

// Each kind the client sends is answered with the service's time and, for a file, the
// service's 64-bit id. A body that does not fit its kind is refused.
TEST_F(SampleChatTest, SentMessagesAreAnsweredAndBodiesThatDoNotFitAreRefused) {
    const auto base = [](const char* contentType) {
        return nlohmann::json{{"msg_id", NSUUID().UUIDString()}, {"type", "0"}, {"content_type", contentType},
                              {"receiver_id", kFriend}};
    };
    nlohmann::json picture = base("1");
    picture["media_files"] = {{{"id", -3}, {"type", "0"}, {"url", "https://127.0.0.1/p.jpg"},
                               {"localURL", "/home/me/p.jpg"}, {"image_width", 640}}};
    nlohmann::json voice = base("3");
    voice["media_files"] = {{{"id", -4}, {"type", "2"}, {"url", "https://127.0.0.1/v.amr"}, {"duration", 3000},
                             {"uploadURL", "https://127.0.0.1/v.amr?signature=x"}}};
    nlohmann::json sharedPost = base("5");
    sharedPost["share_id"] = 8101;
    nlohmann::json sharedGroup = base("6");
    sharedGroup["share_id"] = 3001;
    sharedGroup["obj_type"] = "0";
    for (const nlohmann::json& accepted : {picture, voice, sharedPost, sharedGroup}) {
        SCOPED_TRACE(accepted.dump());
        const auto answer = post<QVMessageResponse>("/message/", accepted);
        ASSERT_TRUE(answer.success);
        const QVMessage& message = *answer.response->data;
        EXPECT_EQ(*message.msg_id, accepted["msg_id"]);
        EXPECT_TRUE(message.send_time.has_value());
        if (accepted.contains("share_id")) {
            EXPECT_EQ(message.share_id, accepted["share_id"].get<std::int64_t>());
        }
        if (accepted.contains("media_files")) {
            ASSERT_EQ(message.media_files.size(), 1u);
            EXPECT_GT(*message.media_files[0]->id, std::int64_t{1} << 31);
            EXPECT_EQ(*message.media_files[0]->url, accepted["media_files"][0]["url"]);
        }
    }
    nlohmann::json otherShare = sharedGroup;
    otherShare["obj_type"] = "1";
    nlohmann::json video = base("2");
    nlohmann::json emptyText = textTo(kFriend, "");
    nlohmann::json noMessageID = textTo(kFriend, "hi");
    noMessageID.erase("msg_id");
    nlohmann::json voiceAsPicture = voice;
    voiceAsPicture["content_type"] = "1";
    for (const nlohmann::json& refused : {otherShare, video, emptyText, noMessageID, voiceAsPicture}) {
        SCOPED_TRACE(refused.dump());
        const auto answer = post<QVMessageResponse>("/message/", refused);
        EXPECT_FALSE(answer.success);
        EXPECT_EQ(answer.httpStatus, 400);
    }
}

}  // namespace sample_chat_tests
}  // namespace quelto
