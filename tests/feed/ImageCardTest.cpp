// The picture card: pages and dots, each page's picture fetched only once it is current, pages
// of a reused card, and the tap that opens the browser.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "core/QVFileCache.h"
#include "feed/FeedPosts.h"
#include "feed/QVImageAtomView.h"
#include "feed/QVImageCard.h"
#include "foundation/NotificationCenter.h"
#include "media/QVMediaFile.h"
#include "services/ImageDownloader.h"
#include "services/WebImageManager.h"
#include "support/FakeServer.h"
#include "support/TestPictures.h"
#include "support/TestWorld.h"
#include "ui/UIPageControl.h"
#include "ui/UIScrollView.h"

namespace quelto {
namespace {

using testing::kFeedCardWidth;

// Each test gets its own server and card, so request counts start from zero. A picture is
// recognised by its pixel width: with the default first width, pictures 0, 1 and 2 arrive 10, 11
// and 12 wide, and a test with two posts gives the second another first width where it must tell
// them apart.
class ImageCardTest : public testing::WorldTest {
protected:
    // A post whose pictures the fake server holds, picture i answered `firstWidth` + i pixels
    // wide.
    std::shared_ptr<QVPublishAtom> postWithPictures(const std::string& name, int count,
                                                    bool held = false, int firstWidth = 10) {
        auto post = testing::feedPost("", count);
        for (int i = 0; i < count; ++i) {
            QVMediaFile& picture = *(*post->media_files)[static_cast<std::size_t>(i)];
            // The address has to be set before the route is added, because the route's path is
            // derived from it. `name` keeps the paths of two posts in one test apart.
            picture.url = server.baseURL() + "/" + name + std::to_string(i) + ".jpg";
            server.route("GET", pathOf(picture), testing::pictureAnswer(firstWidth + i, 10, held));
        }
        return post;
    }

    // Routes and expectations use the thumbnail address the file cache derives, not the picture's
    // own url. Cutting off the base address by length works only for a picture whose url is on
    // this server.
    std::string pathOf(const QVMediaFile& picture) const {
        return QVFileCache::sharedInstance().getThumbnailURLForPublish(picture)->substr(
            server.baseURL().size());
    }

    // In path order: downloads run side by side.
    std::vector<std::string> requestedPaths() const {
        std::vector<std::string> paths;
        for (const auto& request : server.requests()) {
            paths.push_back(request.path);
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Page `index` shows its downloaded picture, `width` pixels wide, once its answer is in.
    bool shows(int index, double width) {
        // The page is looked up and dereferenced on each check, so page `index` must exist for the
        // whole wait.
        return world.runUntil(
            [&] { return card->pageView(index)->image()->size().width == width; });
    }

    std::string picturePath(const QVPublishAtom& post, int index) const {
        return pathOf(*(*post.media_files)[static_cast<std::size_t>(index)]);
    }

    // `requests` pictures were asked for and every download has ended and been handed out.
    void settle(std::size_t requests) {
        // Both conditions are needed: the request count alone can be reached while an answer is
        // still on its way, and no running download alone is also true before the first one
        // starts. `requests` counts from the start of the test, not from the last call.
        ASSERT_TRUE(world.runUntil([&] {
            return server.requestCount() >= requests &&
                   WebImageManager::sharedInstance().imageDownloader().currentDownloadCount() == 0;
        }));
        // One more turn of the loop lets work queued by the finished downloads run. The exact
        // count after it then catches a surplus request, which the wait's >= would let through.
        world.loop().pump();
        EXPECT_EQ(server.requestCount(), requests);
    }

    testing::FakeServer server;
    std::shared_ptr<QVImageCard> card =
        std::make_shared<QVImageCard>(CGRectMake(0, 0, kFeedCardWidth, 198));
};

TEST_F(ImageCardTest, FivePicturesAreFivePagesAndOnlyTheCurrentOneFetchesItsPicture) {
    auto post = postWithPictures("five", 5);
    card->update(post);
    UIScrollView& pages = *card->imageScrollView();
    EXPECT_EQ(pages.frame(), CGRectMake(0, 0, kFeedCardWidth, 198));
    EXPECT_TRUE(pages.isPagingEnabled());
    // Five pages of 308 points make the content 1540 wide, with page i starting at i * 308, so
    // page 2 is at 616.
    EXPECT_EQ(pages.contentSize(), CGSizeMake(5 * kFeedCardWidth, 198));
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(card->pageView(i), nullptr);
        EXPECT_EQ(card->pageView(i)->frame(),
                  CGRectMake(i * kFeedCardWidth, 0, kFeedCardWidth, 198));
        EXPECT_EQ(card->pageView(i)->contentMode(), UIViewContentMode::ScaleAspectFill);
    }
    const UIPageControl& dots = *card->imagePageControl();
    EXPECT_FALSE(dots.isHidden());
    EXPECT_EQ(dots.numberOfPages(), 5);
    // The dots lie over the bottom of the pictures: 178 + 20 is the card's height of 198.
    EXPECT_EQ(dots.frame(), CGRectMake(0, 178, kFeedCardWidth, 20));
    EXPECT_EQ(dots.pageImage()->size(), CGSizeMake(14, 14));
    const auto frames = dots.dotFrames();
    ASSERT_EQ(frames.size(), 5u);
    // Measured from the right edge of the first dot to the left edge of the second, so this is the
    // gap and not the distance between centres.
    EXPECT_DOUBLE_EQ(frames[1].origin.x - CGRectGetMaxX(frames[0]), 8);

    settle(1);
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{picturePath(*post, 0)}));
    EXPECT_TRUE(shows(0, 10));
    // Page 1 exists and is laid out but still holds the placeholder, as it has not been current.
    EXPECT_EQ(card->pageView(1)->image()->name(), "image_view_default_bg.png");

    // The drag goes straight from page 0 to page 2. The total must then be two requests, not
    // three, so passing over page 1 must not fetch its picture.
    ASSERT_TRUE(pages.dragTo(CGPointMake(2 * kFeedCardWidth, 0)));
    settle(2);
    EXPECT_EQ(dots.currentPage(), 2);
    EXPECT_EQ(requestedPaths(),
              (std::vector<std::string>{picturePath(*post, 0), picturePath(*post, 2)}));
    EXPECT_TRUE(shows(2, 12));

    // Back and forth again: each page asked for its picture once.
    ASSERT_TRUE(pages.dragTo(CGPointMake(0, 0)));
    ASSERT_TRUE(pages.dragTo(CGPointMake(2 * kFeedCardWidth, 0)));
    settle(2);
}

TEST_F(ImageCardTest, ScrollingBeforeTheFirstOrPastTheLastPageKeepsToThePictures) {
    auto post = postWithPictures("bounce", 3);
    card->update(post);
    UIScrollView& pages = *card->imageScrollView();
    // The offsets cover half a page and several pages outside either end. The 1e300 values give
    // page numbers far beyond what an int can hold, so the page has to be limited to the valid
    // range before it becomes an int.
    for (const double x : {-0.5 * kFeedCardWidth, -3 * kFeedCardWidth, -1e300, 1e300,
                           3.5 * kFeedCardWidth, 10 * kFeedCardWidth}) {
        SCOPED_TRACE(x);
        pages.setContentOffset(CGPointMake(x, 0));
        const int page = card->imagePageControl()->currentPage();
        // With three pages, anything left of the start is page 0 and anything past the end is page
        // 2.
        EXPECT_EQ(page, x < 0 ? 0 : 2);
    }
    // The offsets go from negative to positive, so the middle page is never current and only the
    // first and last pictures are requested.
    settle(2);
    EXPECT_EQ(requestedPaths(),
              (std::vector<std::string>{picturePath(*post, 0), picturePath(*post, 2)}));
}

TEST_F(ImageCardTest, OnePictureShowsNoDotsAndAPostWithoutPicturesShowsNoPage) {
    card->update(postWithPictures("one", 1));
    EXPECT_TRUE(card->imagePageControl()->isHidden());
    EXPECT_NE(card->pageView(0), nullptr);

    // Runs once on the card that has just shown a picture and once on a new one, since both must
    // end up with no pages.
    for (auto& shown :
         {card, std::make_shared<QVImageCard>(CGRectMake(0, 0, kFeedCardWidth, 198))}) {
        shown->update(testing::feedPost("no pictures"));
        EXPECT_EQ(shown->pageView(0), nullptr);
        EXPECT_EQ(shown->imagePageControl()->numberOfPages(), 0);
        // Scrolling with no pages must not reach for a page that isn't there, and a null post must
        // leave the card just as empty.
        shown->imageScrollView()->setContentOffset(CGPointMake(kFeedCardWidth, 0));
        shown->update(nullptr);
        EXPECT_EQ(shown->pageView(0), nullptr);
    }
}

TEST_F(ImageCardTest, AReusedCardShowsOnlyTheNextPostsPictures) {
    // These answers are held back, so both downloads are still open when the card moves on to the
    // next post.
    auto earlier = postWithPictures("early", 2, true);
    card->update(earlier);
    // Making page 1 current as well puts both of the earlier pictures in flight.
    ASSERT_TRUE(card->imageScrollView()->dragTo(CGPointMake(kFeedCardWidth, 0)));
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 2; }));

    // Starting at 30 pixels makes this picture impossible to mistake for the earlier ones, which
    // are 10 and 11 wide.
    auto later = postWithPictures("late", 1, false, 30);
    card->update(later);
    // The card was left on page 1, which the new post doesn't have, so the offset must go back to
    // the start.
    EXPECT_EQ(card->imageScrollView()->contentOffset(), CGPointMake(0, 0));
    EXPECT_EQ(card->pageView(1), nullptr);
    // The earlier answers are let go only after the card has its new post, so they come too late
    // and must not replace its picture.
    server.release();
    server.release();
    // Two requests for the earlier post and one for the later.
    settle(3);
    EXPECT_EQ(card->atom(), later);
    EXPECT_EQ(card->pageView(0)->mediaFile(), (*later->media_files)[0]);
    EXPECT_TRUE(shows(0, 30));
    EXPECT_EQ(card->imageScrollView()->subviews().size(), 1u);
}

TEST_F(ImageCardTest, AReusedCardShowsTheNextPostOnThePagesItHas) {
    auto earlier = postWithPictures("kept", 3);
    card->update(earlier);
    ASSERT_TRUE(card->imageScrollView()->dragTo(CGPointMake(2 * kFeedCardWidth, 0)));
    settle(2);
    // The addresses are remembered to tell a page that was kept from one that was made anew. These
    // pointers own nothing; the card has to keep the views alive, including a page it takes off.
    std::vector<QVImageAtomView*> pages{card->pageView(0), card->pageView(1), card->pageView(2)};

    auto fewer = postWithPictures("fewer", 2, false, 40);
    card->update(fewer);
    EXPECT_EQ(card->pageView(0), pages[0]);
    EXPECT_EQ(card->pageView(1), pages[1]);
    EXPECT_EQ(card->pageView(2), nullptr);
    EXPECT_EQ(card->imageScrollView()->subviews().size(), 2u);
    // The second page forgot the last post: no picture of it, nothing to browse from.
    EXPECT_EQ(pages[1]->mediaFile(), nullptr);
    EXPECT_EQ(pages[1]->atom(), nullptr);
    EXPECT_EQ(pages[1]->image()->name(), "image_view_default_bg.png");
    int browsed = 0;
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        QVViewController::kImageBrowerAction, [&](const Notification&) { ++browsed; });
    // With no picture and no post, a tap must not post the browse notification.
    pages[1]->tapAction();
    EXPECT_EQ(browsed, 0);
    // Two requests came from the first post, and only the first page of the second post adds one.
    settle(3);
    EXPECT_TRUE(shows(0, 40));
    EXPECT_EQ(pages[0]->mediaFile(), (*fewer->media_files)[0]);

    auto more = postWithPictures("more", 4);
    card->update(more);
    EXPECT_EQ(card->pageView(0), pages[0]);
    EXPECT_EQ(card->pageView(1), pages[1]);
    // The page taken off comes back, without the picture it had.
    EXPECT_EQ(card->pageView(2), pages[2]);
    EXPECT_EQ(pages[2]->mediaFile(), nullptr);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(card->pageView(i), nullptr);
        EXPECT_EQ(card->pageView(i)->frame(),
                  CGRectMake(i * kFeedCardWidth, 0, kFeedCardWidth, 198));
        // Tags follow the page index for kept, returned and newly made pages alike.
        EXPECT_EQ(card->pageView(i)->tag(), QVImageCard::kPageTagBase + i);
    }
    EXPECT_EQ(card->imageScrollView()->subviews().size(), 4u);
}

TEST_F(ImageCardTest, ATappedPageAsksToBrowseThePostsPicturesFromIt) {
    auto post = postWithPictures("tap", 2);
    card->update(post);
    // Page 1 has to become current first, because a page gets its picture only then.
    ASSERT_TRUE(card->imageScrollView()->dragTo(CGPointMake(kFeedCardWidth, 0)));
    std::vector<QVViewController::PostPictureObject> asked;
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        QVViewController::kImageBrowerAction, [&](const Notification& note) {
            // The notification's object is copied out, as it is examined after the callback has
            // returned.
            asked.push_back(*note.objectAs<QVViewController::PostPictureObject>());
        });
    card->pageView(1)->tapAction();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, (*post->media_files)[1]);
    EXPECT_EQ(asked[0].second, post);
    // A page not yet shown has no picture to browse from.
    card->pageView(0)->tapAction();
    // Page 0 was current before the drag, so it has its picture and its tap counts. The blank view
    // below was never given a picture or a post, so its tap leaves the count at two.
    EXPECT_EQ(asked.size(), 2u);
    QVImageAtomView blank;
    blank.tapAction();
    EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
}  // namespace quelto
