// Quiet hours as the service keeps them: the people manager reads the settings' period into
// local hours without a leading zero ("23:00-8:00"), and the receive path keeps a message inside
// that period silent, and only there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "PushTesting.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "foundation/TimeZone.h"
#include "people/QVContactsManager.h"
#include "services/SystemSoundPlayer.h"
#include "services/UIApplication.h"

namespace quelto {
namespace {

using testing::FakeResponse;
using testing::receivedJson;

// Sets the zone in both places that hold one: the C library's, which takes up a changed TZ at
// tzset, and the app's own TimeZone. If only one were set, the two could disagree about the local
// hour. Both settings outlast the test that made them.
void useTimeZone(const char* name) {
    ::setenv("TZ", name, 1);
    ::tzset();
    TimeZone::setDeviceTimeZone(name);
}

// The settings go in through the fake server and the people manager rather than straight onto the
// user, so the period's text is what the app itself derives from UTC times.
class QuietHoursTest : public testing::PushTest {
protected:
    // With voice and shake both on, a message that is not silenced leaves two entries among the
    // played sounds. In the background it also schedules a local notice.
    QuietHoursTest() {
        QVContactsManager::changeSignedInUser([](QVUser& user) {
            user.voice = true;
            user.shake = true;
        });
        UIApplication::sharedApplication().enterBackground();
    }
    // The zone belongs to the process, so it is put back for whichever test runs next.
    ~QuietHoursTest() override { useTimeZone("UTC"); }

    // The service's settings with this period, read through the people manager.
    void readSettings(const std::string& start, const std::string& end) {
        server.route("GET", "/setting/",
                     FakeResponse::json(nlohmann::json{{"meta", {{"code", 200}}},
                                                       {"data",
                                                        {{"out_app", true},
                                                         {"disturb_mode", true},
                                                         {"no_alert_start", start},
                                                         {"no_alert_end", end}}}}
                                            .dump()));
        // Two flags, so that a failed request ends the wait and is then reported by the check of
        // `read`, instead of looking like an answer that never came.
        bool done = false;
        bool read = false;
        QVContactsManager::sharedInstance().requestSettingFromServer([&](bool success) {
            read = success;
            done = true;
        });
        ASSERT_TRUE(world.runUntil([&] { return done; }));
        ASSERT_TRUE(read);
    }

    static std::size_t soundsPlayed() { return SystemSoundPlayer::sharedPlayer().playedSounds().size(); }
    static std::size_t noticesShown() {
        return UIApplication::sharedApplication().scheduledLocalNotifications().size();
    }
};

TEST_F(QuietHoursTest, AMessageInsideTheServicesPeriodIsSilentAndOneOutsideItIsNot) {
    struct Case {
        const char* zone;
        const char* start;  // as the service keeps it, UTC
        const char* end;
        const char* kept;   // as the user keeps it, local
        const char* now;    // when the message arrives, UTC
        bool quiet;
    };
    // Shanghai is eight hours ahead of UTC: T15:00:00 becomes 23:00 and T00:00:00 becomes 8:00, a
    // period across midnight. A message at 18:00 UTC comes at 2:00 local and is quiet.
    const Case cases[] = {
        {"Asia/Shanghai", "T15:00:00", "T00:00:00", "23:00-8:00", "2015-03-20T18:00:00Z", true},   // 2:00
        {"Asia/Shanghai", "T15:00:00", "T00:00:00", "23:00-8:00", "2015-03-20T23:59:00Z", true},   // 7:59
        {"Asia/Shanghai", "T15:00:00", "T00:00:00", "23:00-8:00", "2015-03-21T00:30:00Z", false},  // 8:30
        {"Asia/Shanghai", "T15:00:00", "T00:00:00", "23:00-8:00", "2015-03-21T14:30:00Z", false},  // 22:30
        {"UTC", "T22:00:00", "T07:00:00", "22:00-7:00", "2015-03-22T02:00:00Z", true},
        {"UTC", "T22:00:00", "T07:00:00", "22:00-7:00", "2015-03-22T12:00:00Z", false},
        {"UTC", "T01:05:00", "T06:30:00", "1:05-6:30", "2015-03-23T03:00:00Z", true},
        {"UTC", "T01:05:00", "T06:30:00", "1:05-6:30", "2015-03-23T07:00:00Z", false},
        {"UTC", "T09:05:00", "T18:30:00", "9:05-18:30", "2015-03-24T09:30:00Z", true},
        {"UTC", "T09:05:00", "T18:30:00", "9:05-18:30", "2015-03-24T08:30:00Z", false},
    };
    // Gives each message an identifier of its own, Q1, Q2 and so on, so none is taken for a repeat
    // of an earlier one.
    int sequence = 0;
    for (const Case& c : cases) {
        // The zone comes before the settings, because the period is turned into local hours when
        // they are read.
        useTimeZone(c.zone);
        readSettings(c.start, c.end);
        ASSERT_EQ(GlobalData::sharedInstance().user()->noDisturbDateStr, c.kept) << c.start << "-" << c.end;
        world.clock().setNow(*IOS8601::dateFromISO8601(c.now));
        // Both lists grow over the whole loop, so each case is judged by what it added: two sounds
        // and one notice outside the period, nothing inside it.
        const std::size_t sounds = soundsPlayed();
        const std::size_t notices = noticesShown();
        chats.receiveMessage(receivedJson("Q" + std::to_string(++sequence), c.now));
        settle();
        const std::size_t expected = c.quiet ? 0 : 1;
        EXPECT_EQ(soundsPlayed() - sounds, 2 * expected) << c.kept << " at " << c.now << ": sound and vibration";
        EXPECT_EQ(noticesShown() - notices, expected) << c.kept << " at " << c.now;
    }
}

}  // namespace
}  // namespace quelto
