// The map stand-in's place search and reverse geocoder over the places that ship with the app,
// the bounds on its places file, its handles, and the location service's continuous updates.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "services/LocationService.h"
#include "services/MapService.h"
#include "services/PlaceSearch.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using Coordinate = LocationService::Coordinate;
// Latitude first, then longitude. It serves as the centre for nearby searches, the point for
// reverse geocoding and the first device position.
constexpr Coordinate kPeoplesSquare{31.2304, 121.4737};

// Answers arrive through the test world's loop, so each helper starts a request, keeps its handle
// and pumps the loop before reading the answer. The constructor starts the map service first,
// because the search refuses requests until then.
class PlaceSearchTest : public testing::WorldTest {
protected:
    PlaceSearchTest() { MapService::sharedInstance().start("test-key"); }

    static PlaceSearch& places() { return PlaceSearch::sharedInstance(); }

    // Takes the answer by reference because the callback fills it during the pump, after this call
    // has begun; a copy would still be empty. The caller's handle must stay alive until then,
    // since letting it go silences the request.
    std::optional<PlaceSearch::SearchAnswer> waitFor(const std::shared_ptr<PlaceRequest>& request,
                                                     std::optional<PlaceSearch::SearchAnswer>& answer) {
        EXPECT_TRUE(request);
        world.loop().pump();
        return answer;
    }

    static std::vector<std::string> names(const std::vector<Place>& found) {
        std::vector<std::string> list;
        for (const Place& place : found) {
            list.push_back(place.name);
        }
        return list;
    }

    PlaceSearch::SearchAnswer inCity(const std::string& city, const std::string& keyword, int page = 0) {
        std::optional<PlaceSearch::SearchAnswer> answer;
        const auto request = places().searchInCity(city, keyword, page, 20, [&](const auto& found) { answer = found; });
        // A search that was never answered comes back as a default answer, so the tests can read
        // its fields without checking an optional.
        return waitFor(request, answer).value_or(PlaceSearch::SearchAnswer{});
    }
    PlaceSearch::SearchAnswer nearby(Coordinate center, const std::string& keyword) {
        std::optional<PlaceSearch::SearchAnswer> answer;
        const auto request = places().searchNearby(center, keyword, 0, 20, [&](const auto& found) { answer = found; });
        return waitFor(request, answer).value_or(PlaceSearch::SearchAnswer{});
    }
    // Does the work of waitFor itself because a reverse answer is another type. The local handle
    // lives until the function returns, past the pump.
    PlaceSearch::ReverseAnswer reverse(Coordinate at) {
        std::optional<PlaceSearch::ReverseAnswer> answer;
        const auto request = places().reverseGeocode(at, [&](const auto& found) { answer = found; });
        EXPECT_TRUE(request);
        world.loop().pump();
        return answer.value_or(PlaceSearch::ReverseAnswer{});
    }
};

TEST_F(PlaceSearchTest, SearchesInACityAroundAPointAndBackFromAPoint) {
    const PlaceSearch::SearchAnswer xuhui = inCity("上海", "徐汇");
    EXPECT_EQ(xuhui.error, PlaceSearch::Error::None);
    // The keyword need only be part of a name: 徐汇 finds 徐汇区.
    ASSERT_EQ(names(xuhui.places), std::vector<std::string>{"徐汇区"});
    EXPECT_EQ(xuhui.places[0].address, "上海市徐汇区");
    EXPECT_NEAR(xuhui.places[0].pt.latitude, 31.18, 0.01);
    EXPECT_NEAR(xuhui.places[0].pt.longitude, 121.44, 0.01);

    EXPECT_EQ(names(inCity("上海市", "徐汇").places), names(xuhui.places)) << "one city, with or without 市";
    EXPECT_EQ(inCity("北京", "徐汇").error, PlaceSearch::Error::NotFound);
    // Pages count from 0, and one with nothing on it is reported as NotFound rather than as an
    // empty success.
    EXPECT_EQ(inCity("上海", "区", 5).error, PlaceSearch::Error::NotFound) << "a page past the last";

    // Around the square: the nearest district first, the far ones out of range.
    const PlaceSearch::SearchAnswer around = nearby(kPeoplesSquare, "区");
    // Must hold before front() is called, which is undefined on an empty list.
    ASSERT_FALSE(around.places.empty());
    EXPECT_EQ(around.places.front().name, "黄浦区");
    for (const Place& place : around.places) {
        EXPECT_EQ(place.city, "上海市") << place.name;
    }
    EXPECT_EQ(nearby({0, 0}, "区").error, PlaceSearch::Error::NotFound);

    const PlaceSearch::ReverseAnswer here = reverse(kPeoplesSquare);
    EXPECT_EQ(here.city, "上海市");
    ASSERT_EQ(here.nearby.size(), PlaceSearch::kReverseNearbyCount);
    EXPECT_EQ(here.nearby.front().name, "黄浦区");
    EXPECT_EQ(reverse({0, 0}).error, PlaceSearch::Error::NotFound) << "the sea off Africa";
    // A latitude of 1000 is no point on the globe, yet the request is still accepted and answered
    // with NotFound, the same as open sea.
    EXPECT_EQ(reverse({1000, 121}).error, PlaceSearch::Error::NotFound);
}

// Two ways to hear nothing: a search with an empty keyword gets no handle at all, while an
// accepted one falls silent when its handle is dropped.
TEST_F(PlaceSearchTest, RefusedWithoutAKeywordAndSilentOnceLetGo) {
    EXPECT_FALSE(places().searchInCity("上海", "", 0, 20, [](const auto&) {}));
    EXPECT_FALSE(places().searchNearby(kPeoplesSquare, "", 0, 20, [](const auto&) {}));

    bool heard = false;
    std::shared_ptr<PlaceRequest> request =
        places().searchInCity("上海", "徐汇", 0, 20, [&](const auto&) { heard = true; });
    ASSERT_TRUE(request);
    // Dropped before the pump, while the answer has not yet been delivered.
    request.reset();
    world.loop().pump();
    EXPECT_FALSE(heard) << "a searcher that went away hears nothing";
}

// Derives from the world fixture directly, since PlaceSearchTest would start the map service in
// its constructor.
class PlaceSearchBeforeTheMapTest : public testing::WorldTest {};

TEST_F(PlaceSearchBeforeTheMapTest, RefusesEveryRequest) {
    PlaceSearch& places = PlaceSearch::sharedInstance();
    EXPECT_FALSE(places.reverseGeocode(kPeoplesSquare, [](const auto&) {}));
    EXPECT_FALSE(places.searchInCity("上海", "徐汇", 0, 20, [](const auto&) {}));
}

TEST_F(PlaceSearchTest, ThePlacesFileIsBoundedAndItsBadEntriesLeftOut) {
    testing::TempDir folder;
    const auto write = [&](const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is handed back.
        std::ofstream(folder.path() / name) << text;
        return folder.path() / name;
    };
    const std::string good = R"({"name":"静安区","address":"上海市静安区","city":"上海市","latitude":31.2,"longitude":121.4})";
    // One good entry among bad ones, each bad for its own reason: empty name, no city, latitude
    // over 90, longitude below -180, a latitude given as text, a name one byte over the limit, and
    // two entries that are not objects. Only the good one may come back, so a bad entry must not
    // cost the whole file.
    const auto file = write("places.json", R"({"places": [)" + good + R"(,
        {"name":"","city":"上海市","latitude":31,"longitude":121},
        {"name":"无城","latitude":31,"longitude":121},
        {"name":"北极外","city":"x","latitude":91,"longitude":0},
        {"name":"东经外","city":"x","latitude":0,"longitude":-180.5},
        {"name":"坐标是字","city":"x","latitude":"31","longitude":121},
        {"name":")" + std::string(PlaceSearch::kMaxTextBytes + 1, 'a') + R"(","city":"x","latitude":1,"longitude":1},
        7, null]})");
    EXPECT_EQ(names(PlaceSearch::readPlaces(file)), std::vector<std::string>{"静安区"});

    // Text that is not JSON, places that are not a list and a top level that is not an object each
    // give an empty list.
    for (const std::string& text : {std::string("not json"), std::string(R"({"places": {}})"), std::string("[]")}) {
        EXPECT_TRUE(PlaceSearch::readPlaces(write("bad.json", text)).empty()) << text;
    }
    EXPECT_TRUE(PlaceSearch::readPlaces(folder.path() / "missing.json").empty());
    std::string large = R"({"places": [)" + good + "]}";
    // Trailing spaces keep the JSON valid, so only the size, now over kMaxFileBytes, can be the
    // reason its good entry is not returned.
    large.append(PlaceSearch::kMaxFileBytes, ' ');
    EXPECT_TRUE(PlaceSearch::readPlaces(write("large.json", large)).empty());
}

TEST_F(PlaceSearchTest, LocationUpdatesReportTheFixAndEachMoveUntilStopped) {
    LocationService& device = LocationService::sharedInstance();
    device.setDevicePosition(kPeoplesSquare);
    std::vector<double> heard;
    const std::int64_t updates = device.startUpdatingLocation({}, [&](Coordinate at) { heard.push_back(at.latitude); });
    // The first pump delivers the position already set, before any move; the second delivers the
    // move, which makes the two latitudes expected below.
    world.loop().pump();
    device.setDevicePosition(Coordinate{39.9, 116.4});
    world.loop().pump();
    EXPECT_EQ(heard, (std::vector<double>{31.2304, 39.9}));

    // Stopped with a report on its way: it never comes.
    device.setDevicePosition(Coordinate{22.5, 114.1});
    device.stopUpdatingLocation(updates);
    world.loop().pump();
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(device.runningUpdates(), 0u);

    // Without the use of location, no report.
    device.setAuthorizationStatus(LocationService::AuthorizationStatus::Denied);
    // A position is still set, and with permission this start would report it at once, as the
    // first one did. The count staying at 2 shows that the denial held it back.
    device.startUpdatingLocation({}, [&](Coordinate at) { heard.push_back(at.latitude); });
    world.loop().pump();
    EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
}  // namespace quelto
