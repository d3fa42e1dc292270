// The comment row: its height against the terms it is made of, its layout against its height,
// a row reused for another comment, and what it follows while it shows one.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "BaseUI-Kit/QVAvatarView.h"
#include "comments/QVComment.h"
#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "core/QVUtils.h"
#include "feed/QVCommentCellCard.h"
#include "media/QVCommentAudioElement.h"
#include "media/QVMediaFile.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "support/TestWorld.h"
#include "ui/UILabel.h"

namespace quelto {
namespace {

// The row is given this width and the expected terms are worked out from it too. The two must
// agree, or the frames cannot match.
constexpr double kRowTableWidth = 320;
const UIFont kCommentFont = UIFont::systemFontOfSize(14);

std::shared_ptr<QVUser> person(std::int64_t id, const std::string& nickname) {
    auto user = std::make_shared<QVUser>();
    user->id = id;
    user->nickname = nickname;
    user->icon_url = "https://img.example.com/avatar" + std::to_string(id) + ".jpg";
    return user;
}

// Today at the clock's start (2015-03-20), unless given another time.
std::shared_ptr<QVComment> comment(const std::string& text, bool voice = false,
                                   const std::string& time = "2015-03-20T07:30:00") {
    auto made = std::make_shared<QVComment>();
    made->id = 3000000001;
    made->author = person(5, "小明");
    made->create_time = time;
    // An empty argument leaves the text unset instead of storing an empty string, which makes this
    // the comment without text.
    if (!text.empty()) {
        made->text = text;
    }
    if (voice) {
        auto clip = std::make_shared<QVMediaFile>();
        clip->id = 41;
        // Type "2" is what getSingleAudioAtom picks as the voice. The duration of 15000 is the
        // value from which the layout test works out the width of the voice view.
        clip->type = "2";
        clip->duration = 15000;
        made->media_files = std::vector<std::shared_ptr<QVMediaFile>>{clip};
    }
    return made;
}

// The terms a row is laid out by, worked out apart from the row.
struct Expected {
    // Two of these are widths, time and column; the other two, name and text, are heights measured
    // when wrapped to column.
    double time;
    double column;
    double name;
    double text;
};

Expected expectedTerms(const QVComment& shown, const std::string& nameLine) {
    // The parsed date is dereferenced without a check, so the comment passed in must have a
    // readable create_time. The test with an unreadable time does not call this.
    const std::string time = QVUtils::getDateString(*IOS8601::dateFromISO8601(shown.create_time));
    Expected terms{};
    terms.time = QVUtils::computeTextSize(time, UIFont::systemFontOfSize(10),
                                          CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX))
                     .width;
    // The 40 is the avatar, and the 24 is four gaps of 6: left of the avatar, between avatar and
    // column, between column and time, and right of the time. A time 30 wide leaves a column of
    // 226, from x 52 to 278, and the time then starts at 284.
    terms.column = kRowTableWidth - terms.time - 40 - 24;
    terms.name =
        QVUtils::computeTextSize(nameLine, kCommentFont, CGSizeMake(terms.column, CGFLOAT_MAX))
            .height;
    // A missing text is measured as an empty one; the caller leaves the result out of the height
    // when there is no text.
    terms.text = QVUtils::computeTextSize(shown.text.value_or(""), kCommentFont,
                                          CGSizeMake(terms.column, CGFLOAT_MAX))
                     .height;
    return terms;
}

// The row comes with a name update handle that merely counts. It does not lay the row out again as
// a real host would, and the alias tests depend on that. The count is initialised after the row,
// so the handle must not be called while makeRow runs, or that call would be lost.
class CommentCellCardTest : public testing::WorldTest {
protected:
    std::shared_ptr<QVCommentCellCard> makeRow() {
        auto made = std::make_shared<QVCommentCellCard>();
        made->setTableViewWidth(kRowTableWidth);
        made->setAuthorNameUpdateHandle([this](QVCommentCellCard&) { ++nameUpdates; });
        return made;
    }

    void show(const std::shared_ptr<QVComment>& shown) { row->setCommentAtom(shown); }

    std::shared_ptr<QVCommentCellCard> row = makeRow();
    int nameUpdates = 0;
};

TEST_F(CommentCellCardTest, HeightsAreTheirTermsAndTheLayoutStacksTheSame) {
    const std::string longText =
        "今天的活动非常精彩，感谢组织者的辛苦付出！下次还要一起去爬山，顺便拍很多照片。";
    auto reply = comment("同意");
    reply->parent = comment("原评论");
    reply->parent->author = person(6, "小红");
    auto orphanReply = comment("回复");
    orphanReply->parent = comment("没有作者");
    // With no author on the parent there is no second name to show, so the name line falls back to
    // the plain form for the author alone.
    orphanReply->parent->author.reset();
    struct Case {
        const char* name;
        std::shared_ptr<QVComment> shown;
        std::string nameLine;
    };
    // One row shows the cases in turn, so each layout also has to clear away the one before it.
    // The last check of the test picks cases by position, 1 for the short time and 6 for the dated
    // one; keep those places when adding a case.
    const std::vector<Case> cases = {
        {"neither text nor voice", comment(""), "小明:"},
        {"text", comment(longText), "小明:"},
        {"text and voice", comment(longText, true), "小明:"},
        {"voice only", comment("", true), "小明:"},
        {"reply", reply, "小明PUBLIC_ATOM_COMMENT_REPLY小红:"},
        {"reply to a comment without author", orphanReply, "小明:"},
        {"older, with its date", comment(longText, false, "2014-11-02T21:05:00"), "小明:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVComment& shown = *c.shown;
        const Expected terms = expectedTerms(shown, c.nameLine);
        const bool hasText = shown.text && !shown.text->empty();
        const bool hasVoice = shown.getSingleAudioAtom() != nullptr;
        const double stacked =
            terms.name + 12 + (hasText ? terms.text + 6 : 0) + (hasVoice ? 42 : 0);
        const double height = QVCommentCellCard::computeCommentAtomHeight(shown, kRowTableWidth);
        EXPECT_DOUBLE_EQ(height, std::max(stacked, 52.0));

        show(c.shown);
        EXPECT_EQ(row->authorLable()->text(), c.nameLine);
        EXPECT_EQ(row->authorLable()->frame(), CGRectMake(52, 6, terms.column, terms.name));
        EXPECT_EQ(row->timeLable()->frame(),
                  CGRectMake(kRowTableWidth - terms.time - 6, 6, terms.time, 20));
        EXPECT_EQ(row->avatarView()->frame(), CGRectMake(6, 6, 40, 40));
        double y = terms.name + 12;
        // An ASSERT, because the frame check below dereferences the label.
        ASSERT_EQ(row->textCommentLable() != nullptr, hasText);
        if (hasText) {
            EXPECT_EQ(row->textCommentLable()->frame(),
                      CGRectMake(52, y, terms.column, terms.text));
            y += terms.text + 6;
        }
        ASSERT_EQ(row->audioCommentView() != nullptr, hasVoice);
        if (hasVoice) {
            EXPECT_EQ(row->audioCommentView()->frame(),
                      CGRectMake(52, y, QVCommentAudioElement::computeWidth(15000), 36));
            y += 42;
        }
        // The separator fills the bottom half point of the computed height. This ties the layout
        // to computeCommentAtomHeight, which a table relies on before the row exists.
        EXPECT_EQ(row->spLineView()->frame(), CGRectMake(0, height - 0.5, kRowTableWidth, 0.5));
    }
    // A date shown with its year takes room from the name and text columns.
    EXPECT_GT(expectedTerms(*cases[6].shown, "小明:").time,
              expectedTerms(*cases[1].shown, "小明:").time);
}

TEST_F(CommentCellCardTest, TheNameLineColoursTheNamesAndAnUnreadableTimeShowsNone) {
    auto reply = comment("好", false, "not a time");
    reply->parent = comment("原评论");
    reply->parent->author = person(6, "小红");
    show(reply);
    EXPECT_EQ(row->timeLable()->text(), "");
    EXPECT_EQ(row->timeLable()->frame().size.width, 0);
    const NSAttributedString& line = *row->authorLable()->attributedText();
    const UIColor name = UIColor::fromRGB(119, 132, 133);
    const UIColor plain = UIColor::fromRGB(50, 50, 50);
    // The line reads author, reply word, second name, colon. Position 0 is in the first name, 2 is
    // the first character after the two of that name, length minus 2 is the end of the second
    // name, and length minus 1 is the colon.
    EXPECT_EQ(line.attributesAtIndex(0).foregroundColor, name);
    EXPECT_EQ(line.attributesAtIndex(2).foregroundColor, plain);  // the reply word
    EXPECT_EQ(line.attributesAtIndex(line.length() - 2).foregroundColor, name);
    EXPECT_EQ(line.attributesAtIndex(line.length() - 1).foregroundColor, plain);
}

TEST_F(CommentCellCardTest, AReusedRowDropsAndMakesItsTextAndVoiceAsTheCommentHasThem) {
    show(comment("文字评论"));
    ASSERT_NE(row->textCommentLable(), nullptr);
    EXPECT_EQ(row->audioCommentView(), nullptr);
    show(comment("", true));
    // The label is expected to be gone, not hidden. The voice then moves up into its place,
    // directly under the name line, as the origin below shows.
    EXPECT_EQ(row->textCommentLable(), nullptr);
    ASSERT_NE(row->audioCommentView(), nullptr);
    EXPECT_EQ(row->audioCommentView()->frame().origin.y,
              row->authorLable()->frame().size.height + 12);
    show(comment("又有文字"));
    ASSERT_NE(row->textCommentLable(), nullptr);
    EXPECT_EQ(row->textCommentLable()->text(), "又有文字");
    EXPECT_EQ(row->audioCommentView(), nullptr);
}

TEST_F(CommentCellCardTest, TheAvatarTapHandsTheCommentToTheHost) {
    auto shown = comment("评论");
    std::vector<std::shared_ptr<QVComment>> tapped;
    row->setAvatarAction([&](const std::shared_ptr<QVComment>& c) { tapped.push_back(c); });
    // A tap before any comment is shown must not reach the host. The list compared below holds a
    // single entry, so a call from here would show up.
    row->avatarTapAction();
    show(shown);
    row->avatarTapAction();
    EXPECT_EQ(tapped, (std::vector<std::shared_ptr<QVComment>>{shown}));
    // The test calls the tap action directly, so this separately checks that the avatar accepts
    // touches.
    EXPECT_TRUE(row->avatarView()->isUserInteractionEnabled());
}

TEST_F(CommentCellCardTest, ASendStateChangedElsewhereLaysTheRowOutAgainOnTheMainThread) {
    auto shown = comment("发送中");
    shown->commentState.set(1);
    show(shown);
    // Changing the text by itself tells the row nothing. The row reads it again when commentState
    // changes, which is how the test sees that a new layout took place.
    shown->text = "发送成功";
    std::thread([&] { shown->commentState.set(0); }).join();
    EXPECT_EQ(row->textCommentLable()->text(), "发送中");
    world.loop().pump();
    EXPECT_EQ(row->textCommentLable()->text(), "发送成功");

    // A row moved on to another comment, or gone, hears nothing more of the first.
    show(comment("另一条"));
    // If the row still followed the first comment, this change would bring the first text back
    // over the second.
    std::thread([&] { shown->commentState.set(2); }).join();
    world.loop().pump();
    EXPECT_EQ(row->textCommentLable()->text(), "另一条");
}

TEST_F(CommentCellCardTest, ANewAliasAsksTheHostOnceAndANewAvatarRedrawsOnlyTheAvatar) {
    auto shown = comment("评论");
    auto record = std::make_shared<QVFriend>();
    // The record's own id is 1 while its friend_info has the author's id 5, so the two ids are not
    // interchangeable here.
    record->id = 1;
    record->friend_info = person(5, "小明");
    record->alias = "明哥";
    QVContactsManager& people = QVContactsManager::sharedInstance();
    people.importFriendsFromDB({record});
    show(shown);
    EXPECT_EQ(row->authorLable()->text(), "明哥:");

    // A copy, so that the new alias does not alter the record imported before. The friend_info
    // pointer is shared by both.
    auto renamed = std::make_shared<QVFriend>(*record);
    renamed->alias = "老明";
    people.insertFriend(renamed);
    world.loop().pump();
    EXPECT_EQ(nameUpdates, 1);
    // The host did not lay the row out again; the next word about friends changes nothing.
    people.insertFriend(renamed);
    world.loop().pump();
    EXPECT_EQ(nameUpdates, 1);

    // A new avatar (here an official account's, with its badge) shows without a reload.
    EXPECT_EQ(row->avatarView()->authenticateImageView, nullptr);
    // The role alone does not redraw the avatar, even when word about friends arrives. The badge
    // appears once the icon address has changed too, because that is what makes the avatar update.
    shown->author->role = 1;
    people.insertFriend(renamed);
    world.loop().pump();
    EXPECT_EQ(row->avatarView()->authenticateImageView, nullptr) << "the avatar did not change";
    shown->author->icon_url = "https://img.example.com/new.jpg";
    people.insertFriend(renamed);
    world.loop().pump();
    EXPECT_NE(row->avatarView()->authenticateImageView, nullptr);
    EXPECT_EQ(nameUpdates, 1);

    // A change that comes once the row has gone reaches nothing.
    renamed->alias = "明明";
    std::thread([&] { people.insertFriend(renamed); }).join();
    row.reset();
    world.loop().pump();
    EXPECT_EQ(nameUpdates, 1);
}

// A refresh of the friend list merges new aliases into the records: the row asks its host to
// lay it out again for the author's and for the replied-to person's.
TEST_F(CommentCellCardTest, AnAliasMergedByTheFriendListRefreshReachesTheRow) {
    auto shown = comment("回复");
    shown->parent = comment("原评论");
    shown->parent->author = person(6, "小红");
    QVContactsManager& people = QVContactsManager::sharedInstance();
    std::vector<std::shared_ptr<QVFriend>> records;
    for (const auto& [id, nickname] : {std::pair{5, "小明"}, std::pair{6, "小红"}}) {
        auto record = std::make_shared<QVFriend>();
        record->id = id;
        record->friend_info = person(id, nickname);
        records.push_back(record);
    }
    people.importFriendsFromDB(records);
    show(shown);
    EXPECT_EQ(row->authorLable()->text(), "小明PUBLIC_ATOM_COMMENT_REPLY小红:");

    int expected = 0;
    for (std::size_t which : {0u, 1u}) {
        auto refreshed = std::make_shared<QVFriend>(*records[which]);
        // The refreshed record gets a person object of its own, equal in id and nickname, so that
        // the alias is what differs and nothing is shared with the record it is merged into.
        refreshed->friend_info = person(*records[which]->id, *records[which]->friend_info->nickname);
        refreshed->alias = which == 0 ? "明哥" : "红姐";
        people.addFriendsAtom({refreshed});
        world.loop().pump();
        // One more request for each merge, so the count goes to 1 for the author and to 2 for the
        // person replied to.
        EXPECT_EQ(nameUpdates, ++expected) << which;
    }
    // Here the test does what the host would do when asked: it shows the comment again, and both
    // aliases appear.
    row->setCommentAtom(shown);
    EXPECT_EQ(row->authorLable()->text(), "明哥PUBLIC_ATOM_COMMENT_REPLY红姐:");
}

TEST(CommentModelTest, TheSendStateAndTemporaryIdAreTheDevicesOwnAndTheVoiceIsTheLastClip) {
    const std::string text = R"({"id": 4000000007, "text": "好", "commentState": 2, "localID": -5,
        "author": {"id": 5, "nickname": "小明"}, "parent": {"id": 9, "author": {"id": 6}},
        "media_files": [{"id": 1, "type": "2"}, {"id": 2, "type": "0"}, {"id": 3, "type": "2"}]})";
    // The same JSON is read in two ways. As a server answer it must leave out commentState and
    // localID, which belong to the device; read back from storage below, it must keep both.
    const auto answer = fromJsonText<QVComment>(text);
    ASSERT_TRUE(answer);
    // The id does not fit in a signed 32-bit integer, so a narrower field would fail here.
    EXPECT_EQ(answer->id, 4000000007);
    EXPECT_FALSE(answer->commentState.get());
    EXPECT_FALSE(answer->localID);
    EXPECT_EQ(answer->parent->author->id, 6);
    // Clips 1 and 3 both have type "2", and the later one wins. Clip 2 is of another type and does
    // not count.
    EXPECT_EQ(answer->getSingleAudioAtom()->id, 3);
    const auto stored = fromStoredJsonText<QVComment>(text);
    EXPECT_EQ(stored->commentState.get(), 2);
    EXPECT_EQ(stored->localID, -5);
    // An id is required, so a comment without one is refused as a whole. A comment without media
    // files, below, simply has no voice.
    EXPECT_FALSE(fromJsonText<QVComment>(R"({"text": "no id"})"));
    EXPECT_FALSE(QVComment().getSingleAudioAtom());
}

}  // namespace
}  // namespace quelto
