// The no-disturb window: its wire times, the switch's and the chooser's requests against the
// fake server, and what is stored only after the server agreed.

#include "BaseUI-Kit/QVBtn.h"
#include "support/TestWorld.h"
#include "foundation/TimeZone.h"
#include "settings/NoDisturbViewController.h"
#include "settings/SettingsFixture.h"
#include "settings/TimeChooseViewController.h"
#include "ui/UISwitch.h"
#include "ui/UITableView.h"
#include "ui/UITableViewCell.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

// Checks how a no-disturb window typed in local time becomes UTC text in a PUT to /setting/, and
// how the app's state follows the answer. The parameterised cases exercise the conversion alone,
// one zone at a time. The other tests run the real controllers at Shanghai's +8 offset: they edit
// the signed-in user, push a screen, route an answer and then tap. The user keeps the window as
// local text such as 23:00-08:00, while the request carries its two ends separately in UTC.
struct WireCase {
    const char* zone;
    const char* local;
    std::optional<std::string> wire;
};

class NoDisturbWireTimeTest : public testing::WorldTest, public ::testing::WithParamInterface<WireCase> {
protected:
    // Each case sets its own zone, so UTC is put back here, even after a failed expectation, and
    // later tests don't inherit it.
    ~NoDisturbWireTimeTest() override { useTimeZone("UTC"); }
};

TEST_P(NoDisturbWireTimeTest, LocalTimesGoToTheServerAsUTCWithoutLeadingZeros) {
    useTimeZone(GetParam().zone);
    EXPECT_EQ(NoDisturbViewController::getIOS8601DateString(GetParam().local), GetParam().wire);
}

// Shanghai's 07:05 less 8 hours is 23:05 of the previous day; the day is dropped and the padding
// goes, giving 23:5. The Berlin and New York values rest on the winter offsets, +1 and -5; summer
// time would give 21:0 and 0:30.
INSTANTIATE_TEST_SUITE_P(
    Times, NoDisturbWireTimeTest,
    ::testing::Values(WireCase{"Asia/Shanghai", "23:00", "15:0"}, WireCase{"Asia/Shanghai", "08:00", "0:0"},
                      WireCase{"Asia/Shanghai", "8:00", "0:0"}, WireCase{"Asia/Shanghai", "08:30", "0:30"},
                      WireCase{"Asia/Shanghai", "07:05", "23:5"}, WireCase{"Asia/Shanghai", "07:30", "23:30"},
                      WireCase{"Asia/Shanghai", "07:45", "23:45"},
                      // Another zone: the device's own offset, as the window is read back.
                      WireCase{"Europe/Berlin", "23:00", "22:0"}, WireCase{"America/New_York", "20:30", "1:30"},
                      WireCase{"UTC", "00:00", "0:0"},
                      // Not a time of day.
                      WireCase{"UTC", "24:00", std::nullopt}, WireCase{"UTC", "12:60", std::nullopt},
                      WireCase{"UTC", "", std::nullopt}, WireCase{"UTC", "8", std::nullopt},
                      WireCase{"UTC", "-1:00", std::nullopt}, WireCase{"UTC", "08:00x", std::nullopt}));

class NoDisturbTest : public SettingsTest {
protected:
    void SetUp() override {
        useTimeZone("Asia/Shanghai");
        launchSignedIn();
    }

    // The outcome is set only through the meta code in the body. The data doesn't echo the window,
    // so a window found stored afterwards can't have come from this answer.
    void answerSettingChanges(int metaCode) {
        harness.server().route("PUT", "/setting/",
                               FakeResponse::json(R"({"meta": {"code": )" + std::to_string(metaCode) +
                                                  R"(}, "data": {"out_app": true}})"));
    }

    // Bodies add up over the whole test, so the count is a running total, not the number since the
    // last tap.
    bool changesSent(std::size_t count) {
        return harness.runUntil([&] { return bodiesSentTo("PUT", "/setting/").size() >= count; });
    }
};

TEST_F(NoDisturbTest, TheSwitchSendsTheStoredWindowAndShowsOrHidesItsRowOnlyAfterTheServerAgreed) {
    editUser([](QVUser& user) {
        user.noDisturbState = false;
        user.noDisturbDateStr = "23:00-08:00";
    });
    const auto page = push<NoDisturbViewController>();
    // With the mode off there are two rows; the window's own row is the third and appears only
    // once the mode is on.
    EXPECT_EQ(page->disturbList().size(), 2u);

    struct Step {
        int metaCode;
        bool stored;  // the switch's state afterwards
        std::size_t rows;
    };
    // On (accepted), off (refused: nothing changes, the switch goes back), off (accepted).
    std::size_t sent = 0;
    for (const Step& step : {Step{200, true, 3}, Step{500, true, 3}, Step{200, false, 2}}) {
        SCOPED_TRACE(step.metaCode);
        answerSettingChanges(step.metaCode);
        // Clears the toast of the refused step, which would otherwise still be found when the next
        // step expects none.
        dismissToast();
        // Read before the tap, which flips the switch. Steps two and three both want false,
        // because the refusal put the switch back on.
        const bool wanted = !page->disturbSwitch()->isOn();
        tap(page->disturbSwitch());
        ASSERT_TRUE(changesSent(++sent));
        const nlohmann::json body = bodiesSentTo("PUT", "/setting/").back();
        // The window goes along even when the mode is switched off: 23:00 and 08:00 less 8 hours
        // are 15:0 and 0:0.
        EXPECT_EQ(body, (nlohmann::json{{"disturb_mode", wanted}, {"no_alert_start", "15:0"}, {"no_alert_end", "0:0"}}));
        // The progress view may be gone or merely hidden; either counts as finished. The pump
        // after it runs work still queued before the state is checked.
        ASSERT_TRUE(harness.runUntil([&] { return page->progressView() == nullptr || page->progressView()->isHidden(); }));
        harness.world().loop().pump();
        EXPECT_EQ(GlobalData::sharedInstance().user()->noDisturbState, step.stored);
        EXPECT_EQ(page->disturbSwitch()->isOn(), step.stored);
        EXPECT_EQ(page->selectTableView()->numberOfRowsInSection(0), step.rows);
        EXPECT_EQ(toastTitle(), step.metaCode == 200 ? "" : "SETTING_DISTURB_FAILED");
    }
}

class RecordingNoDisturbDelegate : public NoDisturbSelectDelegate {
public:
    void noDistrubDidSelect(const std::string& text, std::size_t index) override {
        this->text = text;
        this->index = index;
    }
    std::string text;
    std::size_t index = 0;
};

TEST_F(NoDisturbTest, TheChooserRefusesEqualTimesAndSavesAWindowThatCrossesMidnight) {
    editUser([](QVUser& user) {
        user.noDisturbState = true;
        user.noDisturbDateStr = "23:00-08:00";
    });
    const auto page = push<NoDisturbViewController>();
    auto listener = std::make_shared<RecordingNoDisturbDelegate>();
    page->delegate = listener;
    // Row 2 exists only because the user was given an enabled mode above.
    page->selectTableView()->tapRowAtIndexPath(NSIndexPath{0, 2});
    harness.world().loop().pump();
    auto* chooser = dynamic_cast<TimeChooseViewController*>(harness.app().nav()->topViewController());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->startText()->text(), "23:00");
    EXPECT_EQ(chooser->endText()->text(), "08:00");
    // Tapping a field opens the picker instead of the keyboard.
    EXPECT_FALSE(chooser->startText()->becomeFirstResponder());

    struct Entry {
        const char* start;
        const char* end;
        bool sends;
    };
    answerSettingChanges(200);
    // 8:00 and 08:00 differ as text but are the same time, so the pair must be refused too.
    for (const Entry& entry : {Entry{"08:00", "08:00", false}, Entry{"8:00", "08:00", false}, Entry{"07:30", "07:45", true}}) {
        SCOPED_TRACE(std::string(entry.start) + "-" + entry.end);
        dismissToast();
        chooser->startText()->setText(entry.start);
        chooser->endText()->setText(entry.end);
        tap(chooser->finishButton());
        if (!entry.sends) {
            EXPECT_EQ(toastTitle(), "PUBLIC_ACTIVITY_INVALID_ENDD_TIME");
            EXPECT_TRUE(bodiesSentTo("PUT", "/setting/").empty());
            continue;
        }
        // One request in total is enough, since the refused entries sent none.
        ASSERT_TRUE(changesSent(1));
        EXPECT_EQ(bodiesSentTo("PUT", "/setting/").back(),
                  (nlohmann::json{{"disturb_mode", true}, {"no_alert_start", "23:30"}, {"no_alert_end", "23:45"}}));
    }
    // The chooser leaves by itself after an accepted change, so the page being on top again marks
    // the answer as handled.
    ASSERT_TRUE(harness.runUntil([&] { return harness.app().nav()->topViewController() == page.get(); }));
    EXPECT_EQ(GlobalData::sharedInstance().user()->noDisturbDateStr, "07:30-07:45");
    EXPECT_EQ(listener->text, "07:30-07:45");
    // The index is that of the tapped row; the recorder starts at 0, so 2 proves the call came.
    EXPECT_EQ(listener->index, 2u);
}

TEST_F(NoDisturbTest, ARefusedWindowKeepsTheChooserOpenAndStoresNothing) {
    editUser([](QVUser& user) {
        user.noDisturbState = true;
        user.noDisturbDateStr = "23:00-08:00";
    });
    answerSettingChanges(403);
    auto chooser = push<TimeChooseViewController>();
    chooser->startText()->setText("22:00");
    tap(chooser->finishButton());
    ASSERT_TRUE(changesSent(1));
    // A refused chooser stays on top, so there is no navigation to wait for and the progress view
    // marks the end instead.
    ASSERT_TRUE(harness.runUntil([&] { return chooser->progressView() == nullptr || chooser->progressView()->isHidden(); }));
    harness.world().loop().pump();
    EXPECT_EQ(harness.app().nav()->topViewController(), chooser.get());
    EXPECT_EQ(toastTitle(), "SETTING_DISTURB_FAILED");
    EXPECT_EQ(GlobalData::sharedInstance().user()->noDisturbDateStr, "23:00-08:00");
}

}  // namespace
}  // namespace quelto
