#pragma once
// Stand-in for the map service's place search and reverse geocoder. It answers from the places
// that ship with the app ("Places.json" in the resource folder: the centres of cities and
// districts with their coordinates), read at the first request and again once the resource
// folder moves. A search finds the places whose name or address holds its keyword, either in a
// city or around a point, nearest first; the reverse geocoder names the city of the place
// nearest a point and lists the places around it.
//
// Each request gives back a handle: its answer comes on the main queue while the caller holds
// the handle, and never once the caller has let it go, as a searcher that lost its delegate.
// Requests are refused (no handle) until the map service has started. A test may hold the
// answers and release them in its own time. One per application context; main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/HeldAnswers.h"
#include "services/LocationService.h"

namespace quelto {

struct Place {
    std::string name;
    std::string address;
    std::string city;
    LocationService::Coordinate pt;
};

// What a caller holds while it waits for an answer.
struct PlaceRequest {};

class PlaceSearch {
public:
    using Coordinate = LocationService::Coordinate;

    // As the map service numbers its errors.
    enum class Error : std::int32_t { None = 0, AmbiguousKeyword = 1, NotFound = 4 };

    struct SearchAnswer {
        Error error = Error::None;
        std::vector<Place> places;
    };
    struct ReverseAnswer {
        Error error = Error::None;
        std::string city;
        std::vector<Place> nearby;
    };
    using SearchCompletion = std::function<void(const SearchAnswer&)>;
    using ReverseCompletion = std::function<void(const ReverseAnswer&)>;

    // A nearby search without a radius of its own looks this far.
    static constexpr double kDefaultRadiusMeters = 50'000;
    // The reverse geocoder names places this close at most, this many.
    static constexpr double kReverseRangeMeters = 100'000;
    static constexpr std::size_t kReverseNearbyCount = 10;
    // Bounds on the places file: it is read from disk like any outside input.
    static constexpr std::uintmax_t kMaxFileBytes = 4 << 20;
    static constexpr std::size_t kMaxPlaces = 20'000;
    static constexpr std::size_t kMaxTextBytes = 120;
    static constexpr std::int32_t kMaxPageCapacity = 50;

    static PlaceSearch& sharedInstance();

    // The page `pageIndex` of `pageCapacity` places holding `keyword`, in `city` ("上海" finds
    // the places of "上海市") or around `center`.
    std::shared_ptr<PlaceRequest> searchInCity(const std::string& city, const std::string& keyword,
                                               std::int32_t pageIndex, std::int32_t pageCapacity,
                                               SearchCompletion completion);
    std::shared_ptr<PlaceRequest> searchNearby(Coordinate center, const std::string& keyword, std::int32_t pageIndex,
                                               std::int32_t pageCapacity, SearchCompletion completion);
    std::shared_ptr<PlaceRequest> reverseGeocode(Coordinate location, ReverseCompletion completion);

    // The places read from `file`; none when it is missing, too large or malformed. Entries
    // without a name, a city or a coordinate in range are left out.
    static std::vector<Place> readPlaces(const std::filesystem::path& file);

    void holdAnswers(bool held) { answers_.hold(held); }
    void releaseAnswers() { answers_.release(); }
    std::size_t requestCount() const { return requestCount_; }

private:
    const std::vector<Place>& places();
    bool accepting();
    // Hands `delivery` an answer on the main queue while the caller holds `request`.
    std::shared_ptr<PlaceRequest> answer(std::function<void()> delivery);
    SearchAnswer page(std::vector<const Place*> found, std::int32_t pageIndex, std::int32_t pageCapacity) const;

    std::vector<Place> places_;
    std::uint64_t placesRead_ = 0;
    bool placesLoaded_ = false;
    HeldAnswers answers_;
    std::size_t requestCount_ = 0;
};

}  // namespace quelto
