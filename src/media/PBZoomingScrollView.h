#pragma once
// One page of the image browser: its photo in an image view that zooms. At the smallest
// scale the whole photo shows (a small photo at its own size), centred; the largest is three
// times that, and at least the photo's own size. A photo shaped almost like the page starts
// filling it when the browser zooms photos to fill. A double tap zooms in half-way about the
// point tapped, and a double tap on a zoomed photo zooms back out; a single tap reaches the
// handler only once the double-tap window has passed without a second tap.

#include <functional>
#include <memory>

#include "ui/UIScrollView.h"
#include "ui/UIScrollViewDelegate.h"

namespace quelto {

class UIImage;
class UIImageView;
class UITapGestureRecognizer;

class PBZoomingScrollView : public UIScrollView, private UIScrollViewDelegate {
public:
    explicit PBZoomingScrollView(CGRect frame = CGRectZero);

    void setZoomPhotosToFill(bool fill) { zoomPhotosToFill_ = fill; }
    void setSingleTapHandler(std::function<void()> handler) { singleTapHandler_ = std::move(handler); }

    // Shows `image` at the starting scale.
    void displayImage(std::shared_ptr<UIImage> image);
    UIImageView* photoImageView() const { return photoImageView_.get(); }

private:
    UIView* viewForZoomingInScrollView(UIScrollView* scrollView) override;
    void scrollViewDidZoom(UIScrollView* scrollView) override;

    void setMaxMinZoomScalesForCurrentBounds();
    // Centres the photo while it is smaller than the page.
    void centerPhoto();
    void handleSingleTap();
    void handleDoubleTap(UITapGestureRecognizer* recognizer);

    std::shared_ptr<UIImageView> photoImageView_;
    std::function<void()> singleTapHandler_;
    bool zoomPhotosToFill_ = false;
};

}  // namespace quelto
