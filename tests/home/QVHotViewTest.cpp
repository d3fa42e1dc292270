// The hot banner: its pages with the repeated ends, the counter and the dots, paging by itself
// every 5 s through the repeated first item, drags, taps.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "home/HomeFixtures.h"
#include "home/QVHotView.h"
#include "support/TestWorld.h"
#include "ui/UIImageView.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UIViewAnimator.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::hotActivity;
using testing::hotAdvertise;

// The scroll view's pages are one banner width wide, so the offsets in these tests are whole
// multiples of this.
constexpr double kWidth = 320;
constexpr double kHeight = 180;

// An activity item by its id, an advertisement by minus its id.
std::vector<std::shared_ptr<QVHomePageHotActivity>> itemsOf(const std::vector<std::int64_t>& ids) {
    std::vector<std::shared_ptr<QVHomePageHotActivity>> items;
    for (std::int64_t id : ids) {
        items.push_back(id > 0 ? hotActivity(id) : hotAdvertise(-id));
    }
    return items;
}

// Undoes the sign rule of itemsOf, so expected pages are written with the same signed numbers as
// the input. An item without an activity must carry an advertisement.
std::int64_t idOf(const QVHomePageHotActivity& item) { return item.activity ? item.activity->id : -item.advertise->id; }

class QVHotViewTest : public testing::WorldTest {
protected:
    // Both members below are already built when this body runs, so the banner is in a window
    // before a test updates it.
    QVHotViewTest() { window->addSubview(banner); }

    std::vector<std::int64_t> pages() const {
        std::vector<std::int64_t> ids;
        for (const auto& item : banner->hotArray()) {
            ids.push_back(idOf(*item));
        }
        return ids;
    }

    // Offset in pages: 1 is the first real item, because page 0 holds the repeated last one.
    double offsetPage() const { return banner->hotScrollView()->contentOffset().x / kWidth; }
    std::string counter() const { return banner->curPageLable()->text() + "/" + banner->totalPageLable()->text(); }

    void advance(std::chrono::milliseconds by) { world.clock().advance(by); }

    std::shared_ptr<UIWindow> window = testing::keyWindow();
    std::shared_ptr<QVHotView> banner = std::make_shared<QVHotView>(CGRectMake(0, 0, kWidth, kHeight));
};

TEST_F(QVHotViewTest, PagesRepeatTheLastItemFirstAndTheFirstLastAndTheCounterCountsFromOne) {
    // With {7, -3} the last item goes in front and the first behind, giving {-3, 7, -3, 7}. A
    // single item still gets both repeats but no timer.
    const struct {
        std::vector<std::int64_t> items;
        std::vector<std::int64_t> pages;
        bool pagesByItself;
    } cases[] = {
        {{7}, {7, 7, 7}, false},
        {{7, -3}, {-3, 7, -3, 7}, true},
        {{7, 8, 9}, {9, 7, 8, 9, 7}, true},
    };
    for (const auto& c : cases) {
        banner->update(itemsOf(c.items));
        // One leading zero is enough here because the cases stay below ten items; two digits are
        // checked further down.
        const std::string n = "0" + std::to_string(c.items.size());
        EXPECT_EQ(pages(), c.pages);
        EXPECT_EQ(banner->hotScrollView()->contentSize().width, kWidth * static_cast<double>(c.pages.size()));
        EXPECT_EQ(offsetPage(), 1);
        EXPECT_EQ(banner->pageSegmentControl()->numberOfPages(), static_cast<int>(c.items.size()));
        EXPECT_EQ(counter(), "01/" + n);
        EXPECT_EQ(banner->autoPageTimer() != nullptr, c.pagesByItself) << n;
        for (std::size_t page = 0; page < c.pages.size(); ++page) {
            EXPECT_TRUE(banner->hotScrollView()->viewWithTag(QVHotView::kPictureTagBase + static_cast<int>(page)));
        }
    }

    // Twelve items: the last one counts "12" of "12", under the pointer over the last dot.
    banner->update(itemsOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // With the repeat on page 0, item k sits on page k, so the twelfth is at 12 * 320 = 3840.
    banner->hotScrollView()->setContentOffset(CGPointMake(12 * kWidth, 0));
    EXPECT_EQ(counter(), "12/12");
    EXPECT_EQ(banner->titleLable()->text(), "活动12");
    const CGRect lastDot = banner->pageSegmentControl()->dotFrames().back();
    EXPECT_DOUBLE_EQ(CGRectGetMidX(banner->triangleView()->frame()), CGRectGetMidX(lastDot));

    // An empty list leaves the banner blank and still.
    banner->update({});
    EXPECT_TRUE(banner->subviews().empty());
    EXPECT_FALSE(banner->autoPageTimer());
}

TEST_F(QVHotViewTest, ItPagesEveryFiveSecondsAndWrapsThroughTheRepeatedFirstItem) {
    // Completions now wait for the world's clock, so the stop on the repeated item can be seen
    // before the jump back.
    UIViewAnimator::current().setCompletionTiming(UIViewAnimator::CompletionTiming::OnClock);
    banner->update(itemsOf({7, -3}));
    EXPECT_EQ(banner->titleLable()->text(), "活动7");

    advance(4900ms);
    EXPECT_EQ(offsetPage(), 1);
    advance(100ms);
    EXPECT_EQ(offsetPage(), 2);
    EXPECT_EQ(counter(), "02/02");
    EXPECT_EQ(banner->titleLable()->text(), "广告3");

    // On to the repeated first item, then back to its own page once the scroll has ended.
    advance(5s);
    // Page 3 of {-3, 7, -3, 7} is item 7 again, so counter and title already show the first item
    // while the offset is still at the far end.
    EXPECT_EQ(offsetPage(), 3);
    EXPECT_EQ(counter(), "01/02");
    EXPECT_EQ(banner->titleLable()->text(), "活动7");
    advance(500ms);
    EXPECT_EQ(offsetPage(), 3);
    advance(500ms);
    EXPECT_EQ(offsetPage(), 1);
    EXPECT_EQ(counter(), "01/02");

    // A drag holds the paging; it starts again a full 5 s after the drag ended.
    advance(2s);
    banner->hotScrollView()->dragTo(CGPointMake(2 * kWidth, 0));
    EXPECT_EQ(offsetPage(), 2);
    advance(3s);
    // The drag came at 13 s on the clock and this is 16 s. A timer left on its old beat would have
    // paged at 15 s; the new one is due at 18 s.
    EXPECT_EQ(offsetPage(), 2);
    advance(2s);
    EXPECT_EQ(offsetPage(), 3);
}

TEST_F(QVHotViewTest, ADragPastEitherEndSettlesOnTheRealItem) {
    banner->update(itemsOf({7}));
    // With one item the pages are {7, 7, 7}, so pages 0 and 2 are both repeats and either drag
    // must end on page 1.
    banner->hotScrollView()->dragTo(CGPointMake(2 * kWidth, 0));
    EXPECT_EQ(offsetPage(), 1);
    banner->hotScrollView()->dragTo(CGPointMake(0, 0));
    EXPECT_EQ(offsetPage(), 1);
    EXPECT_EQ(counter(), "01/01");

    banner->update(itemsOf({7, 8, 9}));
    banner->hotScrollView()->dragTo(CGPointMake(0, 0));
    // The pages are {9, 7, 8, 9, 7}: page 0 repeats 9, whose own page is 3.
    EXPECT_EQ(offsetPage(), 3);
    EXPECT_EQ(counter(), "03/03");
}

TEST_F(QVHotViewTest, ATapOpensTheActivityShownAndNothingForAnAdvertisement) {
    std::vector<std::int64_t> opened;
    banner->update(itemsOf({7, -3}));
    // The dots count from zero without the repeats, so the picture shown is one page further on.
    // The cast relies on the picture's first recognizer being a tap.
    const auto tapShown = [&] {
        const int page = banner->pageSegmentControl()->currentPage() + 1;
        auto* picture = banner->hotScrollView()->viewWithTag(QVHotView::kPictureTagBase + page);
        static_cast<UITapGestureRecognizer*>(picture->gestureRecognizers().at(0).get())->tap();
    };
    tapShown();  // no handle yet
    banner->setShowActivityDetailHandle([&](const std::shared_ptr<QVPublishAtom>& atom) { opened.push_back(atom->id); });
    tapShown();
    banner->hotScrollView()->setContentOffset(CGPointMake(2 * kWidth, 0));
    tapShown();
    // One id only: the tap before the handle was set and the tap on the advertisement add nothing.
    EXPECT_EQ(opened, std::vector<std::int64_t>{7});
}

}  // namespace
}  // namespace quelto
