/*
 * Drives a bar of titled segments by taps and swipes and checks the selected segment, the place of
 * the highlight behind it and the indexes told to the handler. The fixture builds a bar of three
 * segments and collects the reports in one list, so a test can check their order at its end. A
 * small extra test covers the colour of an expanding container.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BaseUI-Kit/QVExpandView.h"
#include "BaseUI-Kit/QVScrollSegmentsView.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using testing::WorldTest;

class QVScrollSegmentsViewTest : public WorldTest {
protected:
    QVScrollSegmentsViewTest() : bar(std::make_shared<QVScrollSegmentsView>(CGRectMake(0, 0, 300, 30))) {
        bar->setSegmentsArray({"A", "B", "C"});
        bar->setupUI();
        // Set after the bar is built, so the list holds nothing from the first selection.
        bar->setSegmentHandle([this](std::size_t index) { reported.push_back(index); });
    }

    // Segments are found by tag, 1000 for the first; the result is null when no button has that
    // tag.
    QVBtn* segment(int index) { return dynamic_cast<QVBtn*>(bar->viewWithTag(1000 + index)); }
    UISwipeGestureRecognizer* swipe(unsigned direction) {
        for (const auto& recognizer : bar->gestureRecognizers()) {
            auto* swipe = dynamic_cast<UISwipeGestureRecognizer*>(recognizer.get());
            if (swipe && swipe->direction == direction) {
                return swipe;
            }
        }
        return nullptr;
    }
    static bool isWhite(QVBtn* button) {
        return button->titleColorForState(UIControlStateNormal) == UIColor::whiteColor();
    }

    std::shared_ptr<QVScrollSegmentsView> bar;
    std::vector<std::size_t> reported;
};

TEST_F(QVScrollSegmentsViewTest, ThreeTitlesMakeThreeSegmentsWithTheFirstSelected) {
    EXPECT_EQ(bar->layer().cornerRadius, 15);
    EXPECT_TRUE(bar->clipsToBounds());
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(segment(i), nullptr);
        // The 300 point bar is shared equally by three titles, 100 points each.
        EXPECT_EQ(segment(i)->frame(), CGRectMake(100 * i, 0, 100, 30));
        EXPECT_EQ(isWhite(segment(i)), i == 0);
    }
    EXPECT_EQ(bar->selectBGView()->frame(), CGRectMake(0, 0, 100, 30));
    EXPECT_EQ(bar->selectBGView()->backgroundColor(), UIColor::fromRGB(237, 132, 136));
    EXPECT_EQ(bar->getCurrentButton(), segment(0));
}

TEST_F(QVScrollSegmentsViewTest, TappingAndSwipingMoveTheSelectionWithinTheBar) {
    segment(0)->tap();  // the selected one stays selected
    EXPECT_TRUE(isWhite(segment(0)));
    // A right swipe goes to the previous segment, and the first one has none, so the selection
    // stays.
    swipe(UISwipeGestureRecognizerDirectionRight)->swipe(UISwipeGestureRecognizerDirectionRight);
    EXPECT_EQ(bar->getCurrentButton(), segment(0));

    segment(2)->tap();
    EXPECT_EQ(bar->selectBGView()->frame().origin.x, 200);
    EXPECT_FALSE(isWhite(segment(0)));
    EXPECT_TRUE(isWhite(segment(2)));
    // A left swipe goes to the next segment; at the last one it must not run past the end.
    swipe(UISwipeGestureRecognizerDirectionLeft)->swipe(UISwipeGestureRecognizerDirectionLeft);
    EXPECT_EQ(bar->getCurrentButton(), segment(2));

    swipe(UISwipeGestureRecognizerDirectionRight)->swipe(UISwipeGestureRecognizerDirectionRight);
    EXPECT_EQ(bar->getCurrentButton(), segment(1));
    // Only real changes are reported: the tap on the selected segment and both swipes at the ends
    // leave no entry.
    EXPECT_EQ(reported, (std::vector<std::size_t>{2, 1}));
}

TEST_F(QVScrollSegmentsViewTest, TheExpandingContainerIsARedPlaceholder) {
    QVExpandView expand(CGRectMake(0, 0, 320, 100));
    EXPECT_EQ(expand.backgroundColor(), UIColor::redColor());
}

}  // namespace
}  // namespace quelto
