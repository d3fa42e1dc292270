#pragma once
// The address of a post on a map: centred on its coordinate, a hundredth of a degree across,
// with a pin titled with the address. The screen lets go of its map while covered and makes a
// new one when it shows again. Main thread only.

#include <memory>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/MapView.h"

namespace quelto {

class QVPublishAtom;

class LocationInMapViewController : public QVViewController, public MapViewDelegate {
public:
    static constexpr double kSpanDegrees = 0.01;
    static constexpr const char* kAnnotationIdentifier = "myAnnotation";

    void setAtom(std::shared_ptr<QVPublishAtom> atom) { atom_ = std::move(atom); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    std::shared_ptr<PinAnnotationView> viewForAnnotation(MapView& mapView, const PointAnnotation& annotation) override;
    void mapViewDidFinishLoading(MapView& mapView) override;

    MapView* mapView() const { return mapView_.get(); }

private:
    void makeMap();
    void showPin();

    std::shared_ptr<QVPublishAtom> atom_;
    std::shared_ptr<MapView> mapView_;
};

}  // namespace quelto
