// Row heights of the feed cell: the class operations against the sums and cuts they are made
// of, and the cell's own layout against them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"
#include "feed/FeedPosts.h"
#include "feed/QVCellCard.h"
#include "publishing/QVVoteOption.h"
#include "support/TestWorld.h"
#include "ui/TextLayoutMemo.h"

namespace quelto {
namespace {

using testing::chineseTextOfLines;
using testing::expectedTextDetailHeight;
using testing::expectedTextFeedHeight;
using testing::feedPost;
using testing::linesOf;

// The fields after `text` default to a plain blog post with the line limit on, so a row of the
// table spells out just what differs. Rows are filled by position: a new field belongs at the end,
// or the existing rows would shift into the wrong fields.
struct Case {
    std::string name;
    std::string text;
    int pictures = 0;
    bool voice = false;
    bool inActivity = false;
    bool lineLimit = true;
    std::int32_t type = QVPublishAtom::kTypeBlog;
    bool hideNotice = false;
};

// `lineLimit` and `hideNotice` do not travel with the post. Each test passes them itself, through
// `AtomHeightParam` or the cell's setters.
std::shared_ptr<QVPublishAtom> postOf(const Case& c) {
    auto post = feedPost(c.text, c.pictures, c.voice, c.type);
    if (c.inActivity) {
        testing::putInActivity(*post);
    }
    return post;
}

// The row by its terms: author 60, margins 12, strip 25, text, pictures 198, voice 45.
double expectedRow(const Case& c, bool detail) {
    // A hidden notice returns before any term is added, so not even the 72 of author and margins
    // remains. Both conditions are needed: the flag alone leaves a blog's height as it is.
    if (c.type == QVPublishAtom::kTypeActivityNotice && c.hideNotice) {
        return 0;
    }
    // 72 is the author's 60 and the margins' 12. The case "in an activity" comes to 72 + 25 + 198
    // = 295 plus its text.
    double height = 72 + (c.inActivity ? 25 : 0);
    // The detail's text height takes no line limit, so `c.lineLimit` matters to the feed's height
    // alone.
    height += detail ? expectedTextDetailHeight(c.text, testing::kFeedCardWidth)
                     : expectedTextFeedHeight(c.text, testing::kFeedCardWidth, c.lineLimit);
    // The pictures add one fixed height whatever their number: one picture and nine both add 198.
    return height + (c.pictures > 0 ? 198 : 0) + (c.voice ? 45 : 0);
}

class RowHeightsTest : public testing::WorldTest {
protected:
    const std::string threeLines = chineseTextOfLines(3, testing::kFeedCardWidth);
    // The shortest text of four lines, and without its last (three-byte) character the
    // longest of three.
    const std::string fourLines = chineseTextOfLines(4, testing::kFeedCardWidth);
    // Members are initialised in the order they are declared, so this one must stay below
    // `fourLines`, which it is cut from.
    const std::string longestOfThree = fourLines.substr(0, fourLines.size() - 3);
    const std::string tenLines = chineseTextOfLines(10, testing::kFeedCardWidth);

    // The values after the text are pictures, voice, activity, line limit, type and hidden notice.
    // In "four lines without the limit" the last `false` is therefore the line limit.
    std::vector<Case> cases() const {
        return {
            {"one line", "今天天气很好"},
            {"shortest of three lines", threeLines},
            {"longest of three lines", longestOfThree},
            {"shortest of four lines", fourLines},
            {"ten lines", tenLines},
            {"four lines without the limit", fourLines, 0, false, false, false},
            {"latin words and a link",
             "Great hike today with friends, see https://quelto.example.com/p/1 for photos"},
            {"one picture", "", 1},
            {"nine pictures with text", fourLines, 9},
            {"voice only", "", 0, true},
            {"text, voice and three pictures", "春天来了", 3, true},
            {"in an activity", tenLines, 2, false, true},
            {"notice shown", fourLines, 1, true, false, true, QVPublishAtom::kTypeActivityNotice,
             false},
            {"notice shown in an activity", "公告", 0, false, true, true,
             QVPublishAtom::kTypeActivityNotice, false},
            {"notice hidden", fourLines, 1, true, false, true, QVPublishAtom::kTypeActivityNotice,
             true},
        };
    }
};

// Guards the table itself: if a change of font or width moved the line breaks, the other tests
// would no longer reach both sides of the cut, and this one says so.
TEST_F(RowHeightsTest, TheTextsOfTheTableLieAroundTheThreeLineCut) {
    EXPECT_EQ(linesOf(threeLines, testing::kFeedCardWidth), 3);
    EXPECT_EQ(linesOf(longestOfThree, testing::kFeedCardWidth), 3);
    EXPECT_EQ(linesOf(fourLines, testing::kFeedCardWidth), 4);
    EXPECT_EQ(linesOf(tenLines, testing::kFeedCardWidth), 10);
}

TEST_F(RowHeightsTest, FeedAndDetailHeightsAreTheSumsOfTheirCards) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto post = postOf(c);
        // The operations take the table's width, while the expected text heights are worked out at
        // the card's width, so the narrowing from one to the other is checked too.
        const AtomHeightParam param{testing::kFeedTableWidth, c.lineLimit, c.hideNotice, false};
        EXPECT_DOUBLE_EQ(QVCellCard::computePublicAtomHeight(*post, param), expectedRow(c, false));
        EXPECT_DOUBLE_EQ(QVCellCard::computeDetailAtomHeight(*post, param), expectedRow(c, true));
    }
}

TEST_F(RowHeightsTest, TheCutAddsTheButtonOnlyPastThreeLinesAndTheDetailAlwaysAddsThirtyTwo) {
    // Taking off the 72 of author and margins leaves the text's share of a post that has nothing
    // else.
    const auto height = [](const std::string& text, bool limit) {
        return QVCellCard::computePublicAtomHeight(
                   *feedPost(text), AtomHeightParam{testing::kFeedTableWidth, limit, true, false}) -
               72;
    };
    const double line = UIFont::systemFontOfSize(15).lineHeight();
    EXPECT_DOUBLE_EQ(height(longestOfThree, true), 3 * line + 12);
    // The fourth line adds the button's 20 and no line height of its own, which is why ten lines
    // come to the same height below.
    EXPECT_DOUBLE_EQ(height(fourLines, true), 3 * line + 12 + 20);
    EXPECT_DOUBLE_EQ(height(tenLines, true), 3 * line + 12 + 20);
    EXPECT_DOUBLE_EQ(height(tenLines, false), 10 * line + 12);
    EXPECT_DOUBLE_EQ(
        QVCellCard::computeDetailAtomHeight(
            *feedPost(tenLines), AtomHeightParam{testing::kFeedTableWidth, true, true, false}) -
            72,
        10 * line + 32);
    // Without the limit a text is cut, and gets the button's room, only past 2000 lines.
    std::string longest = "春天";
    // The text starts with one line and the loop appends 2000 more, which makes 2001, the shortest
    // text past the limit.
    for (int line = 1; line < 2001; ++line) {
        longest += "\n春天";
    }
    ASSERT_EQ(linesOf(longest, testing::kFeedCardWidth), 2001);
    EXPECT_DOUBLE_EQ(height(longest, false),
                     expectedTextFeedHeight(longest, testing::kFeedCardWidth, false));
    // A text kept at 2000 lines passes with a line to spare, while one cut at three lines fails by
    // far. `line` is the line height again here, the loop's counter being out of scope.
    EXPECT_GT(height(longest, false), 1999 * line + 12 + 20);
}

TEST_F(RowHeightsTest, ARowMeasuredAgainAfterItsTextsChangedTakesTheNewTextsHeight) {
    // A post keeps the layouts of its row's texts; a changed text is measured afresh, as a post
    // never measured measures it.
    struct Change {
        const char* name;
        // A factory and not a post, so that a second, equal post that was never measured can be
        // made for comparison.
        std::function<std::shared_ptr<QVPublishAtom>()> post;
        std::function<void(QVPublishAtom&)> change;
    };
    const std::string longText = tenLines;
    const Change changes[] = {
        {"blog text", [&] { return feedPost(threeLines); },
         [&](QVPublishAtom& post) { post.text_content = longText; }},
        {"activity title", [] { return testing::feedActivity(); },
         [&](QVPublishAtom& post) { post.title = longText; }},
        {"activity address", [] { return testing::feedActivity(); },
         [&](QVPublishAtom& post) { post.address = longText; }},
        {"vote description", [] { return testing::feedVote(); },
         [&](QVPublishAtom& post) { post.text_content = longText; }},
        {"vote option", [] { return testing::feedVote(); },
         [&](QVPublishAtom& post) { (*post.options)[1]->name = longText; }},
    };
    // With the line limit off a longer text counts in full: the blog goes from 3 lines to 10, and
    // its height from 3 * line + 12 to 10 * line + 12 plus the 72.
    const AtomHeightParam param{testing::kFeedTableWidth, false, false, false};
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const auto post = c.post();
        const double before = QVCellCard::computePublicAtomHeight(*post, param);
        EXPECT_DOUBLE_EQ(QVCellCard::computePublicAtomHeight(*post, param), before);
        c.change(*post);
        const auto fresh = c.post();
        // The fresh post is changed before its first measurement, so no layout of the old text can
        // be behind its height.
        c.change(*fresh);
        const double after = QVCellCard::computePublicAtomHeight(*post, param);
        // A text of several lines is kept (one that fits on a line is measured without a layout).
        EXPECT_GT(post->textLayouts().size(), 0u);
        EXPECT_GT(after, before);
        // Growing is not enough, since a height partly made of old layouts could grow too; it has
        // to equal the fresh post's height.
        EXPECT_DOUBLE_EQ(after, QVCellCard::computePublicAtomHeight(*fresh, param));
    }
}

TEST_F(RowHeightsTest, TheCellStacksItsCardsToTheHeightItsRowWasGiven) {
    for (const Case& c : cases()) {
        for (const bool expanded : {false, true}) {
            SCOPED_TRACE(c.name + (expanded ? ", expanded" : ""));
            const auto post = postOf(c);
            post->showAll = expanded;
            const AtomHeightParam param{testing::kFeedTableWidth, c.lineLimit, c.hideNotice, false};
            // An expanded post takes the detail's height only where the limit would have cut it.
            // Without the limit the row keeps the feed's height, expanded or not.
            const double row = expanded && c.lineLimit
                                   ? QVCellCard::computeDetailAtomHeight(*post, param)
                                   : QVCellCard::computePublicAtomHeight(*post, param);
            post->cellHeight = static_cast<float>(row);
            auto cell = std::make_shared<QVCellCard>();
            cell->setTableViewWidth(testing::kFeedTableWidth);
            cell->setLimitLine(c.lineLimit);
            cell->setHideNotice(c.hideNotice);
            // The post is handed over last, once it carries its row's height and the cell has its
            // width and flags. The frame is read right after, with no layout pass in between.
            cell->setPublicAtomID(post);
            const CGRect container = cell->cellContainView()->frame();
            if (row == 0) {
                EXPECT_EQ(container, CGRectZero);
                continue;
            }
            EXPECT_EQ(container.origin, CGPointMake(6, 6));
            EXPECT_EQ(container.size.width, testing::kFeedCardWidth);
            // The container keeps 6 above and below, so a row of 300 holds a container of 288. The
            // tolerance is there because `cellHeight` stores the row as a float.
            EXPECT_NEAR(container.size.height + 12, row, 1e-4);
        }
    }
}

}  // namespace
}  // namespace quelto
