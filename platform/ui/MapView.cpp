/*
 * Draws a region as a plain background with a grid and pins, mapping degrees to points linearly.
 * Changing the region or adding an annotation only stores it and asks for a layout; layoutSubviews
 * then redraws the grid and moves each pin to its coordinate. annotations_ and annotationViews_
 * run in parallel, the same index standing for the same annotation, so they have to grow and empty
 * together. The delegate is asked for a view while an annotation is being added, so it has to be
 * set before that.
 */
#include "ui/MapView.h"

#include <algorithm>
#include <cmath>

#include "foundation/DispatchQueue.h"

namespace quelto {

namespace {

constexpr UIColor kMapLandColor = UIColor::fromRGB(245, 243, 237);
constexpr UIColor kMapGridColor = UIColor::fromRGB(214, 208, 194);
constexpr UIColor kPinStemColor = UIColor::fromRGB(90, 90, 90);
constexpr double kPinHeadSide = 16;
constexpr double kPinStemLength = 16;
constexpr double kPinStemWidth = 2;
constexpr double kPinCalloutHeight = 24;
constexpr double kPinCalloutPadding = 8;
constexpr double kPinCalloutMaxWidth = 240;

// Red leaves the switch for the last return, which also answers a value outside the enumerators.
UIColor pinColorOf(PinAnnotationView::PinColor color) {
    switch (color) {
    case PinAnnotationView::PinColor::Green:
        return UIColor::fromRGB(76, 175, 80);
    case PinAnnotationView::PinColor::Purple:
        return UIColor::fromRGB(142, 68, 173);
    case PinAnnotationView::PinColor::Red:
        break;
    }
    return UIColor::fromRGB(229, 57, 53);
}

}  // namespace

// The view is as wide as its callout, and head and stem are centred under it. A title measuring
// 100 gives a callout of 116 with its padding, the head at x 50 and the stem at 57. Height is
// fixed at 24 + 16 + 16 = 56, even when an empty title hides the callout, so the pin's foot stays
// at the bottom edge.
PinAnnotationView::PinAnnotationView(const PointAnnotation& annotation, std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)) {
    setUserInteractionEnabled(false);
    callout_ = std::make_shared<UILabel>();
    callout_->setText(annotation.title);
    callout_->setFont(UIFont::systemFontOfSize(13));
    callout_->setTextAlignment(NSTextAlignment::Center);
    callout_->setBackgroundColor(UIColor::whiteColor());
    callout_->layer().cornerRadius = 4;
    callout_->layer().borderWidth = 0.5;
    callout_->layer().borderColor = kMapGridColor;
    callout_->setHidden(annotation.title.empty());
    const double calloutWidth = std::min(
        kPinCalloutMaxWidth, callout_->sizeThatFits(CGSizeMake(kPinCalloutMaxWidth, kPinCalloutHeight)).width + 2 * kPinCalloutPadding);
    const double width = std::max(calloutWidth, kPinHeadSide);
    setFrame(CGRectMake(0, 0, width, kPinCalloutHeight + kPinHeadSide + kPinStemLength));
    callout_->setFrame(CGRectMake((width - calloutWidth) / 2, 0, calloutWidth, kPinCalloutHeight));
    head_ = std::make_shared<UIView>(CGRectMake((width - kPinHeadSide) / 2, kPinCalloutHeight, kPinHeadSide, kPinHeadSide));
    head_->layer().cornerRadius = kPinHeadSide / 2;
    stem_ = std::make_shared<UIView>(
        CGRectMake((width - kPinStemWidth) / 2, kPinCalloutHeight + kPinHeadSide, kPinStemWidth, kPinStemLength));
    stem_->setBackgroundColor(kPinStemColor);
    addSubview(callout_);
    addSubview(stem_);
    addSubview(head_);
    // Has to follow the making of head_, which setPinColor colours.
    setPinColor(pinColor_);
}

void PinAnnotationView::setPinColor(PinColor color) {
    pinColor_ = color;
    head_->setBackgroundColor(pinColorOf(color));
}

// The foot of the stem: the middle of the bottom edge.
CGPoint PinAnnotationView::anchor() const { return CGPointMake(bounds().size.width / 2, bounds().size.height); }

MapView::MapView(CGRect frame) : UIView(frame) {
    setBackgroundColor(kMapLandColor);
    // Pins outside the region are still placed, and this cuts them off at the map's edge.
    setClipsToBounds(true);
}

// Takes the smaller scale of the two axes, so the whole region asked for stays in view and the
// other span grows around the same centre. In a view of 320 by 160, a region of 2 by 2 degrees
// allows 160 and 80 points per degree; 80 wins, and the longitude span becomes 4. A view without
// area gives the region back unchanged.
CoordinateRegion MapView::regionThatFits(const CoordinateRegion& region) const {
    const CGSize size = bounds().size;
    CoordinateRegion fitted = region;
    if (size.width <= 0 || size.height <= 0) {
        return fitted;
    }
    const double pointsPerDegree =
        std::min(size.width / region.span.longitudeDelta, size.height / region.span.latitudeDelta);
    // Spans of 0 on both axes divide to infinity and end here. With only one span at 0, the other
    // axis sets the scale.
    if (!std::isfinite(pointsPerDegree) || pointsPerDegree <= 0) {
        return fitted;
    }
    fitted.span = {size.height / pointsPerDegree, size.width / pointsPerDegree};
    return fitted;
}

// The region is kept as given. Unless it went through regionThatFits first, a degree may span
// different lengths across and down.
void MapView::setRegion(const CoordinateRegion& region, bool /*animated*/) {
    region_ = region;
    setNeedsLayout();
}

void MapView::addAnnotation(const PointAnnotation& annotation) {
    annotations_.push_back(annotation);
    std::shared_ptr<PinAnnotationView> view = delegate_ ? delegate_->viewForAnnotation(*this, annotation) : nullptr;
    // No delegate, or one that gives no view, leads to a red pin with an empty reuse identifier.
    if (!view) {
        view = std::make_shared<PinAnnotationView>(annotation, "");
    }
    addSubview(view);
    annotationViews_.push_back(std::move(view));
    setNeedsLayout();
}

void MapView::removeAnnotations() {
    for (const auto& view : annotationViews_) {
        view->removeFromSuperview();
    }
    annotationViews_.clear();
    annotations_.clear();
}

// The pointers are borrowed from the map, which lets go of the views in removeAnnotations.
std::vector<PinAnnotationView*> MapView::annotationViews() const {
    std::vector<PinAnnotationView*> views;
    for (const auto& view : annotationViews_) {
        views.push_back(view.get());
    }
    return views;
}

// Measures x from the west edge and y from the north edge, because y grows downwards. With the
// centre at latitude 50, longitude 10, spans of 2 and 4 degrees and a view of 400 by 200, latitude
// 50.5, longitude 9 falls at (100, 50). Both spans divide, so neither may be 0.
CGPoint MapView::pointForCoordinate(const LocationService::Coordinate& coordinate) const {
    const CGSize size = bounds().size;
    const double west = region_.center.longitude - region_.span.longitudeDelta / 2;
    const double north = region_.center.latitude + region_.span.latitudeDelta / 2;
    return CGPointMake((coordinate.longitude - west) / region_.span.longitudeDelta * size.width,
                       (north - coordinate.latitude) / region_.span.latitudeDelta * size.height);
}

// Also silences a finished-loading report still waiting in the queue, which checks the delegate
// when it runs.
void MapView::viewWillDisappear() { delegate_ = nullptr; }

void MapView::layoutSubviews() {
    layoutGrid();
    for (std::size_t index = 0; index < annotationViews_.size(); ++index) {
        PinAnnotationView& view = *annotationViews_[index];
        const CGPoint point = pointForCoordinate(annotations_[index].coordinate);
        const CGPoint anchor = view.anchor();
        const CGSize size = view.frame().size;
        // Shifts the view so that its anchor, not its corner, meets the point: a pin of 116 by 56
        // for (100, 50) goes to (42, -6).
        view.setFrame(CGRectMake(point.x - anchor.x, point.y - anchor.y, size.width, size.height));
    }
}

// Evenly spaced lines across the region, drawn under the annotations.
void MapView::layoutGrid() {
    for (const auto& line : gridLines_) {
        line->removeFromSuperview();
    }
    gridLines_.clear();
    const CGSize size = bounds().size;
    const auto addLine = [&](CGRect frame) {
        auto line = std::make_shared<UIView>(frame);
        line->setBackgroundColor(kMapGridColor);
        line->setUserInteractionEnabled(false);
        // Index 0 puts the line behind the other subviews, so a grid redrawn later still lies
        // under the pins.
        insertSubview(line, 0);
        gridLines_.push_back(std::move(line));
    };
    for (int step = 1; step < kGridLines; ++step) {
        addLine(CGRectMake(size.width * step / kGridLines, 0, 1, size.height));
    }
    // Picks the row count that makes cells nearly square: 320 by 160 gives 4 * 160 / 320 = 2 rows,
    // hence one line across. The inner floor avoids dividing by a width of 0.
    const double rows = std::max(1.0, std::round(kGridLines * size.height / std::max(size.width, 1.0)));
    for (int step = 1; step < rows; ++step) {
        addLine(CGRectMake(0, size.height * step / rows, size.width, 1));
    }
}

void MapView::didMoveToWindow() {
    if (loaded_ || !window()) {
        return;
    }
    // Set before the report is queued, so leaving and re-entering a window doesn't send another.
    loaded_ = true;
    // Reports from a later turn of the main queue, not in the middle of the move to the window.
    // The weak pointer lets the map go in the meantime, in which case nothing is reported.
    DispatchQueue::main().async([weak = std::weak_ptr<UIView>(shared_from_this())] {
        const auto self = std::static_pointer_cast<MapView>(weak.lock());
        if (self && self->delegate_) {
            self->delegate_->mapViewDidFinishLoading(*self);
        }
    });
}

}  // namespace quelto
