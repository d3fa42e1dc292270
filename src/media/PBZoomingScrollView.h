#pragma once
// One page of the image browser: its photo in an image view that zooms, on black. While the
// photo loads the page shows a progress ring (and cannot zoom); a load that brought no picture
// shows the error picture, and the browser pages on as usual. The ring follows the download
// progress of the page's photo (PBPhoto::kProgressNotification).
//
// Zoom limits: the smallest scale shows the whole photo, but a photo no larger than the page
// stays at its own size; the largest is 3 (4 on a tablet). A photo shaped almost like the page
// starts filling it when the browser zooms photos to fill, centred, with scrolling off until
// the first pinch. A double tap zooms in half-way about the point tapped, and a double tap on a
// photo zoomed by the user zooms back out; a single tap reaches the handler only once the
// double-tap window has passed without a second tap. Main thread only.

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>

#include "foundation/ObserverToken.h"
#include "ui/UIScrollView.h"
#include "ui/UIScrollViewDelegate.h"

namespace quelto {

class CircularProgressView;
class PBCaptionView;
class PBPhoto;
class UIButton;
class UIImage;
class UIImageView;
class UITapGestureRecognizer;
struct Notification;

class PBZoomingScrollView : public UIScrollView, private UIScrollViewDelegate {
public:
    static constexpr std::size_t kNoIndex = std::numeric_limits<std::size_t>::max();
    static constexpr const char* kErrorImageName = "PBPhotoBrowser.bundle/images/ImageError.png";
    // Photos whose width-to-height ratio is this close to the page's start filling it.
    static constexpr double kFillAspectTolerance = 0.17;

    explicit PBZoomingScrollView(CGRect frame = CGRectZero);

    void setZoomPhotosToFill(bool fill) { zoomPhotosToFill_ = fill; }
    void setSingleTapHandler(std::function<void()> handler) { singleTapHandler_ = std::move(handler); }
    // Told when the user starts to drag or zoom the page, and when a zoom tap ended.
    void setInteractionHandlers(std::function<void()> began, std::function<void()> ended);

    std::size_t index() const { return index_; }
    void setIndex(std::size_t index) { index_ = index; }
    const std::shared_ptr<PBPhoto>& photo() const { return photo_; }
    // Shows the photo's picture when loaded, else the progress ring (the browser loads it).
    void setPhoto(std::shared_ptr<PBPhoto> photo);
    PBCaptionView* captionView() const { return captionView_.lock().get(); }
    void setCaptionView(const std::shared_ptr<PBCaptionView>& captionView) { captionView_ = captionView; }
    UIButton* selectedButton() const { return selectedButton_.lock().get(); }
    void setSelectedButton(const std::shared_ptr<UIButton>& button) { selectedButton_ = button; }
    void prepareForReuse();

    // Shows `image` at the starting scale.
    void displayImage(std::shared_ptr<UIImage> image);
    void displayImageFailure();
    void hideImageFailure();
    void showLoadingIndicator();
    void hideLoadingIndicator();
    void setMaxMinZoomScalesForCurrentBounds();
    void setProgressFromNotification(const Notification& notification);
    double initialZoomScaleWithMinScale() const;

    UIImageView* photoImageView() const { return photoImageView_.get(); }
    CircularProgressView* loadingIndicator() const { return loadingIndicator_.get(); }
    UIImageView* loadingError() const { return loadingError_.get(); }

    void layoutSubviews() override;

private:
    UIView* viewForZoomingInScrollView(UIScrollView* scrollView) override;
    void scrollViewDidZoom(UIScrollView* scrollView) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
    void scrollViewWillBeginZoomingWithView(UIScrollView* scrollView, UIView* view) override;
    void scrollViewDidEndDraggingWillDecelerate(UIScrollView* scrollView, bool decelerate) override;

    // Centres the photo while it is smaller than the page.
    void centerPhoto();
    void centerOnPage(UIView& view) const;
    void handleSingleTap();
    void handleDoubleTap(UITapGestureRecognizer* recognizer);

    std::shared_ptr<UIImageView> photoImageView_;
    std::shared_ptr<CircularProgressView> loadingIndicator_;
    std::shared_ptr<UIImageView> loadingError_;
    std::shared_ptr<PBPhoto> photo_;
    std::weak_ptr<PBCaptionView> captionView_;
    std::weak_ptr<UIButton> selectedButton_;
    std::size_t index_ = kNoIndex;
    std::function<void()> singleTapHandler_;
    std::function<void()> interactionBegan_;
    std::function<void()> interactionEnded_;
    bool zoomPhotosToFill_ = false;
    ObserverToken progressObserver_;
};

}  // namespace quelto
