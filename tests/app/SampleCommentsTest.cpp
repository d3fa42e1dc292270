// The sample service's comments, read and written through the client's own models and the
// comment sender: the pages of a post's comments and its count, a text comment, a reply and a
// deletion that last, and a voice comment whose clip is uploaded and served.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/QVToken.h"
#include "app/SampleServiceFixture.h"
#include "comments/QVComment.h"
#include "comments/QVCommentManager.h"
#include "core/QVPage.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/FileManager.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "sample-service/SampleMedia.h"
#include "services/HTTPClient.h"
#include "support/SignedInUser.h"

namespace quelto {
namespace sample_comments_tests {

using Comments = std::vector<std::shared_ptr<QVComment>>;

// The helpers turn the client's asynchronous calls into plain return values: a call is started,
// then the fixture's `world` runs until the outcome is in. Writes go through the shared
// QVCommentManager and are read back from the service with separate requests, so a test sees what
// was stored and not just what the sender holds.
class SampleCommentsTest : public testing::SampleServiceTest {
protected:
    // GoogleTest builds a new fixture object for each test, so every test body starts signed in.
    // The checks against author id 10001 rely on this sign-in.
    SampleCommentsTest() {
        signInAsSampleUser();
    }

    // Every comment of the post, page after page of `pageSize`, checking each page's link.
    Comments everyComment(std::int64_t postID, std::size_t pageSize, std::size_t* pages = nullptr) {
        // The same `pageSize` goes into the query and into the page check, so the two must change
        // together.
        return everyItem<QVCommentListResponse>(
            NetWorkCore::urlWithPath("/publish/" + std::to_string(postID) + "/comment/?page_size=" +
                                     std::to_string(pageSize)),
            pageSize, pages);
    }

    // The count is read from the post itself, not from the list, which gives the tests a second
    // figure to hold against the list's length. A failed request gives nullopt, which equals no
    // number, so a comparison fails without touching a missing response.
    std::optional<std::int32_t> commentCount(std::int64_t postID) {
        const auto answer = call<QVPublishAtomResponse>(
            {.url = NetWorkCore::urlWithPath("/publish/" + std::to_string(postID) + "/"), .postsTokenExpiry = false});
        return answer.success ? answer.response->data->comment_count.get() : std::nullopt;
    }

    // Publishes through the comment sender and waits for its outcome.
    std::shared_ptr<QVComment> send(const std::function<std::shared_ptr<QVComment>()>& publish) {
        // The sender hands back the comment at once and goes on updating that same object, so
        // polling its state is enough. Any state but sending ends the wait, a failed one too; a
        // caller that needs success must check that `commentState` is nullopt.
        const std::shared_ptr<QVComment> comment = publish();
        EXPECT_TRUE(world.runUntil([&] { return comment->commentState.get() != QVComment::kStateSending; }));
        return comment;
    }

    // The sender takes a whole post, but the id and type are all these tests fill in.
    static std::shared_ptr<QVPublishAtom> post(std::int64_t id) {
        auto atom = std::make_shared<QVPublishAtom>();
        atom->id = id;
        atom->type = QVPublishAtom::kTypeBlog;
        return atom;
    }

    QVCommentManager::DeleteResult remove(std::int64_t postID, const std::shared_ptr<QVComment>& comment) {
        // Empty means no outcome has come yet, which keeps waiting apart from a reported failure.
        // The callback writes to this local by reference, hence the wait before returning.
        std::optional<QVCommentManager::DeleteResult> result;
        QVCommentManager::sharedInstance().deleteComment(*post(postID), comment,
                                                         [&](QVCommentManager::DeleteResult outcome) { result = outcome; });
        EXPECT_TRUE(world.runUntil([&] { return result.has_value(); }));
        return result.value_or(QVCommentManager::DeleteResult::Failed);
    }
};

TEST_F(SampleCommentsTest, APostsCommentsPageByEightNewestFirstAndItsCountIsTheirNumber) {
    std::size_t pages = 0;
    const Comments tips = everyComment(8104, 8, &pages);
    EXPECT_EQ(tips.size(), 20u);
    // 20 comments at 8 a page make pages of 8, 8 and 4.
    EXPECT_EQ(pages, 3u);
    EXPECT_EQ(commentCount(8104), 20);
    for (std::size_t i = 1; i < tips.size(); ++i) {
        // Neighbours may share a time, so equal is allowed; only a later comment following an
        // earlier one fails.
        EXPECT_GE(tips[i - 1]->create_time.value_or(""), tips[i]->create_time.value_or(""));
    }

    const Comments moganshan = everyComment(8101, 8);
    ASSERT_EQ(moganshan.size(), 4u);
    EXPECT_EQ(commentCount(8101), 4);
    const auto reply = std::find_if(moganshan.begin(), moganshan.end(), [](const auto& c) { return c->parent; });
    ASSERT_NE(reply, moganshan.end());
    EXPECT_EQ((*reply)->parent->author->nickname, "林小雨");
    const auto voice = std::find_if(moganshan.begin(), moganshan.end(), [](const auto& c) { return c->getSingleAudioAtom(); });
    ASSERT_NE(voice, moganshan.end());
    EXPECT_TRUE(NetWorkCore::isApiURL((*voice)->getSingleAudioAtom()->url.value_or("")));

    // An existing post without comments gives an empty list and a count of 0, while an unknown
    // post id is refused with 404.
    EXPECT_EQ(everyComment(8116, 8).size(), 0u) << "a post without comments";
    EXPECT_EQ(commentCount(8116), 0);
    const auto unknown = call<QVCommentListResponse>({.url = NetWorkCore::urlWithPath("/publish/9999/comment/")});
    EXPECT_EQ(unknown.code, 404);
}

TEST_F(SampleCommentsTest, ACommentAndAReplyWrittenHereLastUntilTheAuthorDeletesThem) {
    // This id is above 2,147,483,647, so it would not survive a signed 32-bit integer anywhere
    // between the request path and the models.
    constexpr std::int64_t kSunset = 3'000'000'001;
    const Comments before = everyComment(kSunset, 8);
    ASSERT_EQ(before.size(), 2u);
    const auto sent = send([&] { return QVCommentManager::sharedInstance().publishTextComment("我也想去看", *post(kSunset), nullptr); });
    EXPECT_EQ(sent->commentState.get(), std::nullopt);
    EXPECT_GT(sent->id, 4'294'967'296) << "ids past 32 bits";
    const auto reply = send([&] {
        // The list is newest first, so `back()` is the older of the two comments that were there
        // before.
        return QVCommentManager::sharedInstance().publishTextComment("带上我", *post(kSunset), before.back());
    });

    const Comments after = everyComment(kSunset, 8);
    // Two comments before plus two written here make four. The reply was sent last and so stands
    // at 0, the text comment at 1.
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0]->id, reply->id);
    EXPECT_EQ(after[0]->parent->id, before.back()->id);
    EXPECT_EQ(after[1]->id, sent->id);
    EXPECT_EQ(after[1]->text, "我也想去看");
    EXPECT_EQ(after[1]->author->id, 10001);
    EXPECT_EQ(commentCount(kSunset), 4);

    // A comment by another author is picked from the earlier ones, because the refusal below
    // depends on who wrote it.
    const auto someoneElses = std::find_if(before.begin(), before.end(), [](const auto& c) { return c->author->id != 10001; });
    ASSERT_NE(someoneElses, before.end());
    EXPECT_EQ(remove(kSunset, *someoneElses), QVCommentManager::DeleteResult::Failed);
    EXPECT_EQ(remove(kSunset, sent), QVCommentManager::DeleteResult::Deleted);
    // Deleting again still reports Deleted, but must not lower the count twice: 4 less 1 leaves 3,
    // with the reply among them.
    EXPECT_EQ(remove(kSunset, sent), QVCommentManager::DeleteResult::Deleted) << "already gone";
    EXPECT_EQ(everyComment(kSunset, 8).size(), 3u);
    EXPECT_EQ(commentCount(kSunset), 3);
}

TEST_F(SampleCommentsTest, AVoiceCommentsClipIsUploadedThenServedWhereTheCommentSays) {
    const std::optional<SampleMedia::File> clip = SampleMedia::make("voice-3s.amr");
    ASSERT_TRUE(clip);
    const auto file = AppContext::current().home().documents() / "Audio_Record" / "note.amr";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(FileManager::writeAtomically(file, clip->bytes));

    // The sender is given a path, so the clip has to be on disk before this call.
    const auto sent = send([&] { return QVCommentManager::sharedInstance().publishAudioComment(file.string(), *post(8112), nullptr); });
    ASSERT_EQ(sent->commentState.get(), std::nullopt);
    const Comments comments = everyComment(8112, 8);
    ASSERT_FALSE(comments.empty());
    ASSERT_EQ(comments[0]->id, sent->id);
    const auto stored = comments[0]->getSingleAudioAtom();
    ASSERT_TRUE(stored);
    // The address the service lists must be the one the sender put on its own copy after the
    // upload.
    EXPECT_EQ(stored->url, sent->getSingleAudioAtom()->url);

    std::optional<std::string> body;
    // Kept apart from `body` so that a failed download also ends the wait; `body` then stays empty
    // and the last comparison fails.
    bool done = false;
    HTTPClient client;
    // This client is made here and not by the fixture, so it has to be given the fixture's
    // certificate itself.
    client.setExtraCAFile(certificate.certificateFile());
    client.send(
        HTTPMethod::GET, stored->url.value_or(""), nullptr,
        [&](const HTTPResponse& response) {
            body = response.text;
            done = true;
        },
        [&](const HTTPResponse&, const HTTPError&) { done = true; });
    ASSERT_TRUE(world.runUntil([&] { return done; }));
    EXPECT_EQ(body, clip->bytes);
}

}  // namespace sample_comments_tests
}  // namespace quelto
