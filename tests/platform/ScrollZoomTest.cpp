#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestWorld.h"
#include "ui/UIImageView.h"
#include "ui/UIScrollView.h"
#include "ui/UIScrollViewDelegate.h"

namespace quelto {
namespace {

using testing::WorldTest;

// Zooms its picture and writes down what it hears.
class Zooming : public UIScrollViewDelegate {
public:
    UIView* viewForZoomingInScrollView(UIScrollView*) override { return zoomed; }
    void scrollViewWillBeginZoomingWithView(UIScrollView*, UIView*) override { heard.push_back("begin"); }
    void scrollViewDidZoom(UIScrollView* scrollView) override {
        heard.push_back("zoom " + std::to_string(scrollView->zoomScale()));
    }
    void scrollViewDidEndZoomingWithViewAtScale(UIScrollView*, UIView*, double scale) override {
        heard.push_back("end " + std::to_string(scale));
    }
    UIView* zoomed = nullptr;
    std::vector<std::string> heard;
};

class ScrollZoomTest : public WorldTest {
protected:
    // A 640 x 960 picture in a 320 x 480 page, shown whole at the smallest scale.
    ScrollZoomTest() {
        page->addSubview(picture);
        page->setContentSize(picture->frame().size);
        page->setMinimumZoomScale(0.5);
        page->setMaximumZoomScale(2);
        zooming.zoomed = picture.get();
        page->setDelegate(&zooming);
    }

    std::shared_ptr<UIScrollView> page = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
    std::shared_ptr<UIImageView> picture = std::make_shared<UIImageView>(CGRectMake(0, 0, 640, 960));
    Zooming zooming;
};

TEST_F(ScrollZoomTest, TheScaleStaysWithinItsLimitsAndTheContentFollowsIt) {
    struct Case {
        double asked;
        double scale;
        CGSize content;
    };
    const Case cases[] = {
        {0.5, 0.5, {320, 480}},
        {0.1, 0.5, {320, 480}},
        {1.5, 1.5, {960, 1440}},
        {3, 2, {1280, 1920}},
        {1, 1, {640, 960}},
    };
    for (const Case& c : cases) {
        page->setZoomScale(c.asked);
        EXPECT_EQ(page->zoomScale(), c.scale) << c.asked;
        EXPECT_EQ(page->contentSize(), c.content) << c.asked;
        EXPECT_EQ(picture->frame().size, c.content) << c.asked;
    }
}

TEST_F(ScrollZoomTest, ZoomingKeepsTheMiddleOfWhatIsSeenInTheMiddle) {
    page->setContentOffset(CGPointMake(100, 100));  // the middle of the page shows (260, 340)
    page->setZoomScale(2);
    EXPECT_EQ(page->contentOffset(), CGPointMake(520 - 160, 680 - 240));
    page->setZoomScale(0.5);
    EXPECT_EQ(page->contentOffset(), CGPointMake(0, 0)) << "the whole picture fits: no room to scroll";
}

TEST_F(ScrollZoomTest, ZoomingToARectFillsThePageWithItAsFarAsTheLimitsAllow) {
    page->setZoomScale(0.5);
    page->zoomToRectAnimated(CGRectMake(100, 100, 160, 240), false);
    EXPECT_EQ(page->zoomScale(), 2);
    EXPECT_EQ(page->contentOffset(), CGPointMake(180 * 2 - 160, 220 * 2 - 240));
    page->zoomToRectAnimated(CGRectMake(0, 0, 40, 60), false);  // would need 8 times
    EXPECT_EQ(page->zoomScale(), 2);
    EXPECT_EQ(page->contentOffset(), CGPointMake(0, 0));
}

TEST_F(ScrollZoomTest, ADelegateHearsTheZoomAndWithoutAViewNothingZooms) {
    page->setZoomScaleAnimated(2, true);
    page->setZoomScale(1);
    EXPECT_EQ(zooming.heard, (std::vector<std::string>{"begin", "zoom 2.000000", "end 2.000000", "zoom 1.000000"}));

    zooming.zoomed = nullptr;
    page->setZoomScale(2);
    EXPECT_EQ(page->zoomScale(), 1);
    EXPECT_EQ(picture->frame().size, CGSizeMake(640, 960));
}

}  // namespace
}  // namespace quelto
