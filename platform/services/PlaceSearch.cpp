/*
 * Answers place searches and reverse lookups from a list of places parsed out of a JSON file and
 * cached. A request first counts itself and checks that the map service has started, then picks
 * pointers into the cached list, ranks or pages them, and copies the chosen places into its
 * answer. The answer is therefore complete before the request returns; only its delivery waits,
 * and whether the caller still holds the handle is decided then. The pointers last only until the
 * cache is reloaded, so none may outlive the request that gathered them.
 */
#include "services/PlaceSearch.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include <nlohmann/json.hpp>

#include "foundation/AppContext.h"
#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "foundation/Log.h"
#include "services/MapService.h"

namespace quelto {

namespace {

constexpr double kEarthRadiusMeters = 6'371'000;
constexpr std::string_view kPlaceCitySuffix = "市";

// Great-circle distance, by the haversine formula.
double metersBetween(const LocationService::Coordinate& a, const LocationService::Coordinate& b) {
    const auto radians = [](double degrees) { return degrees * std::numbers::pi / 180; };
    const double latitudes = radians(b.latitude - a.latitude);
    const double longitudes = radians(b.longitude - a.longitude);
    const double h = std::pow(std::sin(latitudes / 2), 2) +
                     std::cos(radians(a.latitude)) * std::cos(radians(b.latitude)) * std::pow(std::sin(longitudes / 2), 2);
    // Rounding can lift h just above 1 for points on opposite sides of the globe, where asin would
    // give NaN; hence the min. One degree of latitude comes out at about 111,195 metres.
    return 2 * kEarthRadiusMeters * std::asin(std::min(1.0, std::sqrt(h)));
}

// "上海市" and "上海" name one city.
std::string_view cityStem(std::string_view city) {
    // Strictly longer: a name that is the suffix alone stays whole, since an empty stem would
    // match a search with an empty city.
    if (city.size() > kPlaceCitySuffix.size() && city.ends_with(kPlaceCitySuffix)) {
        city.remove_suffix(kPlaceCitySuffix.size());
    }
    return city;
}

// Compares bytes, so case matters, and the keyword must lie whole within the name or within the
// address. An empty keyword would match every place, which is why the searches turn it away first.
bool placeHolds(const Place& place, const std::string& keyword) {
    return place.name.find(keyword) != std::string::npos || place.address.find(keyword) != std::string::npos;
}

std::optional<std::string> placeText(const nlohmann::json& entry, const char* key) {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_string()) {
        return std::nullopt;
    }
    const std::string& text = found->get_ref<const std::string&>();
    // A text that is too long is rejected, not cut: a cut at a byte count could split a multi-byte
    // character.
    if (text.size() > PlaceSearch::kMaxTextBytes) {
        return std::nullopt;
    }
    return text;
}

std::optional<double> placeNumber(const nlohmann::json& entry, const char* key) {
    const auto found = entry.find(key);
    // Integers pass as well as fractions, but a number written as a string does not.
    return found != entry.end() && found->is_number() ? std::optional(found->get<double>()) : std::nullopt;
}

std::optional<Place> placeOf(const nlohmann::json& entry) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    std::optional<std::string> name = placeText(entry, "name");
    std::optional<std::string> city = placeText(entry, "city");
    const std::optional<double> latitude = placeNumber(entry, "latitude");
    const std::optional<double> longitude = placeNumber(entry, "longitude");
    if (!name || name->empty() || !city || city->empty() || !latitude || !longitude) {
        return std::nullopt;
    }
    // The address is optional: missing or too long, it becomes empty, while the same flaw in the
    // name or the city drops the whole entry.
    Place place{std::move(*name), placeText(entry, "address").value_or(""), std::move(*city),
                {*latitude, *longitude}};
    return LocationService::isValidCoordinate(place.pt) ? std::optional(std::move(place)) : std::nullopt;
}

// The places nearest `center` first, those within `radius` only.
std::vector<const Place*> nearestFirst(std::vector<const Place*> found, const LocationService::Coordinate& center,
                                       double radius) {
    std::vector<std::pair<double, const Place*>> measured;
    for (const Place* place : found) {
        const double distance = metersBetween(center, place->pt);
        if (distance <= radius) {
            measured.emplace_back(distance, place);
        }
    }
    // Stable, so places equally far away keep their order in the list and the pages of a repeated
    // search line up.
    std::stable_sort(measured.begin(), measured.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    found.clear();
    for (const auto& [distance, place] : measured) {
        found.push_back(place);
    }
    return found;
}

}  // namespace

PlaceSearch& PlaceSearch::sharedInstance() { return AppContext::current().shared<PlaceSearch>(); }

std::vector<Place> PlaceSearch::readPlaces(const std::filesystem::path& file) {
    std::error_code error;
    // Asked before reading, so a file above 4 MiB (4 << 20 = 4,194,304 bytes) is turned away
    // without being loaded. The error_code overload reports a missing file through `error` instead
    // of throwing.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kMaxFileBytes) {
        debugLog("places file unreadable or too large: ", file.filename().string());
        return {};
    }
    const nlohmann::json data = parseJsonText(FileManager::readFile(file).value_or(""));
    const auto list = data.is_object() ? data.find("places") : data.end();
    // The order of the tests matters: the iterator may be dereferenced only once the root is known
    // to be an object that has the key.
    if (!data.is_object() || list == data.end() || !list->is_array()) {
        debugLog("places file without a list of places: ", file.filename().string());
        return {};
    }
    std::vector<Place> places;
    for (const nlohmann::json& entry : *list) {
        // Counts the places kept, not the entries seen, so malformed entries use up none of the
        // limit.
        if (places.size() == kMaxPlaces) {
            debugLog("places past ", kMaxPlaces, " left out");
            break;
        }
        if (std::optional<Place> place = placeOf(entry)) {
            places.push_back(std::move(*place));
        }
    }
    return places;
}

const std::vector<Place>& PlaceSearch::places() {
    const std::uint64_t folder = Bundle::resourcePathChanges();
    // A read that yields nothing is remembered too, so a missing or malformed file is not read
    // again at each request, only after the folder's change count differs.
    if (!placesLoaded_ || placesRead_ != folder) {
        places_ = readPlaces(Bundle::resourcePath() / "Places.json");
        placesRead_ = folder;
        placesLoaded_ = true;
    }
    return places_;
}

// The searches call this before they look at the keyword, so refused requests are counted as well.
bool PlaceSearch::accepting() {
    ++requestCount_;
    return MapService::sharedInstance().isStarted();
}

std::shared_ptr<PlaceRequest> PlaceSearch::searchInCity(const std::string& city, const std::string& keyword,
                                                        std::int32_t pageIndex, std::int32_t pageCapacity,
                                                        SearchCompletion completion) {
    if (!accepting() || keyword.empty()) {
        return nullptr;
    }
    std::vector<const Place*> found;
    for (const Place& place : places()) {
        if (cityStem(place.city) == cityStem(city) && placeHolds(place, keyword)) {
            found.push_back(&place);
        }
    }
    // The page is cut and copied while the capture is built, so the delivery owns its places and a
    // reload in between cannot leave it with dangling pointers.
    return answer([answer = page(std::move(found), pageIndex, pageCapacity), completion = std::move(completion)] {
        completion(answer);
    });
}

std::shared_ptr<PlaceRequest> PlaceSearch::searchNearby(Coordinate center, const std::string& keyword,
                                                        std::int32_t pageIndex, std::int32_t pageCapacity,
                                                        SearchCompletion completion) {
    if (!accepting() || keyword.empty()) {
        return nullptr;
    }
    std::vector<const Place*> found;
    // An invalid centre is not refused like an empty keyword: the caller gets a handle, and the
    // empty list becomes a NotFound answer.
    if (LocationService::isValidCoordinate(center)) {
        for (const Place& place : places()) {
            if (placeHolds(place, keyword)) {
                found.push_back(&place);
            }
        }
        found = nearestFirst(std::move(found), center, kDefaultRadiusMeters);
    }
    return answer([answer = page(std::move(found), pageIndex, pageCapacity), completion = std::move(completion)] {
        completion(answer);
    });
}

std::shared_ptr<PlaceRequest> PlaceSearch::reverseGeocode(Coordinate location, ReverseCompletion completion) {
    if (!accepting()) {
        return nullptr;
    }
    std::vector<const Place*> near;
    if (LocationService::isValidCoordinate(location)) {
        for (const Place& place : places()) {
            near.push_back(&place);
        }
        near = nearestFirst(std::move(near), location, kReverseRangeMeters);
    }
    ReverseAnswer reverse;
    // Empty either because the location is invalid or because no place lies within 100 km.
    if (near.empty()) {
        reverse.error = Error::NotFound;
    } else {
        reverse.city = near.front()->city;
        // The list is already sorted, so this keeps the nearest ten. The min stops resize from
        // growing a shorter list with null pointers, which the loop would dereference.
        near.resize(std::min(near.size(), kReverseNearbyCount));
        for (const Place* place : near) {
            reverse.nearby.push_back(*place);
        }
    }
    return answer([reverse = std::move(reverse), completion = std::move(completion)] { completion(reverse); });
}

PlaceSearch::SearchAnswer PlaceSearch::page(std::vector<const Place*> found, std::int32_t pageIndex,
                                            std::int32_t pageCapacity) const {
    // Clamped before the cast, as a negative number would turn into a huge size: a capacity of 0
    // counts as 1, one of 80 as 50, and an index of -1 as 0.
    const auto capacity = static_cast<std::size_t>(std::clamp(pageCapacity, 1, kMaxPageCapacity));
    const auto first = static_cast<std::size_t>(std::max(pageIndex, 0)) * capacity;
    SearchAnswer answer;
    // With 45 places and a capacity of 20, index 2 starts at 40 and yields the last five; index 3
    // starts at 60 and is NotFound. No match at all ends here too, as 0 >= 0.
    if (first >= found.size()) {
        answer.error = Error::NotFound;
        return answer;
    }
    for (std::size_t index = first; index < std::min(found.size(), first + capacity); ++index) {
        answer.places.push_back(*found[index]);
    }
    return answer;
}

std::shared_ptr<PlaceRequest> PlaceSearch::answer(std::function<void()> delivery) {
    auto request = std::make_shared<PlaceRequest>();
    // Only a weak reference goes along: a shared one would keep the request alive itself, and
    // letting go of the handle would no longer cancel the answer.
    std::function<void()> toCaller = [held = std::weak_ptr<PlaceRequest>(request), delivery = std::move(delivery)] {
        if (!held.expired()) {
            delivery();
        }
    };
    answers_.deliver(std::move(toCaller));
    return request;
}

}  // namespace quelto
