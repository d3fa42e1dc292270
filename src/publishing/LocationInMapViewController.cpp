#include "publishing/LocationInMapViewController.h"

#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

void LocationInMapViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    insertTitleBarWithBackButton(NSLocalizedString("ADDRESS_LOCATION_TITLE"));
    makeMap();
}

// The map fills the screen under the bar.
void LocationInMapViewController::makeMap() {
    const CGSize size = view()->frame().size;
    mapView_ = std::make_shared<MapView>(CGRectMake(0, kTitleBarHeight, size.width, size.height - kTitleBarHeight));
    mapView_->setDelegate(this);
    view()->addSubview(mapView_);
}

// A screen that comes back after it let go of its map makes a new one.
void LocationInMapViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    if (!mapView_) {
        makeMap();
    }
    showPin();
}

// The post's coordinate as it keeps it, in single precision; none counts as (0, 0).
void LocationInMapViewController::showPin() {
    if (!mapView_ || !atom_) {
        return;
    }
    const LocationService::Coordinate at{static_cast<float>(atom_->loc_latitude.value_or(0)),
                                         static_cast<float>(atom_->loc_longitude.value_or(0))};
    if (!LocationService::isValidCoordinate(at)) {
        debugLog("post ", atom_->id, " has a coordinate out of range");
        return;
    }
    mapView_->setRegion(mapView_->regionThatFits({at, {kSpanDegrees, kSpanDegrees}}), true);
    // Appearing again shows the one pin, not one more.
    mapView_->removeAnnotations();
    mapView_->addAnnotation({at, atom_->address.value_or("")});
}

void LocationInMapViewController::viewWillDisappear(bool animated) {
    QVViewController::viewWillDisappear(animated);
    if (mapView_) {
        mapView_->viewWillDisappear();
        mapView_->setDelegate(nullptr);
        mapView_->removeFromSuperview();
        mapView_.reset();
    }
}

std::shared_ptr<PinAnnotationView> LocationInMapViewController::viewForAnnotation(MapView& /*mapView*/,
                                                                                  const PointAnnotation& annotation) {
    auto pin = std::make_shared<PinAnnotationView>(annotation, kAnnotationIdentifier);
    pin->setPinColor(PinAnnotationView::PinColor::Purple);
    pin->setAnimatesDrop(true);
    return pin;
}

void LocationInMapViewController::mapViewDidFinishLoading(MapView& /*mapView*/) { debugLog("Load finish"); }

}  // namespace quelto
