#include "services/LocationService.h"

#include <utility>

#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"

namespace quelto {

LocationService& LocationService::sharedInstance() { return AppContext::current().shared<LocationService>(); }

LocationService::RequestStatus LocationService::statusForNow() const {
    if (!servicesEnabled_) {
        return RequestStatus::ServicesDisabled;
    }
    switch (authorization_) {
    case AuthorizationStatus::NotDetermined:
        return RequestStatus::NotDetermined;
    case AuthorizationStatus::Restricted:
        return RequestStatus::Restricted;
    case AuthorizationStatus::Denied:
        return RequestStatus::Denied;
    case AuthorizationStatus::AuthorizedAlways:
    case AuthorizationStatus::AuthorizedWhenInUse:
        break;
    }
    return position_ ? RequestStatus::Success : RequestStatus::Error;
}

std::int64_t LocationService::requestLocation(const Request& /*request*/, RequestCompletion completion) {
    ++requestCount_;
    const RequestStatus status = statusForNow();
    const std::optional<Coordinate> location = status == RequestStatus::Success ? position_ : std::nullopt;
    answer([completion = std::move(completion), status, location] { completion(status, location); });
    return nextRequestID_++;
}

void LocationService::reverseGeocodeLocation(Coordinate /*location*/, GeocodeCompletion completion) {
    ++requestCount_;
    std::optional<std::vector<Placemark>> placemarks;
    if (city_) {
        placemarks = std::vector<Placemark>{Placemark{{{"City", *city_}}}};
    }
    answer([completion = std::move(completion), placemarks = std::move(placemarks)] { completion(placemarks); });
}

void LocationService::answer(std::function<void()> delivery) {
    if (held_) {
        heldAnswers_.push_back(std::move(delivery));
        return;
    }
    DispatchQueue::main().async(std::move(delivery));
}

void LocationService::releaseAnswers() {
    held_ = false;
    for (std::function<void()>& delivery : std::exchange(heldAnswers_, {})) {
        DispatchQueue::main().async(std::move(delivery));
    }
}

}  // namespace quelto
