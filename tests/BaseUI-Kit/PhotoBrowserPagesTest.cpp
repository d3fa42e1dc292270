#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/FileManager.h"
#include "media/PBPhoto.h"
#include "media/PBPhotoBrowser.h"
#include "media/PBPhotoBrowserDelegate.h"
#include "media/PBZoomingScrollView.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"
#include "ui/ImageCodec.h"
#include "ui/ScreenOutline.h"
#include "ui/TouchScreen.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UINavigationController.h"
#include "ui/UIScrollView.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::WorldTest;

// Photos of the given files.
class Photos : public PBPhotoBrowserDelegate {
public:
    explicit Photos(std::vector<std::string> addresses) : addresses_(std::move(addresses)) {}
    std::size_t numberOfPhotosInPhotoBrowser(PBPhotoBrowser*) override { return addresses_.size(); }
    std::shared_ptr<PBPhoto> photoBrowserPhotoAtIndex(PBPhotoBrowser*, std::size_t index) override {
        return PBPhoto::photoWithFilePath(addresses_[index]);
    }

private:
    std::vector<std::string> addresses_;
};

// A picture file of `width` x `height` in `folder`.
std::string pictureFile(const std::filesystem::path& folder, const std::string& name, int width, int height) {
    const auto path = folder / name;
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(Bitmap(width, height));
    FileManager::writeAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    return path.string();
}

class PhotoBrowserPagesTest : public WorldTest {
protected:
    PhotoBrowserPagesTest() {
        const auto home = AppContext::current().home().tmp();
        photos = std::make_shared<Photos>(std::vector<std::string>{
            pictureFile(home, "a.png", 640, 960), pictureFile(home, "b.png", 100, 100),
            pictureFile(home, "c.png", 320, 480), pictureFile(elsewhere.path(), "d.png", 320, 480)});
        browser = std::make_shared<PBPhotoBrowser>(photos);
        window->setRootViewController(std::make_shared<UINavigationController>(browser));
        window->makeKeyAndVisible();
    }

    // The photo indexes that have a page, and the size of each page's picture.
    std::vector<std::size_t> pagedPhotos() const {
        std::vector<std::size_t> paged;
        for (std::size_t index = 0; index < 4; ++index) {
            if (browser->pageDisplayingPhotoAtIndex(index)) {
                paged.push_back(index);
            }
        }
        return paged;
    }

    testing::TempDir elsewhere;
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    std::shared_ptr<Photos> photos;
    std::shared_ptr<PBPhotoBrowser> browser;
};

// At rest the photo on show alone is a zooming page; while the paging view moves between two
// photos, both are.
TEST_F(PhotoBrowserPagesTest, ThePhotoOnShowIsAZoomingPageThatFollowsTheDrag) {
    const CGSize page = browser->pagingScrollView()->bounds().size;
    ASSERT_GT(page.width, 0);
    EXPECT_EQ(browser->pagingScrollView()->contentSize().width, 4 * page.width);
    EXPECT_EQ(pagedPhotos(), (std::vector<std::size_t>{0}));
    PBZoomingScrollView* first = browser->pageDisplayingPhotoAtIndex(0);
    // Files are read off the main thread; meanwhile the page's ring is read out as loading, as
    // the outline lists it.
    const auto listed = [&] { return ScreenOutline::of(*window).text(); };
    EXPECT_NE(listed().find("  picture \"PHOTO_BROWSER_LOADING\"\n"), std::string::npos) << listed();
    ASSERT_TRUE(world.runUntil([&] { return first->photoImageView()->image() != nullptr; }));
    EXPECT_EQ(listed().find("PHOTO_BROWSER_LOADING"), std::string::npos) << listed();
    EXPECT_EQ(first->photoImageView()->image()->size(), CGSizeMake(640, 960));
    browser->pagingScrollView()->setContentOffset(CGPointMake(0.3 * page.width, 0));
    EXPECT_EQ(pagedPhotos(), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(browser->pageDisplayingPhotoAtIndex(1)->frame().origin.x, page.width + 10);

    // A drag most of the way to the third photo comes to rest on it.
    browser->pagingScrollView()->dragTo(CGPointMake(1.7 * page.width, 0));
    EXPECT_EQ(browser->currentIndex(), 2u);
    EXPECT_EQ(pagedPhotos(), (std::vector<std::size_t>{2}));
    // A file outside the app's home is not read.
    browser->pagingScrollView()->dragTo(CGPointMake(3 * page.width, 0));
    ASSERT_EQ(pagedPhotos(), (std::vector<std::size_t>{3}));
    world.runUntil([&] { return browser->pageDisplayingPhotoAtIndex(3)->loadingError() != nullptr; });
    EXPECT_EQ(browser->pageDisplayingPhotoAtIndex(3)->photoImageView()->image(), nullptr);

    browser->setCurrentPhotoIndex(0);
    EXPECT_EQ(browser->pagingScrollView()->contentOffset().x, 0);
    EXPECT_EQ(pagedPhotos(), (std::vector<std::size_t>{0}));
}

TEST_F(PhotoBrowserPagesTest, ASingleTapOnAPhotoShowsOrHidesTheBarsOnceNoDoubleTapCame) {
    UINavigationController* navigation = browser->navigationController();
    ASSERT_FALSE(navigation->isNavigationBarHidden());
    TouchScreen::current().tap(CGPointMake(160, 300));
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    world.clock().advance(1s);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    TouchScreen::current().tap(CGPointMake(160, 300));
    world.clock().advance(1s);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

// Made with a list of photos, a browser counts and shows that list while no delegate answers.
TEST_F(PhotoBrowserPagesTest, ABrowserMadeWithPhotosShowsThem) {
    const auto home = AppContext::current().home().tmp();
    const std::vector<std::shared_ptr<PBPhoto>> list = {PBPhoto::photoWithFilePath(pictureFile(home, "x.png", 200, 300)),
                                                        PBPhoto::photoWithFilePath(pictureFile(home, "y.png", 300, 200))};
    auto listed = std::make_shared<PBPhotoBrowser>(list);
    listed->setCurrentPhotoIndex(1);
    window->rootViewController()->presentViewController(std::make_shared<UINavigationController>(listed), false);
    world.loop().pump();
    EXPECT_EQ(listed->numberOfPhotos(), 2u);
    EXPECT_EQ(listed->title(), "2 of 2");
    EXPECT_EQ(listed->photoAtIndex(0), list[0]);
    EXPECT_EQ(listed->photoAtIndex(2), nullptr);
    PBZoomingScrollView* shown = listed->pageDisplayingPhotoAtIndex(1);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(world.runUntil([&] { return shown->photoImageView()->image() != nullptr; }));
    EXPECT_EQ(shown->photoImageView()->image()->size(), CGSizeMake(300, 200));
}

// A browser serves one showing: popped and put into a container again, it throws, and the
// container stays as it was; a new browser goes in.
TEST_F(PhotoBrowserPagesTest, ABrowserRefusesASecondContainer) {
    auto stack = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    auto once = std::make_shared<PBPhotoBrowser>(photos);
    stack->pushViewController(once, false);
    ASSERT_EQ(stack->topViewController(), once.get());
    stack->popViewControllerAnimated(false);
    world.loop().pump();
    ASSERT_EQ(once->parentViewController(), nullptr);
    try {
        stack->pushViewController(once, false);
        ADD_FAILURE() << "pushed again";
    } catch (const PBPhotoBrowser::InstanceReuse& reuse) {
        EXPECT_STREQ(reuse.what(), "PBPhotoBrowser instances cannot be reused.");
    }
    EXPECT_EQ(stack->viewControllers().size(), 1u);
    EXPECT_EQ(once->parentViewController(), nullptr);
    EXPECT_THROW(std::make_shared<UINavigationController>(once), PBPhotoBrowser::InstanceReuse);

    stack->pushViewController(std::make_shared<PBPhotoBrowser>(photos), false);
    EXPECT_EQ(stack->viewControllers().size(), 2u);
}

}  // namespace
}  // namespace quelto
