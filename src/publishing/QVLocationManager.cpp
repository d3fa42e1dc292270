/*
 * Finds the city the device is in and stores it in the signed-in user's profile.
 * getAndUploadLocation() asks for a position, reverseGeocode() turns it into a city, and
 * uploadLocation() sends that to the server and updates the local user from the answer. Results
 * travel as a LocationRecord, whose msg is the city when status is kFound and an error text
 * otherwise. The map service is started separately, by startBaiduMap().
 */
#include "publishing/QVLocationManager.h"

#include <memory>
#include <utility>

#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/RestCall.h"
#include "core/SignInSession.h"
#include "foundation/AppContext.h"
#include "foundation/Log.h"
#include "foundation/UTF16.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "services/MapService.h"

namespace quelto {

namespace {

using Status = LocationService::RequestStatus;

}  // namespace

QVLocationManager& QVLocationManager::sharedInstance() {
    return AppContext::current().shared<QVLocationManager>();
}

// Tells whether location services are on for the device; this app's own permission is a separate
// question, answered by haveLocationPermissionInAPP().
bool QVLocationManager::haveLocationPermission() const {
    return LocationService::sharedInstance().locationServicesEnabled();
}

// Either form of grant counts. A user who has not been asked yet gives false, just like one who
// refused.
bool QVLocationManager::haveLocationPermissionInAPP() const {
    const LocationService::AuthorizationStatus status = LocationService::sharedInstance().authorizationStatus();
    return status == LocationService::AuthorizationStatus::AuthorizedAlways ||
           status == LocationService::AuthorizationStatus::AuthorizedWhenInUse;
}

std::string QVLocationManager::shortCityName(const std::string& city) {
    return UTF16::prefix(city, kCityCharacters);
}

// Only a timeout has a status of its own; the other failures share kFailed and differ in their
// text.
QVLocationManager::LocationRecord QVLocationManager::failureRecord(Status status) {
    switch (status) {
    case Status::TimedOut:
        return {kTimedOut, "Location request timed out. Current Location:\n(none)"};
    case Status::NotDetermined:
        return {kFailed, "Error: User has not responded to the permissions alert."};
    case Status::Denied:
        return {kFailed, "Error: User has denied this app permissions to access device location."};
    case Status::Restricted:
        return {kFailed, "Error: User is restricted from using location services by a usage policy."};
    case Status::ServicesDisabled:
        return {kFailed, "Error: Location services are turned off for all apps on this device."};
    // Success gets here when the service reported it without a location, and is then treated as an
    // unknown error.
    case Status::Success:
    case Status::Error:
        break;
    }
    return {kFailed, "An unknown error occurred.\n(Are you using iOS Simulator with location set to 'None'?)"};
}

void QVLocationManager::getLocationCompletionHandler(LocationCompletion completion) {
    const LocationService::Request request{.timeoutSeconds = timeout_};
    locationRequestID_ = LocationService::sharedInstance().requestLocation(
        request, [this, completion = std::move(completion)](Status status,
                                                            std::optional<LocationService::Coordinate> location) {
            // Cleared before the completion runs, so that a completion which starts another
            // request does not have the new ID wiped.
            locationRequestID_ = kNoRequest;
            if (status == Status::Success && location) {
                reverseGeocode(*location, completion);
                return;
            }
            completion(failureRecord(status));
        });
}

void QVLocationManager::reverseGeocode(LocationService::Coordinate location, LocationCompletion completion) {
    LocationService::sharedInstance().reverseGeocodeLocation(
        location, [completion = std::move(completion)](std::optional<std::vector<LocationService::Placemark>> found) {
            // The first placemark names the city; one fix gives one record.
            if (found && !found->empty()) {
                // Only the first placemark is consulted. If its city is missing or empty, the
                // failure record below is sent, even when later placemarks have one.
                const auto& address = found->front().addressDictionary;
                if (const auto city = address.find("City"); city != address.end() && !city->second.empty()) {
                    completion({kFound, shortCityName(city->second)});
                    return;
                }
            }
            completion({kFailed, "Error: The location has no city."});
        });
}

void QVLocationManager::getAndUploadLocation() {
    if (!GlobalData::sharedInstance().logined.get()) {
        return;
    }
    // The session is captured when the request starts. If the sign-in has changed by the time the
    // city is known, the result is dropped and not written to another user's profile.
    getLocationCompletionHandler([session = SignInSession()](const LocationRecord& record) {
        if (record.status != kFound || !session.isCurrent("location upload")) {
            return;
        }
        QVLocationManager::sharedInstance().uploadLocation(record.msg);
    });
}

// The local user takes the location from the server's answer, not the city that was sent. A failed
// request leaves the user unchanged.
void QVLocationManager::uploadLocation(const std::string& city) {
    RestCall<QVUserResponse>{
        .request = {.method = HTTPMethod::PUT,
                    .url = NetWorkCore::urlWithPath("/account/user/profile/"),
                    .parameters = {{"location", city}},
                    .networkCheck = NetworkCheck::Silent},
        .completion =
            [](const RestCall<QVUserResponse>::Result& result) {
                // An answer without the location keeps the one the user has.
                const auto& data = result.success && result.response ? result.response->data : nullptr;
                if (data && data->location) {
                    QVContactsManager::changeSignedInUser(
                        [location = *data->location](QVUser& user) { user.location = location; });
                } else if (result.success) {
                    debugLog("the location upload's answer has no location");
                }
            },
    }
        .send();
}

// The key must match the API environment in use, production or test. A failed start is only
// logged, so callers are not told of it.
void QVLocationManager::startBaiduMap() {
    const AppSettings& settings = AppSettings::sharedInstance();
    const std::string& key = settings.isProductionAPI() ? settings.serviceKeys.mapKeyProduction
                                                        : settings.serviceKeys.mapKeyTest;
    if (!MapService::sharedInstance().start(key)) {
        debugLog("manager start failed!");
    }
}

}  // namespace quelto
