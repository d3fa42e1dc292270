#pragma once
// The process-wide location object: whether location may be used, a one-shot fix at city
// accuracy turned into a short city name, the upload of that city as the signed-in user's
// location, and the map service started with the key of the deployment. Main thread only.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "services/LocationService.h"

namespace quelto {

class QVLocationManager {
public:
    // What a fix gives: status kFound with the city name, or kTimedOut / kFailed with an English
    // diagnostic for the caller (never shown to the user).
    struct LocationRecord {
        std::int64_t status = 0;
        std::string msg;
    };
    static constexpr std::int64_t kFound = 0;
    static constexpr std::int64_t kTimedOut = 1;
    static constexpr std::int64_t kFailed = 2;
    static constexpr std::int64_t kNoRequest = std::numeric_limits<std::int64_t>::max();
    // A city name is cut to this many characters: 北京市 becomes 北京.
    static constexpr std::size_t kCityCharacters = 2;

    using LocationCompletion = std::function<void(const LocationRecord& record)>;

    static QVLocationManager& sharedInstance();

    // The device-wide location switch is on.
    bool haveLocationPermission() const;
    // This app is authorised always or while in use.
    bool haveLocationPermissionInAPP() const;

    // One fix; the completion runs once, on the main thread. A fix whose city cannot be named
    // (no placemark, no "City", a geocoder error) reports kFailed.
    void getLocationCompletionHandler(LocationCompletion completion);
    // A fix, then PUT of its city as the profile's location. Only for a signed-in user, and
    // only while the sign-in the fix began in lasts.
    void getAndUploadLocation();
    // The production key when the API base URL is production's, else the test key.
    void startBaiduMap();

    std::int64_t locationRequestID() const { return locationRequestID_; }

    // The city as the record gives it: its first kCityCharacters characters (a shorter name whole).
    static std::string shortCityName(const std::string& city);
    // The diagnostic of a request that found nothing.
    static LocationRecord failureRecord(LocationService::RequestStatus status);

private:
    void reverseGeocode(LocationService::Coordinate location, LocationCompletion completion);
    void uploadLocation(const std::string& city);

    std::int64_t locationRequestID_ = kNoRequest;
    // Seconds; 0 asks for no time limit.
    double timeout_ = 0;
};

}  // namespace quelto
