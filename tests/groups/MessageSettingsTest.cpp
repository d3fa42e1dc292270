/*
 * Checks how message settings reach the signed-in user: the quiet period as text in local time,
 * its on or off state, and the background alert switch. Settings are saved directly or come
 * through the fake server, and the results are read from the user. Reading settings and changing
 * them follow different rules, both for what is copied back and for whether a 401 is broadcast.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "groups/GroupTesting.h"
#include "settings/QVSetting.h"

namespace quelto {
namespace {

using testing::FakeResponse;

// The settings live on the signed-in user; the group fixture signs one in.
class MessageSettingsTest : public testing::GroupTest {
protected:
    // Asks for the user afresh at each call, so checks after readCurrentUserInformation see
    // whatever user is current by then.
    std::shared_ptr<QVUser> user() const { return GlobalData::sharedInstance().user(); }
};

TEST_F(MessageSettingsTest, TheNoDisturbPeriodIsShownInLocalTime) {
    struct Case {
        const char* zone;
        const char* start;
        const char* end;
        bool disturbMode;
        const char* text;
        bool state;
    };
    // Stored times are UTC. In Shanghai, eight hours ahead, 14:00 becomes 22:00 and 23:30 wraps
    // past midnight to 7:30. Hours lose their leading zero and minutes keep it, as in 9:05. A
    // missing end or a period of midnight to midnight shows the fixed 23:00-08:00, but just the
    // missing end turns the state off.
    const Case cases[] = {
        {"UTC", "T09:05:00", "T18:30:00", true, "9:05-18:30", true},
        {"UTC", "T22:00:00", "T07:00:00", false, "22:00-7:00", false},
        {"Asia/Shanghai", "T14:00:00", "T23:30:00", true, "22:00-7:30", true},
        {"UTC", "", "T07:00:00", true, "23:00-08:00", false},  // no period: nothing to keep quiet
        {"UTC", "T22:00:00", "", true, "23:00-08:00", false},
        {"UTC", "T00:00:00", "T00:00:00", true, "23:00-08:00", true},
        {"UTC", "junk", "T06:15:00", true, "0:00-6:15", true},  // unreadable reads as midnight
    };
    for (const Case& c : cases) {
        setenv("TZ", c.zone, 1);
        // Makes the C library take up the changed TZ before the times are converted.
        tzset();
        QVSetting setting;
        setting.out_app = true;
        setting.disturb_mode = c.disturbMode;
        setting.no_alert_start = c.start;
        setting.no_alert_end = c.end;
        manager.saveSetting(setting);
        EXPECT_EQ(user()->noDisturbDateStr, c.text) << c.start << "-" << c.end << " " << c.zone;
        EXPECT_EQ(user()->noDisturbState, c.state) << c.start << "-" << c.end;
        EXPECT_EQ(user()->notification, true);
    }
    // TZ belongs to the whole process, so it is set to UTC again for the tests that run later.
    setenv("TZ", "UTC", 1);
    tzset();
}

TEST_F(MessageSettingsTest, OnlyTheReadingBroadcastsTokenExpiry) {
    server.route("GET", "/setting/", FakeResponse::json(R"({"meta":{"code":401}})", 401));
    server.route("PUT", "/setting/", FakeResponse::json(R"({"meta":{"code":401}})", 401));
    EXPECT_FALSE(await([&](auto done) { manager.updateUserSetting(true, done); }));
    EXPECT_FALSE(await([&](auto done) {
        manager.updateUserSettingDisturbMode(true, "T22:00:00", "T07:00:00", done);
    }));
    // Checked before the reading is sent, so that the single broadcast below can come from the
    // reading alone.
    EXPECT_EQ(expiries, 0);
    EXPECT_FALSE(await([&](auto done) { manager.requestSettingFromServer(done); }));
    EXPECT_EQ(expiries, 1);
}

TEST_F(MessageSettingsTest, AChangeCopiesBackOnlyTheBackgroundAlertSwitch) {
    // Both values differ from what the answer would give, 22:00-7:00 and true, so copying either
    // back would show.
    user()->noDisturbDateStr = "1:00-2:00";
    user()->noDisturbState = false;
    server.route("PUT", "/setting/",
                 FakeResponse::json(R"({"meta":{"code":200},"data":{"out_app":false,
                     "disturb_mode":true,"no_alert_start":"T22:00:00","no_alert_end":"T07:00:00"}})"));
    EXPECT_TRUE(await([&](auto done) {
        manager.updateUserSettingDisturbMode(true, "T22:00:00", "T07:00:00", done);
    }));
    EXPECT_EQ(nlohmann::json::parse(server.requests().back().body),
              (nlohmann::json{{"disturb_mode", true},
                              {"no_alert_start", "T22:00:00"},
                              {"no_alert_end", "T07:00:00"}}));
    // The answer's out_app is the one value taken over. The period just sent stays unshown until
    // the settings are read from the server.
    EXPECT_EQ(user()->notification, false);
    EXPECT_EQ(user()->noDisturbDateStr, "1:00-2:00");
    EXPECT_EQ(user()->noDisturbState, false);

    server.route("GET", "/setting/",
                 FakeResponse::json(R"({"meta":{"code":200},"data":{"out_app":true,
                     "disturb_mode":true,"no_alert_start":"T22:00:00","no_alert_end":"T07:00:00"}})"));
    EXPECT_TRUE(await([&](auto done) { manager.requestSettingFromServer(done); }));
    EXPECT_EQ(user()->noDisturbDateStr, "22:00-7:00");
    // Reloads the user from what was saved, so the next check covers the stored state and not just
    // the object in memory.
    GlobalData::sharedInstance().readCurrentUserInformation();
    EXPECT_EQ(user()->noDisturbDateStr, "22:00-7:00") << "saved with the sign-in state";
}

}  // namespace
}  // namespace quelto
