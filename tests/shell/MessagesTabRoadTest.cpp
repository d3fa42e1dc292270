// The Messages tab through the whole app: after a signed-in start a friend's message arrives
// over push and shows in the list with its unread point and the tab's red point; the chat's
// settings mute it on the server and the list row shows the mark. The plus button's contact
// picker, opened before the friend list came in, lists the friends once it does.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "BaseUI-Kit/QVRedPointBtn.h"
#include "chat/ChatsViewController.h"
#include "chat/ConversationCell.h"
#include "chat/QVChatsManager.h"
#include "chat/SingleChatViewController.h"
#include "people/ChooseContactsCell.h"
#include "people/ChooseContactsViewController.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "ui/UILabel.h"
#include "ui/UISwitch.h"
#include "ui/UITableView.h"

namespace quelto {
namespace {

constexpr std::int64_t kSignedIn = 42;
constexpr std::int64_t kFriendUser = 20001;

nlohmann::json friendRecord(bool muted) {
    return {{"id", 501},
            {"status", 0},
            {"alias", "阿杰"},
            {"disturb_mode", muted},
            {"friend", {{"id", kFriendUser}, {"nickname", "陈杰"}, {"friend_status", 0}}}};
}

testing::FakeResponse friendList(const nlohmann::json& records) {
    return testing::FakeResponse::json(
        nlohmann::json{{"meta", {{"code", 200}}}, {"count", records.size()}, {"data", records}}.dump());
}

TEST(MessagesTabRoadTest, AFriendsMessageShowsInTheListAndItsChatIsMutedFromItsSettings) {
    testing::AppHarness harness;
    harness.server().route("GET", "/friend/", friendList(nlohmann::json::array({friendRecord(false)})));
    harness.saveSignIn(kSignedIn, "token-1");
    harness.launch();
    ASSERT_TRUE(harness.runUntilStarted());
    ViewController& main = harness.mainScreen();
    main.tabItem(ViewController::kMsgTabTag)->tap();
    ChatsViewController* tab = main.chatsViewController();
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(harness.push().current(), nullptr);
    ASSERT_TRUE(harness.runUntil([] { return QVContactsManager::sharedInstance().getFriendByID(kFriendUser) != nullptr; }));

    const nlohmann::json message = {{"msg_id", "C46D74BD-DA52-4D0D-BB5A-26461CD9429F"},
                                    {"sender", {{"id", kFriendUser}, {"nickname", "陈杰"}}},
                                    {"receiver_id", kSignedIn},
                                    {"type", 0},
                                    {"content_type", 0},
                                    {"text", "周六的徒步你去吗？"},
                                    {"send_time", "2026-12-13T08:00:00"}};
    harness.push().current()->deliverPayload(nlohmann::json{{"type", 0}, {"data", message}}.dump());
    const auto row = [&]() -> ConversationCell* {
        return dynamic_cast<ConversationCell*>(tab->tableView()->cellForRowAtIndexPath(NSIndexPath{0, 0}));
    };
    ASSERT_TRUE(harness.runUntil([&] {
        return row() && row()->messageLable()->attributedText() &&
               row()->messageLable()->attributedText()->string() == "周六的徒步你去吗？";
    }));
    EXPECT_EQ(tab->tableView()->numberOfRowsInSection(0), 1u);
    EXPECT_EQ(row()->nicknameLable()->text(), "阿杰");
    // The row shows the message with its unread point, from one reading of the chat's face; the
    // tab's unread total is told in a turn of its own.
    EXPECT_FALSE(row()->redPointLable()->isHidden());
    EXPECT_TRUE(harness.runUntil([] { return QVChatsManager::sharedInstance().unReadMsgCount.get() == 1; }));
    ASSERT_TRUE(harness.runUntil([&] { return main.tabItem(ViewController::kMsgTabTag)->redPointImageView() != nullptr; }));

    // The chat screen opens its settings this way.
    SingleChatViewController::open(harness.app().nav().get(), row()->conversationAtom());
    auto* settings = dynamic_cast<SingleChatViewController*>(harness.topScreen());
    ASSERT_NE(settings, nullptr);
    harness.world().loop().pump();
    EXPECT_EQ(settings->userNickNameLable()->text(), "阿杰");
    harness.server().route(
        "PATCH", "/friend/" + std::to_string(kFriendUser) + "/",
        testing::FakeResponse::json(nlohmann::json{{"meta", {{"code", 200}}}, {"data", friendRecord(true)}}.dump()));
    settings->noDisturbSwitch()->tap();
    ASSERT_TRUE(harness.runUntil([&] { return !row()->noDisturbImageView()->isHidden(); }));
    EXPECT_TRUE(settings->noDisturbSwitch()->isOn());
    EXPECT_TRUE(QVChatsManager::sharedInstance().getDisturbStateByConversation(*row()->conversationAtom()));
}

TEST(MessagesTabRoadTest, ThePickerOpenedBeforeTheFriendListCameInListsTheFriendsOnceItDoes) {
    testing::AppHarness harness;
    testing::FakeResponse held = friendList(nlohmann::json::array({friendRecord(false)}));
    held.held = true;
    harness.server().route("GET", "/friend/", held);
    harness.saveSignIn(kSignedIn, "token-1");
    harness.launch();
    ASSERT_TRUE(harness.runUntilStarted());
    harness.mainScreen().tabItem(ViewController::kMsgTabTag)->tap();
    harness.command("tap start_chat_default");
    ChooseContactsViewController* picker = nullptr;
    ASSERT_TRUE(harness.runUntil([&] {
        return (picker = dynamic_cast<ChooseContactsViewController*>(harness.topScreen())) != nullptr;
    }));
    UITableView& table = *picker->getTableView();
    ASSERT_EQ(table.numberOfSections(), 0u) << "the friend list has not come in yet";

    // The held answers go once the friend lists asked for at the start (the friends, the
    // requests both ways) are all at the server.
    const auto askedForFriends = [&] {
        std::set<std::string> statuses;
        for (const auto& request : harness.server().requests()) {
            if (request.method != "GET" || request.path != "/friend/") {
                continue;
            }
            std::stringstream pairs(request.query);
            for (std::string pair; std::getline(pairs, pair, '&');) {
                if (pair.starts_with("status=")) {
                    statuses.insert(pair);
                }
            }
        }
        return statuses == std::set<std::string>{"status=0", "status=1", "status=2"};
    };
    ASSERT_TRUE(harness.runUntil(askedForFriends));
    harness.server().release();
    const auto firstRow = [&] { return dynamic_cast<ChooseContactsCell*>(table.cellForRowAtIndexPath(NSIndexPath{0, 0})); };
    ASSERT_TRUE(harness.runUntil([&] { return firstRow() != nullptr; }));
    EXPECT_EQ(firstRow()->nicknameLable()->text(), "阿杰");

    // A later change of the list keeps the chosen friend chosen.
    table.tapRowAtIndexPath(NSIndexPath{0, 0});
    auto added = std::make_shared<QVFriend>();
    added->id = 502;
    added->alias = "王芳";
    added->friend_info = std::make_shared<QVUser>();
    added->friend_info->id = kFriendUser + 1;
    QVContactsManager::sharedInstance().insertFriend(added);
    ASSERT_TRUE(harness.runUntil([&] { return table.numberOfSections() == 2; }));
    ASSERT_NE(firstRow(), nullptr);
    EXPECT_EQ(firstRow()->nicknameLable()->text(), "阿杰");
    EXPECT_TRUE(firstRow()->friendSelected());
}

}  // namespace
}  // namespace quelto
