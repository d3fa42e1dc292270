/*
 * Pins down the geometry and state handling of two button classes: the three image and title
 * layouts, the border colour per state, the removal of tap actions and the red dot. The layout
 * tests set sizes or insets first, call one of the layout methods and compare frames worked out
 * from the button's own size. No touches or timers are involved; state changes are made directly
 * on the button.
 */
#include <gtest/gtest.h>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVRedPointBtn.h"
#include "core/QVUtils.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using testing::WorldTest;

class QVBtnTest : public WorldTest {};

TEST_F(QVBtnTest, ImageLeftLayoutUsesTheButtonsHeightWhenNoSizeIsSet) {
    auto button = std::make_shared<QVBtn>(CGRectMake(0, 0, 200, 44));
    button->setImageLeftInst(8);
    button->setUniqueText("Text");
    button->setLeftImageRightText();
    // With no image size set, the image is a square of the button's height, 44, placed at the
    // inset of 8. The title starts where it ends, 8 + 44 = 52, and is 200 - 44 = 156 wide.
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(8, 0, 44, 44));
    EXPECT_EQ(button->titleLabel()->frame(), CGRectMake(52, 0, 156, 44));
    EXPECT_EQ(button->titleLabel()->textAlignment(), NSTextAlignment::Left);
}

TEST_F(QVBtnTest, TextLeftLayoutPutsTheImageAtTheRightEdge) {
    auto button = std::make_shared<QVBtn>(CGRectMake(0, 0, 200, 44));
    button->setImageWidth(20);
    button->setImageHeight(10);
    button->setLeftTextRightImage();
    // The image ends at the right edge, 200 - 20 = 180, and is centred in height, (44 - 10) / 2 =
    // 17. The title gets the 180 points to its left.
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(180, 17, 20, 10));
    EXPECT_EQ(button->titleLabel()->frame(), CGRectMake(0, 0, 180, 44));
}

TEST_F(QVBtnTest, ImageAboveLayoutTakesWhatTheTitleLeaves) {
    auto button = std::make_shared<QVBtn>(CGRectMake(0, 0, 60, 44));
    button->setTopImageBottomText();
    // The 34 point square is centred across the button: (60 - 34) / 2 = 13.
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(13, 5, 34, 34));  // no title: 44 - 5 - 5

    button->setUniqueText("Me");
    button->layoutIfNeeded();  // the new title marked the button
    // The title's height is measured with the button's own font, so the expected frames hold for
    // whatever metrics that font has. The 15 is three gaps of 5: above the image, between image
    // and title, and below the title.
    const double t = QVUtils::computeTextSize("Me", button->titleLabel()->font(), CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX)).height;
    const double side = 44 - 15 - t;
    EXPECT_EQ(button->titleLabel()->frame(), CGRectMake(0, 44 - t - 5, 60, t));
    EXPECT_EQ(button->imageView()->frame(), CGRectMake((60 - side) / 2, 5, side, side));
}

TEST_F(QVBtnTest, TheBorderColourFollowsTheStates) {
    auto button = std::make_shared<QVBtn>(CGRectMake(0, 0, 100, 44));
    button->setNormalBorderColor(UIColor::blackColor());
    button->setHighlightBorderColor(UIColor::redColor());
    button->setDisableBorderColor(UIColor::grayColor());
    button->setHighlighted(true);
    EXPECT_EQ(button->layer().borderColor, UIColor::redColor());
    EXPECT_TRUE(button->layer().animationForKey("transition"));
    button->setEnabled(false);
    EXPECT_EQ(button->layer().borderColor, UIColor::grayColor());
    button->setHighlighted(true);  // highlighting a disabled button keeps the disabled colour
    EXPECT_EQ(button->layer().borderColor, UIColor::grayColor());
    // The highlight is cleared before enabling, so the button returns to its normal state and not
    // to the highlighted one.
    button->setHighlighted(false);
    button->setEnabled(true);
    EXPECT_EQ(button->layer().borderColor, UIColor::blackColor());
    button->setNormalBorderColor(std::nullopt);
    // Passing through the disabled state puts grey on the layer first, so enabling has to clear
    // the border colour and not merely leave it alone.
    button->setEnabled(false);
    button->setEnabled(true);
    EXPECT_EQ(button->layer().borderColor, std::nullopt);
}

TEST_F(QVBtnTest, ClearTargetsRemovesOnlyTheTapActionsAndUniqueValuesCoverEveryState) {
    auto button = QVUtils::insertTextBtn(CGRectMake(0, 0, 100, 44), "GLOBAL_OK", nullptr);
    int taps = 0;
    button->addTarget(nullptr, [&](UIControl*) { ++taps; }, UIControlEventTouchUpInside);
    button->addTarget(nullptr, [&](UIControl*) { ++taps; }, UIControlEventTouchUpInside);
    // An action for another event, there to show that clearing takes the tap actions and spares
    // this one.
    button->addTarget(nullptr, [](UIControl*) {}, UIControlEventValueChanged);
    button->clearTargets();
    button->tap();
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(button->actionCountForControlEvents(UIControlEventAllEvents), 1u);

    // The title was set once for the button, and selecting it must not lose the text.
    button->setSelected(true);
    EXPECT_EQ(button->titleLabel()->text(), "GLOBAL_OK");
    EXPECT_TRUE(button->isExclusiveTouch());
    EXPECT_EQ(button->backgroundColor(), UIColor::clearColor());
}

TEST_F(QVBtnTest, TheRedDotIsOneDotAndANewOneAfterRemoval) {
    auto button = std::make_shared<QVRedPointBtn>(CGRectMake(0, 0, 80, 49));
    button->changeImageViewColor(UIColor::blackColor());  // no dot yet: nothing happens
    EXPECT_EQ(button->redPointImageView(), nullptr);

    button->showRedImageView(true);
    // The second call must reuse the dot, which the count of image views below would otherwise
    // reveal.
    button->showRedImageView(true);
    EXPECT_EQ(button->findViewsOfType<UIImageView>().size(), 2u);  // the dot and the button's own image view
    EXPECT_EQ(button->redPointImageView()->frame(), CGRectMake(64, 10, 6, 6));
    EXPECT_EQ(button->redPointImageView()->layer().cornerRadius, 3);

    button->changeImageViewColor(UIColor::blackColor());
    button->changeRedImageViewFrame(CGRectMake(40, 5, 10, 10));
    // The corner radius follows the new frame at half its side, 10 / 2 = 5, so the dot stays
    // round.
    EXPECT_EQ(button->redPointImageView()->layer().cornerRadius, 5);
    button->showRedImageView(false);
    EXPECT_EQ(button->redPointImageView(), nullptr);
    // Showing it again builds a fresh dot: the frame and colour are the initial ones, not the
    // black 10 by 10 dot set up before removal.
    button->showRedImageView(true);
    EXPECT_EQ(button->redPointImageView()->frame(), CGRectMake(64, 10, 6, 6));
    EXPECT_EQ(button->redPointImageView()->backgroundColor(), UIColor::fromRGB(241, 122, 93));
}

}  // namespace
}  // namespace quelto
