/*
 * Shows one photo at a time inside a scroll view that acts as its own delegate. setPhoto either
 * hands a loaded picture to displayImage or puts up the ring; displayImage resets the zoom, sizes
 * the image view to the picture and has the limits worked out from that size. Zooming changes the
 * image view's frame, so the code returns to scale 1 before it measures, and centerPhoto moves the
 * frame after each zoom and layout. The ring and the error picture are centred separately, against
 * the page.
 */
#include "media/PBZoomingScrollView.h"

#include <algorithm>
#include <cmath>

#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "media/CircularProgressView.h"
#include "media/PBPhoto.h"
#include "ui/UIButton.h"
#include "ui/UIDevice.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

constexpr double kPhoneMaximumZoom = 3;
constexpr double kTabletMaximumZoom = 4;
constexpr double kLoadingIndicatorSide = 40;

}  // namespace

PBZoomingScrollView::PBZoomingScrollView(CGRect frame)
    : UIScrollView(frame),
      photoImageView_(std::make_shared<UIImageView>()),
      loadingIndicator_(std::make_shared<CircularProgressView>(
          CGRectMake(140, 30, kLoadingIndicatorSide, kLoadingIndicatorSide))) {
    // Zoom and drag callbacks reach the private overrides below through this; without it no view
    // would be offered for zooming.
    setDelegate(this);
    setBackgroundColor(UIColor::blackColor());
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    // Zooming sets the view's frame (the toolkit has no transforms), so the picture fills it.
    photoImageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    photoImageView_->setBackgroundColor(UIColor::blackColor());
    addSubview(photoImageView_);
    loadingIndicator_->setUserInteractionEnabled(false);
    // The screen reader says what the ring stands for while it shows.
    loadingIndicator_->setAccessibilityLabel(NSLocalizedString("PHOTO_BROWSER_LOADING"));
    loadingIndicator_->setHidden(true);
    addSubview(loadingIndicator_);

    auto singleTap = std::make_shared<UITapGestureRecognizer>();
    singleTap->addTarget(this, &PBZoomingScrollView::handleSingleTap);
    auto doubleTap = std::make_shared<UITapGestureRecognizer>();
    doubleTap->numberOfTapsRequired = 2;
    doubleTap->addTarget(this, &PBZoomingScrollView::handleDoubleTap);
    singleTap->requireGestureRecognizerToFail(doubleTap.get());
    addGestureRecognizer(std::move(singleTap));
    addGestureRecognizer(std::move(doubleTap));
    // The registration names no photo, so progress of other pages' photos arrives here too;
    // setProgressFromNotification compares it with photo_ and drops what does not match.
    progressObserver_ = NotificationCenter::defaultCenter().addObserver(
        PBPhoto::kProgressNotification, [this](const Notification& note) { setProgressFromNotification(note); });
}

void PBZoomingScrollView::setProgressFromNotification(const Notification& notification) {
    if (const std::optional<float> progress = PBPhoto::progressOf(notification, photo_)) {
        loadingIndicator_->setProgress(*progress);
    }
}

void PBZoomingScrollView::setInteractionHandlers(std::function<void()> began, std::function<void()> ended) {
    interactionBegan_ = std::move(began);
    interactionEnded_ = std::move(ended);
}

// The photo is dropped directly and not through setPhoto(nullptr), so its loading is not cancelled
// and no ring appears. Only the weak references to the caption view and button are cleared; the
// views themselves are not removed here. Handlers and the fill setting stay for the next photo.
void PBZoomingScrollView::prepareForReuse() {
    hideImageFailure();
    photo_.reset();
    captionView_.reset();
    selectedButton_.reset();
    photoImageView_->setImage(nullptr);
    index_ = kNoIndex;
}

// Loading is cancelled only when the page is emptied; swapping in another photo leaves the old one
// loading. A null photo and one without a picture both end with the ring showing.
void PBZoomingScrollView::setPhoto(std::shared_ptr<PBPhoto> photo) {
    if (photo_ && !photo) {
        photo_->cancelAnyLoading();
    }
    photo_ = std::move(photo);
    if (photo_ && photo_->underlyingImage()) {
        displayImage(photo_->underlyingImage());
    } else {
        photoImageView_->setImage(nullptr);
        showLoadingIndicator();
    }
}

// The old zoom is undone first, so that neither the new frame nor the failure view inherits its
// scale or content size. A null image counts as a failed load. The frame must have the picture's
// own size before the limits are computed, because they are ratios of the page to that frame.
void PBZoomingScrollView::displayImage(std::shared_ptr<UIImage> image) {
    setScrollEnabled(false);
    setMaximumZoomScale(1);
    setMinimumZoomScale(1);
    setZoomScale(1);
    setContentSize(CGSizeMake(0, 0));
    if (!image) {
        displayImageFailure();
        return;
    }
    hideLoadingIndicator();
    hideImageFailure();
    const CGSize size = image->size();
    photoImageView_->setImage(std::move(image));
    photoImageView_->setHidden(false);
    photoImageView_->setFrame(CGRect{{0, 0}, size});
    setContentSize(size);
    setContentOffset(CGPointMake(0, 0));
    setMaxMinZoomScalesForCurrentBounds();
    setNeedsLayout();
}

// Going back to scale 1 makes the frame the picture's natural size again, so this can be repeated
// after the page's bounds change. Without a picture, or with an empty page or frame, all scales
// stay at 1, which also avoids dividing by zero.
void PBZoomingScrollView::setMaxMinZoomScalesForCurrentBounds() {
    setMaximumZoomScale(1);
    setMinimumZoomScale(1);
    setZoomScale(1);
    const CGSize page = bounds().size;
    CGRect frame = photoImageView_->frame();
    if (!photoImageView_->image() || frame.size.width <= 0 || frame.size.height <= 0 || page.width <= 0 ||
        page.height <= 0) {
        return;
    }
    frame.origin = CGPointMake(0, 0);
    photoImageView_->setFrame(frame);
    // A 1600x1200 photo on a 400x800 page gives 0.25 and 0.67, so the minimum is 0.25 and the full
    // width fits. A 300x200 photo gives 1.33 and 4, both at least 1, so the minimum stays 1.
    const double xScale = page.width / frame.size.width;
    const double yScale = page.height / frame.size.height;
    // A photo no larger than the page is never enlarged.
    const double minScale = xScale >= 1 && yScale >= 1 ? 1.0 : std::min(xScale, yScale);
    const bool tablet = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
    setMaximumZoomScale(tablet ? kTabletMaximumZoom : kPhoneMaximumZoom);
    setMinimumZoomScale(minScale);
    setZoomScale(initialZoomScaleWithMinScale());
    if (zoomScale() != minScale) {
        // Zoomed to fill: centred, and still until the user pinches.
        const CGSize zoomed = photoImageView_->frame().size;
        setContentOffset(CGPointMake((zoomed.width - page.width) / 2, (zoomed.height - page.height) / 2));
        setScrollEnabled(false);
    }
    setNeedsLayout();
}

double PBZoomingScrollView::initialZoomScaleWithMinScale() const {
    double zoom = minimumZoomScale();
    const CGSize page = bounds().size;
    const CGSize photo = photoImageView_->image() ? photoImageView_->image()->size() : CGSize{};
    if (zoomPhotosToFill_ && photo.width > 0 && photo.height > 0 && page.width > 0 && page.height > 0) {
        if (std::abs(page.width / page.height - photo.width / photo.height) < kFillAspectTolerance) {
            zoom = std::max(page.width / photo.width, page.height / photo.height);
            zoom = std::min(std::max(zoom, minimumZoomScale()), maximumZoomScale());
        }
    }
    return zoom;
}

// Equal limits of zero leave no range to zoom in; displayImage puts them back to 1 when the load
// ends.
void PBZoomingScrollView::showLoadingIndicator() {
    setZoomScale(0);
    setMinimumZoomScale(0);
    setMaximumZoomScale(0);
    loadingIndicator_->setProgress(0);
    loadingIndicator_->setHidden(false);
    hideImageFailure();
    setNeedsLayout();
}

void PBZoomingScrollView::hideLoadingIndicator() { loadingIndicator_->setHidden(true); }

void PBZoomingScrollView::displayImageFailure() {
    hideLoadingIndicator();
    photoImageView_->setImage(nullptr);
    // A repeated failure reuses the view already shown and only centres it again.
    if (!loadingError_) {
        auto picture = UIImage::imageNamed(kErrorImageName);
        loadingError_ = std::make_shared<UIImageView>(picture);
        loadingError_->setUserInteractionEnabled(false);
        loadingError_->sizeToFit();
        addSubview(loadingError_);
    }
    centerOnPage(*loadingError_);
}

void PBZoomingScrollView::hideImageFailure() {
    if (loadingError_) {
        loadingError_->removeFromSuperview();
        loadingError_.reset();
    }
}

void PBZoomingScrollView::layoutSubviews() {
    if (!loadingIndicator_->isHidden()) {
        centerOnPage(*loadingIndicator_);
    }
    if (loadingError_) {
        centerOnPage(*loadingError_);
    }
    UIScrollView::layoutSubviews();
    centerPhoto();
}

// Rounds down to whole points: a 40-point ring on a 375-point page starts at 167, not 167.5.
void PBZoomingScrollView::centerOnPage(UIView& view) const {
    const CGSize page = bounds().size;
    CGRect frame = view.frame();
    frame.origin =
        CGPointMake(std::floor((page.width - frame.size.width) / 2), std::floor((page.height - frame.size.height) / 2));
    view.setFrame(frame);
}

UIView* PBZoomingScrollView::viewForZoomingInScrollView(UIScrollView* /*scrollView*/) { return photoImageView_.get(); }

void PBZoomingScrollView::scrollViewDidZoom(UIScrollView* /*scrollView*/) { centerPhoto(); }

void PBZoomingScrollView::scrollViewWillBeginDragging(UIScrollView* /*scrollView*/) {
    if (interactionBegan_) {
        interactionBegan_();
    }
}

void PBZoomingScrollView::scrollViewWillBeginZoomingWithView(UIScrollView* /*scrollView*/, UIView* /*view*/) {
    // Undoes the scrolling lock set while the photo was at its starting scale.
    setScrollEnabled(true);
    if (interactionBegan_) {
        interactionBegan_();
    }
}

void PBZoomingScrollView::scrollViewDidEndDraggingWillDecelerate(UIScrollView* /*scrollView*/, bool /*decelerate*/) {
    if (interactionEnded_) {
        interactionEnded_();
    }
}

// Each axis is handled alone: a 400x300 frame on a 400x800 page gets x 0 and y 250. An axis that
// fills the page starts at 0, leaving its position to the content offset. An unchanged frame is
// not set again.
void PBZoomingScrollView::centerPhoto() {
    const CGSize page = bounds().size;
    CGRect frame = photoImageView_->frame();
    frame.origin.x = frame.size.width < page.width ? std::floor((page.width - frame.size.width) / 2) : 0;
    frame.origin.y = frame.size.height < page.height ? std::floor((page.height - frame.size.height) / 2) : 0;
    if (frame != photoImageView_->frame()) {
        photoImageView_->setFrame(frame);
    }
}

void PBZoomingScrollView::handleSingleTap() {
    if (singleTapHandler_) {
        singleTapHandler_();
    }
}

// The starting fill scale does not count as zoomed by the user, so a double tap there zooms in.
// With limits 0.25 and 3 the target is 1.625, and a 400x800 page then shows about 246x492 of the
// picture. The tap is measured in the zoomed frame, so it is divided by the current scale to get
// picture coordinates: 325 at 0.25 becomes 1300.
void PBZoomingScrollView::handleDoubleTap(UITapGestureRecognizer* recognizer) {
    if (zoomScale() != minimumZoomScale() && zoomScale() != initialZoomScaleWithMinScale()) {
        setZoomScaleAnimated(minimumZoomScale(), true);
    } else {
        const double target = (minimumZoomScale() + maximumZoomScale()) / 2;
        const CGPoint tapped = recognizer->locationInView(photoImageView_.get());
        const CGSize page = bounds().size;
        const CGSize shown = CGSizeMake(page.width / target, page.height / target);
        zoomToRectAnimated(CGRectMake(tapped.x / zoomScale() - shown.width / 2,
                                      tapped.y / zoomScale() - shown.height / 2, shown.width, shown.height),
                           true);
    }
    if (interactionEnded_) {
        interactionEnded_();
    }
}

}  // namespace quelto
