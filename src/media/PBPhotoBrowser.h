#pragma once
// The full-screen image browser: pages of photos that it asks of its delegate, a current
// page, the bars (navigation bar with the title and Done, the toolbar), and the controls its
// options turn on (selection ticks, the send-full-size toggle, the download-full-size button,
// the share button with its full-size actions, the thumbnail grid). The opener makes one
// browser per showing, sets the options, puts it at the root of a new navigation stack and
// presents that; the delegate closes it when Done is pressed.
//
// The delegate is held weakly: the browser is presented over the opener's container, so it
// can outlive the screen that opened it (a pop to the root, a push that opens a chat); with
// its delegate gone it shows no photos and Done only dismisses it. A browser made with a list
// of photos shows that list while no delegate answers.
//
// A browser serves one showing: put into a container again after it left one, it throws
// InstanceReuse (a programming error; the container stays as it was).
// The photos are pages of a paging scroll view, 10 points apart from either side; the photo on
// show is a zooming page (PBZoomingScrollView), and so are both photos while the view moves
// between two; pages that leave wait in a pool of two for the next ones. The browser holds the
// photos of the current page and its neighbours only: others are dropped and asked for again.
// Each page starts its photo's load and hears its end (PBPhoto::kLoadingDidEndNotification):
// a picture, or the error picture; a photo that never loads only keeps its ring, filled as its
// download progresses, and paging goes on. The bars hide after delayToHideElements seconds unless
// alwaysShowControls, fading over 0.35 s as the toolbar and the captions slide down 20 points. The toolbar holds, from the left, the full-size items, the previous and
// next arrows (with displayNavArrows and two photos or more, each enabled while there is a
// photo that way) and the share button. When the interface turns, the browser stays on its
// photo and lays its pages, zoom limits, toolbar and grid out for the new size. A memory
// warning drops every picture but the current photo's. While it shows, the navigation bar is
// black and see-through; a browser pushed onto a stack keeps the stack's bar look and gives it
// back when it is popped. Main thread only.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ObserverToken.h"
#include "foundation/Timer.h"
#include "services/UIApplication.h"
#include "ui/UIActionSheetDelegate.h"
#include "ui/UINavigationBar.h"
#include "ui/UIViewController.h"

namespace quelto {

class PBCaptionView;
class PBGridViewController;
class PBPhoto;
class PBPhotoAlbumSaver;
class PBPhotoBrowserDelegate;
class PBZoomingScrollView;
class ProgressHUD;
class UIActionSheet;
class UIBarButtonItem;
class UIButton;
class UIImage;
class UIImageView;
class UILabel;
class UIScrollView;

class PBPhotoBrowser : public UIViewController, private UIActionSheetDelegate {
public:
    static constexpr double kToolbarHeight = 44;
    // A phone's toolbar while the interface lies sideways.
    static constexpr double kLandscapePhoneToolbarHeight = 32;
    static constexpr const char* kPreviousArrowImageName = "PBPhotoBrowser.bundle/images/UIBarButtonItemArrowOutlineLeft.png";
    static constexpr const char* kNextArrowImageName = "PBPhotoBrowser.bundle/images/UIBarButtonItemArrowOutlineRight.png";
    static constexpr std::uint64_t kDefaultDelayToHideElements = 5;
    // The share sheet's buttons, in order; the cancel button follows.
    enum class ShareAction { SaveToAlbum, SendByMail, SendToChat };

    // A browser put into a container a second time.
    class InstanceReuse : public std::logic_error {
    public:
        static constexpr const char* kName = "PBPhotoBrowser Instance Reuse";
        InstanceReuse() : std::logic_error("PBPhotoBrowser instances cannot be reused.") {}
    };

    explicit PBPhotoBrowser(std::weak_ptr<PBPhotoBrowserDelegate> delegate);
    // The count and the photos come from `photos` (initWithPhotos).
    explicit PBPhotoBrowser(std::vector<std::shared_ptr<PBPhoto>> photos);
    ~PBPhotoBrowser() override;

    std::shared_ptr<PBPhotoBrowserDelegate> delegate() const { return delegate_.lock(); }

    // Options, read when the browser comes on screen.
    bool displayNavArrows() const { return displayNavArrows_; }
    void setDisplayNavArrows(bool display) { displayNavArrows_ = display; }
    bool displayActionButton() const { return displayActionButton_; }
    void setDisplayActionButton(bool display) { displayActionButton_ = display; }
    bool alwaysShowControls() const { return alwaysShowControls_; }
    void setAlwaysShowControls(bool always) { alwaysShowControls_ = always; }
    bool displaySelectionButtons() const { return displaySelectionButtons_; }
    void setDisplaySelectionButtons(bool display) { displaySelectionButtons_ = display; }
    bool zoomPhotosToFill() const { return zoomPhotosToFill_; }
    void setZoomPhotosToFill(bool zoom) { zoomPhotosToFill_ = zoom; }
    bool enableGrid() const { return enableGrid_; }
    void setEnableGrid(bool enable) { enableGrid_ = enable; }
    bool startOnGrid() const { return startOnGrid_; }
    void setStartOnGrid(bool start) { startOnGrid_ = start; }
    bool displayDownloadOriginImageButtons() const { return displayDownloadOriginImageButtons_; }
    void setDisplayDownloadOriginImageButtons(bool display) { displayDownloadOriginImageButtons_ = display; }
    bool displaySendOriginButtons() const { return displaySendOriginButtons_; }
    void setDisplaySendOriginButtons(bool display) { displaySendOriginButtons_ = display; }
    // An upward or downward swipe acts as Done.
    bool enableSwipeToDismiss() const { return enableSwipeToDismiss_; }
    void setEnableSwipeToDismiss(bool enable) { enableSwipeToDismiss_ = enable; }
    std::uint64_t delayToHideElements() const { return delayToHideElements_; }
    void setDelayToHideElements(std::uint64_t seconds) { delayToHideElements_ = seconds; }
    // The send-full-size toggle, read back by the opener when the browser closes.
    bool needSendOriginImage() const { return needSendOriginImage_; }
    void setNeedSendOriginImage(bool need) { needSendOriginImage_ = need; }

    // The photos.
    std::size_t numberOfPhotos();
    std::shared_ptr<PBPhoto> photoAtIndex(std::size_t index);
    std::shared_ptr<PBPhoto> thumbPhotoAtIndex(std::size_t index);
    // The photo's picture when loaded; otherwise starts its load and gives none.
    std::shared_ptr<UIImage> imageForPhoto(const std::shared_ptr<PBPhoto>& photo);
    std::shared_ptr<PBCaptionView> captionViewForPhotoAtIndex(std::size_t index);
    // Whether the slot of photo `index` holds a photo (photos far from the current are dropped).
    bool holdsPhotoAtIndex(std::size_t index) const;
    // Forgets every photo and asks the delegate again.
    void reloadData();

    // The page shown; kept within the photos.
    std::size_t currentIndex() const { return currentPageIndex_; }
    void setCurrentPhotoIndex(std::size_t index);
    // Scrolls to photo `index` when there is one; the bars' hiding restarts either way.
    void jumpToPageAtIndex(std::size_t index, bool animated);
    void showPreviousPhotoAnimated(bool animated);
    void showNextPhotoAnimated(bool animated);
    // The arrows' taps.
    void gotoPreviousPage() { showPreviousPhotoAnimated(false); }
    void gotoNextPage() { showNextPhotoAnimated(false); }

    // The page showing photo `index`, while it is on or next to the screen.
    PBZoomingScrollView* pageDisplayingPhotoAtIndex(std::size_t index) const;
    UIScrollView* pagingScrollView() const { return pagingScrollView_.get(); }
    UIView* toolbar() const { return toolbar_.get(); }
    double toolbarHeight() const;
    UIButton* actionButton() const { return actionButton_.get(); }
    UIButton* previousButton() const { return previousButton_.get(); }
    UIButton* nextButton() const { return nextButton_.get(); }

    // The bars.
    bool areControlsHidden() const;
    void setControlsHidden(bool hidden, bool animated, bool permanent);
    void hideControlsAfterDelay();
    void cancelControlHiding();
    void toggleControls();
    void updateNavigation();

    // Selection ticks.
    bool photoIsSelectedAtIndex(std::size_t index);
    void setPhotoSelectedAtIndex(bool selected, std::size_t index);
    void updateVisiblePageStates();

    // The send-full-size toggle: its label, and a tap on it.
    std::string sendOriginImageLabelText();
    void sendOriginImageButtonPressed();
    UIView* sendOriginView() const { return sendOriginView_.get(); }
    UIImageView* sendOriginImageView() const { return sendOriginImageView_.get(); }
    UILabel* sendOriginImageLable() const { return sendOriginImageLable_.get(); }

    // The download-full-size button of the current page: whether it shows, its size text, a
    // tap on it.
    bool showsDownloadOriginImageButton();
    std::string downloadOriginImageFileSizeText();
    void downloadOriginImageButtonPressed();
    UIButton* downloadOriginImageView() const { return downloadOriginImageView_.get(); }
    UILabel* downloadOriginImageFileSizeLable() const { return downloadOriginImageFileSizeLable_.get(); }

    // The share button and its sheet of full-size actions.
    void actionButtonPressed();
    UIActionSheet* shareSheet() const;
    ProgressHUD* progressHUD() const { return progressHUD_.get(); }

    // The thumbnail grid: shown only when the delegate gives thumbnails.
    PBGridViewController* gridController() const { return gridController_.get(); }
    void showGrid(bool animated);
    void hideGrid();

    // The Done button, which a browser at the root of its navigation stack has; a pushed one
    // goes back instead.
    UIBarButtonItem* doneButton() const { return doneButton_.get(); }
    void doneButtonPressed();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Refuses a second container (InstanceReuse); remembers having left one.
    void willMoveToParentViewController(UIViewController* parent) override;
    void didMoveToParentViewController(UIViewController* parent) override;

private:
    // The navigation bar's look before a pushed browser set its own, given back when it leaves.
    struct NavigationBarLook {
        bool hidden = false;
        bool translucent = true;
        UIBarStyle style = UIBarStyle::Default;
        std::optional<UIColor> tint;
        std::optional<UIColor> barTint;
        std::shared_ptr<UIImage> background;
        std::shared_ptr<UIImage> landscapePhoneBackground;
    };

    void layoutForBounds();
    // Sizes the pages to the view and scrolls to the current one.
    void layoutPages();
    CGRect frameForPageAtIndex(std::size_t index) const;
    // Pages leave into a pool of two, which new pages are taken from first.
    void recyclePage(const std::shared_ptr<PBZoomingScrollView>& page);
    std::shared_ptr<PBZoomingScrollView> dequeueRecycledPage();
    void placeBarsSlid(bool slid);
    // The first and last photo the paging view shows.
    std::pair<std::size_t, std::size_t> shownPages();
    // Keeps pages for the photos the paging view shows only.
    void tilePages();
    void didScrollPages();
    void didStartViewingPageAtIndex(std::size_t index);
    void loadAdjacentPhotosIfNecessary(std::size_t index);
    void configurePage(PBZoomingScrollView& page, std::size_t index);
    void handleLoadingDidEnd(const std::shared_ptr<PBPhoto>& photo);
    void releaseAllUnderlyingPhotos(bool preserveCurrent);
    // The interface turns (InterfaceRotation): the current photo stays current through it.
    void willRotate();
    void didRotate();

    // The toolbar and its items (PBPhotoBrowserControls.cpp).
    void buildToolbar();
    // Places the toolbar and its items for the view's size and the number of photos; a toolbar
    // without items leaves the view.
    void layoutToolbar();
    // Places the full-size items from the toolbar's left; gives the x after them.
    double layoutOriginItems(double height);
    void layoutArrows(double left, double right, double height);
    void updateArrows();
    std::shared_ptr<UIView> getOriginSendView();
    std::shared_ptr<UIButton> getDownloadOriginImageView();
    void updateSendOriginImageView();
    void updateDownloadOriginImageView();
    std::shared_ptr<UIButton> makeSelectionButton(std::size_t index);
    void layoutSelectionButton(PBZoomingScrollView& page);
    void selectedButtonTapped(UIButton* button);
    void updateActionButton();

    // The bars' look (PBPhotoBrowserAppearance.cpp).
    bool isFirstInNavigation() const;
    bool hasLeftNavigation() const;
    // Done at the root of the stack; otherwise a plain back item on the screen below.
    void setupNavigationItems();
    void storePreviousNavigationBarLook(UINavigationController& navigation);
    void setBrowserNavigationBarLook(UINavigationController& navigation, bool animated);
    void restorePreviousNavigationBarLook(UINavigationController& navigation, bool animated);
    void storePreviousStatusBarStyle(bool animated);
    void restorePreviousStatusBarStyle(bool animated);

    // The share sheet (PBPhotoBrowserSharing.cpp).
    void actionSheetClickedButtonAtIndex(UIActionSheet* actionSheet, std::size_t buttonIndex) override;
    void saveCurrentPhotoToAlbum();
    void sendCurrentPhotoByMail();
    void sendCurrentPhotoToChat();
    void showProgressHUD();
    void hideProgressHUD();

    std::weak_ptr<PBPhotoBrowserDelegate> delegate_;
    // The photos given at creation, used while no delegate answers.
    std::vector<std::shared_ptr<PBPhoto>> depreciatedPhotoData_;
    bool hasBelongedToViewController_ = false;
    std::optional<std::size_t> photoCount_;
    std::vector<std::shared_ptr<PBPhoto>> photos_;
    std::vector<std::shared_ptr<PBPhoto>> thumbPhotos_;
    std::size_t currentPageIndex_ = 0;
    std::optional<std::size_t> previousPageIndex_;
    bool displayNavArrows_ = false;
    bool displayActionButton_ = true;
    bool alwaysShowControls_ = false;
    bool displaySelectionButtons_ = false;
    bool zoomPhotosToFill_ = true;
    bool enableGrid_ = true;
    bool startOnGrid_ = false;
    bool enableSwipeToDismiss_ = true;
    bool displayDownloadOriginImageButtons_ = false;
    bool displaySendOriginButtons_ = false;
    bool needSendOriginImage_ = false;
    bool gridAvailable_ = false;
    bool opensOnGrid_ = false;
    bool viewIsActive_ = false;
    bool viewHasAppearedInitially_ = false;
    // Scrolling that the browser's own layout or a turn of the interface causes changes no page.
    bool performingLayout_ = false;
    bool rotating_ = false;
    std::size_t pageIndexBeforeRotation_ = 0;
    std::uint64_t delayToHideElements_ = kDefaultDelayToHideElements;
    std::shared_ptr<UIScrollView> pagingScrollView_;
    CGRect laidOutBounds_;
    std::map<std::size_t, std::shared_ptr<PBZoomingScrollView>> pages_;
    std::vector<std::shared_ptr<PBZoomingScrollView>> recycledPages_;
    ObserverToken scrolling_;
    ObserverToken loadingDidEnd_;
    ObserverToken memoryWarning_;
    ObserverToken willRotate_;
    ObserverToken didRotate_;
    std::unique_ptr<Timer> controlVisibilityTimer_;

    std::shared_ptr<UIView> toolbar_;
    std::shared_ptr<UIButton> actionButton_;
    std::shared_ptr<UIButton> previousButton_;
    std::shared_ptr<UIButton> nextButton_;
    std::shared_ptr<UIView> sendOriginView_;
    std::shared_ptr<UIImageView> sendOriginImageView_;
    std::shared_ptr<UILabel> sendOriginImageLable_;
    std::shared_ptr<UIButton> downloadOriginImageView_;
    std::shared_ptr<UILabel> downloadOriginImageLable_;
    std::shared_ptr<UILabel> downloadOriginImageFileSizeLable_;

    std::weak_ptr<UIActionSheet> shareSheet_;
    std::shared_ptr<ProgressHUD> progressHUD_;
    std::unique_ptr<Timer> progressHUDTimer_;
    std::unique_ptr<PBPhotoAlbumSaver> albumSaver_;

    std::shared_ptr<UIBarButtonItem> doneButton_;
    std::optional<NavigationBarLook> previousNavBarLook_;
    // The screen below a pushed browser, with the back item it had.
    std::weak_ptr<UIViewController> previousViewController_;
    std::shared_ptr<UIBarButtonItem> previousViewControllerBackButton_;
    std::optional<UIStatusBarStyle> previousStatusBarStyle_;

    std::shared_ptr<PBGridViewController> gridController_;
    CGPoint currentGridContentOffset_{0, std::numeric_limits<double>::max()};
};

}  // namespace quelto
