// The strip over a post made inside an activity.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BaseUI-Kit/ScreenStack.h"
#include "core/QVUtils.h"
#include "feed/FeedPosts.h"
#include "feed/QVActivityShowTitleCard.h"
#include "feed/QVCellCard.h"
#include "support/TestWorld.h"
#include "ui/NSTextAttachment.h"
#include "ui/ToastView.h"
#include "ui/UILabel.h"

namespace quelto {
namespace {

using testing::kFeedCardWidth;

// Checks the strip on a real cell, so that its content, its place and its tap come from the cell's
// own handling of a post. The constructor body can use post and cell because members are
// initialised first. It sets the width and the handler before it gives the cell the post, and each
// test starts from that laid-out state. Taps that get through end up in opened, which the tests
// count and compare.
class ShowTitleCardTest : public testing::WorldTest {
protected:
    ShowTitleCardTest() {
        testing::putInActivity(*post, "周末一起去香山看红叶");
        cell->setTableViewWidth(testing::kFeedTableWidth);
        cell->showActivityDetailHandle = [this](const std::shared_ptr<QVPublishAtom>& activity) {
            opened.push_back(activity);
        };
        cell->setPublicAtomID(post);
    }

    // Dereferences without a check, so it needs a cell that already has its strip; the first test
    // asserts that one exists after the constructor.
    QVActivityShowTitleCard& strip() { return *cell->showTitleCard(); }

    std::shared_ptr<QVPublishAtom> post = testing::feedPost("好美", 1);
    std::shared_ptr<QVCellCard> cell = std::make_shared<QVCellCard>();
    std::vector<std::shared_ptr<QVPublishAtom>> opened;
};

TEST_F(ShowTitleCardTest, TheStripNamesTheActivityBesideItsTagIcon) {
    ASSERT_NE(cell->showTitleCard(), nullptr);
    EXPECT_EQ(strip().frame(), CGRectMake(0, 60, kFeedCardWidth, 25));
    EXPECT_EQ(QVActivityShowTitleCard::getCardHeight(*post, kFeedCardWidth, true), 25);
    UILabel& label = *strip().showTitleLable();
    // The leading space belongs to the title and is measured with it, which keeps the words apart
    // from the icon.
    const std::string title = " 周末一起去香山看红叶";
    const double width = QVUtils::computeTextSize(title, UIFont::boldSystemFontOfSize(15),
                                                  CGSizeMake(kFeedCardWidth - 32, 25))
                             .width;
    // The measured width covers only the text, so the label adds 20 for the icon drawn in front of
    // it.
    EXPECT_EQ(label.frame(), CGRectMake(6, 0, width + 20, 25));
    ASSERT_TRUE(label.attributedText());
    const NSAttributedString& text = *label.attributedText();
    // The icon is an attachment that takes up character 0, so the title's own colour and font are
    // read from index 1.
    const auto icon = text.attributesAtIndex(0).attachment;
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->image->name(), "show-tag");
    EXPECT_EQ(icon->image->size(), CGSizeMake(20, 20));
    EXPECT_EQ(icon->bounds, CGRectMake(0, -4, 20, 20));
    EXPECT_EQ(text.attributesAtIndex(1).foregroundColor, UIColor::fromRGB(46, 183, 144));
    EXPECT_EQ(text.attributesAtIndex(1).font, UIFont::boldSystemFontOfSize(15));
    EXPECT_EQ(strip().spLineView()->frame(), CGRectMake(0, 0, kFeedCardWidth, 0.5));
    // The text card under the strip leaves the line to it.
    EXPECT_TRUE(cell->textCard()->spLineView()->isHidden());

    // The strip is made once and follows the next post's activity.
    auto next = testing::feedPost("下一条");
    testing::putInActivity(*next, "读书会");
    UILabel* made = &label;
    cell->setPublicAtomID(next);
    // Comparing addresses shows that the label was refilled, not replaced by an equal one.
    EXPECT_EQ(strip().showTitleLable(), made);
    EXPECT_EQ(strip().showTitleLable()->text(), std::string("\xEF\xBF\xBC") + " 读书会");
}

// The title's white ground would hide the line at the top of the strip where the two meet.
TEST_F(ShowTitleCardTest, TheLineAboveTheStripShowsOverTheTitle) {
    UIView* line = strip().spLineView();
    // Order in a subview list decides what is drawn on top only between siblings, so both views
    // must share a parent.
    ASSERT_EQ(strip().showTitleLable()->superview(), line->superview());
    const auto layers = line->superview()->subviews();
    const auto placeOf = [&](const UIView* view) {
        return std::find_if(layers.begin(), layers.end(), [&](const auto& layer) { return layer.get() == view; });
    };
    // Subviews are listed back to front, so the later position is the one drawn on top. Both
    // iterators point into the one layers copy, which makes them comparable.
    EXPECT_GT(placeOf(line), placeOf(strip().showTitleLable()));
    // The order matters only because the two overlap: the line covers the top 0.5 points across
    // the card, and the title starts at x 6, y 0.
    EXPECT_TRUE(CGRectIntersectsRect(line->frame(), strip().showTitleLable()->frame()));
}

TEST_F(ShowTitleCardTest, ATapOpensTheActivityUnlessThePostIsStillBeingSent) {
    testing::ScreenStack screens(std::make_shared<UIViewController>());
    strip().showAction();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], post->parent);

    // With the state at 1 the tap is answered by a toast instead of the handler, so opened keeps
    // its single entry.
    post->publishState.set(1);
    strip().showAction();
    EXPECT_EQ(opened.size(), 1u);
    const auto* toast = screens.window->findViewOfType<ToastView>();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->message(), "PUBLIC_ALERT_PUBLISHING");
    EXPECT_FALSE(toast->title());

    // A post outside any activity shows no strip, and hands no activity on.
    auto plain = testing::feedPost("没有活动");
    // The strip made for the earlier post is kept and hidden, so strip() can still be dereferenced
    // here.
    cell->setPublicAtomID(plain);
    EXPECT_TRUE(strip().isHidden());
    // Calls the cell's action directly, past the hidden strip, to show that the cell itself checks
    // for an activity.
    cell->showActivityDetailAction();
    EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace quelto
