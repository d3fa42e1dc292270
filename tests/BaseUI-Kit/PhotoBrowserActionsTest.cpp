// The image browser's photos, paging, bars, selection, full-size actions and thumbnail grid,
// driven through touches and its controls.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/NotificationCenter.h"
#include "media/CircularProgressView.h"
#include "media/PBGridCell.h"
#include "media/PBGridViewController.h"
#include "media/PBPhoto.h"
#include "media/PBPhotoAlbumSaver.h"
#include "media/PBPhotoBrowser.h"
#include "media/PBPhotoBrowserDelegate.h"
#include "media/PBZoomingScrollView.h"
#include "services/ALAssetsLibrary.h"
#include "services/ApplicationNotifications.h"
#include "services/FileDownloader.h"
#include "services/MailService.h"
#include "services/UIApplication.h"
#include "support/FakeServer.h"
#include "support/Screenshots.h"
#include "support/TestPictures.h"
#include "support/TestWorld.h"
#include "ui/ImageCodec.h"
#include "ui/InterfaceRotation.h"
#include "ui/ProgressHUD.h"
#include "ui/ToastView.h"
#include "ui/TouchScreen.h"
#include "ui/UIActionSheet.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UIButton.h"
#include "ui/UICollectionView.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIViewAnimator.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::WorldTest;

// Photos of the given files and web addresses; keeps the selection and what it was asked and
// told.
class Album : public PBPhotoBrowserDelegate {
public:
    // Indexes are positions in `addresses`, and the count never changes, so to get another number
    // of photos a test has to make a new Album, as `show` does. The public maps and sets can be
    // filled at any time, but the browser sees a change only when it next asks.
    explicit Album(std::vector<std::string> addresses) : addresses_(std::move(addresses)) {}

    std::size_t numberOfPhotosInPhotoBrowser(PBPhotoBrowser*) override { return addresses_.size(); }
    std::shared_ptr<PBPhoto> photoBrowserPhotoAtIndex(PBPhotoBrowser*, std::size_t index) override {
        // Counts each request for a full photo, so a test can tell a photo the browser kept from
        // one it dropped and asked for again. Thumbnail requests are not counted. The `contains`
        // check keeps `captions` free of empty entries for photos without a caption.
        ++asked[index];
        auto photo = photoAt(index);
        photo->setCaption(captions.contains(index) ? captions[index] : "");
        return photo;
    }
    bool photoBrowserHasThumbPhotos(PBPhotoBrowser*) override { return thumbnails; }
    std::shared_ptr<PBPhoto> photoBrowserThumbPhotoAtIndex(PBPhotoBrowser*, std::size_t index) override {
        return photoAt(index);
    }
    bool photoBrowserIsPhotoSelectedAtIndex(PBPhotoBrowser*, std::size_t index) override {
        return selected.contains(index);
    }
    void photoBrowserPhotoAtIndexSelectedChanged(PBPhotoBrowser*, std::size_t index, bool isSelected) override {
        if (isSelected) {
            selected.insert(index);
        } else {
            selected.erase(index);
        }
    }
    std::string photoBrowserSendOriginFileSize(PBPhotoBrowser*) override {
        // The size is made up from the number of selected photos, which lets a test read the
        // selection off the label: one selected photo gives "(1.0M)" and none gives "(0.0M)".
        return "(" + std::to_string(selected.size()) + ".0M)";
    }
    std::optional<std::string> photoBrowserOriginImageAddressPhotoAtIndex(PBPhotoBrowser*, std::size_t index) override {
        // No entry means the photo has no full-size address of its own. An entry is read when the
        // photo is saved, so tests may fill `origins` after the browser has opened without
        // reloading it.
        return origins.contains(index) ? std::optional(origins[index]) : std::nullopt;
    }
    bool photoBrowserNeedShowDownloadOriginImagePhotoAtIndex(PBPhotoBrowser*, std::size_t index) override {
        // This answer and the size text below come from the same map, so a photo that offers its
        // full size has a text to show with it, and one that doesn't gives an empty text.
        return fullSizes.contains(index);
    }
    std::string photoBrowserDownloadOriginImageFilePhotoAtIndex(PBPhotoBrowser*, std::size_t index) override {
        return fullSizes.contains(index) ? fullSizes[index] : "";
    }
    void photoBrowserDidFinishModalPresentation(PBPhotoBrowser*) override { ++finished; }
    void photoBrowserSendPhotoToChatAtIndex(PBPhotoBrowser*, std::size_t index) override { sentToChat.push_back(index); }

    // Whether a photo it gave out is still loading.
    bool anyLoading() const {
        // A photo that the browser has already let go of no longer locks and counts as not
        // loading, so waiting on this doesn't hang on a photo that was dropped while paging.
        return std::ranges::any_of(made_, [](const std::weak_ptr<PBPhoto>& made) {
            const auto photo = made.lock();
            return photo && photo->isLoading();
        });
    }

    std::map<std::size_t, int> asked;
    std::map<std::size_t, std::string> captions;
    std::map<std::size_t, std::string> origins;
    std::map<std::size_t, std::string> fullSizes;
    // Written by the browser through the selection callback and also directly by tests. After a
    // direct write the pages on show keep their old ticks until the test calls
    // `updateVisiblePageStates`.
    std::set<std::size_t> selected;
    std::vector<std::size_t> sentToChat;
    bool thumbnails = false;
    int finished = 0;

private:
    std::shared_ptr<PBPhoto> photoAt(std::size_t index) {
        // The order of the checks matters: web addresses come first, then album addresses with the
        // lower-case scheme, and whatever is left is taken as a file path. A missing file
        // therefore still gives a photo, and it fails only when it is loaded. The index is not
        // checked and must be below the count.
        const std::string& address = addresses_[index];
        std::shared_ptr<PBPhoto> photo = PBPhoto::isWebAddress(address) ? PBPhoto::photoWithURL(address)
                                         : address.starts_with("assets-library:")
                                             ? PBPhoto::photoWithAssetURL(address)
                                             : PBPhoto::photoWithFilePath(address);
        made_.push_back(photo);
        return photo;
    }

    std::vector<std::string> addresses_;
    // Weak on purpose: strong references would keep alive the photos the browser drops, along with
    // their decoded pictures. Entries are added for thumbnails too and are not removed, so an
    // expired one is simply skipped by `anyLoading`.
    std::vector<std::weak_ptr<PBPhoto>> made_;
};

// Writes a real PNG with a red and a blue half and returns its path. Despite the name, the folder
// is the caller's choice: tests also use it for a folder outside the home and for the album
// folder.
std::string homePictureFile(const std::filesystem::path& folder, const std::string& name, int width, int height) {
    const auto path = folder / name;
    testing::writeFile(path, ImageCodec::encodePNG(testing::redBlueBitmap(width, height)));
    return path.string();
}

// Each test opens a browser in a real window, drives it and waits for it to come to rest. Calling
// `open` or `show` again within a test replaces both the album and the browser, so pointers to
// pages, buttons or the toolbar taken before that must be fetched again.
class PhotoBrowserActionsTest : public WorldTest {
protected:
    // `count` pictures in the home, of which those in `missing` are not there.
    std::vector<std::string> homePictures(std::size_t count, std::set<std::size_t> missing = {}) {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string name = "photo" + std::to_string(i) + ".png";
            // A missing index still gets its path, which keeps the count and the positions intact:
            // with `count` 3 and `missing` {1}, the album has three photos and only the middle one
            // fails to load. The names depend on the index alone, so a second call writes over the
            // same files.
            paths.push_back(missing.contains(i) ? (home() / name).string() : homePictureFile(home(), name, 320, 480));
        }
        return paths;
    }
    static std::filesystem::path home() { return AppContext::current().home().tmp(); }

    // Opens a browser on `album`, configured by `configure`, and waits for its loads to end.
    void open(std::vector<std::string> addresses, const std::function<void(PBPhotoBrowser&)>& configure = {}) {
        show(std::move(addresses), configure);
        settle();
    }
    void show(std::vector<std::string> addresses, const std::function<void(PBPhotoBrowser&)>& configure = {}) {
        // The order here matters. The album gets its thumbnail setting before the browser can ask
        // for it, and `configure` runs before the browser goes into the window, so options such as
        // the first index or starting on the grid are in place when its views first appear.
        album = std::make_shared<Album>(std::move(addresses));
        album->thumbnails = withThumbnails;
        browser = std::make_shared<PBPhotoBrowser>(album);
        if (configure) {
            configure(*browser);
        }
        window->setRootViewController(std::make_shared<UINavigationController>(browser));
        window->makeKeyAndVisible();
        world.loop().pump();
    }
    // Lets the loads end: file reads run on the global queue and end on the main one, where an
    // ended load may start the next.
    void settle() {
        // Some tests settle without having opened a browser. With no album nothing counts as
        // loading, and the loop below then does a single turn of the main loop.
        const auto loading = [this] { return album && album->anyLoading(); };
        do {
            // `ASSERT_TRUE` returns from this helper when the wait times out, which also keeps the
            // loop from running on. It doesn't end the calling test, which goes on to its own
            // checks.
            ASSERT_TRUE(world.runUntil([&] { return !loading(); }));
            world.loop().pump();
        } while (loading());
    }
    // Looked up afresh on each call, because pages are reused: a pointer kept across a swipe may
    // by then show another photo. It is null when no page shows the current index, so tests check
    // it first where that could happen.
    PBZoomingScrollView* page() const { return browser->pageDisplayingPhotoAtIndex(browser->currentIndex()); }
    void swipeToNextPage() {
        // One step is the width of the paging view, not of the screen, since the view is 20 points
        // wider to make room for the gap. For a screen 320 points wide the step would be 340. This
        // moves the scroll view directly; `swipeWithFinger` goes through touches instead.
        const double width = browser->pagingScrollView()->bounds().size.width;
        browser->pagingScrollView()->dragTo(CGPointMake(browser->pagingScrollView()->contentOffset().x + width, 0));
        settle();
    }
    // A finger's swipe across the middle of the screen, towards the next photo or the previous.
    void swipeWithFinger(bool toNext) {
        const CGRect screen = window->bounds();
        const double middle = CGRectGetMidX(screen);
        const double y = CGRectGetMidY(screen);
        // The finger moves against the direction of paging: towards the next photo it goes from
        // 100 points right of the middle to 100 points left of it, a drag of 200 points.
        TouchScreen::current().drag(CGPointMake(toNext ? middle + 100 : middle - 100, y),
                                    CGPointMake(toNext ? middle - 100 : middle + 100, y));
        settle();
    }
    // A finger's tap in the middle of `view`.
    void tapOn(const UIView& view) {
        const CGSize size = view.bounds().size;
        // Touches are given in window coordinates, so the centre is converted first; a null target
        // view stands for the window. The touch lands on whatever lies there, so a covered or
        // hidden view would not get the tap.
        TouchScreen::current().tap(view.convertPointToView(CGPointMake(size.width / 2, size.height / 2), nullptr));
        // Timed effects follow the test clock and not real time, so they stay pending until it is
        // moved on.
        world.clock().advance(500ms);
    }
    std::string toast() const {
        // An empty string means that no toast is on show, so tests can use the same call to wait
        // for a toast and to check that there is none yet.
        const auto* shown = window->findViewOfType<ToastView>();
        return shown ? shown->message() : "";
    }
    static std::vector<std::filesystem::path> albumFiles() {
        std::vector<std::filesystem::path> files;
        // The iterator gives no fixed order, so tests look at the first file only after checking
        // that there is exactly one.
        for (const auto& entry : std::filesystem::directory_iterator(ALAssetsLibrary::albumFolder())) {
            files.push_back(entry.path());
        }
        return files;
    }
    void saveThroughShareSheet() {
        // Acts on the current photo and returns as soon as the button is tapped. The saving itself
        // goes on in the background, so callers have to wait for the toast or the file.
        browser->actionButton()->tap();
        ASSERT_TRUE(browser->shareSheet());
        browser->shareSheet()->tapButtonAtIndex(static_cast<std::size_t>(PBPhotoBrowser::ShareAction::SaveToAlbum));
    }

    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    // Copied into the album by `show`, so it has to be set before the browser is opened; a later
    // change has no effect on that album.
    bool withThumbnails = false;
    std::shared_ptr<Album> album;
    std::shared_ptr<PBPhotoBrowser> browser;
};

// The photo source.

TEST_F(PhotoBrowserActionsTest, APhotoLoadEndsWithOneBroadcastAfterTheCallReturned) {
    int ends = 0;
    // The observer is not bound to one photo and counts the ends of them all, which is why the
    // loop sets the counter back to zero and lets each case finish before the next one starts.
    const auto token = NotificationCenter::defaultCenter().addObserver(PBPhoto::kLoadingDidEndNotification,
                                                                       [&](const Notification&) { ++ends; });
    struct Case {
        std::string name;
        std::shared_ptr<PBPhoto> photo;
        bool getsPicture;
        bool async;  // a second call while it runs starts nothing
    };
    testing::TempDir elsewhere;
    const std::vector<Case> cases = {
        {"in memory", PBPhoto::photoWithImage(std::make_shared<UIImage>(testing::redBlueBitmap(8, 8))), true, false},
        {"file in the home", PBPhoto::photoWithFilePath(homePictureFile(home(), "a.png", 8, 8)), true, true},
        {"file outside the home", PBPhoto::photoWithFilePath(homePictureFile(elsewhere.path(), "b.png", 8, 8)), false,
         false},
        {"missing file", PBPhoto::photoWithFilePath((home() / "gone.png").string()), false, true},
        {"album, any case", PBPhoto::photoWithAssetURL("ASSETS-Library://asset/asset.PNG?id=album&ext=PNG"), true, true},
        {"no source", PBPhoto::photoWithURL(""), false, false},
        // Addresses from the service or a peer load from the web only.
        {"home file by address", PBPhoto::photoWithURL(homePictureFile(home(), "c.png", 8, 8)), false, false},
        {"file address", PBPhoto::photoWithURL("file://" + homePictureFile(home(), "d.png", 8, 8)), false, false},
        {"album address", PBPhoto::photoWithURL("assets-library://asset/asset.PNG?id=album&ext=PNG"), false, false},
        {"not an album", PBPhoto::photoWithAssetURL(homePictureFile(home(), "e.png", 8, 8)), false, false},
    };
    // The id and ext in the address name this file: id=album with ext=PNG means album.PNG. It has
    // to be there before the loads below, while the photos above could be made without it. The
    // mixed-case scheme in the address must still be recognised.
    homePictureFile(ALAssetsLibrary::albumFolder(), "album.PNG", 8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ends = 0;
        c.photo->loadUnderlyingImageAndNotify();
        if (c.async) {
            c.photo->loadUnderlyingImageAndNotify();  // a load is running: no second one
        }
        EXPECT_EQ(ends, 0) << "the end comes after the call returned";
        // Waits for the first end and then lets the main loop turn once more. A wrong second
        // broadcast would arrive in that extra turn; checking for exactly one right after the wait
        // could miss it.
        EXPECT_TRUE(world.runUntil([&] { return ends > 0; }));
        settle();
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(c.photo->underlyingImage() != nullptr, c.getsPicture);
        if (c.getsPicture) {
            // A photo that already has its picture must still broadcast, since a page that shows
            // it again waits for the end notification just like a first one. The total therefore
            // goes from 1 to 2.
            c.photo->loadUnderlyingImageAndNotify();  // loaded already: ends again at once
            settle();
            EXPECT_EQ(ends, 2);
        }
    }
}

// An album photo shows as the same file opened as a local file does: upright, and reduced to
// what the screen can show.
TEST_F(PhotoBrowserActionsTest, AnAlbumPhotoShowsUprightAndNoLargerThanTheScreen) {
    // The limits are in pixels, points times scale, and are compared as long and short side, so
    // the same check holds for pictures that end up upright and for those that end up lying.
    const CGSize points = UIScreen::mainScreen().bounds().size;
    const double pixels = UIScreen::mainScreen().scale();
    const double longSide = std::max(points.width, points.height) * pixels;
    const double shortSide = std::min(points.width, points.height) * pixels;
    // Red left, blue right as stored: where each lands says which way up the picture stands.
    const auto redAt = [](Bitmap bitmap, double x, double y) {
        // Positions are fractions of the width and height, so pictures of different sizes can be
        // compared at the same relative spot. 0.1 and 0.9 stay well away from the middle, where
        // scaling may blend red into blue.
        const std::uint8_t* pixel = bitmap.pixel(static_cast<int>(x * bitmap.width()), static_cast<int>(y * bitmap.height()));
        return pixel[0] > pixel[2];
    };
    // These are the eight orientation values a JPEG can carry. Values 5 to 8 include a quarter
    // turn, so a stored 1600 x 1200 picture then stands 1200 wide and 1600 high.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string name = "turned" + std::to_string(orientation) + ".JPG";
        const auto file = ALAssetsLibrary::albumFolder() / name;
        testing::writeFile(file, testing::jpegWithOrientation(testing::redBlueBitmap(1600, 1200), orientation));
        // The same file opened directly is the reference for the proportions and for where the
        // colours land, so the test needs no table of expected results for each orientation.
        const std::shared_ptr<UIImage> local = UIImage::imageWithContentsOfFile(file);
        ASSERT_TRUE(local);

        open({*ALAssetsLibrary::assetURLForFileName(name)});
        ASSERT_TRUE(world.runUntil([&] { return page()->photoImageView()->image() != nullptr; }));
        const std::shared_ptr<UIImage> shown = page()->photoImageView()->image();
        const CGSize size = shown->size();
        const CGSize whole = local->size();
        // The 4:3 shape is kept, so 1600 x 1200 comes down to 1000 x 750, or 750 x 1000 after a
        // quarter turn. Both sides are then held against the screen's limits.
        EXPECT_EQ(std::max(size.width, size.height), 1000);
        EXPECT_LE(std::max(size.width, size.height), longSide);
        EXPECT_LE(std::min(size.width, size.height), shortSide);
        EXPECT_NEAR(size.width / size.height, whole.width / whole.height, 0.01);
        for (const auto& [x, y] : {std::pair{0.1, 0.1}, std::pair{0.9, 0.1}, std::pair{0.1, 0.9}, std::pair{0.9, 0.9}}) {
            EXPECT_EQ(redAt(shown->uprightBitmap(), x, y), redAt(local->uprightBitmap(), x, y)) << x << ", " << y;
        }
    }
}

// Paging.

TEST_F(PhotoBrowserActionsTest, TheTitleCountsThePhotosAndTheIndexStaysWithinThem) {
    // The index counts from 0 and the title from 1, so index 2 reads "3 of 9". An index past the
    // end is brought back to the last photo: 12 becomes 8, shown as "9 of 9". A single photo gets
    // no count at all.
    open(homePictures(9), [](PBPhotoBrowser& b) { b.setCurrentPhotoIndex(2); });
    EXPECT_EQ(browser->title(), "3 of 9");
    browser->setCurrentPhotoIndex(12);
    EXPECT_EQ(browser->currentIndex(), 8u);
    EXPECT_EQ(browser->title(), "9 of 9");

    open(homePictures(1));
    EXPECT_EQ(browser->title(), "");
}

TEST_F(PhotoBrowserActionsTest, PagingHoldsOnlyTheCurrentPhotoAndItsNeighbours) {
    open(homePictures(9), [](PBPhotoBrowser& b) { b.setCurrentPhotoIndex(4); });
    swipeToNextPage();
    ASSERT_EQ(browser->currentIndex(), 5u);
    // After the swipe from 4 to 5, the photos at 4, 5 and 6 must be held. Photo 3, a neighbour of
    // the first position, must have been dropped, which the second half relies on to see it asked
    // for again.
    std::vector<std::size_t> held;
    for (std::size_t i = 0; i < 9; ++i) {
        if (browser->holdsPhotoAtIndex(i)) {
            held.push_back(i);
        }
    }
    EXPECT_EQ(held, (std::vector<std::size_t>{4, 5, 6}));
    const int askedBefore = album->asked[3];
    browser->setCurrentPhotoIndex(3);
    settle();
    EXPECT_EQ(album->asked[3], askedBefore + 1) << "a dropped photo is asked for again";
    ASSERT_TRUE(page()->photoImageView()->image());
}

TEST_F(PhotoBrowserActionsTest, APhotoThatFailsShowsTheErrorPictureAndPagingGoesOn) {
    open(homePictures(3, {1}));
    swipeToNextPage();
    ASSERT_EQ(browser->currentIndex(), 1u);
    ASSERT_TRUE(page()->loadingError());
    EXPECT_EQ(page()->loadingError()->image()->name(), PBZoomingScrollView::kErrorImageName);
    EXPECT_TRUE(page()->loadingIndicator()->isHidden());
    EXPECT_FALSE(page()->photoImageView()->image());
    const CGSize error = page()->loadingError()->frame().size;
    const CGSize shown = page()->bounds().size;
    // The error picture is centred and rounded down to whole points, so with an odd remainder it
    // stands half a point nearer the top left: 55 points of free space give an origin of 27.
    EXPECT_EQ(page()->loadingError()->frame().origin, CGPointMake(std::floor((shown.width - error.width) / 2),
                                                                  std::floor((shown.height - error.height) / 2)));
    // Without a picture there is nothing to share, so the button goes off here and must come back
    // on the next photo, which did load.
    EXPECT_FALSE(browser->actionButton()->isEnabled());
    testing::saveScreenshot(*window, "failed");

    swipeToNextPage();
    EXPECT_EQ(browser->currentIndex(), 2u);
    ASSERT_TRUE(page()->photoImageView()->image());
    EXPECT_TRUE(browser->actionButton()->isEnabled());
}

// Pages stand as wide as the screen with 20 points between two photos, and a page that leaves
// serves the next photo that comes.
TEST_F(PhotoBrowserActionsTest, PagesStandAGapApartAndPagesThatLeaveServeTheNextPhotos) {
    open(homePictures(9), [](PBPhotoBrowser& b) { b.setDisplaySelectionButtons(true); });
    const CGSize screen = window->bounds().size;
    // The paging view sticks out 10 points on either side of the screen, and each page is inset by
    // 10 within its slot. Two neighbouring pages are thus 20 points apart, while a page at rest
    // exactly fills the screen.
    EXPECT_EQ(browser->pagingScrollView()->frame(), CGRectMake(-10, 0, screen.width + 20, screen.height));
    EXPECT_EQ(browser->pagingScrollView()->contentSize().width, 9 * (screen.width + 20));
    EXPECT_EQ(page()->frame(), CGRectMake(10, 0, screen.width, screen.height));
    EXPECT_EQ(CGRectGetMaxX(page()->selectedButton()->frame()), CGRectGetMaxX(page()->frame()) - 20);
    // Moved by 100 points, part of the second slot comes into view and needs a page. Its left edge
    // is one slot plus the inset: (width + 20) + 10, hence width + 30.
    browser->pagingScrollView()->setContentOffset(CGPointMake(100, 0));
    ASSERT_NE(browser->pageDisplayingPhotoAtIndex(1), nullptr) << "the next photo's page while moving";
    EXPECT_EQ(browser->pageDisplayingPhotoAtIndex(1)->frame().origin.x, screen.width + 30);
    browser->pagingScrollView()->setContentOffset(CGPointMake(0, 0));
    EXPECT_EQ(browser->pageDisplayingPhotoAtIndex(1), nullptr) << "one page at rest";

    // Collects the distinct page objects seen while paging. If pages were made anew for each
    // photo, the set would grow with the swipes; with reuse it stays at four or fewer although
    // eight photos are passed.
    std::set<const PBZoomingScrollView*> made = {page()};
    const PBZoomingScrollView* first = page();
    swipeWithFinger(true);
    swipeWithFinger(true);
    ASSERT_EQ(browser->currentIndex(), 2u);
    EXPECT_EQ(browser->pageDisplayingPhotoAtIndex(2), first) << "the first photo's page shows the third";
    EXPECT_EQ(first->index(), 2u);
    EXPECT_EQ(first->photo(), browser->photoAtIndex(2));
    for (int swipe = 0; swipe < 5; ++swipe) {
        swipeWithFinger(true);
        // All indexes are searched and not just the current one, so that a page still showing a
        // neighbour is counted too. Five swipes from photo 2 end on photo 7.
        for (std::size_t index = 0; index < 9; ++index) {
            if (const PBZoomingScrollView* shown = browser->pageDisplayingPhotoAtIndex(index)) {
                made.insert(shown);
            }
        }
    }
    EXPECT_EQ(browser->currentIndex(), 7u);
    EXPECT_LE(made.size(), 4u) << "two on show while moving and two put aside";
    EXPECT_EQ(browser->pagingScrollView()->contentOffset().x, 7 * (screen.width + 20));
    ASSERT_TRUE(page()->photoImageView()->image());
    EXPECT_FALSE(page()->loadingError());
}

// The bars fade over 0.35 s, the toolbar sliding 20 points down, and a tap brings them back.
TEST_F(PhotoBrowserActionsTest, TheBarsFadeOverAThirdOfASecondAsTheToolbarSlidesDown) {
    open(homePictures(2));
    const CGRect shown = browser->toolbar()->frame();
    UIViewAnimator& animator = UIViewAnimator::current();
    const std::size_t before = animator.animationCount();
    // The hiding starts between 4.9 and 5.1 seconds, so at most 0.2 of the fade's 0.35 seconds
    // have passed here. The toolbar's frame must nevertheless already read its end position, 20
    // points lower.
    world.clock().advance(5100ms);
    ASSERT_TRUE(browser->areControlsHidden());
    EXPECT_GT(animator.animationCount(), before);
    EXPECT_DOUBLE_EQ(animator.lastDuration(), 0.35);
    EXPECT_EQ(browser->toolbar()->frame(), CGRectMake(shown.origin.x, shown.origin.y + 20, shown.size.width, shown.size.height));

    TouchScreen::current().tap(CGPointMake(CGRectGetMidX(window->bounds()), CGRectGetMidY(window->bounds())));
    world.clock().advance(500ms);
    EXPECT_FALSE(browser->areControlsHidden());
    EXPECT_DOUBLE_EQ(animator.lastDuration(), 0.35);
    EXPECT_EQ(browser->toolbar()->frame(), shown);
    EXPECT_EQ(browser->toolbar()->alpha(), 1);
}

// The full-size button tells of the photo on show, whichever page came last, also after a
// swipe.
TEST_F(PhotoBrowserActionsTest, TheFullSizeButtonFollowsThePhotoOnShow) {
    open(homePictures(2), [](PBPhotoBrowser& b) { b.setDisplayDownloadOriginImageButtons(true); });
    // Opening makes a new album, so the sizes can be filled in only afterwards. The browser has
    // already asked by then, and `reloadData` makes it ask again. Only photo 0 offers a full size.
    album->fullSizes = {{0, "(2.0M)"}};
    browser->reloadData();
    settle();
    UIButton* button = browser->downloadOriginImageView();
    ASSERT_TRUE(button);
    const struct {
        const char* what;
        bool toNext;
        std::size_t index;
        bool shows;
    } steps[] = {{"on to the second", true, 1, false}, {"back to the first", false, 0, true}};
    EXPECT_FALSE(button->isHidden()) << "the first photo offers its full size, the second's page came after";
    EXPECT_EQ(browser->downloadOriginImageFileSizeLable()->text(), "GLOBAL_DOWNLOAD_ORIGIN_SIZE(2.0M)");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        swipeWithFinger(step.toNext);
        ASSERT_EQ(browser->currentIndex(), step.index);
        EXPECT_EQ(button->isHidden(), !step.shows);
        EXPECT_EQ(browser->downloadOriginImageFileSizeLable()->text(),
                  std::string("GLOBAL_DOWNLOAD_ORIGIN_SIZE") + (step.shows ? "(2.0M)" : ""));
    }
}

// The arrows.

TEST_F(PhotoBrowserActionsTest, TheArrowsPageThroughThePhotosAndStopAtTheEnds) {
    open(homePictures(3), [](PBPhotoBrowser& b) { b.setDisplayNavArrows(true); });
    UIButton* previous = browser->previousButton();
    UIButton* next = browser->nextButton();
    ASSERT_TRUE(previous && next);
    ASSERT_FALSE(previous->isHidden());
    // Equal spaces (in whole points) from the toolbar's left inset to the share button.
    const double space = next->frame().origin.x - CGRectGetMaxX(previous->frame());
    EXPECT_GT(space, 40);
    EXPECT_EQ(previous->frame().origin.x, 5 + space);
    EXPECT_NEAR(browser->actionButton()->frame().origin.x - CGRectGetMaxX(next->frame()), space, 2);

    struct Step {
        const char* what;
        UIButton* tapped;
        std::size_t index;
        bool previousEnabled;
        bool nextEnabled;
    };
    // The steps build on each other, each starting from the photo where the one before ended. The
    // first taps nothing and checks the opening state; a tap on an arrow at its end must leave the
    // index and the offset as they are.
    const std::vector<Step> steps = {
        {"the first photo", nullptr, 0, false, true},
        {"back at the first", previous, 0, false, true},
        {"on", next, 1, true, true},
        {"on to the last", next, 2, true, false},
        {"on at the last", next, 2, true, false},
        {"back", previous, 1, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.tapped) {
            tapOn(*step.tapped);
            settle();
        }
        EXPECT_EQ(browser->currentIndex(), step.index);
        EXPECT_EQ(browser->title(), std::to_string(step.index + 1) + " of 3");
        EXPECT_EQ(browser->pagingScrollView()->contentOffset().x,
                  static_cast<double>(step.index) * browser->pagingScrollView()->bounds().size.width);
        EXPECT_EQ(previous->isEnabled(), step.previousEnabled);
        EXPECT_EQ(next->isEnabled(), step.nextEnabled);
    }
    ASSERT_TRUE(page()->photoImageView()->image());
    testing::saveScreenshot(*window, "arrows");

    open(homePictures(1), [](PBPhotoBrowser& b) { b.setDisplayNavArrows(true); });
    EXPECT_TRUE(browser->previousButton()->isHidden()) << "one photo has no arrows";
    EXPECT_TRUE(browser->nextButton()->isHidden());
    // With one photo the arrows are out, and with the action button off as well the toolbar has no
    // items left and must not be in any view.
    open(homePictures(1), [](PBPhotoBrowser& b) {
        b.setDisplayNavArrows(true);
        b.setDisplayActionButton(false);
    });
    EXPECT_FALSE(browser->toolbar()->superview()) << "a toolbar without items is not shown";
}

// A swipe up or down is Done, unless the opener turned that off; a sideways one pages.
TEST_F(PhotoBrowserActionsTest, ASwipeUpOrDownActsAsDoneAndASidewaysOnePages) {
    struct Case {
        bool enabled;
        CGPoint to;
        int finished;
        std::size_t index;
    };
    const CGRect screen = window->bounds();
    const CGPoint middle = CGPointMake(CGRectGetMidX(screen), CGRectGetMidY(screen));
    // Vertical drags count as Done only when the option is on, and leave the index alone. The last
    // case makes the same upward drag as the first with the option off, and nothing may happen: no
    // Done and no paging.
    const Case cases[] = {
        {true, CGPointMake(middle.x, middle.y - 200), 1, 0},
        {true, CGPointMake(middle.x, middle.y + 200), 1, 0},
        {true, CGPointMake(middle.x - 200, middle.y), 0, 1},
        {false, CGPointMake(middle.x, middle.y - 200), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.y);
        // Each case opens a new browser on a new album, so `finished` and the index start again
        // from zero.
        open(homePictures(2), [&](PBPhotoBrowser& b) { b.setEnableSwipeToDismiss(c.enabled); });
        TouchScreen::current().drag(middle, c.to);
        settle();
        EXPECT_EQ(album->finished, c.finished);
        EXPECT_EQ(browser->currentIndex(), c.index);
    }
}

// Turning the phone.

TEST_F(PhotoBrowserActionsTest, TurningThePhoneKeepsThePhotoAndLaysItOutForTheNewSize) {
    open(homePictures(9), [](PBPhotoBrowser& b) {
        b.setCurrentPhotoIndex(4);
        b.setDisplayNavArrows(true);
    });
    const CGSize portrait = UIScreen::mainScreen().bounds().size;
    const CGSize landscape = CGSizeMake(portrait.height, portrait.width);
    struct Turn {
        UIInterfaceOrientation orientation;
        std::size_t index;  // made current before the turn
        CGSize page;
        double toolbarHeight;
        double minimumZoom;  // of a 320 x 480 photo
        double zoom;
    };
    // In landscape the height limits a 320 x 480 photo: on a 667 x 375 page the ratios would be
    // 667 / 320 = 2.08 and 375 / 480 = 0.78, and the smaller is used. In portrait the minimum
    // stops at 1, and the photo opens at the ratio of the heights. The second turn keeps the
    // page's size, so it checks a half turn with another photo.
    const Turn turns[] = {
        {UIInterfaceOrientation::LandscapeLeft, 4, landscape, 32, landscape.height / 480, landscape.height / 480},
        {UIInterfaceOrientation::LandscapeRight, 7, landscape, 32, landscape.height / 480, landscape.height / 480},
        // Shaped almost like the page: it fills it.
        {UIInterfaceOrientation::Portrait, 7, portrait, 44, 1, portrait.height / 480},
        {UIInterfaceOrientation::LandscapeLeft, 8, landscape, 32, landscape.height / 480, landscape.height / 480},
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.index);
        browser->setCurrentPhotoIndex(turn.index);
        settle();
        InterfaceRotation::rotateTo(turn.orientation);
        settle();
        EXPECT_EQ(browser->currentIndex(), turn.index);
        EXPECT_EQ(window->bounds().size, turn.page);
        ASSERT_TRUE(page());
        // The slot's width changes with the turn, so the offset of the current photo has to be
        // worked out anew. The old offset would show a different photo or a place between two.
        const double pagingWidth = turn.page.width + 20;
        EXPECT_EQ(page()->frame(), CGRectMake(static_cast<double>(turn.index) * pagingWidth + 10, 0, turn.page.width,
                                              turn.page.height));
        EXPECT_EQ(browser->pagingScrollView()->contentOffset().x, static_cast<double>(turn.index) * pagingWidth);
        EXPECT_DOUBLE_EQ(page()->minimumZoomScale(), turn.minimumZoom);
        EXPECT_DOUBLE_EQ(page()->zoomScale(), turn.zoom);
        EXPECT_EQ(browser->toolbar()->frame(),
                  CGRectMake(0, turn.page.height - turn.toolbarHeight, turn.page.width, turn.toolbarHeight));
        EXPECT_EQ(browser->nextButton()->frame().size.height, turn.toolbarHeight);
        EXPECT_LT(CGRectGetMaxX(browser->nextButton()->frame()), browser->actionButton()->frame().origin.x);
        EXPECT_EQ(browser->navigationController()->navigationBar().frame().size.width, turn.page.width);
    }
    testing::saveScreenshot(*window, "landscape");
}

// The download's progress.

TEST_F(PhotoBrowserActionsTest, APageFillsItsRingAsThePictureDownloadsThenShowsIt) {
    testing::FakeServer server;
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(testing::redBlueBitmap(320, 480));
    testing::FakeResponse answer;
    answer.body.assign(png.begin(), png.end());
    answer.contentType = "image/png";
    // The server stops after half of the body, which holds the download at a known point so the
    // ring can be checked without racing the transfer.
    answer.heldAfterBytes = png.size() / 2;
    server.route("GET", "/photo.png", answer);
    // Uses `show` and not `open`: `open` would wait for the load to end, which can't happen until
    // the server is released.
    show({server.baseURL() + "/photo.png"});
    CircularProgressView* ring = page()->loadingIndicator();
    // The cast to float is needed for an exact comparison: the progress is kept at that precision,
    // and a half worked out only in double could differ in its last digits when the size is odd.
    const double half = static_cast<float>(static_cast<double>(png.size() / 2) / static_cast<double>(png.size()));
    ASSERT_TRUE(world.runUntil([&] { return ring->progress() == half; })) << ring->progress();
    EXPECT_FALSE(ring->isHidden());
    EXPECT_FALSE(page()->photoImageView()->image());
    testing::saveScreenshot(*window, "downloading");

    server.release();
    ASSERT_TRUE(world.runUntil([&] { return page()->photoImageView()->image() != nullptr; }));
    EXPECT_TRUE(ring->isHidden());
    EXPECT_EQ(page()->photoImageView()->image()->size(), CGSizeMake(320, 480));
}

TEST_F(PhotoBrowserActionsTest, AMemoryWarningDropsEveryPictureButTheCurrentOne) {
    // Starts on the middle photo so that it has a loaded neighbour on both sides. The checks
    // follow the notification directly, without turning the main loop, so the pictures must go
    // within the call.
    open(homePictures(3), [](PBPhotoBrowser& b) { b.setCurrentPhotoIndex(1); });
    for (std::size_t index : {0u, 1u, 2u}) {
        ASSERT_TRUE(browser->photoAtIndex(index)->underlyingImage()) << index << " is loaded next to the current";
    }
    NotificationCenter::defaultCenter().post(UIApplicationDidReceiveMemoryWarningNotification);
    EXPECT_FALSE(browser->photoAtIndex(0)->underlyingImage());
    EXPECT_TRUE(browser->photoAtIndex(1)->underlyingImage());
    EXPECT_FALSE(browser->photoAtIndex(2)->underlyingImage());
}

// The bars.

TEST_F(PhotoBrowserActionsTest, TheBarsHideAfterFiveSecondsUnlessAlwaysShown) {
    for (const bool always : {false, true}) {
        SCOPED_TRACE(always);
        open(homePictures(2), [&](PBPhotoBrowser& b) { b.setAlwaysShowControls(always); });
        // Brackets the five seconds from both sides: at 4.9 seconds the bars must still be there,
        // and 0.2 seconds later, at 5.1, they must be gone unless they are always shown.
        world.clock().advance(4900ms);
        EXPECT_FALSE(browser->areControlsHidden());
        world.clock().advance(200ms);
        EXPECT_EQ(browser->areControlsHidden(), !always);
        EXPECT_EQ(browser->navigationController()->isNavigationBarHidden(), !always);
    }
}

// A browser at the root of its stack has Done and its own bar; one pushed onto a stack goes
// back, and gives the stack its bar and the screen below its back item once it is popped.
TEST_F(PhotoBrowserActionsTest, APushedBrowserShowsItsOwnBarAndGivesTheStackItsLookBack) {
    open(homePictures(1));
    EXPECT_TRUE(browser->doneButton());
    EXPECT_EQ(browser->navigationController()->navigationBar().barStyle(), UIBarStyle::Black);

    struct Case {
        const char* name;
        bool barHidden;
        std::optional<std::string> backTitle;
    };
    const Case cases[] = {
        {"a shown bar, a screen below without a back item", false, std::nullopt},
        {"a hidden bar, a screen below with its own back item", true, "Back"},
    };
    // The stack's look is given values that differ from the browser's own in each setting, so that
    // one which isn't replaced on the way in, or isn't given back on the way out, shows up in the
    // checks.
    const UIColor green = UIColor::fromRGB(46, 183, 144);
    const auto background = std::make_shared<UIImage>(testing::redBlueBitmap(4, 4));
    UIApplication& application = UIApplication::sharedApplication();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto below = std::make_shared<UIViewController>();
        below->setTitle("Post");
        const auto ownBack =
            c.backTitle ? std::make_shared<UIBarButtonItem>(*c.backTitle, UIBarButtonItemStyle::Plain, nullptr) : nullptr;
        below->navigationItem().backBarButtonItem = ownBack;
        auto stack = std::make_shared<UINavigationController>(below);
        UINavigationBar& bar = stack->navigationBar();
        bar.setBarTintColor(green);
        bar.setTintColor(UIColor::redColor());
        bar.setTranslucent(false);
        bar.setBackgroundImage(background, UIBarMetrics::Default);
        bar.setBackgroundImage(background, UIBarMetrics::LandscapePhone);
        stack->setNavigationBarHidden(c.barHidden, false);
        window->setRootViewController(stack);
        // The style has to be set before the push, because what the browser finds when it appears
        // is what it must give back when it is popped.
        application.setStatusBarStyle(UIStatusBarStyle::LightContent);
        album = std::make_shared<Album>(homePictures(2));
        browser = std::make_shared<PBPhotoBrowser>(album);
        stack->pushViewController(browser, false);
        settle();

        EXPECT_FALSE(stack->isNavigationBarHidden());
        EXPECT_EQ(bar.barStyle(), UIBarStyle::Black);
        EXPECT_TRUE(bar.isTranslucent());
        EXPECT_EQ(bar.barTintColor(), std::nullopt);
        EXPECT_EQ(bar.tintColor(), UIColor::whiteColor());
        EXPECT_FALSE(bar.backgroundImageForBarMetrics(UIBarMetrics::Default));
        EXPECT_FALSE(bar.backgroundImageForBarMetrics(UIBarMetrics::LandscapePhone));
        EXPECT_EQ(application.statusBarStyle(), UIStatusBarStyle::Default);
        EXPECT_FALSE(browser->doneButton());
        ASSERT_TRUE(below->navigationItem().backBarButtonItem);
        // The screen below gets a different back item while the browser is on the stack, but with
        // the title the user would expect: its own item's title, or the screen's title "Post" when
        // it has none. The original item, or none, must be back after the pop.
        EXPECT_NE(below->navigationItem().backBarButtonItem, ownBack);
        EXPECT_EQ(below->navigationItem().backBarButtonItem->title(), c.backTitle.value_or("Post"));

        // Back from a screen above, the browser's own look is not taken for the stack's.
        stack->pushViewController(std::make_shared<UIViewController>(), false);
        stack->popViewControllerAnimated(false);
        world.clock().advance(5100ms);
        EXPECT_TRUE(stack->isNavigationBarHidden()) << "the bars hid";

        stack->popViewControllerAnimated(false);
        world.loop().pump();
        // The bar was hidden by the timer just before the pop, so this must follow the state from
        // before the push and not the latest one: in the first case the bar has to come back.
        EXPECT_EQ(stack->isNavigationBarHidden(), c.barHidden);
        EXPECT_EQ(bar.barStyle(), UIBarStyle::Default);
        EXPECT_FALSE(bar.isTranslucent());
        EXPECT_EQ(bar.barTintColor(), green);
        EXPECT_EQ(bar.tintColor(), UIColor::redColor());
        EXPECT_EQ(bar.backgroundImageForBarMetrics(UIBarMetrics::Default), background);
        EXPECT_EQ(bar.backgroundImageForBarMetrics(UIBarMetrics::LandscapePhone), background);
        EXPECT_EQ(below->navigationItem().backBarButtonItem, ownBack);
        EXPECT_EQ(application.statusBarStyle(), UIStatusBarStyle::LightContent);
    }
}

// Selection and the send-full-size toggle.

TEST_F(PhotoBrowserActionsTest, PageTicksMirrorTheSelectionAndTheToggleShowsItsSize) {
    open(homePictures(3), [](PBPhotoBrowser& b) {
        b.setDisplaySelectionButtons(true);
        b.setDisplaySendOriginButtons(true);
    });
    // The selection is changed behind the browser's back, so the ticks have to be refreshed by
    // hand; changes made by tapping reach the album through its callback.
    album->selected = {0};
    browser->updateVisiblePageStates();
    UIButton* tick = page()->selectedButton();
    ASSERT_TRUE(tick);
    EXPECT_TRUE(tick->isSelected());
    EXPECT_EQ(tick->frame().size, UIImage::imageNamed("PBPhotoBrowser.bundle/images/ImageSelectedOff.png")->size());
    EXPECT_EQ(tick->frame().origin.x + tick->frame().size.width, page()->frame().origin.x + page()->frame().size.width - 20);

    struct Step {
        const char* what;
        std::function<void()> act;
        bool toggleOn;
        std::set<std::size_t> selection;
        std::string label;
    };
    // The steps run in order on one browser, so each row holds the state after all taps so far.
    // The size is part of the label only while the toggle is on, and it must follow each tick:
    // (1.0M), then (0.0M), then (1.0M) again.
    const std::vector<Step> steps = {
        {"the toggle off", [] {}, false, {0}, "GLOBAL_SEND_ORIGIN"},
        {"the toggle on", [&] { tapOn(*browser->sendOriginView()); }, true, {0}, "GLOBAL_SEND_ORIGIN(1.0M)"},
        {"a tick off", [&] { tapOn(*tick); }, true, {}, "GLOBAL_SEND_ORIGIN(0.0M)"},
        {"a tick on", [&] { tapOn(*tick); }, true, {0}, "GLOBAL_SEND_ORIGIN(1.0M)"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(browser->needSendOriginImage(), step.toggleOn);
        EXPECT_EQ(album->selected, step.selection);
        EXPECT_EQ(browser->sendOriginImageLable()->text(), step.label);
        EXPECT_EQ(browser->sendOriginImageView()->image()->name(),
                  step.toggleOn ? "btn_sel_select" : "btn_sel_default_no_mark");
        EXPECT_EQ(browser->sendOriginImageLable()->textColor(),
                  step.toggleOn ? UIColor::whiteColor() : UIColor::darkGrayColor());
    }
    testing::saveScreenshot(*window, "selecting");

    // With the selection buttons off the browser must report a photo as not selected even though
    // the album says it is, and pages have no tick.
    open(homePictures(3), [](PBPhotoBrowser& b) { b.setDisplaySelectionButtons(false); });
    album->selected = {0, 1, 2};
    EXPECT_FALSE(browser->photoIsSelectedAtIndex(0));
    EXPECT_FALSE(page()->selectedButton());
}

// The share sheet's full-size actions.

TEST_F(PhotoBrowserActionsTest, SavingAFilePhotoWritesAPictureIntoTheAlbum) {
    open(homePictures(2));
    album->captions[0] = "caption";
    saveThroughShareSheet();
    // Checked before the main loop has turned again, so a toast here would mean that the save was
    // finished within the tap.
    EXPECT_EQ(toast(), "") << "the picture is written off the main thread";
    ASSERT_TRUE(world.runUntil([&] { return !toast().empty(); }));
    const auto files = albumFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".png");
    const auto saved = UIImage::imageWithContentsOfFile(files[0]);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), CGSizeMake(320, 480));
    EXPECT_EQ(toast(), "PHOTO_BROWSER_SAVED");
    EXPECT_FALSE(browser->shareSheet());
}

// The picture is read, decoded and written on another queue; a saver gone meanwhile calls
// nothing, though the picture still lands in the album.
TEST_F(PhotoBrowserActionsTest, ASaverGoneWhileItsPictureIsWrittenCallsNothing) {
    const std::string file = homePictures(1)[0];
    const auto photo = std::make_shared<UIImage>(testing::redBlueBitmap(64, 48));
    for (const std::string& address : {file, std::string()}) {
        SCOPED_TRACE(address.empty() ? "the picture at hand" : "a file of the home");
        // The file from the first pass is still in the album during the second, so the wait is for
        // one more file than before and not for a fixed number.
        const std::size_t before = albumFiles().size();
        auto saver = std::make_unique<PBPhotoAlbumSaver>();
        int ends = 0;
        saver->save(address, photo, [&](bool) { ++ends; });
        EXPECT_EQ(ends, 0) << "not within the call";
        // Destroyed right after the save began, while the result is still to come. The later wait
        // for the file shows that the writing went through, and settling gives a stray callback
        // its chance to run before the counter is checked.
        saver.reset();
        ASSERT_TRUE(world.runUntil([&] { return albumFiles().size() == before + 1; }));
        settle();
        EXPECT_EQ(ends, 0);
    }
}

TEST_F(PhotoBrowserActionsTest, AFullSizePictureIsDownloadedOnceBoundedAndSavedUnderANewName) {
    testing::FakeServer server;
    server.route("GET", "/photos/holiday.png", testing::pictureAnswer(400, 300));
    server.route("GET", "/huge.png", [] {
        testing::FakeResponse answer;
        // One byte more than the downloader accepts, so this checks the limit at its very edge.
        // The JSON answer further down is small enough but can't be decoded as a picture.
        answer.body.assign(FileDownloader::kMaxBytes + 1, 'x');
        answer.contentType = "image/png";
        return answer;
    }());
    server.route("GET", "/text.png", testing::FakeResponse::json(R"({"not":"a picture"})"));
    open(homePictures(3));
    album->origins = {{0, server.baseURL() + "/photos/holiday.png"},
                      {1, server.baseURL() + "/huge.png"},
                      {2, server.baseURL() + "/text.png"}};

    saveThroughShareSheet();
    saveThroughShareSheet();  // while the first download runs
    // Waits for both the file and the toast, as the file can be in the folder before the main loop
    // has been told. Three saves in all must make only one request: the second comes during the
    // download and the third after it.
    ASSERT_TRUE(world.runUntil([&] { return albumFiles().size() == 1 && !toast().empty(); }));
    saveThroughShareSheet();  // saved already
    settle();
    EXPECT_EQ(server.requestCount(), 1u);
    const auto files = albumFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].parent_path(), ALAssetsLibrary::albumFolder());
    EXPECT_NE(files[0].filename(), "holiday.png");
    EXPECT_EQ(files[0].stem().string().size(), 36u) << "a new unique name";
    EXPECT_EQ(files[0].extension(), ".png");
    EXPECT_EQ(UIImage::imageWithContentsOfFile(files[0])->size(), CGSizeMake(400, 300));

    world.clock().advance(3s);  // the toast goes
    for (const std::size_t index : {1u, 2u}) {
        SCOPED_TRACE(index);
        swipeToNextPage();
        saveThroughShareSheet();
        // The toast of the previous failure has the same text, so the clock is moved on at the end
        // of each pass; otherwise this wait could be met by the old toast before the second
        // download had failed.
        ASSERT_TRUE(world.runUntil([&] { return toast() == "PHOTO_BROWSER_SAVE_FAILED"; }));
        EXPECT_EQ(albumFiles().size(), 1u);
        for (const auto& entry : std::filesystem::directory_iterator(home())) {
            EXPECT_NE(entry.path().extension(), ".download") << "no partial file is left";
        }
        world.clock().advance(3s);  // the toast goes
    }
}

TEST_F(PhotoBrowserActionsTest, TheShareSheetMailsThePictureOrAsksForTheChat) {
    open(homePictures(2));
    album->captions[0] = "sunset";
    // The caption was added after the photo had been handed out, so the photos have to be asked
    // for again before the mail can carry it.
    browser->reloadData();
    settle();

    browser->actionButton()->tap();
    browser->shareSheet()->tapButtonAtIndex(static_cast<std::size_t>(PBPhotoBrowser::ShareAction::SendByMail));
    EXPECT_EQ(toast(), "PHOTO_BROWSER_NO_MAIL");
    EXPECT_TRUE(MailService::sharedInstance().recentMails().empty());

    // Lets the "no mail" toast go before trying again with mail turned on. The first attempt must
    // not have left a mail behind, so exactly one is expected afterwards.
    world.clock().advance(3s);
    MailService::sharedInstance().setCanSendMail(true);
    browser->actionButton()->tap();
    browser->shareSheet()->tapButtonAtIndex(static_cast<std::size_t>(PBPhotoBrowser::ShareAction::SendByMail));
    ASSERT_EQ(MailService::sharedInstance().recentMails().size(), 1u);
    const MailService::Mail& mail = MailService::sharedInstance().recentMails().front();
    EXPECT_EQ(mail.body, "sunset");
    ASSERT_EQ(mail.attachments.size(), 1u);
    EXPECT_EQ(mail.attachments[0].mimeType, "image/jpeg");
    const auto decoded = ImageCodec::decode(mail.attachments[0].data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 320) << "the picture shown";

    // Moves off the first photo before sending, since index 0 could not be told from an index that
    // was never set.
    browser->gotoNextPage();
    settle();
    browser->actionButton()->tap();
    browser->shareSheet()->tapButtonAtIndex(static_cast<std::size_t>(PBPhotoBrowser::ShareAction::SendToChat));
    EXPECT_EQ(album->sentToChat, (std::vector<std::size_t>{1})) << "the opener sends the current photo";
}

TEST_F(PhotoBrowserActionsTest, AShareSheetLeftOpenBringsTheOverlayWhichGoesWithIt) {
    open(homePictures(2));
    browser->actionButton()->tap();
    testing::saveScreenshot(*window, "share-sheet");
    // The overlay must come about two seconds after the sheet opens: not yet at 1.9 seconds, but
    // there at 2.1.
    world.clock().advance(1900ms);
    EXPECT_FALSE(browser->progressHUD());
    world.clock().advance(200ms);
    ASSERT_TRUE(browser->progressHUD());
    EXPECT_TRUE(browser->progressHUD()->isShown());
    browser->shareSheet()->tapButtonAtIndex(3);  // cancel
    EXPECT_FALSE(browser->progressHUD()->isShown());
    world.clock().advance(5100ms);
    EXPECT_TRUE(browser->areControlsHidden()) << "closing the sheet restarts the bars' timer";
}

// The thumbnail grid.

TEST_F(PhotoBrowserActionsTest, ThumbnailSidesFollowTheDeviceAndOrientation) {
    struct Case {
        bool tablet;
        double screenHeight;
        bool landscape;
        double width;
        double side;
    };
    // `screenHeight` stays the device's long side in landscape as well, while `width` is what the
    // grid has at the moment. It matters for the result: in landscape the 568-point screen gives a
    // side of 112 and the 480-point one 118.
    const Case cases[] = {
        {false, 568, false, 320, 106},
        {false, 568, true, 568, 112},
        {false, 480, true, 480, 118},
        {true, 1024, false, 768, 126},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PBGridViewController::itemSide(c.width, PBGridViewController::metrics(c.tablet, c.screenHeight, c.landscape)),
                  c.side)
            << c.width;
    }
}

// The grid's ticks choose, its thumbnails dim while touched, and a tap on one leaves the grid
// on that photo.
TEST_F(PhotoBrowserActionsTest, TheGridSelectsThroughItsTicksAndATapLeavesItOnThatPhoto) {
    withThumbnails = true;
    // The sixth picture is missing on purpose, to have a cell that shows the error picture among
    // cells that loaded.
    open(homePictures(7, {5}), [](PBPhotoBrowser& b) {
        b.setDisplaySelectionButtons(true);
        b.setStartOnGrid(true);
    });
    ASSERT_TRUE(browser->gridController()) << "the browser opens on the grid";
    EXPECT_EQ(browser->title(), "Select Photos");
    UICollectionView* grid = browser->gridController()->collectionView();
    ASSERT_EQ(grid->numberOfItemsInSection(0), 7u);
    settle();
    // Cells exist only for items on show, so the lookup can give null. The loads must have ended
    // first, because the tick is expected to show together with the picture.
    auto* second = dynamic_cast<PBGridCell*>(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 0)));
    ASSERT_TRUE(second);
    ASSERT_FALSE(second->selectedButton()->isHidden()) << "the tick shows with the picture";
    tapOn(*second->selectedButton());
    EXPECT_EQ(album->selected, (std::set<std::size_t>{1}));

    auto* failed = dynamic_cast<PBGridCell*>(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(5, 0)));
    ASSERT_TRUE(failed && failed->loadingError());
    const CGSize cell = failed->bounds().size;
    const CGRect error = failed->loadingError()->frame();
    EXPECT_EQ(error.origin, CGPointMake(std::floor((cell.width - error.size.width) / 2),
                                        std::floor((cell.height - error.size.height) / 2)));
    testing::saveScreenshot(*window, "grid");

    // A thumbnail dims while a finger is on it, until the finger lifts or drags away.
    const CGSize side = second->bounds().size;
    // A quarter across and three quarters down, so on a cell of 106 points at (26.5, 79.5). The
    // point has to miss the tick, or the touches below would change the selection, which is
    // checked afterwards.
    const CGPoint onPicture = second->convertPointToView(CGPointMake(side.width / 4, side.height * 3 / 4), nullptr);
    TouchScreen& finger = TouchScreen::current();
    finger.touchDown(onPicture);
    EXPECT_EQ(second->imageView()->alpha(), 0.6);
    finger.touchUp();
    EXPECT_EQ(second->imageView()->alpha(), 1);
    finger.touchDown(onPicture);
    // Three times the threshold makes this clearly a drag, so the grid takes over the touch and
    // the cell must go back to full opacity while the finger is still down.
    finger.touchMove(CGPointMake(onPicture.x, onPicture.y + 3 * TouchScreen::kMoveThreshold));
    EXPECT_EQ(second->imageView()->alpha(), 1) << "a drag takes the finger";
    finger.touchUp();
    EXPECT_EQ(album->selected, (std::set<std::size_t>{1})) << "the tick was not touched";
    world.clock().advance(500ms);
    settle();
    ASSERT_TRUE(browser->gridController());

    // The grid is replaced by the page of the tapped photo. Its tick must be on, because the
    // selection made in the grid went to the album, and the page reads it from there.
    grid->tapItemAtIndexPath(NSIndexPath::indexPathForItem(1, 0));
    EXPECT_FALSE(browser->gridController());
    EXPECT_EQ(browser->currentIndex(), 1u);
    ASSERT_TRUE(page()->selectedButton());
    EXPECT_TRUE(page()->selectedButton()->isSelected()) << "the page ticks follow the grid's changes";
    testing::saveScreenshot(*window, "page");
}

}  // namespace
}  // namespace quelto
