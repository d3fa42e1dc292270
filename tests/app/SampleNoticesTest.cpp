// The sample service's like and comment notices through the client's own models: the two
// lists paged with their posts, a post deleted from under its notice, and new notices arriving
// through the chat's queue and push as the service's in-app events.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "account/QVToken.h"
#include "app/SampleNoticesData.h"
#include "app/SampleServiceFixture.h"
#include "chat/QVMessage.h"
#include "chat/QVPushMessage.h"
#include "comments/QVComment.h"
#include "comments/QVCommentPushMsgResponse.h"
#include "core/JsonMapper.h"
#include "core/QVTextResponse.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVLike.h"
#include "publishing/QVLikePushMsgResponse.h"
#include "publishing/QVPublishAtom.h"
#include "services/MQTTPushClient.h"
#include "support/PushRecorder.h"

namespace quelto {
namespace sample_notices_tests {

using namespace std::chrono_literals;

// Checks like and comment notices end to end: a sample service started on notice data answers over
// its own HTTP and push interfaces, and the client's models decode what comes back. The fixture
// logs in once, and the tests read the two notice lists through its paging helpers. A derived
// fixture makes further notices arrive while the test runs and unwraps the pushed ones. Seeded
// notices are checked by exact index and count, arriving ones by lower bounds, since more may come
// between two requests.
constexpr std::int64_t kMe = 10001;

// The data base stands first because bases are built in declaration order: its dataFile() must
// exist before SampleServiceTest starts the service on it. Swapping the two would read an object
// not yet constructed.
class SampleNoticesTest : protected testing::SampleNoticesData, public testing::SampleServiceTest {
protected:
    explicit SampleNoticesTest(std::chrono::milliseconds every = 0ms, std::size_t arrivingRounds = 1)
        : SampleNoticesData(0ms, every, std::nullopt, arrivingRounds), SampleServiceTest(dataFile()) {
        // The login answer is decoded by the client's own token model, so signing in also depends
        // on that mapping. Both fields are dereferenced directly, so a login has to yield a token
        // type and an access token.
        const std::shared_ptr<QVToken> token = fromJsonText<QVToken>(logIn(testing::kPhone, testing::kPassword));
        signIn(*token->token_type, *token->access_token);
    }

    // The 8 in the address and the 8 given to everyItem must stay equal, since one sets the page
    // size asked for and the other the size expected. Ten seeded likes make pages of 8 and 2, nine
    // comments pages of 8 and 1.
    std::vector<std::shared_ptr<QVLikePushMsgResponse>> likes(std::size_t* pages = nullptr) {
        return everyItem<QVLikePushMsgListResponse>(NetWorkCore::urlWithPath("/publish/like/?page_size=8"), 8, pages);
    }
    std::vector<std::shared_ptr<QVCommentPushMsgResponse>> comments(std::size_t* pages = nullptr) {
        return everyItem<QVCommentPushMsgListResponse>(NetWorkCore::urlWithPath("/publish/comment/?page_size=8"), 8,
                                                       pages);
    }
};

TEST_F(SampleNoticesTest, BothListsPageNewestFirstWithTheUsersPosts) {
    std::size_t likePages = 0;
    const auto liked = likes(&likePages);
    ASSERT_EQ(liked.size(), 10u);
    EXPECT_EQ(likePages, 2u);
    std::size_t commentPages = 0;
    const auto commented = comments(&commentPages);
    ASSERT_EQ(commented.size(), 9u);
    EXPECT_EQ(commentPages, 2u);

    // Times are compared as text, so the starting value must sort after any of them: a time
    // beginning with 2030 is less than 9999. The comparison is strict, so two notices with the
    // same time would fail.
    std::string later = "9999";
    for (const auto& notice : liked) {
        ASSERT_TRUE(notice->like && notice->like->author && notice->object && notice->object->author);
        EXPECT_EQ(notice->object->author->id, kMe);
        EXPECT_EQ(notice->object->id, notice->like->object_id);
        EXPECT_LT(*notice->like->create_time, later);
        later = *notice->like->create_time;
    }
    // Above 2147483647, the largest signed 32-bit number, so a narrower id field would show here.
    EXPECT_EQ(liked[1]->like->id, 3000006009);
    EXPECT_EQ(liked[0]->like->author->nickname, "陈杰");

    const QVComment& reply = *commented[1]->comment;
    ASSERT_TRUE(reply.parent && reply.parent->author);
    EXPECT_EQ(reply.parent->author->id, kMe);
    const std::shared_ptr<QVMediaFile> clip = commented[2]->comment->getSingleAudioAtom();
    ASSERT_TRUE(clip);
    // A search from position 0 that returns 0 means the address starts with the prefix, so the
    // clip is served from the running service itself.
    EXPECT_EQ(clip->url->rfind(service.baseURL() + "/media/", 0), 0u) << *clip->url;
    // Past 4294967296, so an id cut to 32 bits would read 213 instead.
    EXPECT_EQ(commented[2]->comment->id, 4294967509);
}

// A deleted post leaves its notices without a post.
TEST_F(SampleNoticesTest, ANoticeOfADeletedPostComesWithoutItsPost) {
    ASSERT_TRUE(call<QVTextResponse>({.method = HTTPMethod::DELETE, .url = NetWorkCore::urlWithPath("/publish/8125/")})
                    .success);
    // Both lists are asked for after the deletion. The notice keeps its place and its object_id,
    // and the post alone is missing, so a reader of these lists has to allow for a null object.
    const auto liked = likes();
    ASSERT_FALSE(liked.empty());
    EXPECT_EQ(liked[0]->like->object_id, 8125);
    EXPECT_EQ(liked[0]->object, nullptr);
    EXPECT_EQ(comments()[0]->object, nullptr);
}

class SampleNoticesArrivingTest : public SampleNoticesTest {
protected:
    // Each notice arrives once, from the start on: enough of them for two minutes, however long
    // the client below takes to connect and register on a busy machine.
    SampleNoticesArrivingTest() : SampleNoticesTest(150ms, 150) {}

    // The event a pushed message carries: a service message (no sender) of content type 4.
    std::shared_ptr<QVPushMessage> carriedEvent(const std::string& bytes) {
        // Three layers are opened in turn: the pushed bytes are a push message, its data holds a
        // chat message as JSON, and that message's text is again JSON text of the event. The
        // checks are EXPECTs because an ASSERT can't be used in a function that returns a value,
        // so each step also guards against null and a failure ends in a null result.
        const auto payload = fromJsonText<QVPushMessage>(bytes);
        EXPECT_TRUE(payload && payload->type == QVPushMessage::kChatMessage && payload->data);
        const auto message = payload && payload->data ? fromJson<QVMessage>(*payload->data) : nullptr;
        EXPECT_TRUE(message && message->content_type == QVMessage::kAlertContent && !message->sender);
        return message && message->text ? fromJsonText<QVPushMessage>(*message->text) : nullptr;
    }
};

// New likes and comments take turns, top their lists and are pushed to the registered client
// as events 301 and 302 carrying their notices; they wait in the queue as well.
TEST_F(SampleNoticesArrivingTest, NewNoticesArriveAsPushedEventsAndTopTheirLists) {
    // Declared before the client, which is given a reference to it, so it is destroyed after the
    // client.
    testing::PushRecorder recorder;
    MQTTPushClient client(pushCredentials, "0.0.0", recorder, PushBroker{broker.host(), broker.port(), broker.caFile()});
    recorder.attach(client);
    ASSERT_TRUE(recorder.waitForRegistration());
    // The service learns where to push from this id, so it can be posted to /setting/push/ after
    // the client has registered and not before.
    const std::string clientID = recorder.read([&] { return recorder.clientIDs.at(0); });
    ASSERT_TRUE(call<RegisterPushResponse>({.method = HTTPMethod::POST,
                                            .url = NetWorkCore::urlWithPath("/setting/push/"),
                                            .parameters = {{"client_id", clientID}}})
                    .success);
    ASSERT_TRUE(recorder.waitForPayloads(2));

    std::vector<std::int32_t> actions;
    for (std::size_t index = 0; index < 2; ++index) {
        const auto event = carriedEvent(recorder.read([&] { return recorder.payloads.at(index); }));
        ASSERT_TRUE(event && event->action && event->data);
        actions.push_back(*event->action);
        // Any action but 301 is read as a comment notice, and the assert on its comment fails if
        // it was something else.
        if (*event->action == 301) {
            const auto notice = fromJson<QVLikePushMsgResponse>(*event->data);
            ASSERT_TRUE(notice && notice->like && notice->object);
            // Arriving notices are numbered from 7000000001, above the seeded ids, which tells the
            // two apart here and in the lists below.
            EXPECT_GE(notice->like->id, 7000000001);
            EXPECT_EQ(notice->object->author->id, kMe);
        } else {
            const auto notice = fromJson<QVCommentPushMsgResponse>(*event->data);
            ASSERT_TRUE(notice && notice->comment && notice->object);
            EXPECT_GE(notice->comment->id, 7000000001);
        }
    }
    EXPECT_NE(actions[0], actions[1]) << "likes and comments take turns";

    const auto liked = likes();
    const auto commented = comments();
    // More than the 10 likes and 9 comments seeded. The exact number depends on how long
    // registration took, so it can't be fixed here.
    EXPECT_GT(liked.size(), 10u);
    EXPECT_GT(commented.size(), 9u);
    EXPECT_GE(liked[0]->like->id, 7000000001);
    EXPECT_GE(commented[0]->comment->id, 7000000001);

    const auto queued = call<QVMessageListResponse>({.url = NetWorkCore::urlWithPath("/message/?page_size=100")});
    ASSERT_TRUE(queued.success);
    // Counts the queued messages that carry an event. At least two must be there, one for each
    // push already received, and later arrivals may add to them.
    std::size_t carriers = 0;
    for (const auto& message : queued.response->data) {
        carriers += message->content_type == QVMessage::kAlertContent ? 1 : 0;
    }
    EXPECT_GE(carriers, 2u);
}

}  // namespace sample_notices_tests
}  // namespace quelto
