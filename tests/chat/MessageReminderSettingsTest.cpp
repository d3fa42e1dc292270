// The message reminder settings: the server's notice switch with its roll-back, the two local
// switches kept with the sign-in state and read by the chat manager, and the no-disturb row.

#include <gtest/gtest.h>

#include "ChatScreensFixture.h"
#include "chat/MRemindViewController.h"
#include "core/GlobalData.h"
#include "foundation/JsonText.h"
#include "services/Reachability.h"
#include "services/SystemSoundPlayer.h"
#include "settings/NoDisturbViewController.h"
#include "ui/ToastView.h"
#include "ui/TouchScreen.h"
#include "ui/UISwitch.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

using testing::FakeResponse;

// Tests of the reminder page on a full chat screen stack. A test first sets the signed-in user's
// fields through editUser, then opens the page, works its switches, and compares the controls with
// the user, the server's requests and the toasts.
class MessageReminderSettingsTest : public testing::ChatScreensTest {
protected:
    // The page is pushed without animation and settled, so its controls can be read on return. The
    // fixture's shared pointer keeps the returned reference valid.
    MRemindViewController& openPage() {
        screens.stack->pushViewController(page, false);
        settle();
        return *page;
    }

    // The user is copied, edited and set as a whole, so the object that others may hold stays
    // unchanged. Someone must be signed in, as the current user is dereferenced.
    static void editUser(const std::function<void(QVUser&)>& edit) {
        auto user = std::make_shared<QVUser>(*GlobalData::sharedInstance().user());
        edit(*user);
        GlobalData::sharedInstance().setUser(user);
    }

    // Toasts are looked up in the window at the time of the call, so one that has already left no
    // longer counts.
    std::vector<std::string> toasts() const {
        std::vector<std::string> messages;
        for (ToastView* toast : screens.window->findViewsOfType<ToastView>()) {
            messages.push_back(toast->message());
        }
        return messages;
    }

    // Built with the fixture but not shown until openPage, which gives each test time to set up
    // the user first.
    std::shared_ptr<MRemindViewController> page = std::make_shared<MRemindViewController>();
};

TEST_F(MessageReminderSettingsTest, TheNoDisturbRowShowsTheWindowWhileItIsOn) {
    // The window is shown when the switch is true and a window is present. Off, unset, and on
    // without a window all give the closed text.
    const struct {
        std::optional<bool> on;
        std::optional<std::string> window;
        std::string shown;
    } cases[] = {
        {true, "23:00-08:00", "23:00-08:00"},
        {false, "23:00-08:00", "SETTING_NOTIFICATION_NODISTURB_CLOSE"},
        {std::nullopt, "23:00-08:00", "SETTING_NOTIFICATION_NODISTURB_CLOSE"},
        {true, std::nullopt, "SETTING_NOTIFICATION_NODISTURB_CLOSE"},
    };
    for (const auto& c : cases) {
        // Both fields are set each time, so no case inherits a value from the one before.
        editUser([&](QVUser& user) {
            user.noDisturbState = c.on;
            user.noDisturbDateStr = c.window;
        });
        EXPECT_EQ(MRemindViewController::getNoDisturbString(), c.shown);
    }
    editUser([](QVUser& user) { user.noDisturbState = true; user.noDisturbDateStr = "23:00-08:00"; });
    MRemindViewController& shown = openPage();
    EXPECT_EQ(shown.noDisturbField()->text(), "23:00-08:00");
    // A new window chosen on the no-disturb screen shows at once.
    editUser([](QVUser& user) { user.noDisturbDateStr = "22:00-07:00"; });
    // The user and the argument carry the same new window, so the check holds whichever of them
    // the row is filled from.
    shown.noDistrubDidSelect("22:00-07:00", 2);
    EXPECT_EQ(shown.noDisturbField()->text(), "22:00-07:00");
    // The delegate is not called this time: the row has to follow the user when the page appears
    // again.
    editUser([](QVUser& user) { user.noDisturbState = false; });
    shown.viewWillAppear(false);
    EXPECT_EQ(shown.noDisturbField()->text(), "SETTING_NOTIFICATION_NODISTURB_CLOSE");
}

// The no-disturb row opens the no-disturb screen; quiet hours turned on there show on the row
// once the user is back.
TEST_F(MessageReminderSettingsTest, TheNoDisturbRowOpensItsScreenAndShowsWhatWasSetThere) {
    // A window is already stored while quiet hours are off, so turning the switch on is enough to
    // give the row a text.
    editUser([](QVUser& user) {
        user.noDisturbState = false;
        user.noDisturbDateStr = "23:00-08:00";
    });
    server.route("PUT", "/setting/", FakeResponse::json(R"({"meta":{"code":200},"data":{"out_app":true}})"));
    MRemindViewController& shown = openPage();
    ASSERT_EQ(shown.noDisturbField()->text(), "SETTING_NOTIFICATION_NODISTURB_CLOSE");
    const UIView& row = *shown.noDisturbRow();
    // The tap lands on the middle of the row in window coordinates, so it takes the path of a real
    // touch.
    TouchScreen::current().tap(
        row.convertPointToView(CGPointMake(row.bounds().size.width / 2, row.bounds().size.height / 2), nullptr));
    world.clock().advance(std::chrono::milliseconds(500));
    settle();
    auto* quiet = dynamic_cast<NoDisturbViewController*>(screens.stack->topViewController());
    ASSERT_NE(quiet, nullptr);
    // The delegate is held weakly. The page is cast to the delegate type first, because a base
    // part may sit at another address than the whole object.
    EXPECT_EQ(quiet->delegate.lock().get(), static_cast<NoDisturbSelectDelegate*>(&shown));

    quiet->disturbSwitch()->tap();
    ASSERT_TRUE(world.runUntil([] { return GlobalData::sharedInstance().user()->noDisturbState == true; }));
    screens.stack->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(shown.noDisturbField()->text(), "23:00-08:00");
}

// Only the server's yes keeps the notice switch where the user put it.
TEST_F(MessageReminderSettingsTest, TheNoticeSwitchSpringsBackUnlessTheServerAgrees) {
    editUser([](QVUser& user) { user.notification = true; });
    // The order matters: the first two cases leave the switch on, as the next one needs, and the
    // accepted one turns it off, so it comes last.
    const struct {
        const char* what;
        bool reachable;
        std::optional<FakeResponse> answer;
        bool on;
        std::vector<std::string> toasts;
    } cases[] = {
        {"offline", false, std::nullopt, true, {"ALERT_NO_NETWORK"}},
        {"refused", true, FakeResponse::json(R"({"meta":{"code":500}})", 500), true, {}},
        {"accepted", true, FakeResponse::json(R"({"meta":{"code":200},"data":{"out_app":false}})"), false, {}},
    };
    MRemindViewController& shown = openPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reachability::sharedInstance().setStatus(c.reachable ? Reachability::Status::ReachableViaWiFi
                                                             : Reachability::Status::NotReachable);
        if (c.answer) {
            server.route("PUT", "/setting/", *c.answer);
        }
        const std::size_t sent = server.requestCount();
        ASSERT_TRUE(shown.notificationSwitchView()->isOn());
        shown.notificationSwitchView()->tap();
        ASSERT_TRUE(world.runUntil([&] { return !shown.progressView(); }));
        settle();
        // Offline must send nothing, so the count stays; the two cases with an answer add one
        // request each.
        EXPECT_EQ(server.requestCount(), sent + (c.answer ? 1 : 0));
        EXPECT_EQ(shown.notificationSwitchView()->isOn(), c.on);
        // The switch and the user must agree, so a refusal has to undo both.
        EXPECT_EQ(GlobalData::sharedInstance().user()->notification, c.on);
        EXPECT_EQ(toasts(), c.toasts);
        // Moves the clock past the offline toast, which would otherwise still be in the window
        // when the next case expects none.
        world.clock().advance(std::chrono::seconds(3));
    }
    // The last request is the accepted one. It carries the new value of the one setting and no
    // other field.
    EXPECT_EQ(parseJsonText(server.requests().back().body), (nlohmann::json{{"out_app", false}}));
}

// The sound switch is kept with the sign-in state: after it is read back, a sent message is
// silent. Nothing goes to the server.
TEST_F(MessageReminderSettingsTest, TheLocalSwitchesAreKeptAndTheSentSoundFollows) {
    editUser([](QVUser& user) {
        user.voice = true;
        user.shake = true;
    });
    MRemindViewController& shown = openPage();
    ASSERT_TRUE(shown.voiceSwitchView()->isOn());
    shown.voiceSwitchView()->tap();
    shown.shakeSwitchView()->tap();
    settle();
    // Voice is turned on again in memory, so the false read next can only come from the stored
    // state.
    editUser([](QVUser& user) { user.voice = true; });
    GlobalData::sharedInstance().readCurrentUserInformation();
    EXPECT_EQ(GlobalData::sharedInstance().user()->voice, false);
    EXPECT_EQ(GlobalData::sharedInstance().user()->shake, false);
    EXPECT_EQ(server.requestCount(), 0u);

    // The send itself is replaced by nothing; the sound belongs to the manager's side and is still
    // decided.
    chats.setMessageTaskInserter([](const auto&, const auto&) {});
    auto conversation = chats.insertConversation(testing::chatWith(QVConversation::kSingleChat, testing::kMe, testing::kPeer));
    chats.sendMessage(QVMessage::generateOutTextMessage("hi", testing::kPeer, QVConversation::kSingleChat), conversation);
    settle();
    EXPECT_TRUE(SystemSoundPlayer::sharedPlayer().playedSounds().empty());
}

}  // namespace
}  // namespace quelto
