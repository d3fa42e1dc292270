#include "media/PBZoomingScrollView.h"

#include <algorithm>
#include <cmath>

#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

// How much further than the smallest scale a photo zooms.
constexpr double kZoomRange = 3;
// Photos whose width-to-height ratio is this close to the page's start filling it.
constexpr double kFillAspectTolerance = 0.17;

}  // namespace

PBZoomingScrollView::PBZoomingScrollView(CGRect frame)
    : UIScrollView(frame), photoImageView_(std::make_shared<UIImageView>()) {
    setDelegate(this);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    photoImageView_->setContentMode(UIViewContentMode::Center);
    addSubview(photoImageView_);

    auto singleTap = std::make_shared<UITapGestureRecognizer>();
    singleTap->addTarget(this, &PBZoomingScrollView::handleSingleTap);
    auto doubleTap = std::make_shared<UITapGestureRecognizer>();
    doubleTap->numberOfTapsRequired = 2;
    doubleTap->addTarget(this, &PBZoomingScrollView::handleDoubleTap);
    singleTap->requireGestureRecognizerToFail(doubleTap.get());
    addGestureRecognizer(std::move(singleTap));
    addGestureRecognizer(std::move(doubleTap));
}

void PBZoomingScrollView::displayImage(std::shared_ptr<UIImage> image) {
    // Back to scale 1 before measuring, so the frame below is the photo's own size.
    setMaximumZoomScale(1);
    setMinimumZoomScale(1);
    setZoomScale(1);
    const CGSize size = image ? image->size() : CGSize{};
    photoImageView_->setImage(std::move(image));
    photoImageView_->setFrame(CGRect{{0, 0}, size});
    setContentSize(size);
    setContentOffset(CGPointMake(0, 0));
    setMaxMinZoomScalesForCurrentBounds();
}

void PBZoomingScrollView::setMaxMinZoomScalesForCurrentBounds() {
    const CGSize page = bounds().size;
    const CGSize photo = photoImageView_->frame().size;
    if (photo.width <= 0 || photo.height <= 0 || page.width <= 0 || page.height <= 0) {
        centerPhoto();
        return;
    }
    const double xScale = page.width / photo.width;
    const double yScale = page.height / photo.height;
    const double minimum = std::min({xScale, yScale, 1.0});
    const double maximum = std::max(minimum * kZoomRange, 1.0);
    setMinimumZoomScale(minimum);
    setMaximumZoomScale(maximum);
    const bool fills = zoomPhotosToFill_ &&
                       std::abs(page.width / page.height - photo.width / photo.height) < kFillAspectTolerance;
    setZoomScale(fills ? std::max(xScale, yScale) : minimum);
    centerPhoto();
}

UIView* PBZoomingScrollView::viewForZoomingInScrollView(UIScrollView* /*scrollView*/) { return photoImageView_.get(); }

void PBZoomingScrollView::scrollViewDidZoom(UIScrollView* /*scrollView*/) { centerPhoto(); }

void PBZoomingScrollView::centerPhoto() {
    const CGSize page = bounds().size;
    CGRect frame = photoImageView_->frame();
    frame.origin.x = std::max(0.0, std::floor((page.width - frame.size.width) / 2));
    frame.origin.y = std::max(0.0, std::floor((page.height - frame.size.height) / 2));
    photoImageView_->setFrame(frame);
}

void PBZoomingScrollView::handleSingleTap() {
    if (singleTapHandler_) {
        singleTapHandler_();
    }
}

void PBZoomingScrollView::handleDoubleTap(UITapGestureRecognizer* recognizer) {
    if (zoomScale() > minimumZoomScale()) {
        setZoomScaleAnimated(minimumZoomScale(), true);
        return;
    }
    const double target = (minimumZoomScale() + maximumZoomScale()) / 2;
    const CGPoint tapped = recognizer->locationInView(photoImageView_.get());
    const CGSize page = bounds().size;
    const CGSize shown = CGSizeMake(page.width / target, page.height / target);
    zoomToRectAnimated(CGRectMake(tapped.x / zoomScale() - shown.width / 2, tapped.y / zoomScale() - shown.height / 2,
                                  shown.width, shown.height),
                       true);
}

}  // namespace quelto
