/*
 * Shows photos one to a page in a sideways paging view, with bars that hide after a delay and a
 * grid that can cover the pages. Photos come from the delegate, or from the given list without
 * one, and are kept in slots that `reloadData` sizes to the cached count. Scrolling drives the
 * rest: `didScrollPages` picks the current index, `tilePages` builds and recycles pages, and
 * `didStartViewingPageAtIndex` drops distant photos and loads neighbours. Images arrive by
 * notification and reach their page through `handleLoadingDidEnd`. `performingLayout_` and
 * `rotating_` keep scrolling caused by layout from changing the current photo.
 */
#include "media/PBPhotoBrowser.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "media/PBCaptionView.h"
#include "media/PBGridViewController.h"
#include "media/PBPhoto.h"
#include "media/PBPhotoAlbumSaver.h"
#include "media/PBPhotoBrowserDelegate.h"
#include "media/PBZoomingScrollView.h"
#include "services/ApplicationNotifications.h"
#include "services/ImageCache.h"
#include "services/WebImageManager.h"
#include "ui/InterfaceRotation.h"
#include "ui/ProgressHUD.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UIButton.h"
#include "ui/UICollectionView.h"
#include "ui/UIImage.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIScrollView.h"
#include "ui/UISwipeGestureRecognizer.h"

namespace quelto {

namespace {

// Each page has this gap on either side, so neighbouring photos are twice it apart.
constexpr double kPageGap = 10;
// The pages put aside for reuse.
constexpr std::size_t kRecycledPagesKept = 2;
constexpr double kBarsFadeSeconds = 0.35;
// How far the toolbar and the captions slide down as they fade.
constexpr double kBarsSlide = 20;

// The browser's view: tells the browser when it lays out, so the pages follow a new size.
class PBPhotoBrowserView : public UIView {
public:
    PBPhotoBrowserView(CGRect frame, std::function<void()> onLayout) : UIView(frame), onLayout_(std::move(onLayout)) {}
    // The callback runs on every layout pass, whether or not the size changed; `layoutForBounds`
    // does the filtering.
    void layoutSubviews() override {
        UIView::layoutSubviews();
        onLayout_();
    }

private:
    std::function<void()> onLayout_;
};

}  // namespace

void PBPhotoBrowser::loadView() {
    setView(std::make_shared<PBPhotoBrowserView>(UIScreen::mainScreen().bounds(), [this] { layoutForBounds(); }));
}

// Pages, toolbar and grid take a new size of the view.
void PBPhotoBrowser::layoutForBounds() {
    const CGRect bounds = view()->bounds();
    // Before `viewDidLoad` has made the paging view nothing is recorded, so the same bounds still
    // count as new on a later pass.
    if (bounds == laidOutBounds_ || !pagingScrollView_) {
        return;
    }
    // Recorded before the work starts, so a layout pass set off by it with the same bounds stops
    // at the check above.
    laidOutBounds_ = bounds;
    // The toolbar comes before the pages, because `configurePage` places captions by the toolbar's
    // height and by whether it is in a view.
    layoutToolbar();
    if (gridController_) {
        gridController_->view()->setFrame(bounds);
        gridController_->performLayout();
    }
    layoutPages();
}

PBPhotoBrowser::PBPhotoBrowser(std::weak_ptr<PBPhotoBrowserDelegate> delegate) : delegate_(std::move(delegate)) {
    automaticallyAdjustsScrollViewInsets = false;
    hidesBottomBarWhenPushed = true;
    loadingDidEnd_ = NotificationCenter::defaultCenter().addObserver(
        PBPhoto::kLoadingDidEndNotification, [this](const Notification& note) {
            if (const auto* photo = note.objectAs<std::shared_ptr<PBPhoto>>()) {
                handleLoadingDidEnd(*photo);
            }
        });
    // The photo objects stay in their slots and only their images go, except the current one's;
    // `configurePage` loads an image again when its page is next built.
    memoryWarning_ = NotificationCenter::defaultCenter().addObserver(
        UIApplicationDidReceiveMemoryWarningNotification, [this](const Notification&) {
            releaseAllUnderlyingPhotos(true);
            recycledPages_.clear();
        });
    willRotate_ = NotificationCenter::defaultCenter().addObserver(InterfaceRotation::kWillRotateNotification,
                                                                  [this](const Notification&) { willRotate(); });
    didRotate_ = NotificationCenter::defaultCenter().addObserver(InterfaceRotation::kDidRotateNotification,
                                                                 [this](const Notification&) { didRotate(); });
}

PBPhotoBrowser::PBPhotoBrowser(std::vector<std::shared_ptr<PBPhoto>> photos)
    : PBPhotoBrowser(std::weak_ptr<PBPhotoBrowserDelegate>()) {
    // With no delegate, `numberOfPhotos` and `photoAtIndex` fall back to this list.
    depreciatedPhotoData_ = std::move(photos);
}

PBPhotoBrowser::~PBPhotoBrowser() { releaseAllUnderlyingPhotos(false); }

// A browser serves one parent only. Leaving it sets the flag in `didMoveToParentViewController`,
// and a later move to a parent throws; a move to null passes, so removal is still possible.
void PBPhotoBrowser::willMoveToParentViewController(UIViewController* parent) {
    if (parent && hasBelongedToViewController_) {
        throw InstanceReuse();
    }
}

void PBPhotoBrowser::didMoveToParentViewController(UIViewController* parent) {
    if (!parent) {
        hasBelongedToViewController_ = true;
    }
}

void PBPhotoBrowser::viewDidLoad() {
    // The grid only with thumbnails from the delegate; the options keep what the opener set.
    const auto answering = delegate();
    gridAvailable_ = (enableGrid_ || startOnGrid_) && answering && answering->photoBrowserHasThumbPhotos(this);
    opensOnGrid_ = startOnGrid_ && gridAvailable_;
    view()->setBackgroundColor(UIColor::blackColor());
    view()->setClipsToBounds(true);
    pagingScrollView_ = std::make_shared<UIScrollView>(view()->bounds());
    pagingScrollView_->setPagingEnabled(true);
    pagingScrollView_->setShowsHorizontalScrollIndicator(false);
    pagingScrollView_->setShowsVerticalScrollIndicator(false);
    pagingScrollView_->setBackgroundColor(UIColor::blackColor());
    view()->addSubview(pagingScrollView_);
    scrolling_ = pagingScrollView_->observeScrolling([this] { didScrollPages(); });
    setupNavigationItems();
    buildToolbar();
    if (enableSwipeToDismiss_) {
        auto swipe = std::make_shared<UISwipeGestureRecognizer>();
        swipe->direction = UISwipeGestureRecognizerDirectionUp | UISwipeGestureRecognizerDirectionDown;
        // The swipe takes the same path as the button, so it also does nothing while there is no
        // `doneButton_`.
        swipe->addTarget(this, &PBPhotoBrowser::doneButtonPressed);
        view()->addGestureRecognizer(std::move(swipe));
    }
    // Last, because it lays out the toolbar and the pages and so needs the views built above.
    reloadData();
}

void PBPhotoBrowser::viewWillAppear(bool animated) {
    storePreviousStatusBarStyle(animated);
    if (UINavigationController* navigation = navigationController()) {
        // Once only: coming back from a screen pushed above finds the browser's own look.
        if (!previousNavBarLook_ && !isFirstInNavigation()) {
            storePreviousNavigationBarLook(*navigation);
        }
        setBrowserNavigationBarLook(*navigation, animated);
    }
    layoutPages();
    hideControlsAfterDelay();
    // The grid opens by itself on the first appearance only; coming back from a screen pushed
    // above leaves the pages or the grid as they were.
    if (!viewHasAppearedInitially_ && opensOnGrid_) {
        showGrid(false);
    }
    viewHasAppearedInitially_ = true;
}

void PBPhotoBrowser::viewDidAppear(bool /*animated*/) { viewIsActive_ = true; }

void PBPhotoBrowser::viewWillDisappear(bool animated) {
    viewIsActive_ = false;
    // The bars show again before the stack gets its own look back, which may hide its bar.
    setControlsHidden(false, false, true);
    if (UINavigationController* navigation = navigationController(); navigation && hasLeftNavigation()) {
        restorePreviousNavigationBarLook(*navigation, animated);
    }
    restorePreviousStatusBarStyle(animated);
}

// The pictures the browser showed leave the image cache's memory with it.
void PBPhotoBrowser::viewDidDisappear(bool /*animated*/) { WebImageManager::sharedInstance().imageCache().clearMemory(); }

// The photo on show before the turn stays on show after it; the view's new size lays the pages
// out for it meanwhile, and no scrolling that this causes changes the photo.
void PBPhotoBrowser::willRotate() {
    pageIndexBeforeRotation_ = currentPageIndex_;
    rotating_ = true;
}

void PBPhotoBrowser::didRotate() {
    // The index is put back before the layout, which scrolls to it, and `rotating_` is cleared
    // only after the layout, so that `didScrollPages` ignores the offsets passed through on the
    // way.
    currentPageIndex_ = pageIndexBeforeRotation_;
    if (isViewLoaded()) {
        view()->layoutIfNeeded();
    }
    rotating_ = false;
    hideControlsAfterDelay();
}

// Null when the photo has no page at present, which is the usual case for photos out of sight.
PBZoomingScrollView* PBPhotoBrowser::pageDisplayingPhotoAtIndex(std::size_t index) const {
    const auto found = pages_.find(index);
    return found == pages_.end() ? nullptr : found->second.get();
}

// The paging view is wider than the view by a gap on either side, so a page is as wide as the
// view and its neighbours stand two gaps away.
void PBPhotoBrowser::layoutPages() {
    if (!pagingScrollView_) {
        return;
    }
    // Setting the frame, content size and offset can report scrolling while they do not yet agree;
    // the flag makes `didScrollPages` ignore that.
    performingLayout_ = true;
    const CGSize size = view()->bounds().size;
    pagingScrollView_->setFrame(CGRectMake(-kPageGap, 0, size.width + 2 * kPageGap, size.height));
    // For a view 320 wide the paging view is 340 wide; three photos make 1020 of content, and
    // index 2 sits at offset 680.
    const double pagingWidth = pagingScrollView_->bounds().size.width;
    pagingScrollView_->setContentSize(CGSizeMake(pagingWidth * static_cast<double>(numberOfPhotos()), size.height));
    // Laid out again from the pool: a page placed anew takes the zoom of the new size.
    for (auto& [index, page] : pages_) {
        recyclePage(page);
    }
    pages_.clear();
    pagingScrollView_->setContentOffset(CGPointMake(pagingWidth * static_cast<double>(currentPageIndex_), 0));
    // Needs the offset set above, because `shownPages` reads the paging view's bounds to decide
    // which pages to build.
    tilePages();
    performingLayout_ = false;
    didStartViewingPageAtIndex(currentPageIndex_);
}

CGRect PBPhotoBrowser::frameForPageAtIndex(std::size_t index) const {
    // With a paging width of 340, page 1 gets x = 340 + 10 = 350 and width 320. At offset 340,
    // with the paging view itself at -10, that puts it exactly at the view's left edge.
    const CGRect paging = pagingScrollView_->bounds();
    return CGRectMake(paging.size.width * static_cast<double>(index) + kPageGap, 0, paging.size.width - 2 * kPageGap,
                      paging.size.height);
}

// The page leaves the paging view with its caption and tick, emptied, into the pool.
void PBPhotoBrowser::recyclePage(const std::shared_ptr<PBZoomingScrollView>& page) {
    // The button and the caption are siblings of the page in the paging view, not its children, so
    // removing the page alone would leave them on screen.
    if (UIButton* button = page->selectedButton()) {
        button->removeFromSuperview();
    }
    if (PBCaptionView* caption = page->captionView()) {
        caption->removeFromSuperview();
    }
    page->prepareForReuse();
    page->removeFromSuperview();
    recycledPages_.push_back(page);
    // The oldest pages are dropped from the front, while `dequeueRecycledPage` takes the newest
    // from the back. `pages_` is left alone here: the callers are walking it and erase the entry
    // themselves.
    if (recycledPages_.size() > kRecycledPagesKept) {
        recycledPages_.erase(recycledPages_.begin(), recycledPages_.end() - kRecycledPagesKept);
    }
}

std::shared_ptr<PBZoomingScrollView> PBPhotoBrowser::dequeueRecycledPage() {
    // An empty pool gives a new page, so callers never get null.
    if (recycledPages_.empty()) {
        return std::make_shared<PBZoomingScrollView>();
    }
    std::shared_ptr<PBZoomingScrollView> page = std::move(recycledPages_.back());
    recycledPages_.pop_back();
    return page;
}

void PBPhotoBrowser::didScrollPages() {
    if (performingLayout_ || rotating_) {
        return;
    }
    const double width = pagingScrollView_->bounds().size.width;
    const std::size_t count = numberOfPhotos();
    // Tiles on each scroll step, not just when the current photo changes, so a neighbour is built
    // as soon as it comes into sight.
    tilePages();
    if (width > 0 && count > 0) {
        // Rounds to the nearest page: at width 340, offset 500 gives floor(1.97) = 1 and offset
        // 520 gives floor(2.03) = 2. The clamp is done on the double, because pulling past the
        // left end gives a negative value that must not be cast to an unsigned index.
        const double page = std::floor(pagingScrollView_->contentOffset().x / width + 0.5);
        const auto index = static_cast<std::size_t>(std::clamp(page, 0.0, static_cast<double>(count - 1)));
        if (index != currentPageIndex_) {
            currentPageIndex_ = index;
            tilePages();
            didStartViewingPageAtIndex(index);
        }
    }
}

// The pages the paging view shows: the current one at rest, both while it moves between two.
std::pair<std::size_t, std::size_t> PBPhotoBrowser::shownPages() {
    const std::size_t count = numberOfPhotos();
    const CGRect bounds = pagingScrollView_->bounds();
    const double width = bounds.size.width;
    // Without photos or width there is nothing to divide, so the current index stands for both
    // ends; `tilePages` checks the count itself before building anything.
    if (count == 0 || width <= 0) {
        return {currentPageIndex_, currentPageIndex_};
    }
    const auto pageAt = [&](double x) {
        return static_cast<std::size_t>(std::clamp(std::floor(x / width), 0.0, static_cast<double>(count - 1)));
    };
    // The gaps are left out at both ends. At width 340 and offset 340 the points tested are 360
    // and 659, both on page 1; at offset 400 they are 420 and 719, so pages 1 and 2 are shown.
    return {pageAt(CGRectGetMinX(bounds) + 2 * kPageGap), pageAt(CGRectGetMaxX(bounds) - 2 * kPageGap - 1)};
}

void PBPhotoBrowser::tilePages() {
    const std::size_t count = numberOfPhotos();
    const auto [first, last] = shownPages();
    // Pages out of sight are recycled before new ones are built, so the loop below can reuse them
    // at once. With no photos all pages go.
    std::erase_if(pages_, [&](auto& entry) {
        const bool away = count == 0 || entry.first < first || entry.first > last;
        if (away) {
            recyclePage(entry.second);
        }
        return away;
    });
    for (std::size_t index = first; count > 0 && index <= last; ++index) {
        if (!pages_.contains(index)) {
            std::shared_ptr<PBZoomingScrollView> page = dequeueRecycledPage();
            // Entered into `pages_` before it is set up, so that a loading notification arriving
            // during the setup finds the page.
            pages_[index] = page;
            configurePage(*page, index);
        }
    }
}

void PBPhotoBrowser::configurePage(PBZoomingScrollView& page, std::size_t index) {
    page.setFrame(frameForPageAtIndex(index));
    const CGSize size = page.frame().size;
    page.setZoomPhotosToFill(zoomPhotosToFill_);
    // A page from the pool was emptied, so its handlers are set anew. Touching the page holds off
    // the hiding of the bars, and the end of the touch starts the delay afresh.
    page.setSingleTapHandler([this] { toggleControls(); });
    page.setInteractionHandlers([this] { cancelControlHiding(); }, [this] { hideControlsAfterDelay(); });
    page.setIndex(index);
    pagingScrollView_->addSubview(page.shared_from_this());
    const std::shared_ptr<PBPhoto> photo = photoAtIndex(index);
    page.setPhoto(photo);
    // An image that is not there yet is requested here and shown later by `handleLoadingDidEnd`.
    if (photo && !photo->underlyingImage()) {
        photo->loadUnderlyingImageAndNotify();
    }
    if (auto caption = captionViewForPhotoAtIndex(index)) {
        const double height = caption->sizeThatFits(CGSizeMake(size.width, 0)).height;
        const double toolbarShown = toolbar_ && toolbar_->superview() ? toolbarHeight() : 0;
        // The caption stands on the toolbar, or on the bottom edge when the toolbar is not in a
        // view. With a height of 480, a caption of 60 and a toolbar of 44, its top is at 376.
        caption->setFrame(CGRectMake(page.frame().origin.x, size.height - height - toolbarShown, size.width, height));
        // A page built while the bars are hidden must not bring its caption into view;
        // `setControlsHidden` fades it in with the others.
        caption->setAlpha(areControlsHidden() ? 0 : 1);
        pagingScrollView_->addSubview(caption);
        page.setCaptionView(caption);
    }
    if (displaySelectionButtons_) {
        auto button = makeSelectionButton(index);
        pagingScrollView_->addSubview(button);
        page.setSelectedButton(button);
        layoutSelectionButton(page);
    }
}

// Holds the photos next to `index` only; dropped ones are asked for again when needed.
void PBPhotoBrowser::didStartViewingPageAtIndex(std::size_t index) {
    // With nothing to show the bars stay, so the user keeps a way out.
    if (numberOfPhotos() == 0) {
        setControlsHidden(false, false, true);
        return;
    }
    for (std::size_t i = 0; i < photos_.size(); ++i) {
        // At index 5 this drops 0 to 3 and 7 onwards and keeps 4, 5 and 6. Written as i + 2 <=
        // index because index - 2 would wrap at 0 and 1.
        if ((i + 2 <= index || i >= index + 2) && photos_[i]) {
            photos_[i]->unloadUnderlyingImage();
            photos_[i].reset();
        }
    }
    const std::shared_ptr<PBPhoto> photo = photoAtIndex(index);
    // The neighbours wait until the current photo has its image, so they do not compete with it;
    // if it is still loading, `handleLoadingDidEnd` asks for them once it arrives.
    if (photo && photo->underlyingImage()) {
        loadAdjacentPhotosIfNecessary(index);
    }
    // Every layout comes through here, so the delegate is told only when the index differs from
    // the last one reported.
    if (previousPageIndex_ != index) {
        previousPageIndex_ = index;
        if (const auto told = delegate()) {
            told->photoBrowserDidDisplayPhotoAtIndex(this, index);
        }
    }
    updateNavigation();
    updateDownloadOriginImageView();
}

void PBPhotoBrowser::loadAdjacentPhotosIfNecessary(std::size_t index) {
    // A load that ends after the user has moved on does not pull in the neighbours of the page
    // left behind.
    if (index != currentPageIndex_) {
        return;
    }
    for (std::size_t neighbour : {index - 1, index + 1}) {
        if (neighbour < numberOfPhotos()) {  // index - 1 wraps past the end at 0
            const std::shared_ptr<PBPhoto> photo = photoAtIndex(neighbour);
            if (photo && !photo->underlyingImage()) {
                photo->loadUnderlyingImageAndNotify();
            }
        }
    }
}

void PBPhotoBrowser::handleLoadingDidEnd(const std::shared_ptr<PBPhoto>& photo) {
    for (auto& [index, page] : pages_) {
        // A photo without a page, such as a neighbour loaded ahead, needs nothing now: it keeps
        // its image, and `configurePage` finds it there.
        if (page->photo() != photo) {
            continue;
        }
        if (photo->underlyingImage()) {
            page->displayImage(photo->underlyingImage());
            loadAdjacentPhotosIfNecessary(index);
        } else {
            page->displayImageFailure();
        }
        updateNavigation();
        updateDownloadOriginImageView();
        return;
    }
}

std::size_t PBPhotoBrowser::numberOfPhotos() {
    // Asked for once and kept until `reloadData` clears it, so layout and scrolling work with one
    // steady count even if the delegate's own number changes meanwhile.
    if (!photoCount_) {
        const auto answering = delegate();
        photoCount_ = answering ? answering->numberOfPhotosInPhotoBrowser(this) : depreciatedPhotoData_.size();
    }
    return *photoCount_;
}

namespace {

std::shared_ptr<PBPhoto> photoInSlot(std::vector<std::shared_ptr<PBPhoto>>& slots, std::size_t index,
                                     const std::function<std::shared_ptr<PBPhoto>()>& ask) {
    // An index outside the slots gives null without asking. An answer of null leaves the slot
    // empty, so the next call asks again.
    if (index >= slots.size()) {
        return nullptr;
    }
    if (!slots[index]) {
        slots[index] = ask();
    }
    return slots[index];
}

}  // namespace

std::shared_ptr<PBPhoto> PBPhotoBrowser::photoAtIndex(std::size_t index) {
    // Before `reloadData` or `setCurrentPhotoIndex` has sized the slots, this gives null for any
    // index. While a delegate lives its answer stands, even null; the list is not tried after it.
    return photoInSlot(photos_, index, [&]() -> std::shared_ptr<PBPhoto> {
        if (const auto answering = delegate()) {
            return answering->photoBrowserPhotoAtIndex(this, index);
        }
        return index < depreciatedPhotoData_.size() ? depreciatedPhotoData_[index] : nullptr;
    });
}

std::shared_ptr<PBPhoto> PBPhotoBrowser::thumbPhotoAtIndex(std::size_t index) {
    // There is no list to fall back on here: thumbnails come from the delegate alone.
    return photoInSlot(thumbPhotos_, index, [&] {
        const auto answering = delegate();
        return answering ? answering->photoBrowserThumbPhotoAtIndex(this, index) : nullptr;
    });
}

// Looks at the slot without filling it, so the delegate is not asked.
bool PBPhotoBrowser::holdsPhotoAtIndex(std::size_t index) const { return index < photos_.size() && photos_[index]; }

std::shared_ptr<UIImage> PBPhotoBrowser::imageForPhoto(const std::shared_ptr<PBPhoto>& photo) {
    if (!photo) {
        return nullptr;
    }
    if (photo->underlyingImage()) {
        return photo->underlyingImage();
    }
    // Null here means not yet: the load is started, and its end is announced by the loading
    // notification.
    photo->loadUnderlyingImageAndNotify();
    return nullptr;
}

std::shared_ptr<PBCaptionView> PBPhotoBrowser::captionViewForPhotoAtIndex(std::size_t index) {
    if (const auto answering = delegate()) {
        // The answer has two levels: no answer falls through to the photo's own caption text,
        // while an answer that holds null means no caption at all.
        if (auto answer = answering->photoBrowserCaptionViewForPhotoAtIndex(this, index)) {
            return *answer;
        }
    }
    std::shared_ptr<PBPhoto> photo = photoAtIndex(index);
    return photo && !photo->caption().empty() ? std::make_shared<PBCaptionView>(photo) : nullptr;
}

void PBPhotoBrowser::releaseAllUnderlyingPhotos(bool preserveCurrent) {
    for (std::size_t i = 0; i < photos_.size(); ++i) {
        if (photos_[i] && !(preserveCurrent && i == currentPageIndex_)) {
            photos_[i]->unloadUnderlyingImage();
        }
    }
    // Thumbnails lose their images even when the current photo is to be kept.
    for (const auto& thumb : thumbPhotos_) {
        if (thumb) {
            thumb->unloadUnderlyingImage();
        }
    }
}

void PBPhotoBrowser::reloadData() {
    photoCount_.reset();
    const std::size_t count = numberOfPhotos();
    // Must come before the slots are cleared, since afterwards the old photos can no longer be
    // reached to unload them. The index is still the old one here, so it is the photo on show that
    // keeps its image.
    releaseAllUnderlyingPhotos(true);
    photos_.assign(count, nullptr);
    thumbPhotos_.assign(count, nullptr);
    // The position is kept where it still exists: index 7 becomes 4 when only five photos are
    // left.
    currentPageIndex_ = count == 0 ? 0 : std::min(currentPageIndex_, count - 1);
    if (isViewLoaded()) {
        layoutToolbar();
        layoutPages();
    }
}

void PBPhotoBrowser::setCurrentPhotoIndex(std::size_t index) {
    const std::size_t count = numberOfPhotos();
    // May run before the view is loaded, when the slots are still empty. If the size already
    // matches, the photos held are kept. The index set here survives the `reloadData` in
    // `viewDidLoad`.
    if (photos_.size() != count) {
        photos_.assign(count, nullptr);
        thumbPhotos_.assign(count, nullptr);
    }
    currentPageIndex_ = count == 0 ? 0 : std::min(index, count - 1);
    if (isViewLoaded()) {
        layoutPages();
        hideControlsAfterDelay();
    }
}

void PBPhotoBrowser::jumpToPageAtIndex(std::size_t index, bool /*animated*/) {
    // An index past the end does not move anything and only restarts the hiding delay;
    // `showNextPhotoAnimated` relies on this at the last photo.
    if (index < numberOfPhotos() && pagingScrollView_) {
        // The scroll makes the photo current.
        pagingScrollView_->setContentOffset(CGPointMake(frameForPageAtIndex(index).origin.x - kPageGap, 0));
        updateNavigation();
    }
    hideControlsAfterDelay();
}

void PBPhotoBrowser::showPreviousPhotoAnimated(bool animated) {
    // Checked here because 0 - 1 would wrap to a huge unsigned index.
    if (currentPageIndex_ > 0) {
        jumpToPageAtIndex(currentPageIndex_ - 1, animated);
    } else {
        hideControlsAfterDelay();
    }
}

void PBPhotoBrowser::showNextPhotoAnimated(bool animated) { jumpToPageAtIndex(currentPageIndex_ + 1, animated); }

// The title and the buttons that depend on the current photo.
void PBPhotoBrowser::updateNavigation() {
    const std::size_t count = numberOfPhotos();
    std::string title;
    // The grid's title wins while the grid shows. Otherwise the delegate's title is used, or a
    // count such as "3 of 12" for index 2 of twelve; a lone photo gets an empty title.
    if (gridController_) {
        title = displaySelectionButtons_
                    ? NSLocalizedString("Select Photos")
                    : std::to_string(count) + " " + NSLocalizedString(count == 1 ? "photo" : "photos");
    } else if (count > 1) {
        const auto answering = delegate();
        const std::optional<std::string> given =
            answering ? answering->photoBrowserTitleForPhotoAtIndex(this, currentPageIndex_) : std::nullopt;
        title = given ? *given
                      : std::to_string(currentPageIndex_ + 1) + " " + NSLocalizedString("of") + " " +
                            std::to_string(count);
    }
    setTitle(std::move(title));
    updateActionButton();
    updateArrows();
}

// The bars.

bool PBPhotoBrowser::areControlsHidden() const { return toolbar_ && toolbar_->alpha() == 0; }

// The bars fade together; the toolbar and the captions slide down as they go and come back up.
void PBPhotoBrowser::setControlsHidden(bool hidden, bool animated, bool permanent) {
    // A request to hide is turned into one to show when there are no photos, while the grid is up,
    // or when the bars are set to stay.
    if (numberOfPhotos() == 0 || gridController_ || alwaysShowControls_) {
        hidden = false;
    }
    // A timer left from before would otherwise hide the bars soon after they were shown.
    cancelControlHiding();
    const double alpha = hidden ? 0 : 1;
    if (UINavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(hidden, animated);
    }
    // Bars about to fade in are first put at the lower position, so the animation has a way up to
    // go. This must precede the alpha change below, because `areControlsHidden` reads the
    // toolbar's alpha.
    if (areControlsHidden() && !hidden && animated) {
        placeBarsSlid(true);
    }
    UIView::animateWithDuration(animated ? kBarsFadeSeconds : 0, [&] {
        if (toolbar_) {
            toolbar_->setAlpha(alpha);
        }
        placeBarsSlid(hidden);
        for (auto& [index, page] : pages_) {
            if (PBCaptionView* caption = page->captionView()) {
                caption->setAlpha(alpha);
            }
            layoutSelectionButton(*page);
        }
    });
    // After hiding, this call finds the toolbar transparent and returns; after showing, it starts
    // the countdown to the next hiding.
    if (!permanent) {
        hideControlsAfterDelay();
    }
}

// The toolbar and the captions at their places, or slid down out of them.
void PBPhotoBrowser::placeBarsSlid(bool slid) {
    const double down = slid ? kBarsSlide : 0;
    if (toolbar_ && isViewLoaded()) {
        const CGSize size = view()->bounds().size;
        const double height = toolbarHeight();
        // With a view height of 480 and a toolbar of 44 the top is at 436, or at 456 when slid
        // down by 20.
        toolbar_->setFrame(CGRectMake(0, size.height - height + down, size.width, height));
    }
    const double toolbarShown = toolbar_ && toolbar_->superview() ? toolbarHeight() : 0;
    for (auto& [index, page] : pages_) {
        if (PBCaptionView* caption = page->captionView()) {
            const CGRect frame = page->frame();
            const double height = caption->frame().size.height;
            // Uses the same sum as `configurePage`, plus the slide. The two must agree, or
            // captions would jump when the bars come back.
            caption->setFrame(
                CGRectMake(frame.origin.x, frame.size.height - height - toolbarShown + down, frame.size.width, height));
        }
    }
}

void PBPhotoBrowser::cancelControlHiding() { controlVisibilityTimer_.reset(); }

void PBPhotoBrowser::hideControlsAfterDelay() {
    // Nothing to hide means no timer; otherwise the old timer is replaced, so each call starts the
    // full delay again.
    if (areControlsHidden()) {
        return;
    }
    cancelControlHiding();
    controlVisibilityTimer_ =
        Timer::scheduled(std::chrono::seconds(delayToHideElements_), false, [this] { setControlsHidden(true, true, false); });
}

void PBPhotoBrowser::toggleControls() {
    // With a navigation controller its bar decides what counts as hidden; otherwise the toolbar's
    // alpha does.
    const bool hidden = navigationController() ? navigationController()->isNavigationBarHidden() : areControlsHidden();
    setControlsHidden(!hidden, true, false);
}

// The grid covers the pages while it shows; it comes back where it was left.
void PBPhotoBrowser::showGrid(bool /*animated*/) {
    if (gridController_ || !gridAvailable_) {
        return;
    }
    gridController_ = std::make_shared<PBGridViewController>();
    // The offset, the browser and the selection mode are handed over before `performLayout`, which
    // lays the grid out with them.
    gridController_->setInitialContentOffset(currentGridContentOffset_);
    gridController_->setBrowser(this);
    gridController_->setSelectionMode(displaySelectionButtons_);
    gridController_->view()->setFrame(view()->bounds());
    // A toolbar on show must stay above the grid, which fills the whole view.
    if (toolbar_->superview()) {
        view()->insertSubviewBelowSubview(gridController_->viewHolder(), toolbar_.get());
    } else {
        view()->addSubview(gridController_->viewHolder());
    }
    gridController_->performLayout();
    updateNavigation();
    // Called once `gridController_` is set, which makes `setControlsHidden` refuse to hide the
    // bars while the grid shows.
    setControlsHidden(false, true, true);
}

void PBPhotoBrowser::hideGrid() {
    if (!gridController_) {
        return;
    }
    // The scroll position has to be read while the grid still exists; `showGrid` hands it to the
    // next one.
    currentGridContentOffset_ = gridController_->collectionView()->contentOffset();
    gridController_->cancelVisibleLoads();
    gridController_->view()->removeFromSuperview();
    // Cleared before the calls below, because both the title and `setControlsHidden` go by whether
    // there is a grid.
    gridController_.reset();
    updateNavigation();
    updateVisiblePageStates();
    setControlsHidden(false, true, false);
}

// Done: the grid first when the browser opened on it.
void PBPhotoBrowser::doneButtonPressed() {
    if (!doneButton_) {
        return;
    }
    if (gridAvailable_) {
        // Opened on the grid, Done leads from a photo back to the grid and then closes. Opened on
        // a photo, it leads from the grid back to the photo and then closes.
        if (opensOnGrid_ && !gridController_) {
            showGrid(true);
            return;
        }
        if (!opensOnGrid_ && gridController_) {
            hideGrid();
            return;
        }
    }
    // With a delegate, closing is left to it; the browser dismisses itself only when there is
    // none.
    if (const auto told = delegate()) {
        told->photoBrowserDidFinishModalPresentation(this);
    } else {
        dismissViewControllerAnimated(true);
    }
}

}  // namespace quelto
