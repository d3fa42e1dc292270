/*
 * Checks how a zooming photo page picks its scales, places the photo and answers taps, with the
 * page shown in a 320 by 480 window. Touches go through the shared TouchScreen and time comes from
 * the world's clock, so telling a single tap from a double one depends on how far a test advances
 * that clock. The last test renders the page to a bitmap and reads pixels, which ties the zoomed
 * frame to what is drawn.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "media/PBZoomingScrollView.h"
#include "support/TestPictures.h"
#include "support/TestWorld.h"
#include "ui/Bitmap.h"
#include "ui/TouchScreen.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UIWindow.h"
#include "ui/ViewRenderer.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::WorldTest;

// The bitmap is left unpainted, because the tests that use it look only at sizes and positions.
std::shared_ptr<UIImage> picture(int width, int height) { return std::make_shared<UIImage>(Bitmap(width, height)); }

class PhotoPageZoomTest : public WorldTest {
protected:
    PhotoPageZoomTest() {
        window->makeKeyAndVisible();
        window->addSubview(page);
        page->setSingleTapHandler([this] { ++singleTaps; });
    }

    // The 100 ms between the taps must stay below the multi-tap interval, or the pair would count
    // as two single taps.
    void doubleTap(CGPoint point) {
        TouchScreen::current().tap(point);
        world.clock().advance(100ms);
        TouchScreen::current().tap(point);
    }

    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    std::shared_ptr<PBZoomingScrollView> page = std::make_shared<PBZoomingScrollView>(CGRectMake(0, 0, 320, 480));
    int singleTaps = 0;
};

TEST_F(PhotoPageZoomTest, APhotoStartsWholeAndCentred) {
    struct Case {
        CGSize photo;
        bool fill;
        double minimum;
        double maximum;
        double start;
        CGRect frame;
    };
    // The minimum is the smaller of 320 / width and 480 / height, capped at 1. With fill on, a
    // photo of nearly the page's shape starts at the larger ratio instead: 600 by 920 gives 0.533
    // and 0.522, so it starts at 0.533 and overhangs in height.
    const Case cases[] = {
        {{640, 960}, false, 0.5, 3, 0.5, {{0, 0}, {320, 480}}},
        {{100, 100}, false, 1, 3, 1, {{110, 190}, {100, 100}}},  // small photos are not blown up
        {{200, 150}, true, 1, 3, 1, {{60, 165}, {200, 150}}},
        {{1280, 960}, false, 0.25, 3, 0.25, {{0, 120}, {320, 240}}},
        {{600, 920}, true, 480.0 / 920, 3, 320.0 / 600, {{0, 0}, {320, 920 * 320.0 / 600}}},
        {{640, 900}, true, 0.5, 3, 480.0 / 900, {{0, 0}, {640 * 480.0 / 900, 480}}},
        {{640, 960}, true, 0.5, 3, 0.5, {{0, 0}, {320, 480}}},
        {{1280, 960}, true, 0.25, 3, 0.25, {{0, 120}, {320, 240}}},  // too wide to fill
        {{2000, 500}, true, 0.16, 3, 0.16, {{0, 200}, {320, 80}}},
    };
    for (const Case& c : cases) {
        page->setZoomPhotosToFill(c.fill);
        // One page is reused for the whole table, so each row also checks that the scales of the
        // photo before it are replaced.
        page->displayImage(picture(static_cast<int>(c.photo.width), static_cast<int>(c.photo.height)));
        EXPECT_DOUBLE_EQ(page->minimumZoomScale(), c.minimum) << c.photo.width;
        EXPECT_DOUBLE_EQ(page->maximumZoomScale(), c.maximum) << c.photo.width;
        EXPECT_DOUBLE_EQ(page->zoomScale(), c.start) << c.photo.width;
        EXPECT_EQ(page->photoImageView()->frame(), c.frame) << c.photo.width;
        // A photo zoomed to fill is centred and still until the first pinch.
        const bool filled = c.start != c.minimum;
        EXPECT_EQ(page->isScrollEnabled(), false) << c.photo.width;
        if (filled) {
            EXPECT_EQ(page->contentOffset(), CGPointMake((c.frame.size.width - 320) / 2, (c.frame.size.height - 480) / 2))
                << c.photo.width;
        }
    }
}

TEST_F(PhotoPageZoomTest, ADoubleTapZoomsInAboutThePointAndAnotherZoomsOut) {
    page->displayImage(picture(640, 960));
    // The page shows the photo at 0.5, so the tap at (80, 120) hits photo point (160, 240). At
    // 1.75 that point lies at (280, 420), and taking off half the page leaves the offset (120,
    // 180).
    doubleTap(CGPointMake(80, 120));
    // Half-way between the smallest scale and 3.
    EXPECT_DOUBLE_EQ(page->zoomScale(), 1.75);
    // The point tapped, (160, 240) of the photo, is in the middle of the page.
    EXPECT_EQ(page->contentOffset(), CGPointMake(160 * 1.75 - 160, 240 * 1.75 - 240));
    EXPECT_EQ(page->contentSize(), CGSizeMake(640 * 1.75, 960 * 1.75));

    doubleTap(CGPointMake(200, 300));
    EXPECT_DOUBLE_EQ(page->zoomScale(), 0.5);
    doubleTap(CGPointMake(240, 360));
    EXPECT_EQ(page->contentOffset(), CGPointMake(480 * 1.75 - 160, 720 * 1.75 - 240));
    world.clock().advance(1s);
    EXPECT_EQ(singleTaps, 0) << "the taps of a double tap are no single taps";

    // A lone tap is reported only once the multi-tap interval has passed, since until then a
    // second tap could still turn it into a double tap.
    TouchScreen::current().tap(CGPointMake(100, 100));
    EXPECT_EQ(singleTaps, 0);
    world.clock().advance(
        std::chrono::duration_cast<Duration>(std::chrono::duration<double>(TouchScreen::kMultiTapInterval)));
    EXPECT_EQ(singleTaps, 1);
}

// Zooming sizes the picture's view, so the picture is drawn filling it at every scale.
TEST_F(PhotoPageZoomTest, AZoomedPhotoIsDrawnAtItsScale) {
    page->displayImage(std::make_shared<UIImage>(testing::redBlueBitmap(100, 100)));
    page->setZoomScale(2);
    window->layoutIfNeeded();
    ASSERT_EQ(page->photoImageView()->frame(), CGRectMake(60, 140, 200, 200));
    Bitmap drawn = ViewRenderer::drawView(*page, 1);
    // At scale 2 the photo spans 60 to 260 across, so columns 65 and 255 lie just inside its
    // edges. Drawn at its own 100 points it would span 110 to 210 and miss both samples.
    const std::uint8_t* left = drawn.pixel(65, 240);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 60);
    const std::uint8_t* right = drawn.pixel(255, 240);
    EXPECT_LT(right[0], 60);
    EXPECT_GT(right[2], 200);
}

}  // namespace
}  // namespace quelto
