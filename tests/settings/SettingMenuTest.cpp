// The settings menu in the whole app: signing out through it, the set-a-password offer, the
// update dot, the avatar that follows the user, and general settings' switches and cache.

#include <filesystem>
#include <fstream>

#include "account/CPasswordViewController.h"
#include "BaseUI-Kit/KDAlertView.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/QVDBManager.h"
#include "core/QVGuideManager.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/LocalizedStringTable.h"
#include "services/CrashReporter.h"
#include "services/ImageCache.h"
#include "services/WebImageManager.h"
#include "settings/AboutUsViewController.h"
#include "settings/IdeaFeedbackViewController.h"
#include "settings/NormalSettingViewController.h"
#include "settings/PrivacyViewController.h"
#include "settings/SettingViewController.h"
#include "settings/SettingsFixture.h"
#include "shell/StartupTask.h"
#include "shell/ViewController.h"
#include "support/Screenshots.h"
#include "ui/MGScrollView.h"
#include "ui/UIAlertView.h"
#include "ui/UISwitch.h"

namespace quelto {
namespace {

// Drives the settings menu through the running app, with a fake server answering its requests.
// Each test signs in or saves a sign-in, opens a screen by push or by address, taps its rows and
// switches, and then checks what changed: the shared GlobalData, the requests sent, the files on
// disk, the navigation stack or the drawn picture. Much of the app's work finishes on the event
// loop, so checks either pump the loop or wait with runUntil. Signing out takes the most steps:
// logout row, confirmation sheet, for some accounts an alert, and only then the request.
class SettingMenuTest : public SettingsTest {
protected:
    // Pumps the loop first, so that a screen change still queued there has happened before the top
    // screen is looked at. The cast gives null for any other kind of screen, which makes the
    // answer false.
    bool loginScreenOnTop() {
        harness.world().loop().pump();
        return dynamic_cast<AccountViewController*>(harness.app().nav()->topViewController()) != nullptr;
    }

    // Counts the logout requests received so far, so a test can wait for the request itself and
    // not just for the tap.
    std::size_t logoutsSent() { return requestsTo("/account/logout/").size(); }
};

TEST_F(SettingMenuTest, SigningOutFromTheMenuCleansUpKeepsThePhoneAndTheNextSignInFindsTheSameData) {
    harness.server().route("POST", "/account/logout/", FakeResponse::json(R"({"meta": {"code": 200}})"));
    GlobalData::sharedInstance().setClientID("client-7");
    harness.server().route("POST", "/account/login/", FakeResponse::json(kToken));
    harness.server().route("GET", "/account/user/profile/", FakeResponse::json(kProfile));
    launchSignedIn();
    // With password_init true the sheet's first button signs out directly. Unset or false would
    // raise the set-a-password alert instead, and the wait for the logout request below would
    // fail.
    editUser([](QVUser& user) { user.password_init = true; });
    // Data of the user's own database, which the next sign-in reads again.
    QVGuideManager::sharedInstance().updateGuide(QVGuideManager::kSelfHomePage, true);

    const auto menu = push<SettingViewController>();
    tap(menu->logoutLine());
    pressSheetButton(*menu, 0);

    ASSERT_TRUE(harness.runUntil([&] { return logoutsSent() == 1; }));
    // The chat clean's request went before the token did.
    EXPECT_EQ(requestsTo("/account/logout/").front().headers.value("Authorization"), "Bearer token-1");
    GlobalData& global = GlobalData::sharedInstance();
    EXPECT_FALSE(global.logined.get());
    EXPECT_EQ(global.token(), nullptr);
    // The flag set before signing out is gone from memory here. That gives the last check its
    // meaning: when the bit is back after the next sign-in, it was read again and not simply left
    // standing.
    EXPECT_EQ(QVGuideManager::sharedInstance().guide_value(), 0);
    ASSERT_TRUE(loginScreenOnTop());
    auto& login = *dynamic_cast<AccountViewController*>(harness.app().nav()->topViewController());
    EXPECT_EQ(login.accountField()->text(), kPhone);

    logIn(login, kPhone, kPassword);
    ASSERT_TRUE(loginAnswered(1));
    ASSERT_TRUE(harness.runUntilStarted());
    EXPECT_EQ(global.user()->id, kSettingsUserID);
    // Waits, because the stored guides may arrive after the start has finished. Only the one bit
    // is masked out, so other guide bits set meanwhile do not matter.
    EXPECT_TRUE(harness.runUntil(
        [] { return (QVGuideManager::sharedInstance().guide_value() & QVGuideManager::kSelfHomePage) != 0; }));
}

// Button 0 of the sheet confirms and button 1 cancels. After cancelling, the sheet must be gone
// and the user still signed in.
TEST_F(SettingMenuTest, TheSecondSheetButtonOnlyClosesTheSheet) {
    launchSignedIn();
    editUser([](QVUser& user) { user.password_init = true; });
    const auto menu = push<SettingViewController>();
    tap(menu->logoutLine());
    pressSheetButton(*menu, 1);
    EXPECT_EQ(menu->confirmationSheet(), nullptr);
    EXPECT_TRUE(GlobalData::sharedInstance().logined.get());
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

// An account without a password of its own is offered to set one first.
TEST_F(SettingMenuTest, WithoutAPasswordTheAlertOffersToSetOneOrToSignOutAnyway) {
    // An unset password_init and a stored false must behave alike: both lead to the alert.
    struct Case {
        std::optional<bool> passwordInit;
        std::size_t button;  // 0: set one now, 1: sign out anyway
        bool signsOut;
    };
    launchSignedIn();
    // The app is launched signed in only once, before the loop, so the case that signs out has to
    // stay last. Placed earlier, it would leave the following cases without a signed-in user.
    for (const Case& c : {Case{std::nullopt, 0, false}, Case{false, 0, false}, Case{std::nullopt, 1, true}}) {
        SCOPED_TRACE(::testing::Message() << "password_init " << c.passwordInit.value_or(-1) << " button " << c.button);
        editUser([&](QVUser& user) { user.password_init = c.passwordInit; });
        const auto menu = push<SettingViewController>();
        tap(menu->logoutLine());
        pressSheetButton(*menu, 0);
        // Exactly one alert also shows that the alert of the previous round was closed by its
        // button. Asserting it here keeps front() from being called on an empty list.
        ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
        const auto alert = UIAlertView::visibleAlerts().front();
        EXPECT_EQ(alert->message(), "THIRD_PARTY_LOGOUT_ALERT");
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "THIRD_PARTY_LOGOUT_SET_PSD_NOW");
        alert->tapButtonAtIndex(c.button);
        harness.world().loop().pump();
        EXPECT_EQ(GlobalData::sharedInstance().logined.get(), !c.signsOut);
        // Setting a password first opens the password change over the menu.
        EXPECT_EQ(dynamic_cast<CPasswordViewController*>(harness.app().nav()->topViewController()) != nullptr,
                  !c.signsOut);
    }
}

// The flag is set before each push because the row takes its dot when the menu is built, so every
// value needs a new menu. An unset flag counts as false: the three rounds expect 0, 0 and 1 middle
// views.
TEST_F(SettingMenuTest, TheAboutRowCarriesTheUpdateDotOnlyWhenTheFlagWasSetAtBuildTime) {
    launchSignedIn();
    for (const std::optional<bool> flag : {std::optional<bool>{}, std::optional<bool>{false}, std::optional<bool>{true}}) {
        GlobalData::sharedInstance().needShowUpdateRedPoint.set(flag);
        const auto menu = push<SettingViewController>();
        const auto& middle = menu->aboutLine()->middleViews();
        ASSERT_EQ(middle.size(), flag.value_or(false) ? 1u : 0u);
        if (!middle.empty()) {
            EXPECT_EQ(middle.front()->frame().size, CGSizeMake(30, 30));
        }
    }
}

TEST_F(SettingMenuTest, ANewAvatarShowsOnTheMenuAtOnceAndTheBarStaysHiddenOnReturn) {
    launchSignedIn();
    const auto menu = push<SettingViewController>();
    EXPECT_TRUE(harness.app().nav()->isNavigationBarHidden());
    const std::string before = menu->userImage()->imageURL().value_or("");
    editUser([](QVUser& user) { user.icon_url = "https://cdn.quelto.example/new.jpg"; });
    ASSERT_TRUE(harness.runUntil([&] { return menu->userImage()->imageURL().value_or("") != before; }));
    // Only the file name is looked for, so the rest of the address the view loads from may differ
    // from the one stored on the user.
    EXPECT_NE(menu->userImage()->imageURL()->find("new.jpg"), std::string::npos);

    // The bar is shown by hand, so that finding it hidden at the end is the menu's doing on return
    // and not a leftover of the first check.
    harness.app().nav()->setNavigationBarHidden(false, false);
    // The row is found by its string key, since the table shows keys here; the tests that want the
    // real words switch that off themselves.
    tap(menu->scrollerView()->findView([](UIView& view) {
        auto* label = dynamic_cast<UILabel*>(&view);
        return label && label->text() == "SETTING_NORMAL_SETTING";
    }));
    ASSERT_TRUE(harness.runUntil([&] { return dynamic_cast<NormalSettingViewController*>(harness.app().nav()->topViewController()); }));
    harness.app().nav()->popViewControllerAnimated(false);
    harness.world().loop().pump();
    EXPECT_TRUE(harness.app().nav()->isNavigationBarHidden());
}

TEST_F(SettingMenuTest, GeneralSettingsSwitchesStoreTheirSettingsOnTheUser) {
    launchSignedIn();
    const auto screen = push<NormalSettingViewController>();
    // A user without stored values: earpiece off, location upload on.
    EXPECT_FALSE(screen->earpieceSwitch()->isOn());
    EXPECT_TRUE(screen->locationSwitch()->isOn());
    tap(screen->earpieceSwitch());
    tap(screen->locationSwitch());
    GlobalData& global = GlobalData::sharedInstance();
    // The two switches are stored with opposite senses. Earpiece goes from off to on and is stored
    // as true; location goes from on to off, and because the field says that uploading is closed,
    // it too is stored as true.
    EXPECT_EQ(global.user()->earpiece, true);
    EXPECT_EQ(global.user()->autoLocationClose, true);
    // Saved with the sign-in state.
    global.readCurrentUserInformation();
    EXPECT_EQ(global.user()->autoLocationClose, true);
}

// In the words a person reads: the about screen's version row says it is the version row, the
// feedback form is titled as the entry that leads to it.
// The entries that open something read as rows (tapped by their text), the texts beside them as
// parts of their row; the privacy page, whose bar shows no title, is still named.
TEST_F(SettingMenuTest, TheVersionRowAndTheFeedbackFormSayWhatTheyAre) {
    launchSignedIn();
    LocalizedStringTable::current().setShowsKeys(false);
    push<SettingViewController>();
    harness.world().loop().pump();
    const std::string menu = harness.screenOutline();
    for (const char* entry : {"个人资料", "修改密码", "关于我们", "退出登录"}) {
        // The line break, the two spaces and the closing break make the entry a whole line of its
        // own at that depth. The check after it makes sure the same text is not listed a second
        // time as a plain label.
        EXPECT_NE(menu.find(std::string("\n  row \"") + entry + "\"\n"), std::string::npos) << menu;
        EXPECT_EQ(menu.find(std::string("label \"") + entry + "\""), std::string::npos) << menu;
    }
    push<AboutUsViewController>();
    harness.world().loop().pump();
    const std::string about = harness.screenOutline();
    // A row's texts are joined by a bar in the outline, here the title and then the version state.
    EXPECT_NE(about.find("row \"版本更新 | 已是最新版本\""), std::string::npos) << about;
    EXPECT_NE(about.find("row \"隐私政策\""), std::string::npos) << about;
    EXPECT_EQ(about.find("发现新版本"), std::string::npos) << about;
    push<PrivacyViewController>();
    harness.world().loop().pump();
    // Position 0 means the outline starts with this line, so the name belongs to the screen itself
    // and not to some text further down.
    EXPECT_EQ(harness.screenOutline().find("[screen] 隐私政策\n"), 0u) << harness.screenOutline();
    push<IdeaFeedbackViewController>();
    harness.world().loop().pump();
    const std::string feedback = harness.screenOutline();
    EXPECT_NE(feedback.find("label \"常见问题与反馈\""), std::string::npos) << feedback;
    LocalizedStringTable::current().setShowsKeys(true);
}

TEST_F(SettingMenuTest, ClearingTheCacheRemovesThePictureFilesAndKeepsTheDatabase) {
    launchSignedIn();
    // Checked before anything is cleared; otherwise its presence at the end would prove little.
    const std::filesystem::path database = AppContext::current().home().documents() / "DataBase" / "77.db";
    ASSERT_TRUE(std::filesystem::exists(database));
    ImageCache& cache = WebImageManager::sharedInstance().imageCache();
    // The paths come from the cache itself and the files are written there by hand, so no download
    // is needed for the cache to have something to clear.
    const std::vector<std::filesystem::path> pictures = {cache.defaultCachePathForKey("https://cdn.example/a.jpg"),
                                                         cache.defaultCachePathForKey("https://cdn.example/b.png")};
    for (const auto& picture : pictures) {
        std::filesystem::create_directories(picture.parent_path());
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete on disk before the screen is used.
        std::ofstream(picture) << "picture";
    }
    const auto screen = push<NormalSettingViewController>();

    // Cancelling clears nothing and says nothing.
    tap(screen->clearCacheLine());
    pressSheetButton(*screen, 1);
    harness.world().loop().pump();
    EXPECT_TRUE(std::filesystem::exists(pictures[0]));
    EXPECT_EQ(toast(), "");

    tap(screen->clearCacheLine());
    pressSheetButton(*screen, 0);
    ASSERT_TRUE(harness.runUntil([&] { return toast() == "SETTING_CLEAR_CACHE_REMIND_FEEDBACK"; }));
    for (const auto& picture : pictures) {
        EXPECT_FALSE(std::filesystem::exists(picture)) << picture;
    }
    EXPECT_TRUE(std::filesystem::exists(database));
    // The file surviving is not enough: the store opened on it must still be there for the
    // signed-in user.
    EXPECT_NE(QVDBManager::sharedInstance().dbStore(), nullptr);

    // An empty cache still tells so.
    dismissToast();
    // The earlier toast has to be dismissed before this tap. It has the same text, so the wait
    // below would otherwise succeed at once without a new one.
    tap(screen->clearCacheLine());
    pressSheetButton(*screen, 0);
    EXPECT_TRUE(harness.runUntil([&] { return toast() == "SETTING_CLEAR_CACHE_REMIND_FEEDBACK"; }));
}

// The menu's own address: after the post-login step at launch, at once when signed in; it
// opens over the main screen whatever was on top.
TEST_F(SettingMenuTest, TheSettingsRouteOpensTheMenu) {
    LocalizedStringTable::current().setShowsKeys(false);
    // The sign-in is saved before the launch, so the app starts with a user and the address can be
    // followed once the start is through.
    harness.saveSignIn(kSettingsUserID, "token-1");
    harness.launch({.url = "tavrino://get/me?id=settings"});
    ASSERT_TRUE(harness.runUntilStarted());
    ASSERT_TRUE(harness.runUntil([&] { return dynamic_cast<SettingViewController*>(harness.topScreen()) != nullptr; }));
    // The task kept for after the start has been used up, so the menu is not opened again later.
    EXPECT_EQ(GlobalData::sharedInstance().starupTask, StartupTask::kNone);
    EXPECT_TRUE(harness.app().nav()->isNavigationBarHidden());
    EXPECT_TRUE(testing::saveScreenshot(*UIWindow::keyWindow(), "menu-by-route").showsText("退出登录"));

    push<NormalSettingViewController>();
    EXPECT_TRUE(harness.app().applicationOpenURL("tavrino://get/me?id=settings", ""));
    harness.world().loop().pump();
    const auto& stack = harness.app().nav()->viewControllers();
    // Before the address was opened the stack held three screens: main, menu and general settings.
    // Two are left, so the menu was not simply pushed on top of the others.
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0].get(), &harness.mainScreen());
    EXPECT_NE(dynamic_cast<SettingViewController*>(stack[1].get()), nullptr);
}

TEST_F(SettingMenuTest, DrawsTheMenuAndGeneralSettings) {
    LocalizedStringTable::current().setShowsKeys(false);
    launchSignedIn();
    // Set before the menu is pushed, since the dot is decided while the row is built.
    GlobalData::sharedInstance().needShowUpdateRedPoint.set(true);
    const auto menu = push<SettingViewController>();
    const auto drawnMenu = testing::saveScreenshot(*UIWindow::keyWindow(), "menu");
    for (const char* row : {"个人资料", "关于我们", "退出登录"}) {
        EXPECT_TRUE(drawnMenu.showsText(row));
    }
    const auto& dot = menu->aboutLine()->middleViews();
    ASSERT_EQ(dot.size(), 1u);
    // The view being in the row does not mean it can be seen; this checks the drawn picture for
    // it.
    EXPECT_TRUE(drawnMenu.shows(*dot.front()));

    const auto general = push<NormalSettingViewController>();
    const auto drawnGeneral = testing::saveScreenshot(*UIWindow::keyWindow(), "general");
    EXPECT_TRUE(drawnGeneral.showsText("听筒模式"));
    EXPECT_TRUE(drawnGeneral.showsText("清除缓存"));
    EXPECT_TRUE(drawnGeneral.shows(*general->earpieceSwitch()));
    // The sign-out text belongs to the menu underneath, so its absence shows that general settings
    // covers the menu completely.
    EXPECT_FALSE(drawnGeneral.showsText("退出登录"));
}

}  // namespace
}  // namespace quelto
