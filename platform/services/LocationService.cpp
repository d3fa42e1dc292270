/*
 * Answers position requests, geocodings and continuous updates from stored values rather than from
 * hardware. One-shot answers are settled at the call and queued in `answers_`, so a later change
 * of settings leaves them as they were. Continuous updates keep their handlers in a map, and each
 * report carries the position of its own moment.
 */
#include "services/LocationService.h"

#include <cmath>
#include <utility>

#include "foundation/AppContext.h"

namespace quelto {

LocationService& LocationService::sharedInstance() { return AppContext::current().shared<LocationService>(); }

bool LocationService::isValidCoordinate(const Coordinate& coordinate) {
    return std::isfinite(coordinate.latitude) && std::isfinite(coordinate.longitude) &&
           std::abs(coordinate.latitude) <= 90 && std::abs(coordinate.longitude) <= 180;
}

// The device switch outranks the authorisation, which outranks the position: a denied app with the
// switch off gets ServicesDisabled.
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
    // The position goes out only with Success, so a denied app is not told one that is set.
    const std::optional<Coordinate> location = status == RequestStatus::Success ? position_ : std::nullopt;
    answers_.deliver([completion = std::move(completion), status, location] { completion(status, location); });
    return nextRequestID_++;
}

void LocationService::reverseGeocodeLocation(Coordinate /*location*/, GeocodeCompletion completion) {
    ++requestCount_;
    // Stays empty without a city, so the completion hears a failure rather than an empty list.
    // Neither the authorisation nor the coordinate is consulted.
    std::optional<std::vector<Placemark>> placemarks;
    if (city_) {
        placemarks = std::vector<Placemark>{Placemark{{{"City", *city_}}}};
    }
    answers_.deliver(
        [completion = std::move(completion), placemarks = std::move(placemarks)] { completion(placemarks); });
}

std::int64_t LocationService::startUpdatingLocation(const UpdateSettings& /*settings*/, UpdateHandler handler) {
    const std::int64_t updates = nextRequestID_++;
    updates_.emplace(updates, std::move(handler));
    // Without permission or a position this queues nothing; the handler then waits for the next
    // `setDevicePosition`, as a change of authorisation alone reports nothing.
    reportPosition(updates);
    return updates;
}

void LocationService::stopUpdatingLocation(std::int64_t updates) { updates_.erase(updates); }

void LocationService::setDevicePosition(std::optional<Coordinate> position) {
    position_ = position;
    // Setting the same position again reports again; clearing it reports nothing, since the status
    // is then no longer Success.
    for (const auto& [updates, handler] : updates_) {
        reportPosition(updates);
    }
}

void LocationService::reportPosition(std::int64_t updates) {
    if (statusForNow() != RequestStatus::Success) {
        return;
    }
    // Success guarantees a position to dereference. It is copied here, so two quick moves bring
    // two different reports.
    answers_.deliver([updates, position = *position_] {
        // Looked up on delivery: updates stopped meanwhile hear nothing.
        const auto& running = sharedInstance().updates_;
        if (const auto found = running.find(updates); found != running.end()) {
            // A copy: the handler may stop its own updates.
            const UpdateHandler handler = found->second;
            handler(position);
        }
    });
}

}  // namespace quelto
