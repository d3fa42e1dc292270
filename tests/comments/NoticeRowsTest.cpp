// The rows of the new-likes and new-comments lists and the post summary inside them: what each
// kind of post and comment shows, the sizes they take, the time texts, names cut so the texts
// after them stay whole, server texts cut to a bound, notices without a post or a person, and
// redraws after a change heard on another thread.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVImageView.h"
#include "comments/NewCommentCell.h"
#include "comments/NewLikeCell.h"
#include "comments/QVCommentPushMsgResponse.h"
#include "comments/SimpleMsgView.h"
#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "core/QVUtils.h"
#include "foundation/UTF16.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVLikePushMsgResponse.h"
#include "publishing/QVPublishAtom.h"
#include "support/TestWorld.h"
#include "ui/UILabel.h"

namespace quelto {
namespace notice_rows_tests {

using nlohmann::json;

// Width given to every cell in these tests, from which the expected frames are worked out.
constexpr double kTableWidth = 375;
// The summary starts 60 from the row's left edge and stops 6 short of its right, so it is 375 - 66
// = 309 wide.
constexpr double kSummaryWidth = kTableWidth - 66;

json author(std::int64_t id, const std::string& nickname) { return {{"id", id}, {"nickname", nickname}}; }

// Takes the fields by value, so a case's own JSON is left as it was. An author is filled in only
// when the case names none, while the id is always set to 900.
std::shared_ptr<QVPublishAtom> post(json fields) {
    if (!fields.contains("author")) {
        fields["author"] = author(20, "王芳");
    }
    fields["id"] = 900;
    return fromJson<QVPublishAtom>(fields);
}

// The type inside a media file is a string, "0" here for a picture and "2" below for a voice clip,
// whereas a post's own type is a number.
json picture() { return {{"id", 1}, {"type", "0"}, {"url", "https://127.0.0.1/p.jpg"}}; }
json voice(int milliseconds) {
    return {{"id", 2}, {"type", "2"}, {"url", "https://127.0.0.1/v.amr"}, {"duration", milliseconds}};
}

// The default height of 70 is the one a row's summary has when its comment is not a reply.
std::shared_ptr<SimpleMsgView> summaryOf(std::shared_ptr<QVPublishAtom> atom, double height = 70) {
    auto view = std::make_shared<SimpleMsgView>(CGRectMake(0, 0, kSummaryWidth, height));
    view->setPublishAtom(std::move(atom));
    return view;
}

std::string labelText(const UILabel* label) {
    if (!label) {
        return "<none>";
    }
    return label->attributedText() ? label->attributedText()->string() : label->text();
}

// Measures with no limit on the width, so the result is the room the whole text wants. Expected
// frames are built from this measure instead of fixed numbers, which would hold for one font only.
double widthOf(const std::string& text, const UIFont& font, double height) {
    return QVUtils::computeTextSize(text, font, CGSizeMake(CGFLOAT_MAX, height)).width;
}

class NoticeRowsTest : public testing::WorldTest {};

TEST_F(NoticeRowsTest, TheSummaryShowsWhatEachKindOfPostHas) {
    // Three equal lines share the height left after 8 points of gaps: (70 - 8) / 3 is about 20.67.
    // The text or voice bar below the name takes two of them, from 24.67 to 66.
    const double line = (70.0 - 8) / 3;
    const struct {
        const char* name;
        json post;
        std::string mark;  // "<none>" without one
        bool thumbnail;
        std::string text;
        std::string voteTitle;
        std::string voice;
        std::string activityTitle;
        std::string startTime;
    } cases[] = {
        {"activity with pictures",
         {{"type", 4}, {"title", "西湖徒步"}, {"start_time", "2026-05-01T06:30:00"}, {"media_files", {picture()}}},
         "PUBLIC_ATOM_INFO_ACTIVITY", false, "<none>", "<none>", "<none>", "西湖徒步", "2026-05-01 06:30"},
        {"blog with pictures and text",
         {{"type", 2}, {"text_content", "晚霞"}, {"media_files", {picture(), picture()}}},
         "<none>", true, "晚霞", "<none>", "<none>", "<none>", "<none>"},
        {"blog with a voice clip only",
         {{"type", 2}, {"media_files", {voice(65000)}}},
         "PUBLIC_ATOM_INFO_MEDIA", false, "<none>", "<none>", "1'5\"", "<none>", "<none>"},
        {"blog with a voice clip and text",
         {{"type", 2}, {"text_content", "吉他"}, {"media_files", {voice(6000)}}},
         "PUBLIC_ATOM_INFO_MEDIA", false, "吉他", "<none>", "<none>", "<none>", "<none>"},
        {"vote", {{"type", 3}, {"title", "团建吃什么？"}}, "PUBLIC_ATOM_INFO_VOTE", false, "<none>", "团建吃什么？",
         "<none>", "<none>", "<none>"},
        {"activity notice with text", {{"type", 5}, {"text_content", "集合时间改了"}}, "<none>", false, "集合时间改了",
         "<none>", "<none>", "<none>", "<none>"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        const auto view = summaryOf(post(expected.post));
        EXPECT_EQ(labelText(view->nameLable()), "王芳");
        EXPECT_EQ(labelText(view->markLable()), expected.mark);
        EXPECT_EQ(view->thumbnailView() != nullptr, expected.thumbnail);
        EXPECT_EQ(labelText(view->textLable()), expected.text);
        EXPECT_EQ(labelText(view->voteTitleLable()), expected.voteTitle);
        EXPECT_EQ(labelText(view->audioLable()), expected.voice);
        EXPECT_EQ(labelText(view->titleLable()), expected.activityTitle);
        EXPECT_EQ(labelText(view->startTimeLable()), expected.startTime);
        // The column starts right of the square picture, when there is one.
        const double left = expected.thumbnail ? 70 + 6 : 6;
        EXPECT_DOUBLE_EQ(view->nameLable()->frame().origin.x, left);
        if (view->textLable()) {
            // Beside a picture the column starts at 76 and is 309 - 76 - 6 = 227 wide; without one
            // it starts at 6 and is 297 wide.
            EXPECT_EQ(view->textLable()->frame(), CGRectMake(left, line + 4, kSummaryWidth - left - 6, 2 * line));
        }
        if (view->audioView()) {
            EXPECT_EQ(view->audioView()->frame(), CGRectMake(6, line + 4, kSummaryWidth - 12, 2 * line));
        }
    }
}

TEST_F(NoticeRowsTest, ALongAuthorNameGivesUpItsEndToTheWholeKindMark) {
    // Forty wide letters ask for more than the whole line, so the name has to be narrowed.
    json fields = {{"type", 3}, {"title", "投票"}, {"author", author(20, std::string(40, 'W'))}};
    const auto view = summaryOf(post(fields));
    const double line = (70.0 - 8) / 3;
    const double room = kSummaryWidth - 12;  // the larger phone's margin
    const double mark = widthOf("PUBLIC_ATOM_INFO_VOTE", UIFont::systemFontOfSize(10), line);
    EXPECT_DOUBLE_EQ(view->markLable()->frame().size.width, mark);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(view->markLable()->frame()), 6 + room);
    // The mark is given its full width first and the name takes what is left, so the two fill the
    // 297 points exactly, with no gap between them.
    EXPECT_DOUBLE_EQ(view->nameLable()->frame().size.width, room - mark);

    fields["author"] = author(20, "王芳");
    const auto shortName = summaryOf(post(fields));
    const double name = widthOf("王芳", UIFont::boldSystemFontOfSize(14), line);
    EXPECT_DOUBLE_EQ(shortName->nameLable()->frame().size.width, name);
    // When both fit, the name keeps its measured width and the mark follows it after a gap of 2,
    // not pushed to the right edge.
    EXPECT_DOUBLE_EQ(shortName->markLable()->frame().origin.x, 6 + name + 2);
}

// A server's text is measured and shown only up to a bound, cut between whole characters.
TEST_F(NoticeRowsTest, ServerTextsAreCutWithoutSplittingACharacter) {
    // The single letter in front shifts what follows by one UTF-16 unit. Each emoji of the name
    // takes two units and so starts at an odd index, which puts an even bound in the middle of a
    // pair.
    std::string longName = "x";
    std::string longText = "y";
    for (int i = 0; i < 5000; ++i) {
        longName += "😀";
        longText += "👨‍👩‍👧";
    }
    const auto view = summaryOf(post({{"type", 2}, {"text_content", longText}, {"author", author(20, longName)}}));
    for (const UILabel* label : {view->nameLable(), view->textLable()}) {
        const std::string shown = labelText(label);
        EXPECT_LE(UTF16::length(shown), SimpleMsgView::kMaxShownUnits);
        // A joined family is 8 units long: three pairs and two joiners. Stepping back to the end
        // of the last whole one gives up at most 7 units, so a shorter text would mean that too
        // much was cut.
        EXPECT_GT(UTF16::length(shown), SimpleMsgView::kMaxShownUnits - 8);
        EXPECT_EQ(UTF16::toUTF8(UTF16::fromUTF8(shown)), shown) << "no half of a character";
    }
    // The shown text must be an exact beginning of the server's text, so an ellipsis or
    // replacement character added at the cut would fail here.
    EXPECT_TRUE(longName.starts_with(labelText(view->nameLable())));
    EXPECT_TRUE(longText.starts_with(labelText(view->textLable())));
    // A joined family stays whole: the cut falls after its last member.
    EXPECT_TRUE(labelText(view->textLable()).ends_with("👧"));
}

TEST_F(NoticeRowsTest, CommentRowsTakeTheirHeightAndCommentAreaFromTextAndReply) {
    // The heights add up: a voice comment is 16 taller than a text one, and a reply adds 48 to
    // either, as in 136 + 16 + 48 = 200. Of those 48, the summary takes 24, growing from 70 to 94.
    const struct {
        const char* name;
        bool text;
        bool reply;
        double height;
        std::vector<std::string> area;  // the texts of the comment area, top down
        double summaryHeight;
    } cases[] = {
        {"text", true, false, 136, {"好看"}, 70},
        {"voice", false, false, 152, {"6\""}, 70},
        {"text reply", true, true, 184, {"PUBLIC_ATOM_COMMENT_LIST_REPLY林小雨:", "好看"}, 94},
        {"voice reply", false, true, 200, {"PUBLIC_ATOM_COMMENT_LIST_REPLY林小雨:", "6\""}, 94},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        json comment = {{"id", 5}, {"author", author(30, "陈杰")}, {"create_time", "2026-05-05T09:05:00"}};
        if (expected.text) {
            comment["text"] = "好看";
        } else {
            // A clip of 5200 ms is shown as 6", since a started second counts as a whole one.
            comment["media_files"] = {voice(5200)};
        }
        if (expected.reply) {
            // The reply line names the author of the parent comment. The parent's own text is not
            // expected in the comment area.
            comment["parent"] = {{"id", 4}, {"author", author(10, "林小雨")}, {"text", "谢谢"}};
        }
        const auto notice = fromJson<QVCommentPushMsgResponse>({{"comment", comment}, {"object", {{"id", 900}}}});
        ASSERT_TRUE(notice);
        // The height is worked out from the notice alone, before a cell exists. It has to agree
        // with the height the cell then lays out, which is checked at the end of the loop.
        EXPECT_EQ(NewCommentCell::commentCellHeight(*notice), expected.height);

        auto cell = std::make_shared<NewCommentCell>();
        cell->setTableViewWidth(kTableWidth);
        cell->setCommentPushMsg(notice);
        std::vector<std::string> area;
        for (const UILabel* label : cell->commentView()->findViewsOfType<UILabel>()) {
            area.push_back(labelText(label));
        }
        EXPECT_EQ(area, expected.area);
        // The summary begins exactly where the comment area ends, so a change in the height of one
        // must move the other.
        EXPECT_EQ(CGRectGetMaxY(cell->commentView()->frame()), cell->simpleMsgView()->frame().origin.y);
        EXPECT_EQ(cell->simpleMsgView()->frame().size.height, expected.summaryHeight);
        EXPECT_EQ(cell->containView()->frame().size.height, expected.height);
    }
}

TEST_F(NoticeRowsTest, VoiceBarWidthsAndLengths) {
    // The bar grows from 60 by 80 points over 30 seconds and then stays at 140. 15000 ms gives 60
    // + 15000 * 80 / 30000 = 100, while 45000 and 65000 ms both stop at 140. The length text has
    // no such limit: 65000 ms reads 1'5".
    const struct {
        int milliseconds;
        double width;
        const char* length;
    } cases[] = {{45000, 140, "45\""}, {30000, 140, "30\""}, {15000, 100, "15\""}, {0, 60, "0\""},
                 {65000, 140, "1'5\""}, {5200, 60 + 5200.0 * 80 / 30000, "6\""}};
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.milliseconds);
        EXPECT_DOUBLE_EQ(NewCommentCell::computeWidth(expected.milliseconds), expected.width);
        const auto notice = fromJson<QVCommentPushMsgResponse>(
            {{"comment", {{"id", 5}, {"media_files", {voice(expected.milliseconds)}}}}});
        auto cell = std::make_shared<NewCommentCell>();
        cell->setTableViewWidth(kTableWidth);
        cell->setCommentPushMsg(notice);
        const auto& area = cell->commentView()->subviews();
        // Without text or a parent, the bar is the only view in the area. The assertion also
        // guards the indexing below.
        ASSERT_EQ(area.size(), 1u);
        EXPECT_DOUBLE_EQ(area[0]->frame().size.width, expected.width);
        EXPECT_EQ(labelText(area[0]->findViewOfType<UILabel>()), expected.length);
    }
}

TEST_F(NoticeRowsTest, CommentTimesFollowTheirFourRules) {
    // The text depends on the current day, so the clock is fixed; otherwise the expected texts
    // would change with the day of the run.
    world.clock().setNow(*IOS8601::dateFromISO8601("2026-05-05T12:00:00"));
    // A time of today shows the CHAT_TODAY key directly followed by the hour, and a day two days
    // back drops the year. The remaining cases keep the full date, among them a time tomorrow.
    const struct {
        const char* time;
        const char* shown;
    } cases[] = {
        {"2026-05-05T09:05:00", "CHAT_TODAY09:05"},
        {"2026-05-03T09:05:00", "05-03 09:05"},
        {"2026-03-20T09:05:00", "2026-03-20 09:05"},  // a day of the month after today's
        {"2026-04-05T09:05:00", "2026-04-05 09:05"},  // today's day of the month
        {"2025-12-31T23:59:00", "2025-12-31 23:59"},
        {"2026-05-06T08:00:00", "2026-05-06 08:00"},  // the future
    };
    for (const auto& expected : cases) {
        EXPECT_EQ(NewCommentCell::getDateString(*IOS8601::dateFromISO8601(expected.time)), expected.shown)
            << expected.time;
    }
}

// The default liker id, 30, is also the user id of the friend in the alias test, which is how that
// row and that friend belong together. The post is by someone else, with id 10.
std::shared_ptr<QVLikePushMsgResponse> likeNotice(const std::string& name, std::int64_t likerID = 30) {
    return fromJson<QVLikePushMsgResponse>({{"like", {{"id", 1}, {"author", author(likerID, name)},
                                                      {"create_time", "2026-05-05T09:05:00"}}},
                                            {"object", {{"id", 900}, {"type", 2}, {"text_content", "晚霞"},
                                                        {"author", author(10, "林小雨")}}}});
}

TEST_F(NoticeRowsTest, ALongLikerNameGivesUpItsEndToTheWholeActionText) {
    world.clock().setNow(*IOS8601::dateFromISO8601("2026-05-05T12:00:00"));
    const double action = widthOf("CHAT_LIKE_YOU", UIFont::systemFontOfSize(14), 40);
    // The time label is 12 wider than its text. Unlike a comment row, a like of today shows the
    // bare hour without the CHAT_TODAY key.
    const double time = widthOf("09:05", UIFont::systemFontOfSize(10), 40) + 12;
    // The name starts at 60, so the name and the action text share what lies between there and the
    // time label.
    const double room = kTableWidth - time - 60;

    auto cell = std::make_shared<NewLikeCell>();
    cell->setTableViewWidth(kTableWidth);
    cell->setLikePushMsg(likeNotice(std::string(60, 'W')));
    EXPECT_EQ(labelText(cell->timeLable()), "09:05");
    EXPECT_EQ(cell->timeLable()->frame(), CGRectMake(kTableWidth - time, 0, time, 40));
    EXPECT_DOUBLE_EQ(cell->actionLable()->frame().size.width, action);
    // 60 + room equals the table width less the time label, so the action text ends exactly where
    // the time begins.
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(cell->actionLable()->frame()), 60 + room);
    EXPECT_DOUBLE_EQ(cell->nicknameLable()->frame().size.width, room - action);
    EXPECT_EQ(labelText(cell->actionLable()), "CHAT_LIKE_YOU");

    // The same cell takes a second notice, as a reused table row does, so the narrowed name frame
    // from the first must not remain.
    cell->setLikePushMsg(likeNotice("陈杰"));
    const double name = widthOf("陈杰", UIFont::boldSystemFontOfSize(14), 40);
    EXPECT_DOUBLE_EQ(cell->nicknameLable()->frame().size.width, name);
    // The name starts at 60 and a gap of 2 follows it.
    EXPECT_DOUBLE_EQ(cell->actionLable()->frame().origin.x, 62 + name);
    EXPECT_EQ(cell->simpleMsgView()->frame(), CGRectMake(60, 40, kSummaryWidth, 70));
    EXPECT_EQ(labelText(cell->simpleMsgView()->textLable()), "晚霞");
}

// A notice of a deleted post, or without its like or comment, shows an empty summary and no
// name, and a tap on its avatar leads nowhere.
TEST_F(NoticeRowsTest, NoticesWithoutPostOrPersonShowTheirFallback) {
    int avatarTaps = 0;
    const auto tapped = [&](const std::shared_ptr<QVUser>&) { ++avatarTaps; };

    auto like = std::make_shared<NewLikeCell>();
    like->setTableViewWidth(kTableWidth);
    like->setAvatarAction(tapped);
    // This notice holds neither a like nor a post, so both the person and the summary have to fall
    // back.
    like->setLikePushMsg(fromJson<QVLikePushMsgResponse>({{"unRead", true}}));
    EXPECT_EQ(labelText(like->nicknameLable()), "");
    EXPECT_EQ(labelText(like->timeLable()), "");
    // The summary view itself is still there; it just has nothing inside.
    EXPECT_TRUE(like->simpleMsgView()->subviews().empty());
    like->avatarClickAction();

    auto comment = std::make_shared<NewCommentCell>();
    comment->setTableViewWidth(kTableWidth);
    comment->setAvatarAction(tapped);
    const auto noPost = fromJson<QVCommentPushMsgResponse>({{"comment", {{"id", 3}, {"text", "在吗"}}}});
    comment->setCommentPushMsg(noPost);
    // The height is the same as for a text comment with a post, so a missing post does not shrink
    // the row.
    EXPECT_EQ(NewCommentCell::commentCellHeight(*noPost), 136);
    EXPECT_TRUE(comment->simpleMsgView()->subviews().empty());
    EXPECT_EQ(labelText(comment->nicknameLable()), "");
    comment->avatarClickAction();
    EXPECT_EQ(avatarTaps, 0);

    // A post without an author: the summary keeps its kind mark beside an empty name.
    const auto view = summaryOf(fromJson<QVPublishAtom>({{"id", 1}, {"type", 3}, {"title", "投票"}}));
    EXPECT_EQ(labelText(view->nameLable()), "");
    EXPECT_EQ(labelText(view->markLable()), "PUBLIC_ATOM_INFO_VOTE");
}

// A friend's new alias heard on another thread is drawn on the main thread, by the row that
// still shows that friend's notice.
TEST_F(NoticeRowsTest, AnAliasChangedOnAnotherThreadRedrawsTheRowOnTheMainThread) {
    // The record's own id, 55, differs from the user id inside it, 30. The liker carries the user
    // id.
    auto record = std::make_shared<QVFriend>();
    record->id = 55;
    record->friend_info = fromJson<QVUser>(author(30, "陈杰"));
    // The friend is known to the manager before the cell gets its notice, so the row can be tied
    // to this record.
    QVContactsManager::sharedInstance().importFriendsFromDB({record});
    auto cell = std::make_shared<NewLikeCell>();
    cell->setTableViewWidth(kTableWidth);
    cell->setLikePushMsg(likeNotice("陈杰"));
    ASSERT_EQ(labelText(cell->nicknameLable()), "陈杰");

    // The alias is set on a copy. The record itself changes only through copyFriend, the call
    // whose effect the row has to hear.
    QVFriend renamed = *record;
    renamed.alias = "阿杰";
    // Joining at once means the change is complete before the next check, so an unchanged label
    // there shows a redraw still waiting, not a thread still running. It also keeps the captured
    // references valid.
    std::thread([&] { record->copyFriend(renamed); }).join();
    EXPECT_EQ(labelText(cell->nicknameLable()), "陈杰") << "not drawn off the main thread";
    // The test's own thread stands in for the main thread, and the waiting redraw runs when the
    // loop is pumped.
    world.loop().pump();
    EXPECT_EQ(labelText(cell->nicknameLable()), "阿杰");
    const double name = widthOf("阿杰", UIFont::boldSystemFontOfSize(14), 40);
    // The redraw has to lay out the row again as well, since the action text follows the width of
    // the new name.
    EXPECT_DOUBLE_EQ(cell->actionLable()->frame().origin.x, 62 + name);

    // Once the row shows someone else, the friend's changes leave it alone.
    cell->setLikePushMsg(likeNotice("王芳", 31));
    renamed.alias = "杰哥";
    record->copyFriend(renamed);
    // The loop is pumped before the check so that a redraw wrongly queued for the old friend would
    // have run and shown up in the label.
    world.loop().pump();
    EXPECT_EQ(labelText(cell->nicknameLable()), "王芳");
}

}  // namespace notice_rows_tests
}  // namespace quelto
