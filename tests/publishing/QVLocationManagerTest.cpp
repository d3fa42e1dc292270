/*
 * Drives the location manager from a device position to its two results: a record handed to a
 * completion handler, and a city sent to the user's profile. The device's switches, position and
 * geocoded city are set by each test, and a fake server answers the upload. The manager, the
 * device and the signed-in user are shared instances, so a setting made in one step of a test
 * still holds in the next. Tests in which nothing should change wait for a log line or pump the
 * loop before they check.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "foundation/NotificationCenter.h"
#include "people/QVUser.h"
#include "publishing/QVLocationManager.h"
#include "services/LocationService.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"

namespace quelto {
namespace {

using testing::FakeResponse;
using Status = LocationService::AuthorizationStatus;

// Starts each test signed in as user 42, with a position and a city the device can answer with.
// The user's own location, 杭州, differs from the geocoded 北京市, so a test can tell whether an
// upload's answer replaced it.
class QVLocationManagerTest : public testing::RestTest {
protected:
    QVLocationManagerTest() {
        testing::setSignedInUser(42);
        GlobalData::sharedInstance().user()->location = "杭州";
        GlobalData::sharedInstance().logined.set(true);
        device().setDevicePosition(LocationService::Coordinate{39.9, 116.4});
        device().setGeocodedCity("北京市");
    }

    static LocationService& device() { return LocationService::sharedInstance(); }
    static QVLocationManager& manager() { return QVLocationManager::sharedInstance(); }

    // Asks for one fix and returns every record the handler was given. The extra pump after the
    // first record lets a second delivery show up, which is why callers assert a size of exactly
    // one; the list is empty if no record came while the loop ran.
    std::vector<QVLocationManager::LocationRecord> locate() {
        std::vector<QVLocationManager::LocationRecord> records;
        manager().getLocationCompletionHandler(
            [&](const QVLocationManager::LocationRecord& record) { records.push_back(record); });
        world.runUntil([&] { return !records.empty(); });
        world.loop().pump();
        return records;
    }

    std::size_t profileUploads() const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) {
            // The comparison adds 1 or 0, so requests with another method or path are left out.
            count += request.method == "PUT" && request.path == "/account/user/profile/";
        }
        return count;
    }
};

// The cut is by characters, not bytes: 乌鲁木齐市 is 15 bytes in UTF-8 and its first two characters,
// 乌鲁, are 6. Cutting two bytes would split the first character.
TEST_F(QVLocationManagerTest, AFixGivesTheFirstTwoCharactersOfTheCityOnce) {
    struct Case {
        std::optional<std::string> city;
        std::int64_t status;
        std::string msg;
    };
    const Case cases[] = {
        {"北京市", QVLocationManager::kFound, "北京"},
        {"上海", QVLocationManager::kFound, "上海"},
        {"乌鲁木齐市", QVLocationManager::kFound, "乌鲁"},
        // Shorter than the cut: whole.
        {"京", QVLocationManager::kFound, "京"},
        // A geocoder that names no city, or fails: a failure, never an empty city.
        {"", QVLocationManager::kFailed, "Error: The location has no city."},
        {std::nullopt, QVLocationManager::kFailed, "Error: The location has no city."},
    };
    for (const Case& c : cases) {
        device().setGeocodedCity(c.city);
        const auto records = locate();
        ASSERT_EQ(records.size(), 1u) << c.city.value_or("(none)");
        EXPECT_EQ(records[0].status, c.status) << c.city.value_or("(none)");
        EXPECT_EQ(records[0].msg, c.msg);
        // A finished request leaves no ID behind, whether it found a city or failed.
        EXPECT_EQ(manager().locationRequestID(), QVLocationManager::kNoRequest);
    }
}

TEST_F(QVLocationManagerTest, ARefusedOrFailedRequestReportsItsDiagnostic) {
    struct Case {
        bool servicesOn;
        Status authorization;
        bool hasPosition;
        std::string msg;
    };
    // Each row spoils one condition and leaves the others good. In the fourth the app is
    // authorised and a position exists, yet the device-wide switch alone decides the message; in
    // the last, permission is fine and only the position is missing.
    const Case cases[] = {
        {true, Status::NotDetermined, true, "Error: User has not responded to the permissions alert."},
        {true, Status::Denied, true, "Error: User has denied this app permissions to access device location."},
        {true, Status::Restricted, true, "Error: User is restricted from using location services by a usage policy."},
        {false, Status::AuthorizedAlways, true, "Error: Location services are turned off for all apps on this device."},
        {true, Status::AuthorizedWhenInUse, false,
         "An unknown error occurred.\n(Are you using iOS Simulator with location set to 'None'?)"},
    };
    for (const Case& c : cases) {
        // All three settings are written on every pass, because the device would otherwise keep
        // those of the row before.
        device().setLocationServicesEnabled(c.servicesOn);
        device().setAuthorizationStatus(c.authorization);
        device().setDevicePosition(c.hasPosition ? std::optional(LocationService::Coordinate{30, 120}) : std::nullopt);
        const auto records = locate();
        ASSERT_EQ(records.size(), 1u) << c.msg;
        EXPECT_EQ(records[0].status, QVLocationManager::kFailed);
        EXPECT_EQ(records[0].msg, c.msg);
    }
}

TEST_F(QVLocationManagerTest, PermissionTestsFollowTheDeviceAndTheAppsAuthorisation) {
    const std::pair<Status, bool> cases[] = {{Status::NotDetermined, false}, {Status::Restricted, false},
                                             {Status::Denied, false},        {Status::AuthorizedAlways, true},
                                             {Status::AuthorizedWhenInUse, true}};
    for (const auto& [status, allowed] : cases) {
        device().setAuthorizationStatus(status);
        EXPECT_EQ(manager().haveLocationPermissionInAPP(), allowed) << static_cast<int>(status);
    }
    // The last row left the app authorised, so this holds only while that row allows access.
    // Turning the device's services off then makes the answer false with the authorisation
    // unchanged.
    EXPECT_TRUE(manager().haveLocationPermission());
    device().setLocationServicesEnabled(false);
    EXPECT_FALSE(manager().haveLocationPermission());
}

TEST_F(QVLocationManagerTest, TheUploadSendsTheCityAndTakesTheAnswersLocation) {
    server.route("PUT", "/account/user/profile/",
                 FakeResponse::json(R"({"meta":{"code":200},"data":{"id":42,"location":"北京"}})"));
    manager().getAndUploadLocation();
    ASSERT_TRUE(world.runUntil([&] { return GlobalData::sharedInstance().user()->location == "北京"; }));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Comparing the whole body also shows that no other profile field is sent along with the city.
    EXPECT_EQ(nlohmann::json::parse(requests[0].body), (nlohmann::json{{"location", "北京"}}));
}

TEST_F(QVLocationManagerTest, AnUploadThatFailsOrAnswersWithoutALocationKeepsTheUsersOwn) {
    // Each answer, and the log line that shows it was handled.
    const std::pair<FakeResponse, std::string> answers[] = {
        {FakeResponse::json(R"({"meta":{"code":2000001}})"), "meta.code 2000001"},
        {FakeResponse::json(R"({"meta":{"code":200},"data":{"id":42}})"), "answer has no location"},
        {FakeResponse::json(R"({"meta":{"code":500}})", 500), "HTTP 500"},
    };
    for (const auto& [answer, handled] : answers) {
        server.route("PUT", "/account/user/profile/", answer);
        manager().getAndUploadLocation();
        // The location is 杭州 before the answer arrives too, so checking it without this wait would
        // prove nothing.
        ASSERT_TRUE(world.runUntil([&] { return world.logContains(handled); })) << handled;
        EXPECT_EQ(GlobalData::sharedInstance().user()->location, "杭州") << handled;
    }
}

TEST_F(QVLocationManagerTest, NothingIsSentWhenLocationIsRefusedOrNobodyIsSignedIn) {
    device().setAuthorizationStatus(Status::Denied);
    manager().getAndUploadLocation();
    world.loop().pump();
    // A refusal is found out by asking the device, so the request is counted even though no upload
    // follows.
    EXPECT_EQ(device().requestCount(), 1u);

    // Authorisation is given back so that being signed out is the only reason left to stop. The
    // count staying at 1 shows that the device is not even asked.
    device().setAuthorizationStatus(Status::AuthorizedWhenInUse);
    GlobalData::sharedInstance().logined.set(false);
    manager().getAndUploadLocation();
    world.loop().pump();
    EXPECT_EQ(device().requestCount(), 1u);
    EXPECT_EQ(server.requestCount(), 0u);
}

// A fix that answers after a logout uploads nothing for the next user.
TEST_F(QVLocationManagerTest, AFixThatEndsAfterALogoutUploadsNothing) {
    server.route("PUT", "/account/user/profile/",
                 FakeResponse::json(R"({"meta":{"code":200},"data":{"id":42,"location":"北京"}})"));
    // Holding the answer keeps the fix pending while the login state changes below.
    device().holdAnswers(true);
    manager().getAndUploadLocation();
    GlobalData& global = GlobalData::sharedInstance();
    global.logined.set(false);
    // Signed in again before the fix ends, so a check of `logined` at that moment would see true;
    // the upload has to notice that a logout came in between.
    global.logined.set(true);
    device().releaseAnswers();
    // No request has been sent before the fix ends either, so the log line is what shows that the
    // upload was given up.
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("location upload stopped"); }));
    EXPECT_EQ(server.requestCount(), 0u);
}

// The second call comes before the loop has been run for the first, and neither replaces the
// other: two calls give two PUT requests.
TEST_F(QVLocationManagerTest, TwoActivationsEachUploadTheirOwnFix) {
    server.route("PUT", "/account/user/profile/",
                 FakeResponse::json(R"({"meta":{"code":200},"data":{"id":42,"location":"北京"}})"));
    manager().getAndUploadLocation();
    manager().getAndUploadLocation();
    ASSERT_TRUE(world.runUntil([&] { return profileUploads() == 2; }));
}

}  // namespace
}  // namespace quelto
