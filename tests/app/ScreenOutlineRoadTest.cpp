// The terminal's outline on the screens themselves, with the sample service's friends and groups,
// driven by the commands a person types: the contact picker's ticks, its strip of the chosen and
// its search laid over the list; the group page's switches by their labels; the address-book
// import's search; a show's text tapped where it shows; the Messages tab's unread chats; the
// names of what gives no title (the activity editor's picture button); what the terminal says
// of a screen as a person sees it (a like's count, the logout's question, a title).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "BaseUI-Kit/ScreenStack.h"
#include "app/SampleServiceFixture.h"
#include "activities/ActivityDetailViewController.h"
#include "chat/ChatsViewController.h"
#include "chat/ConversationViewController.h"
#include "chat/QVConversation.h"
#include "chat/QVChatsManager.h"
#include "core/GlobalData.h"
#include "discover/DiscoverItemViewController.h"
#include "discover/FindShowViewController.h"
#include "editors/ChooseAddressViewController.h"
#include "editors/PostActivityViewController.h"
#include "foundation/LocalizedStringTable.h"
#include "media/PBPhotoBrowser.h"
#include "groups/QVGroup.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "people/AddFriendViewController.h"
#include "people/ChooseContactsViewController.h"
#include "people/ContactsViewController.h"
#include "people/ImportViewController.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "profile/FriendsHomePageViewController.h"
#include "services/AddressBook.h"
#include "publishing/QVPublishAtom.h"
#include "settings/PrivacyViewController.h"
#include "settings/QRCodeViewController.h"
#include "settings/SettingViewController.h"
#include "support/CaseName.h"
#include "support/TerminalProblems.h"
#include "ui/ScreenOutline.h"
#include "ui/TerminalScreen.h"

namespace quelto {
namespace {

class ScreenOutlineRoadTest : public testing::SampleServiceTest {
protected:
    ScreenOutlineRoadTest() { signInWithFriendsForDrawing(*screens.stack); }

    std::string outline() const { return ScreenOutline::of(*screens.window).text(); }
    bool shows(const std::string& text) const { return outline().find(text) != std::string::npos; }

    // How often the outline shows `text`.
    std::size_t shownTimes(const std::string& text) const {
        const std::string shown = outline();
        std::size_t times = 0;
        for (std::size_t at = shown.find(text); at != std::string::npos; at = shown.find(text, at + 1)) {
            ++times;
        }
        return times;
    }

    // Runs a typed command, then the app until `done` holds.
    void step(const std::string& command, const std::function<bool()>& done) {
        terminal.perform(command);
        EXPECT_TRUE(world.runUntil(done)) << command << "\n"
                                          << testing::problemsThen(said.str()) << "the screen now:\n" << outline();
    }

    // The lines of the outline, without the screen's and the end's.
    std::vector<std::string> itemLines() const {
        std::vector<std::string> lines;
        std::istringstream text(outline());
        for (std::string line; std::getline(text, line);) {
            if (line.starts_with("  ")) {
                lines.push_back(line.substr(line.find_first_not_of(' ')));
            }
        }
        return lines;
    }

    // Embeds a tab's screen in the stack's first screen, as the main screen holds its tabs.
    template <class Tab>
    std::shared_ptr<Tab> showTab() {
        auto tab = std::make_shared<Tab>();
        UIViewController* main = screens.stack->topViewController();
        tab->view()->setFrame(main->view()->bounds());
        tab->setParent(screens.stack->viewControllers().front());
        main->view()->addSubview(tab->viewHolder());
        return tab;
    }

    testing::ScreenStack screens{std::make_shared<UIViewController>()};
    std::ostringstream said;
    TerminalScreen terminal{*screens.window, said, [] {}};
};

// Each row says whether it is ticked; the chosen line up in the strip, by name; a search's
// results hide the list under them, so a name shows once.
TEST_F(ScreenOutlineRoadTest, TheContactPickerListsItsTicksItsStripAndOnlyTheResultsOfASearch) {
    screens.stack->pushViewController(std::make_shared<ChooseContactsViewController>(), false);
    step("show", [&] { return shows("  row \"阿杰\" not ticked\n"); });
    step("tap 阿杰", [&] { return shows("  row \"阿杰\" ticked\n"); });
    EXPECT_EQ(shownTimes("  picture \"阿杰\"\n"), 1u) << outline();
    step("tap 王芳", [&] { return shows("  row \"王芳\" ticked\n"); });
    step("tap 搜索好友", [&] { return shows("focused"); });
    step("type w", [&] { return shownTimes("row \"阿杰\"") == 0; });
    EXPECT_EQ(shownTimes("  row \"王芳\" ticked\n"), 1u) << outline();
    EXPECT_EQ(shownTimes("  row \"张伟\" not ticked\n"), 1u) << outline();
    // The strip's avatar goes before the row, and a second tap unticks where it shows.
    step("tap 王芳", [&] { return shows("  row \"王芳\" not ticked\n"); });
    EXPECT_EQ(shownTimes("picture \"王芳\""), 0u) << outline();
    EXPECT_EQ(said.str().find("! "), std::string::npos) << testing::problemsThen(said.str());
}

// The page's switches go by the titles of their rows.
TEST_F(ScreenOutlineRoadTest, TheGroupPagesSwitchesAreTappedByTheirLabels) {
    bool groups = false;
    QVContactsManager::sharedInstance().requestChatsGroupsFromServer([&](bool) { groups = true; });
    ASSERT_TRUE(world.runUntil([&] { return groups; }));
    const std::shared_ptr<QVGroup> group = QVContactsManager::sharedInstance().getChatGroupByID(3001);
    ASSERT_TRUE(group);
    RuvuGroupDetailViewController::openSeenGroup(screens.stack.get(), *group);
    step("show", [&] { return shows("  switch \"勿扰模式\" off\n"); });
    // Each change waits for the service's yes, under the page's waiting view.
    step("tap 勿扰模式", [&] {
        const auto membership = group->member_info.get();
        return membership && membership->disturb_mode.value_or(false);
    });
    EXPECT_TRUE(shows("  switch \"勿扰模式\" on\n")) << outline();
    for (int swipes = 0; swipes < 3 && !shows("switch \"加群需要验证\""); ++swipes) {
        step("swipe up", [] { return true; });
    }
    step("show", [&] { return shows("  switch \"加群需要验证\" on\n"); });
    step("tap 加群需要验证", [&] { return !group->apply_mode.value_or(true); });
    EXPECT_TRUE(shows("  switch \"加群需要验证\" off\n")) << outline();
    EXPECT_EQ(said.str().find("! "), std::string::npos) << testing::problemsThen(said.str());
}

TEST_F(ScreenOutlineRoadTest, TheImportsSearchHidesTheListUnderIt) {
    AddressBook::defaultAddressBook().contactsQuestion().setStatus(AVAuthorizationStatus::Authorized);
    AddressBook::defaultAddressBook().setContacts(std::vector<AddressBookContact>{
        {"", "", "", "刘洋", {"13900139006"}}, {"", "", "", "赵敏", {"13900139005"}}});
    screens.stack->pushViewController(std::make_shared<ImportViewController>(), false);
    step("show", [&] { return shows("  row \"赵敏 | Quelto: 赵敏\"\n"); });
    step("tap 搜索好友", [&] { return shows("focused"); });
    step("type 9006", [&] { return shownTimes("赵敏") == 0; });
    EXPECT_EQ(shownTimes("  row \"刘洋 | Quelto: 刘洋\"\n"), 1u) << outline();
}


// A part of a row's text is tapped where that text shows: a show's words open the show, where
// the row's middle, on its pictures, would open the picture browser.
TEST_F(ScreenOutlineRoadTest, APartOfARowsTextIsTappedWhereTheTextShows) {
    screens.stack->pushViewController(std::make_shared<FindShowViewController>(), false);
    step("show", [&] { return shows("今天的晚霞太美了"); });
    for (int swipes = 0; swipes < 12 && !shows("早上六点的外滩"); ++swipes) {
        step("swipe up", [] { return true; });
    }
    step("show", [&] { return shows("早上六点的外滩"); });
    step("tap 早上六点的外滩", [&] {
        return dynamic_cast<DiscoverItemViewController*>(ScreenOutline::topScreen(*screens.window)) != nullptr;
    });
    EXPECT_EQ(dynamic_cast<PBPhotoBrowser*>(ScreenOutline::topScreen(*screens.window)), nullptr);
    EXPECT_EQ(said.str().find("! "), std::string::npos) << testing::problemsThen(said.str());
}

// Each chat with a message not yet read says so, as its red point does; a read one does not.
TEST_F(ScreenOutlineRoadTest, UnreadChatsAreListedAsNew) {
    drainWaitingMessages();
    ASSERT_EQ(QVChatsManager::sharedInstance().getConversations().size(), 3u);
    const auto tab = showTab<ChatsViewController>();
    tab->setupView();
    step("show", [&] { return shows("row \"阿杰 | "); });
    const auto rowOf = [&](const std::string& name) {
        for (const std::string& line : itemLines()) {
            if (line.starts_with("row \"" + name + " | ")) {
                return line;
            }
        }
        return std::string();
    };
    EXPECT_TRUE(rowOf("阿杰").ends_with("\" new")) << outline();
    EXPECT_TRUE(rowOf("王芳").ends_with("\" new")) << outline();
    // Read, the chat lists no point.
    const auto conversations = QVChatsManager::sharedInstance().getConversations();
    for (const auto& conversation : conversations) {
        QVChatsManager::sharedInstance().updateConversationMessageToRead(conversation);
    }
    step("show", [&] { return !rowOf("阿杰").ends_with(" new"); });
    EXPECT_FALSE(rowOf("王芳").ends_with(" new")) << outline();
}

// What gives no title of its own goes by what it says it is: the activity editor's picture
// button by what it adds, so a tap on that name adds a picture rather than tapping the hint
// beside it.
TEST_F(ScreenOutlineRoadTest, TheActivityEditorsPictureButtonGoesByItsName) {
    screens.stack->pushViewController(std::make_shared<PostActivityViewController>(), false);
    step("show", [&] { return shows("高级设置使用提示"); });
    step("tap 高级设置使用提示", [&] { return !shows("高级设置使用提示"); });
    for (int swipes = 0; swipes < 6 && !shows("button \"添加图片\""); ++swipes) {
        step("swipe up", [] { return true; });
    }
    EXPECT_EQ(shownTimes("  button \"添加图片\"\n"), 1u) << outline();
    step("tap 添加图片", [&] { return shows("从相册选择"); });
    EXPECT_EQ(said.str().find("! "), std::string::npos) << testing::problemsThen(said.str());
}

// The search's results say what they are: a row they hide is named with them, not as nothing
// to tap; the field keeps the focus through a pick and an emptied search.
TEST_F(ScreenOutlineRoadTest, ThePickersSearchNamesWhatItHidesAndKeepsTheFocus) {
    screens.stack->pushViewController(std::make_shared<ChooseContactsViewController>(), false);
    step("show", [&] { return shows("  row \"阿杰\" not ticked\n"); });
    step("tap 搜索好友", [&] { return shows("focused"); });
    step("type w", [&] { return shownTimes("row \"阿杰\"") == 0; });
    terminal.perform("tap 阿杰");
    EXPECT_NE(said.str().find("! \"阿杰\" is hidden under \"搜索结果\"\n"), std::string::npos)
        << testing::problemsThen(said.str());
    step("tap 王芳", [&] { return shows("  row \"王芳\" ticked\n"); });
    EXPECT_TRUE(shows("field \"w\" placeholder \"搜索好友\" focused\n")) << outline();
    step("delete", [&] { return shows("  row \"阿杰\" not ticked\n"); });
    EXPECT_TRUE(shows("field \"\" placeholder \"搜索好友\" focused\n")) << outline();
    step("type z", [&] { return shows("field \"z\" placeholder \"搜索好友\" focused\n"); });
}

// A like button says whether you liked it, and a tap on it says so at once.
TEST_F(ScreenOutlineRoadTest, ALikeButtonSaysWhetherYouLikedIt) {
    screens.stack->pushViewController(std::make_shared<FindShowViewController>(), false);
    step("show", [&] { return shows("今天的晚霞太美了"); });
    const auto firstLike = [&] {
        const std::string text = outline();
        const std::size_t at = text.find("button \"赞 ");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    const std::string before = firstLike();
    ASSERT_TRUE(before.ends_with(" ticked")) << before;
    const bool liked = !before.ends_with("not ticked");
    const std::string name = before.substr(std::string("button \"").size(), before.find('"', 8) - 8);
    step("tap " + name, [&] { return firstLike().ends_with(liked ? "not ticked" : "\" ticked"); });
}

// What a screen shows, as the terminal says it once the screen is open: each case opens its
// screen (and does what shows the thing), and the terminal's output from then on says `says`
// and never names a screen by its class.
class WhatTheTerminalSaysTest;

struct TerminalSaysCase {
    const char* name;
    void (WhatTheTerminalSaysTest::*open)();
    const char* says;
    // What it must not say meanwhile, if anything.
    const char* never = nullptr;
};

void PrintTo(const TerminalSaysCase& c, std::ostream* out) { *out << c.name; }

class WhatTheTerminalSaysTest : public ScreenOutlineRoadTest, public ::testing::WithParamInterface<TerminalSaysCase> {
public:
    void openShows() {
        screens.stack->pushViewController(std::make_shared<FindShowViewController>(), false);
        step("show", [&] { return shows("今天的晚霞太美了"); });
    }

    void askToLogOut() {
        screens.stack->pushViewController(std::make_shared<SettingViewController>(), false);
        step("show", [&] { return shows("退出登录"); });
        step("tap 退出登录", [&] { return shows("确定退出当前账号吗？"); });
    }

    void openOwnQRCard() {
        QRCodeViewController::push(screens.stack.get(), GlobalData::sharedInstance().user());
        step("show", [&] { return !shows("waiting"); });
    }

    void openFriendsPage() {
        // As the friends list opens it: with the friend's record.
        const std::shared_ptr<QVFriend> record = QVContactsManager::sharedInstance().getFriendByID(10002);
        ASSERT_TRUE(record && record->friend_info);
        auto page = std::make_shared<FriendsHomePageViewController>(record->friend_info);
        screens.stack->pushViewController(page, false);
        page->setupView();
        step("show", [&] { return page->footerView() != nullptr && shows("发消息"); });
    }

    void openPlaceChooser() {
        screens.stack->pushViewController(std::make_shared<ChooseAddressViewController>(), false);
        step("show", [&] { return shows("field"); });
    }

    void openMessagesTab() {
        chatsTab = showTab<ChatsViewController>();
        chatsTab->setupView();
        step("show", [&] { return shows("活动消息"); });
    }

    void openActivity() {
        // As a list opens it, with the post it shows.
        const auto post = get<QVPublishAtomResponse>("/publish/7001/");
        ASSERT_TRUE(post && post->data);
        auto page = std::make_shared<ActivityDetailViewController>();
        page->setAtom(post->data);
        screens.stack->pushViewController(page, false);
        step("show", [&] { return page->isSectionShown(ActivityDetailViewController::Section::Shows) && shows("已报名"); });
    }

    void openFriendsList() {
        // As the Me page opens it.
        auto friends = std::make_shared<ContactsViewController>();
        screens.stack->pushViewController(friends, false);
        friends->setupUI();
        step("show", [&] { return shows("新的朋友"); });
    }

    void openAddingFriends() {
        screens.stack->pushViewController(std::make_shared<AddFriendViewController>(), false);
        step("show", [&] { return shows("添加手机通讯录好友"); });
    }

    void openChatPicker() {
        // As the Messages tab's plus button opens it.
        auto picker = std::make_shared<ChooseContactsViewController>();
        picker->contactMode = ChooseContactsViewController::kModeChat;
        picker->needShowHeader = true;
        picker->needF2FMenu = true;
        screens.stack->pushViewController(picker, false);
        step("show", [&] { return shows("面对面建群"); });
    }

    void askForAChatPicture() {
        auto conversation = std::make_shared<QVConversation>();
        conversation->type = QVConversation::kSingleChat;
        conversation->fromUser = std::make_shared<QVUser>(*GlobalData::sharedInstance().user());
        conversation->toUserOrGroup = 10002;
        auto chat = std::make_shared<ConversationViewController>();
        chat->setConversation(QVChatsManager::sharedInstance().insertConversation(conversation));
        screens.stack->pushViewController(chat, false);
        step("show", [&] { return shows("button \"图片\""); });
        step("tap 图片", [&] { return shows("从相册选择"); });
    }

    void openPrivacyPolicy() {
        screens.stack->pushViewController(std::make_shared<PrivacyViewController>(), false);
        step("show", [&] { return shows("完整条款"); });
    }

    void connectOnTheMessagesTab() {
        QVChatsManager::sharedInstance().pusherStatus.set(0);
        chatsTab = showTab<ChatsViewController>();
        chatsTab->setupView();
        step("show", [&] { return shows("[screen] 消息（未连接）"); });
        QVChatsManager::sharedInstance().pusherStatus.set(1);
        EXPECT_TRUE(world.runUntil([&] { return shows("[screen] 连接中…"); })) << outline();
    }

private:
    std::shared_ptr<ChatsViewController> chatsTab;
};

TEST_P(WhatTheTerminalSaysTest, TheScreenSaysWhatAPersonSees) {
    const std::size_t before = said.str().size();
    (this->*GetParam().open)();
    world.loop().pump();
    const std::string output = said.str().substr(before);
    EXPECT_NE(output.find(GetParam().says), std::string::npos) << output;
    if (GetParam().never) {
        EXPECT_EQ(output.find(GetParam().never), std::string::npos) << output;
    }
    EXPECT_EQ(output.find("[screen] ("), std::string::npos) << output;
    EXPECT_EQ(output.find("! "), std::string::npos) << testing::problemsThen(output);
}

const TerminalSaysCase kTerminalSays[] = {
    {"a like button by what it counts", &WhatTheTerminalSaysTest::openShows, "button \"赞 "},
    {"the logout's question as an alert", &WhatTheTerminalSaysTest::askToLogOut, "[alert] \"确定退出当前账号吗？\"\n"},
    {"the QR card by its title from the start", &WhatTheTerminalSaysTest::openOwnQRCard, "[screen] 二维码名片\n"},
    {"a friend's page's footer as a button", &WhatTheTerminalSaysTest::openFriendsPage, "  button \"发消息\"\n"},
    {"the place search field by its name", &WhatTheTerminalSaysTest::openPlaceChooser, "named \"搜索地点\""},
    {"the Messages tab's title changing in its place", &WhatTheTerminalSaysTest::connectOnTheMessagesTab,
     "~ [screen] 连接中…\n"},
    {"the likes received as a row", &WhatTheTerminalSaysTest::openMessagesTab, "  row \"收到的赞\""},
    {"the comments as a row", &WhatTheTerminalSaysTest::openMessagesTab, "  row \"评论\""},
    {"the activity alerts as a row", &WhatTheTerminalSaysTest::openMessagesTab, "  row \"活动消息\""},
    {"an activity's shows as a row", &WhatTheTerminalSaysTest::openActivity, "  row \"活动秀"},
    {"an activity's member count as read out", &WhatTheTerminalSaysTest::openActivity, "  label \"已报名12/30\"\n"},
    {"the new friends as a row", &WhatTheTerminalSaysTest::openFriendsList, "  row \"新的朋友\""},
    {"the address book's import as a row", &WhatTheTerminalSaysTest::openAddingFriends, "  row \"添加手机通讯录好友\""},
    {"choosing a group as a row", &WhatTheTerminalSaysTest::openChatPicker, "  row \"选择一个群\""},
    {"a face-to-face group as a row", &WhatTheTerminalSaysTest::openChatPicker, "  row \"面对面建群\""},
    {"the chat's picture sheet with its buttons", &WhatTheTerminalSaysTest::askForAChatPicture,
     "  sheet \"选择图片\"\n    button \"从相册选择\"\n    button \"拍照\"\n    button \"取消\"\n"},
    {"the privacy policy's heading as new where the spinner went", &WhatTheTerminalSaysTest::openPrivacyPolicy,
     "label \"Quelto 隐私政策\"\n", "~ label"},
};

INSTANTIATE_TEST_SUITE_P(Screens, WhatTheTerminalSaysTest, ::testing::ValuesIn(kTerminalSays),
                         [](const auto& info) { return testing::caseName(info.param.name); });

}  // namespace
}  // namespace quelto
