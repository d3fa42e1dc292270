#pragma once
// The full-screen image browser: pages of photos that it asks of its delegate, a current
// page, and the controls its options turn on (selection ticks, the send-full-size toggle,
// the download-full-size button, the share button). The opener makes one browser per
// showing, sets the options, puts it at the root of a new navigation stack and presents that;
// the delegate closes it when Done is pressed.
//
// The delegate is held weakly: the browser is presented over the opener's container, so it
// can outlive the screen that opened it (a pop to the root, a push that opens a chat); with
// its delegate gone it shows no photos and Done only dismisses it.
// Photos are asked for once and kept until reloadData. The photos are pages of a paging scroll
// view; the page on show and its neighbours are zooming pages (PBZoomingScrollView) that load
// their photo, and a drag to another page makes it the current one. Main thread only.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ObserverToken.h"
#include "ui/UIViewController.h"

namespace quelto {

class PBCaptionView;
class PBPhoto;
class PBPhotoBrowserDelegate;
class PBZoomingScrollView;
class UIScrollView;

class PBPhotoBrowser : public UIViewController {
public:
    explicit PBPhotoBrowser(std::weak_ptr<PBPhotoBrowserDelegate> delegate);

    std::shared_ptr<PBPhotoBrowserDelegate> delegate() const { return delegate_.lock(); }

    // Options, read when the browser comes on screen.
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
    // The send-full-size toggle, read back by the opener when the browser closes.
    bool needSendOriginImage() const { return needSendOriginImage_; }
    void setNeedSendOriginImage(bool need) { needSendOriginImage_ = need; }

    // The photos.
    std::size_t numberOfPhotos();
    std::shared_ptr<PBPhoto> photoAtIndex(std::size_t index);
    std::shared_ptr<PBCaptionView> captionViewForPhotoAtIndex(std::size_t index);
    // Forgets every photo and asks the delegate again.
    void reloadData();

    // The page shown; kept within the photos.
    std::size_t currentIndex() const { return currentPageIndex_; }
    void setCurrentPhotoIndex(std::size_t index);

    // The page showing photo `index`, while it is on or next to the screen.
    PBZoomingScrollView* pageDisplayingPhotoAtIndex(std::size_t index) const;
    UIScrollView* pagingScrollView() const { return pagingScrollView_.get(); }

    // Selection ticks.
    bool photoIsSelectedAtIndex(std::size_t index);
    void setPhotoSelectedAtIndex(bool selected, std::size_t index);

    // The send-full-size toggle: its label, and a tap on it.
    std::string sendOriginImageLabelText();
    void sendOriginImageButtonPressed();

    // The download-full-size button of the current page: whether it shows, its size text, a
    // tap on it.
    bool showsDownloadOriginImageButton();
    std::string downloadOriginImageFileSizeText();
    void downloadOriginImageButtonPressed();

    // The Done button.
    void doneButtonPressed();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // Sizes the pages to the view and scrolls to the current one.
    void layoutPages();
    // Keeps pages for the current photo and its neighbours only.
    void tilePages();
    void didScrollPages();
    void loadPhoto(const std::shared_ptr<PBZoomingScrollView>& page, std::size_t index);
    // A single tap on a photo shows or hides the bars.
    void toggleControls();

    std::weak_ptr<PBPhotoBrowserDelegate> delegate_;
    std::optional<std::size_t> photoCount_;
    std::vector<std::shared_ptr<PBPhoto>> photos_;
    std::size_t currentPageIndex_ = 0;
    bool displayActionButton_ = true;
    bool alwaysShowControls_ = false;
    bool displaySelectionButtons_ = false;
    bool zoomPhotosToFill_ = true;
    bool enableGrid_ = true;
    bool startOnGrid_ = false;
    bool displayDownloadOriginImageButtons_ = false;
    bool displaySendOriginButtons_ = false;
    bool needSendOriginImage_ = false;
    std::shared_ptr<UIScrollView> pagingScrollView_;
    std::map<std::size_t, std::shared_ptr<PBZoomingScrollView>> pages_;
    ObserverToken scrolling_;
};

}  // namespace quelto
