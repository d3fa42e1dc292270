#pragma once
// Stand-in for the map service's map view. It has no tiles: a plain grid of latitude and
// longitude lines over the region shown, with its annotations drawn where their coordinates
// fall (the view the delegate gives, or a pin). It reports that it finished loading once it
// is first in a window. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "services/LocationService.h"
#include "ui/UIColor.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

namespace quelto {

class MapView;

struct CoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
};

struct CoordinateRegion {
    LocationService::Coordinate center;
    CoordinateSpan span;
};

struct PointAnnotation {
    LocationService::Coordinate coordinate;
    std::string title;
};

// A pin standing on its annotation's point, with the title above it as when it is selected.
class PinAnnotationView : public UIView {
public:
    enum class PinColor { Red = 0, Green = 1, Purple = 2 };

    PinAnnotationView(const PointAnnotation& annotation, std::string reuseIdentifier);

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setPinColor(PinColor color);
    PinColor pinColor() const { return pinColor_; }
    void setAnimatesDrop(bool drops) { animatesDrop_ = drops; }
    bool animatesDrop() const { return animatesDrop_; }
    // Where in this view the pin's point stands.
    CGPoint anchor() const;

private:
    std::string reuseIdentifier_;
    PinColor pinColor_ = PinColor::Red;
    bool animatesDrop_ = false;
    std::shared_ptr<UILabel> callout_;
    std::shared_ptr<UIView> head_;
    std::shared_ptr<UIView> stem_;
};

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // The view of an annotation; none: the map draws a red pin.
    virtual std::shared_ptr<PinAnnotationView> viewForAnnotation(MapView& /*mapView*/,
                                                                  const PointAnnotation& /*annotation*/) {
        return nullptr;
    }
    virtual void mapViewDidFinishLoading(MapView& /*mapView*/) {}
};

class MapView : public UIView {
public:
    static constexpr int kGridLines = 4;

    explicit MapView(CGRect frame);

    void setDelegate(MapViewDelegate* delegate) { delegate_ = delegate; }
    MapViewDelegate* delegate() const { return delegate_; }

    // `region` widened on one side so that a degree spans as many points either way here.
    CoordinateRegion regionThatFits(const CoordinateRegion& region) const;
    void setRegion(const CoordinateRegion& region, bool animated);
    const CoordinateRegion& region() const { return region_; }

    void addAnnotation(const PointAnnotation& annotation);
    void removeAnnotations();
    const std::vector<PointAnnotation>& annotations() const { return annotations_; }
    std::vector<PinAnnotationView*> annotationViews() const;

    // Where `coordinate` falls in this view's bounds.
    CGPoint pointForCoordinate(const LocationService::Coordinate& coordinate) const;

    // Its screen is going away: it stops drawing annotations and reporting.
    void viewWillDisappear();

    void layoutSubviews() override;
    void didMoveToWindow() override;

private:
    void layoutGrid();

    MapViewDelegate* delegate_ = nullptr;
    CoordinateRegion region_{{0, 0}, {1, 1}};
    std::vector<PointAnnotation> annotations_;
    std::vector<std::shared_ptr<PinAnnotationView>> annotationViews_;
    std::vector<std::shared_ptr<UIView>> gridLines_;
    bool loaded_ = false;
};

}  // namespace quelto
