#pragma once
// Stand-in for the device's location services: the device-wide switch, this app's
// authorisation, a one-shot position request and the reverse geocoder. The device's position
// and the city the geocoder names for it are set by the platform layer (the run program reads
// them from its settings) or by a test; without a position a request fails, without a city the
// geocoder does.
//
// Answers come on the main queue, one per request. A test may hold them (`holdAnswers`) and
// release them in its own time, or never, as a request the system never answers. Continuous
// updates report the position once they start and each time it moves, until they stop. One per
// application context; main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/HeldAnswers.h"

namespace quelto {

class LocationService {
public:
    // This app's authorisation, numbered as the platform numbers it.
    enum class AuthorizationStatus : std::int32_t {
        NotDetermined = 0,
        Restricted = 1,
        Denied = 2,
        AuthorizedAlways = 3,
        AuthorizedWhenInUse = 4,
    };

    // How a one-shot request ended.
    enum class RequestStatus {
        Success,
        TimedOut,
        NotDetermined,     // the user has not answered the permission prompt
        Denied,            // the user refused this app
        Restricted,        // a usage policy forbids it
        ServicesDisabled,  // location is off for the whole device
        Error,             // no fix could be had
    };

    struct Coordinate {
        double latitude = 0;
        double longitude = 0;
    };

    // What the geocoder names at a place; the address dictionary keys are the platform's
    // ("City", "State", ...).
    struct Placemark {
        std::map<std::string, std::string> addressDictionary;
    };

    struct Request {
        double desiredAccuracyMeters = 5000;
        double maximumAgeSeconds = 600;
        // 0: no limit.
        double timeoutSeconds = 0;
        // The limit starts only once the user has answered the permission prompt.
        bool delayUntilAuthorized = true;
    };

    // Continuous updates; the stand-in reports every move, whatever the settings ask.
    struct UpdateSettings {
        double desiredAccuracyMeters = 10;
        double distanceFilterMeters = 100;
    };

    using RequestCompletion = std::function<void(RequestStatus status, std::optional<Coordinate> location)>;
    // The placemarks found, or none when the geocoder failed.
    using GeocodeCompletion = std::function<void(std::optional<std::vector<Placemark>> placemarks)>;
    using UpdateHandler = std::function<void(Coordinate location)>;

    static LocationService& sharedInstance();

    // Finite, with a latitude within 90 degrees and a longitude within 180.
    static bool isValidCoordinate(const Coordinate& coordinate);

    bool locationServicesEnabled() const { return servicesEnabled_; }
    AuthorizationStatus authorizationStatus() const { return authorization_; }

    // Starts one request and gives its identifier; the completion follows on the main queue.
    std::int64_t requestLocation(const Request& request, RequestCompletion completion);
    void reverseGeocodeLocation(Coordinate location, GeocodeCompletion completion);

    // Starts updates and gives their identifier; with use allowed and a position, the handler
    // hears it on the main queue, and again after each move, until `stopUpdatingLocation`.
    std::int64_t startUpdatingLocation(const UpdateSettings& settings, UpdateHandler handler);
    void stopUpdatingLocation(std::int64_t updates);
    std::size_t runningUpdates() const { return updates_.size(); }

    // The device, as the platform or a test sets it.
    void setLocationServicesEnabled(bool enabled) { servicesEnabled_ = enabled; }
    void setAuthorizationStatus(AuthorizationStatus status) { authorization_ = status; }
    void setDevicePosition(std::optional<Coordinate> position);
    void setGeocodedCity(std::optional<std::string> city) { city_ = std::move(city); }
    const std::optional<Coordinate>& devicePosition() const { return position_; }

    // While held, answers wait until released; releasing delivers them in order.
    void holdAnswers(bool held) { answers_.hold(held); }
    void releaseAnswers() { answers_.release(); }
    std::size_t heldAnswers() const { return answers_.count(); }
    // Requests and geocodings started so far.
    std::size_t requestCount() const { return requestCount_; }

private:
    RequestStatus statusForNow() const;
    // Tells the position to the updates `updates` while they still run.
    void reportPosition(std::int64_t updates);

    bool servicesEnabled_ = true;
    AuthorizationStatus authorization_ = AuthorizationStatus::AuthorizedWhenInUse;
    std::optional<Coordinate> position_;
    std::optional<std::string> city_;
    HeldAnswers answers_;
    std::map<std::int64_t, UpdateHandler> updates_;
    std::int64_t nextRequestID_ = 1;
    std::size_t requestCount_ = 0;
};

}  // namespace quelto
