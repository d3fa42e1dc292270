// The comment's JSON forms and the answers that carry comments, and the comments written on
// this device: their temporary ids, author, time and voice clip.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "comments/QVComment.h"
#include "comments/QVCommentPushMsgResponse.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/QVMeta.h"
#include "core/QVPage.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

// Checks how comment JSON is read and how comments written on the device are built. The first two
// tests parse literal answers with fromJsonText, first asking only whether a model comes back and
// then looking at its values. The fixture tests call the QVComment generators, which take the
// author from GlobalData and the time from the test world's clock, so the user has to be set
// before a comment is generated.
template <class Model>
bool reads(const std::string& text) {
    return fromJsonText<Model>(text) != nullptr;
}

TEST(CommentFormsTest, AnswersReadOnlyWhenEveryCommentInThemHasItsId) {
    struct Case {
        const char* name;
        // Every instantiation of the reads template has this same signature, so list, send and
        // notice models can share one table.
        bool (*read)(const std::string&);
        std::string text;
        bool reads;
    };
    // A missing id makes the whole answer unreadable, even when it is the id of a reply's parent.
    // Leaving out the comment itself is accepted in a send answer, and an unread mark of the wrong
    // type does not cost the notice. A list page needs its data key, though the list may be empty;
    // a notice page reads even from an empty object.
    const Case cases[] = {
        {"a page", reads<QVCommentListResponse>,
         R"({"count": 2, "meta": {"code": 200}, "page": {"total_page": 1, "next": null},
             "data": [{"id": 1}, {"id": 4000000002, "parent": {"id": 1}}]})",
         true},
        {"a page without data", reads<QVCommentListResponse>, R"({"count": 0, "meta": {"code": 200}})", false},
        {"a page with an empty list", reads<QVCommentListResponse>, R"({"meta": {"code": 200}, "data": []})", true},
        {"a page whose reply's parent has no id", reads<QVCommentListResponse>,
         R"({"data": [{"id": 2, "parent": {"text": "?"}}]})", false},
        {"a send answer", reads<QVCommentResponse>, R"({"meta": {"code": 201}, "data": {"id": 7}})", true},
        {"a send answer without its comment", reads<QVCommentResponse>, R"({"meta": {"code": 200}})", true},
        {"a send answer whose comment has no id", reads<QVCommentResponse>, R"({"data": {"text": "x"}})", false},
        {"a notice page", reads<QVCommentPushMsgListResponse>,
         R"({"count": 1, "data": [{"unRead": 1, "comment": {"id": 3}, "object": {"id": 12, "type": 2}}]})", true},
        {"a notice whose comment has no id", reads<QVCommentPushMsgListResponse>,
         R"({"data": [{"comment": {"text": "x"}}]})", false},
        {"a notice whose unread mark has another form", reads<QVCommentPushMsgResponse>,
         R"({"unRead": "yes", "comment": {"id": 3}})", true},
        {"an empty notice page", reads<QVCommentPushMsgListResponse>, "{}", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(c.text), c.reads) << c.name;
    }
}

TEST(CommentFormsTest, APageKeepsItsCommentsWholeAndInOrder) {
    const auto page = fromJsonText<QVCommentListResponse>(R"({"count": 9, "meta": {"code": 200},
        "page": {"total_page": 2, "next": "https://api.example.com/publish/12/comment/?page=2"},
        "data": [{"id": 4000000002, "object_id": 5000000001, "object_type": 3, "text": "回复",
                  "create_time": "2015-03-20T08:00:00", "author": {"id": 5, "nickname": "小明"},
                  "parent": {"id": 1, "author": {"id": 6, "nickname": "小红"}}},
                 {"id": 3, "media_files": [{"id": 8, "type": "2", "duration": 3000, "url": "https://f/a.amr",
                                            "localURL": "/etc/passwd"}]}]})");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->count, 9);
    ASSERT_EQ(page->data.size(), 2u);
    const QVComment& reply = *page->data[0];
    // 4000000002 is past the signed 32-bit limit of 2147483647, and the object id 5000000001 is
    // past the unsigned one too, so a narrower field would show up here.
    EXPECT_EQ(reply.id, 4000000002);
    EXPECT_EQ(reply.object_id, 5000000001);
    EXPECT_EQ(reply.object_type, 3);
    EXPECT_EQ(reply.parent->author->nickname, "小红");
    EXPECT_FALSE(reply.commentState.get()) << "a comment from the server counts as sent";
    const auto voice = page->data[1]->getSingleAudioAtom();
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->duration, 3000);
    EXPECT_FALSE(voice->localURL) << "a path from the server is never taken";
}

class WrittenCommentTest : public testing::WorldTest {
protected:
    // The generators copy the author from the signed-in user, so one is put in place before each
    // test body runs.
    WrittenCommentTest() {
        auto user = std::make_shared<QVUser>();
        user->id = 42;
        user->nickname = "我";
        user->icon_url = "https://img.example.com/me.jpg";
        GlobalData::sharedInstance().setUser(user);
    }

    // Whole seconds since the clock's epoch; duration_cast drops the fraction.
    std::int64_t secondsNow() {
        return std::chrono::duration_cast<std::chrono::seconds>(world.clock().now().time_since_epoch()).count();
    }
};

TEST_F(WrittenCommentTest, ATextCommentStartsSendingUnderAFreshTemporaryId) {
    // Moves the clock off a whole second. The creation time below still reads 08:05:09, the same
    // as in the voice test, which does not advance.
    world.clock().advance(700ms);
    const std::int64_t second = secondsNow();
    const auto first = QVComment::generateTextComment("第一条");
    EXPECT_EQ(first->id, -second) << "the whole seconds, the fraction dropped";
    EXPECT_EQ(first->localID, first->id);
    EXPECT_EQ(first->commentState.get(), QVComment::kStateSending);
    EXPECT_EQ(first->text, "第一条");
    EXPECT_EQ(first->create_time, "2015-03-20T08:05:09Z");
    EXPECT_FALSE(first->object_id);
    EXPECT_FALSE(first->parent);
    EXPECT_FALSE(first->media_files);

    // Two comments in one second must not share an id, or the second takes the first's row.
    const auto second_ = QVComment::generateTextComment("第二条");
    // The clock has not moved since the first comment, so the negated second alone would give the
    // same id twice. The new id must differ and still be negative.
    EXPECT_LT(second_->id, 0);
    EXPECT_NE(second_->id, first->id);
    EXPECT_EQ(second_->localID, second_->id);

    // The author is a copy: a later change of the signed-in user does not reach the comment.
    ASSERT_TRUE(first->author);
    EXPECT_EQ(first->author->id, 42);
    // Compares the two pointers, not their contents: the comment must hold a user object of its
    // own.
    EXPECT_NE(first->author, GlobalData::sharedInstance().user());
    GlobalData::sharedInstance().user()->nickname = "改名";
    EXPECT_EQ(first->author->nickname, "我");
}

TEST_F(WrittenCommentTest, AVoiceCommentCarriesItsClipAndNoText) {
    const std::filesystem::path clip = world.homeRoot() / "Documents" / "clip.amr";
    std::filesystem::create_directories(clip.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the clip is measured.
    std::ofstream(clip) << "#!AMR\n";
    const auto comment = QVComment::generateAudioComment(clip.string());
    EXPECT_FALSE(comment->text);
    EXPECT_EQ(comment->commentState.get(), QVComment::kStateSending);
    EXPECT_EQ(comment->create_time, "2015-03-20T08:05:09Z");
    ASSERT_TRUE(comment->media_files);
    ASSERT_EQ(comment->media_files->size(), 1u);
    const auto voice = comment->getSingleAudioAtom();
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->type, "2");
    EXPECT_EQ(voice->localURL, clip.string());
    // The six bytes written above: "#!AMR" and the newline.
    EXPECT_EQ(voice->size, 6u);
    // The clip gets a negative temporary id as well, distinct from the one of the comment that
    // carries it.
    EXPECT_LT(*voice->id, 0);
    EXPECT_NE(*voice->id, comment->id);
}

}  // namespace
}  // namespace quelto
