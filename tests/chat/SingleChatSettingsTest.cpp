// The settings page of a one-to-one chat: muting through the server with the title and the
// list following, the roll-back on refusals, clearing the history, and a peer without a record.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ChatScreensFixture.h"
#include "BaseUI-Kit/QVBtn.h"
#include "chat/SingleChatViewController.h"
#include "core/AppSettings.h"
#include "core/NetWorkCore.h"
#include "foundation/JsonText.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "people/ChooseContactsViewController.h"
#include "people/QVContactsManager.h"
#include "shell/ViewController.h"
#include "ui/ActionSheet.h"
#include "ui/ScreenOutline.h"
#include "ui/ToastView.h"
#include "ui/TouchScreen.h"
#include "ui/UISwitch.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

using testing::FakeResponse;
using testing::kMe;
using testing::kPeer;
using testing::receivedJson;
using testing::wireTime;

const std::string kPeerPath = "/friend/" + std::to_string(kPeer) + "/";

class SingleChatSettingsTest : public testing::ChatScreensTest {
protected:
    SingleChatSettingsTest() {
        testing::addFriend(kPeer, "Pia", false);
        chats.receiveMessage(receivedJson("m1", wireTime(10, 0)));
        settle();
        conversation = chats.getConversations().at(0);
    }

    SingleChatViewController& openPage() {
        SingleChatViewController::open(screens.stack.get(), conversation);
        settle();
        auto* page = dynamic_cast<SingleChatViewController*>(screens.stack->topViewController());
        EXPECT_NE(page, nullptr);
        return *page;
    }

    std::vector<std::string> toasts() const {
        std::vector<std::string> messages;
        for (ToastView* toast : screens.window->findViewsOfType<ToastView>()) {
            messages.push_back(toast->message());
        }
        return messages;
    }

    static bool titleHasMark(const SingleChatViewController& page) {
        const auto& title = page.titleLable()->attributedText();
        return title && title->string() != "SINGLE_CHAT_TITLE";
    }

    static std::string acceptedMute() {
        return jsonText(nlohmann::json{
            {"meta", {{"code", 200}}},
            {"data", {{"id", kPeer + 1000}, {"status", 0}, {"alias", "Pia"}, {"disturb_mode", true},
                      {"friend", {{"id", kPeer}, {"nickname", "nick"}}}}}});
    }

    std::shared_ptr<QVConversation> conversation;
};

// The switch asks the server; the server's yes changes the cached record (so the list row's
// mark and the title follow without reopening), anything else puts the switch back.
TEST_F(SingleChatSettingsTest, MutingAsksTheServerAndOnlyItsYesSticks) {
    const std::string acceptedRecord = acceptedMute();
    const struct Case {
        const char* what;
        FakeResponse answer;
        bool muted;
        bool tokenExpired;
    } cases[] = {
        {"refused", FakeResponse::json(R"({"meta":{"code":400}})"), false, false},
        {"unreadable", FakeResponse::json("[1, 2]"), false, false},
        {"token expired", FakeResponse::json(R"({"meta":{"code":401}})", 401), false, true},
        {"accepted", FakeResponse::json(acceptedRecord), true, false},
    };
    SingleChatViewController& page = openPage();
    EXPECT_EQ(page.userNickNameLable()->text(), "Pia");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool expired = false;
        const ObserverToken expiry = NotificationCenter::defaultCenter().addObserver(
            NetWorkCore::kTokenExpireMessage, [&](const Notification&) { expired = true; });
        server.route("PATCH", kPeerPath, c.answer);
        const std::size_t sent = server.requestCount();
        ASSERT_FALSE(page.noDisturbSwitch()->isOn());
        page.noDisturbSwitch()->tap();
        EXPECT_TRUE(page.noDisturbSwitch()->isOn()) << "the switch waits for the answer where it was put";
        ASSERT_TRUE(world.runUntil([&] { return server.requestCount() > sent && !page.progressView(); }));
        settle();
        const testing::RecordedRequest request = server.requests().back();
        EXPECT_EQ(request.method, "PATCH");
        EXPECT_EQ(request.path, kPeerPath);
        EXPECT_EQ(parseJsonText(request.body), (nlohmann::json{{"disturb_mode", true}}));
        EXPECT_EQ(page.noDisturbSwitch()->isOn(), c.muted);
        EXPECT_EQ(toasts(), c.muted ? std::vector<std::string>{} : std::vector<std::string>{"FRIEND_NO_DISTURB_FAILED"});
        EXPECT_EQ(titleHasMark(page), c.muted);
        EXPECT_EQ(rows().at(0).muted, c.muted) << "the list row of this chat";
        EXPECT_EQ(chats.getDisturbStateByConversation(*conversation), c.muted);
        EXPECT_EQ(expired, c.tokenExpired);
        world.clock().advance(std::chrono::seconds(3));  // the toast goes
    }
}

// A request may wait longer than the waiting indicator stands (a busy machine's settings give it
// 120 s, the indicator goes by itself after 20 s): its going is no sign the server took the mute,
// and a page opened then still shows the chat unmuted. The title's mark is the sign, and it
// tells the outline so, as it tells a screen reader.
TEST_F(SingleChatSettingsTest, TheTitlesMarkNotTheIndicatorsGoingTellsTheMuteWasTaken) {
    AppSettings::sharedInstance().requestTimeout = std::chrono::seconds(120);
    FakeResponse held = FakeResponse::json(acceptedMute());
    held.held = true;
    server.route("PATCH", kPeerPath, held);
    SingleChatViewController& page = openPage();
    const std::string markLine = "picture " + ScreenOutline::quoted(NSLocalizedString("ACCESSIBILITY_MUTED"));
    const auto outline = [&] { return ScreenOutline::of(*screens.window).text(); };

    const std::size_t sent = server.requestCount();
    page.noDisturbSwitch()->tap();
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() > sent; }));
    world.clock().advance(std::chrono::seconds(static_cast<int>(QVViewController::kWaittingAutoHideSeconds)));
    ASSERT_TRUE(world.runUntil([&] { return !page.progressView(); }));
    settle();
    EXPECT_TRUE(page.noDisturbSwitch()->isOn());
    EXPECT_FALSE(titleHasMark(page));
    EXPECT_EQ(outline().find(markLine), std::string::npos) << outline();
    EXPECT_FALSE(openPage().noDisturbSwitch()->isOn()) << "opened again before the answer";
    screens.stack->popViewControllerAnimated(false);
    settle();

    server.release();
    ASSERT_TRUE(world.runUntil([&] { return titleHasMark(page); }));
    settle();
    EXPECT_NE(outline().find(markLine), std::string::npos) << outline();
    EXPECT_TRUE(openPage().noDisturbSwitch()->isOn()) << "opened again after the answer";
    EXPECT_EQ(toasts(), std::vector<std::string>{});
}

// A page opened again while the mute request of another waits shows the chat unmuted; when the
// yes comes, its switch turns on with its title's mark. The page that asked keeps its switch where
// the user put it while it waits, whatever else changes in the people list meanwhile.
TEST_F(SingleChatSettingsTest, APageOpenedWhileTheMuteWaitsFollowsItsAnswer) {
    FakeResponse held = FakeResponse::json(acceptedMute());
    held.held = true;
    server.route("PATCH", kPeerPath, held);
    SingleChatViewController& asking = openPage();
    const std::size_t sent = server.requestCount();
    asking.noDisturbSwitch()->tap();
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() > sent; }));
    NotificationCenter::defaultCenter().post(QVContactsManager::kFriendInfoUpdateMessage);
    settle();
    EXPECT_TRUE(asking.noDisturbSwitch()->isOn()) << "the page that asked, while it waits";
    SingleChatViewController& again = openPage();
    EXPECT_FALSE(again.noDisturbSwitch()->isOn());
    EXPECT_FALSE(titleHasMark(again));

    server.release();
    ASSERT_TRUE(world.runUntil([&] { return titleHasMark(again); }));
    settle();
    EXPECT_TRUE(again.noDisturbSwitch()->isOn()) << "the page opened again, after the answer";
    EXPECT_TRUE(asking.noDisturbSwitch()->isOn());
    EXPECT_TRUE(titleHasMark(asking));
}

// Clearing empties the chat on this device only; the chat stays listed. Cancelling does nothing.
TEST_F(SingleChatSettingsTest, ClearingTheHistoryEmptiesTheChatButKeepsItListed) {
    int operation = 0;
    const ObserverToken watch =
        conversation->messageOperation.observe([&](const std::int32_t& value) { operation = value; });
    SingleChatViewController& page = openPage();
    const auto tapClearRow = [&] {
        std::dynamic_pointer_cast<UITapGestureRecognizer>(page.clearRow()->gestureRecognizers().front())->tap();
        return page.clearSheet();
    };

    ActionSheet* sheet = tapClearRow();
    ASSERT_NE(sheet, nullptr);
    sheet->tapButtonAtIndexPath(NSIndexPath{0, 1});
    settle();
    EXPECT_EQ(page.clearSheet(), nullptr);
    EXPECT_EQ(chats.getMessages(*conversation).size(), 2u) << "a separator and the message";

    tapClearRow()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    ASSERT_TRUE(world.runUntil([&] { return operation == QVConversation::kOperationCleared; }));
    ASSERT_TRUE(world.runUntil([&] { return !page.progressView() || page.progressView()->isHidden(); }));
    settle();
    EXPECT_TRUE(chats.getMessages(*conversation).empty());
    EXPECT_EQ(chats.getConversations().size(), 1u);
    EXPECT_EQ(rows().at(0).preview, "");
    EXPECT_EQ(server.requestCount(), 0u);
}

// Without a friendship record there is nobody to ask about: no name, the switch off and still.
TEST_F(SingleChatSettingsTest, APeerWithoutARecordCannotBeMuted) {
    QVContactsManager::sharedInstance().importFriendsFromDB({});
    SingleChatViewController& page = openPage();
    EXPECT_EQ(page.userNickNameLable()->text(), "");
    EXPECT_FALSE(page.noDisturbSwitch()->isOn());
    EXPECT_FALSE(page.noDisturbSwitch()->tap());
    EXPECT_FALSE(titleHasMark(page));
    EXPECT_EQ(server.requestCount(), 0u);
}

// The add button opens the contact picker with the peer chosen and locked in: choosing nobody
// else gives the chat with the peer, which the main screen is asked to open.
TEST_F(SingleChatSettingsTest, TheAddButtonOpensThePickerWithThePeerChosenAlready) {
    SingleChatViewController& page = openPage();
    std::vector<std::shared_ptr<QVConversation>> opened;
    const ObserverToken opening = NotificationCenter::defaultCenter().addObserver(
        ViewController::kConversationMessage, [&](const Notification& note) {
            if (const auto* conversation = note.objectAs<std::shared_ptr<QVConversation>>()) {
                opened.push_back(*conversation);
            }
        });
    const CGSize size = page.addButton()->bounds().size;
    TouchScreen::current().tap(page.addButton()->convertPointToView(CGPointMake(size.width / 2, size.height / 2), nullptr));
    settle();
    auto* picker = dynamic_cast<ChooseContactsViewController*>(screens.stack->topViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->contactMode, ChooseContactsViewController::kModeChat);
    EXPECT_NE(picker->chooseGroupRow(), nullptr);
    EXPECT_TRUE(picker->selcectFriendsArray().empty()) << "the peer is chosen, not choosable";

    picker->doneButton()->tap();
    settle();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], conversation) << "the chat with the peer";
}

}  // namespace
}  // namespace quelto
