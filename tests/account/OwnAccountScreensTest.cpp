// The password change, the WeChat and QQ binding and the authentication page, on a signed-in
// app; and the phone-number page that ends a WeChat or QQ sign-up.

#include <nlohmann/json.hpp>
#include <string>

#include "account/AccountScreensFixture.h"
#include "account/AuthenticationViewController.h"
#include "account/BindAccountViewController.h"
#include "account/CPasswordViewController.h"
#include "account/QVBoundAccount.h"
#include "account/ThirdPartyRegisterVerifyViewController.h"
#include "account/ThirdPartyRegisteredViewController.h"
#include "core/NetWorkCore.h"
#include "foundation/NotificationCenter.h"
#include "settings/BaseSetViewController.h"
#include "settings/SettingNavigationBar.h"
#include "services/SocialShareService.h"
#include "shell/StartupTask.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UITextView.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<QVBoundAccount> boundAccount(const char* type) {
    auto account = std::make_shared<QVBoundAccount>();
    account->type = type;
    return account;
}

class OwnAccountScreensTest : public AccountScreensTest {
protected:
    OwnAccountScreensTest() { harness.saveSignIn(42, "token-1"); }

    // The signed-in user changed by `edit`, and `task`'s screen opened over the main screen.
    template <class Screen>
    Screen& open(std::uint64_t task, std::function<void(QVUser&)> edit = {}) {
        harness.launch();
        EXPECT_TRUE(harness.runUntilStarted());
        auto user = std::make_shared<QVUser>(*GlobalData::sharedInstance().user());
        user->phone_account = kPhone;
        user->password_init = true;
        if (edit) {
            edit(*user);
        }
        GlobalData::sharedInstance().setUser(user);
        harness.mainScreen().openOwnScreen(task);
        harness.world().loop().pump();
        auto* screen = dynamic_cast<Screen*>(harness.topScreen());
        EXPECT_NE(screen, nullptr);
        return *screen;
    }

    nlohmann::json lastBody(const std::string& path) {
        const auto requests = requestsTo(path);
        return requests.empty() ? nlohmann::json() : nlohmann::json::parse(requests.back().body);
    }

    bool hasBound(const char* type) {
        const auto& accounts = GlobalData::sharedInstance().user()->bound_accounts;
        return accounts && std::ranges::any_of(*accounts, [&](const auto& account) { return account->type == type; });
    }
};

// The own screens are settings screens: the page colour under the settings bar, whose back
// button pops just the screen.
TEST_F(OwnAccountScreensTest, TheOwnScreensAreSettingsScreens) {
    struct Case {
        std::uint64_t task;
        const char* title;
    };
    harness.launch();
    ASSERT_TRUE(harness.runUntilStarted());
    for (const Case& c : {Case{StartupTask::kProfileEditor, "SETTING_CHANGE_PERSON_DATA"},
                          Case{StartupTask::kChangePassword, "SETTING_CHANGE_PASSWORD"},
                          Case{StartupTask::kBindAccounts, "SETTING_BIND_ACCOUNT"}}) {
        SCOPED_TRACE(c.title);
        harness.mainScreen().openOwnScreen(c.task);
        harness.world().loop().pump();
        auto* screen = dynamic_cast<BaseSetViewController*>(harness.topScreen());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->view()->backgroundColor(), BaseSetViewController::kPageColor);
        ASSERT_NE(screen->settingNavigationBar(), nullptr);
        EXPECT_EQ(screen->settingNavigationBar()->titleLabel()->text(), c.title);
        screen->settingNavigationBar()->retrunLastView();
        harness.world().loop().pump();
        EXPECT_EQ(harness.topScreen(), &harness.mainScreen());
    }
}

// ---- Change password ----

TEST_F(OwnAccountScreensTest, ThePasswordScreenAsksForTheCurrentPasswordOnlyWhenThereIsOne) {
    CPasswordViewController& withPassword = open<CPasswordViewController>(StartupTask::kChangePassword);
    ASSERT_NE(withPassword.previousPassword(), nullptr);
    EXPECT_EQ(withPassword.previousPassword()->frame().origin.y, 80);
    EXPECT_EQ(withPassword.newPassword()->frame().origin.y, 130);
    EXPECT_TRUE(withPassword.newPassword()->isSecureTextEntry());

    harness.mainScreen().popToSelfViewController(false);
    auto user = std::make_shared<QVUser>(*GlobalData::sharedInstance().user());
    user->password_init = false;
    GlobalData::sharedInstance().setUser(user);
    harness.mainScreen().openOwnScreen(StartupTask::kChangePassword);
    harness.world().loop().pump();
    auto* firstPassword = dynamic_cast<CPasswordViewController*>(harness.topScreen());
    ASSERT_NE(firstPassword, nullptr);
    EXPECT_EQ(firstPassword->previousPassword(), nullptr);
    EXPECT_EQ(firstPassword->newPassword()->frame().origin.y, 80);

    // The check button shows the typed text and keeps the focus.
    typeInto(firstPassword->newPassword(), "abc");
    firstPassword->displayPasswordAction();
    EXPECT_FALSE(firstPassword->newPassword()->isSecureTextEntry());
    EXPECT_TRUE(firstPassword->newPassword()->isFirstResponder());
    EXPECT_EQ(firstPassword->newPassword()->text(), "abc");
}

TEST_F(OwnAccountScreensTest, PasswordsShorterThanSixAreRefusedAndTypingStopsAtTwenty) {
    CPasswordViewController& screen = open<CPasswordViewController>(StartupTask::kChangePassword);
    const std::pair<std::string, std::string> refused[] = {{"12345", "abcdef"}, {"abcdef", "12345"}, {"", ""}};
    for (const auto& [previous, next] : refused) {
        typeInto(screen.previousPassword(), previous);
        typeInto(screen.newPassword(), next);
        tap(screen.rightItem());
        EXPECT_EQ(toast(), "SETTING_CHECK_PASSWORD") << previous << " / " << next;
        dismissToast();
    }
    EXPECT_TRUE(requestsTo("/account/user/change_password/").empty());

    typeInto(screen.newPassword(), std::string(20, 'a'));
    EXPECT_FALSE(screen.newPassword()->insertText("b"));
    EXPECT_TRUE(screen.newPassword()->deleteBackward());
    EXPECT_EQ(screen.newPassword()->text(), std::string(19, 'a'));
}

// The new password leaves the device only as its digest and is never logged.
TEST_F(OwnAccountScreensTest, APasswordChangeSendsDigestsAndTellsEachOutcome) {
    struct Case {
        FakeResponse answer;
        std::string message;
        bool closes;
    };
    const Case cases[] = {
        {FakeResponse::json(R"({"meta":{"code":2000001},"data":{"detail":"wrong"}})"),
         "SETTING_CHANGE_PASSWORD_FAIL_PREVIOUSPASSWORD", false},
        {FakeResponse::json(R"({"data":"no meta"})"), "SETTING_CHANGE_PASSWORD_FAIL_PREVIOUSPASSWORD", false},
        {FakeResponse::json(R"({"meta":{"code":500}})", 500), "SETTING_CHANGE_PASSWORD_FAIL", false},
        {FakeResponse::json(R"({"meta":{"code":401}})", 401), "SETTING_CHANGE_PASSWORD_FAIL", false},
        {FakeResponse::json(R"({"meta":{"code":200}})"), "SETTING_CHANGE_PASSWORD_SUCCESS", true},
    };
    bool expired = false;
    const ObserverToken expiry = NotificationCenter::defaultCenter().addObserver(
        NetWorkCore::kTokenExpireMessage, [&](const Notification&) { expired = true; });
    CPasswordViewController& screen =
        open<CPasswordViewController>(StartupTask::kChangePassword, [](QVUser& user) { user.password_init = true; });
    typeInto(screen.previousPassword(), "old-secret");
    typeInto(screen.newPassword(), "new-secret");
    std::size_t sent = 0;
    for (const Case& c : cases) {
        harness.server().route("POST", "/account/user/change_password/", c.answer);
        if (!c.closes) {
            // Only a success marks the account as having a password.
            GlobalData::sharedInstance().user()->password_init = false;
        }
        tap(screen.rightItem());
        ASSERT_TRUE(harness.runUntil(
            [&] { return requestsTo("/account/user/change_password/").size() == sent + 1 && !toast().empty(); }));
        ++sent;
        EXPECT_EQ(toast(), c.message) << c.answer.body;
        EXPECT_EQ(GlobalData::sharedInstance().user()->password_init, c.closes) << c.answer.body;
        harness.world().loop().pump();
        EXPECT_EQ(harness.topScreen() == &screen, !c.closes) << c.answer.body;
        dismissToast();
    }
    EXPECT_TRUE(expired);
    EXPECT_EQ(lastBody("/account/user/change_password/"),
              (nlohmann::json{{"old_password", QVUtils::stringMD5("old-secret")},
                              {"new_password", QVUtils::stringMD5("new-secret")},
                              {"secret", true}}));
    for (const std::string& secret :
         {std::string("new-secret"), QVUtils::stringMD5("new-secret"), QVUtils::stringMD5("old-secret")}) {
        EXPECT_FALSE(harness.world().logContains(secret)) << secret;
    }
}

TEST_F(OwnAccountScreensTest, AFirstPasswordIsSentWithTheDigestOfEmptyInput) {
    harness.server().route("POST", "/account/user/change_password/", FakeResponse::json(R"({"meta":{"code":200}})"));
    CPasswordViewController& screen =
        open<CPasswordViewController>(StartupTask::kChangePassword, [](QVUser& user) { user.password_init = false; });
    typeInto(screen.newPassword(), "first-secret");
    tap(screen.rightItem());
    ASSERT_TRUE(harness.runUntil([&] { return GlobalData::sharedInstance().user()->password_init == true; }));
    EXPECT_EQ(lastBody("/account/user/change_password/")["old_password"], QVUtils::stringMD5(""));
}

// ---- Binding ----

TEST_F(OwnAccountScreensTest, TheButtonsFollowTheBoundAccounts) {
    struct Case {
        std::vector<const char*> bound;
        const char* wechat;
        const char* qq;
    };
    const Case cases[] = {
        {{}, "BIND_ACCOUNT", "BIND_ACCOUNT"},
        {{"1"}, "BIND_ACCOUNT", "UNBIND_ACCOUNT"},
        {{"0", "1"}, "UNBIND_ACCOUNT", "UNBIND_ACCOUNT"},
        {{"0", "7"}, "UNBIND_ACCOUNT", "BIND_ACCOUNT"},
    };
    harness.launch();
    ASSERT_TRUE(harness.runUntilStarted());
    for (const Case& c : cases) {
        auto user = std::make_shared<QVUser>(*GlobalData::sharedInstance().user());
        user->phone_account = kPhone;
        user->bound_accounts.emplace();
        for (const char* type : c.bound) {
            user->bound_accounts->push_back(boundAccount(type));
        }
        GlobalData::sharedInstance().setUser(user);
        harness.mainScreen().openOwnScreen(StartupTask::kBindAccounts);
        harness.world().loop().pump();
        auto* screen = dynamic_cast<BindAccountViewController*>(harness.topScreen());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->wechatBtn()->currentTitle(), c.wechat);
        EXPECT_EQ(screen->qqBtn()->currentTitle(), c.qq);
        // Only WeChat and QQ are taken over.
        EXPECT_LE(screen->boundArray().size(), 2u);
    }
    EXPECT_NE(harness.screenOutline().find("BIND_PHONE_DESCRIBE13800138000"), std::string::npos)
        << harness.screenOutline();
}

TEST_F(OwnAccountScreensTest, ABindSignsInWithThePlatformAndSendsItsOpenID) {
    SocialShareService& social = SocialShareService::sharedInstance();
    social.setDeviceAccount(SocialPlatform::WeChat, SocialShareService::Account{"小微", "", "wx-open-1"});
    BindAccountViewController& screen = open<BindAccountViewController>(StartupTask::kBindAccounts);

    // An answer refused inside the envelope: the button comes back, nothing is said, nothing bound.
    FakeResponse refused = FakeResponse::json(R"({"meta":{"code":2000001}})");
    refused.held = true;
    harness.server().route("POST", "/account/thirdparty/bind/", refused);
    tap(screen.wechatBtn());
    ASSERT_TRUE(harness.runUntil([&] { return !requestsTo("/account/thirdparty/bind/").empty(); }));
    EXPECT_FALSE(screen.wechatBtn()->isEnabled());
    harness.server().release();
    ASSERT_TRUE(harness.runUntil([&] { return screen.wechatBtn()->isEnabled(); }));
    EXPECT_EQ(lastBody("/account/thirdparty/bind/"), (nlohmann::json{{"type", "0"}, {"open_id", "wx-open-1"}}));
    EXPECT_EQ(toast(), "");
    EXPECT_EQ(screen.wechatBtn()->currentTitle(), "BIND_ACCOUNT");
    // The platform's account is kept even though the bind failed.
    EXPECT_EQ(GlobalData::sharedInstance().user()->openid, "wx-open-1");

    // A failed request says so.
    harness.server().route("POST", "/account/thirdparty/bind/", FakeResponse::json(R"({"meta":{"code":500}})", 500));
    tap(screen.wechatBtn());
    ASSERT_TRUE(harness.runUntil([&] { return toast() == "WECHAT_BIND_FAILURE"; }));
    dismissToast();

    harness.server().route("POST", "/account/thirdparty/bind/", FakeResponse::json(R"({"meta":{"code":200}})"));
    tap(screen.wechatBtn());
    ASSERT_TRUE(harness.runUntil([&] { return toast() == "WECHAT_BIND_SUCCESS"; }));
    EXPECT_EQ(screen.wechatBtn()->currentTitle(), "UNBIND_ACCOUNT");
    EXPECT_TRUE(hasBound("0"));
    dismissToast();

    harness.server().route("POST", "/account/thirdparty/unbind/", FakeResponse::json(R"({"meta":{"code":200}})"));
    tap(screen.wechatBtn());
    ASSERT_TRUE(harness.runUntil([&] { return toast() == "WECHAT_UNBIND_SUCCESS"; }));
    EXPECT_EQ(lastBody("/account/thirdparty/unbind/"), (nlohmann::json{{"type", "0"}}));
    EXPECT_EQ(screen.wechatBtn()->currentTitle(), "BIND_ACCOUNT");
    EXPECT_FALSE(hasBound("0"));
}

TEST_F(OwnAccountScreensTest, ACancelledPlatformSignInSendsNothing) {
    SocialShareService::sharedInstance().setDeviceAccount(SocialPlatform::QQ, std::nullopt);
    BindAccountViewController& screen = open<BindAccountViewController>(StartupTask::kBindAccounts);
    tap(screen.qqBtn());
    harness.world().loop().pump();
    EXPECT_TRUE(requestsTo("/account/thirdparty/bind/").empty());
    EXPECT_EQ(toast(), "");
}

// A bind's answer sets the platform bound even when the list the screen opened with already
// had it; an unbind takes every entry of the platform away.
TEST_F(OwnAccountScreensTest, ABindOrUnbindSetsTheStateTheServerAgreedTo) {
    harness.server().route("POST", "/account/thirdparty/bind/", FakeResponse::json(R"({"meta":{"code":200}})"));
    BindAccountViewController& screen = open<BindAccountViewController>(
        StartupTask::kBindAccounts, [](QVUser& user) { user.bound_accounts = {{boundAccount("1")}}; });
    // The profile refreshed meanwhile no longer lists QQ: the button offers a bind again.
    GlobalData::sharedInstance().user()->bound_accounts.emplace();
    screen.updataButtonState();
    tap(screen.qqBtn());
    ASSERT_TRUE(harness.runUntil([&] { return toast() == "QQ_BIND_SUCCESS"; }));
    EXPECT_TRUE(hasBound("1"));
    EXPECT_EQ(screen.qqBtn()->currentTitle(), "UNBIND_ACCOUNT");
}

// The platform's sign-in ends after a logout and another user's sign-in: nothing is sent for
// the new user and their account is not changed.
TEST_F(OwnAccountScreensTest, APlatformSignInEndingAfterALogoutBindsNothing) {
    harness.server().route("POST", "/account/thirdparty/bind/", FakeResponse::json(R"({"meta":{"code":200}})"));
    SocialShareService::sharedInstance().setDeviceAccount(SocialPlatform::WeChat,
                                                          SocialShareService::Account{"小微", "", "wx-open-1"});
    BindAccountViewController& screen = open<BindAccountViewController>(StartupTask::kBindAccounts);
    screen.bindWechat();
    GlobalData& global = GlobalData::sharedInstance();
    global.logined.set(false);
    auto next = std::make_shared<QVUser>();
    next->id = 43;
    next->openid = "next user's";
    global.setUser(next);
    global.logined.set(true);
    ASSERT_TRUE(harness.runUntil([&] { return harness.world().logContains("binding stopped"); }));
    harness.world().loop().pump();
    EXPECT_TRUE(requestsTo("/account/thirdparty/bind/").empty());
    EXPECT_EQ(global.user()->openid, "next user's");
}

// ---- Authentication page ----

TEST_F(OwnAccountScreensTest, TheAuthenticationPageShowsTheAccountsTextAndGoesBack) {
    harness.launch();
    ASSERT_TRUE(harness.runUntilStarted());
    for (const std::optional<std::string>& info : {std::optional<std::string>("认证：户外运动协会官方账号"),
                                                   std::optional<std::string>()}) {
        auto account = std::make_shared<QVUser>();
        account->account_info = info;
        auto page = std::make_shared<AuthenticationViewController>();
        page->setUser(account);
        harness.app().nav()->pushViewController(page, false);
        harness.world().loop().pump();
        EXPECT_EQ(page->textView()->text(), info.value_or(""));
        EXPECT_FALSE(page->textView()->isEditable());
        EXPECT_EQ(page->textView()->frame().origin.y, 84);
        UIView* bar = page->view()->subviews().front().get();
        auto* back = bar->findViewOfType<QVBtn>();
        ASSERT_NE(back, nullptr);
        tap(back);
        harness.world().loop().pump();
        EXPECT_EQ(harness.topScreen(), &harness.mainScreen());
    }
}

// ---- The phone-number page of a WeChat or QQ sign-up ----

class SocialSignUpTest : public AccountScreensTest {
protected:
    SocialSignUpTest() {
        harness.server().route("POST", "/account/thirdparty/login/", FakeResponse::json(R"({"meta":{"code":2000003}})"));
        harness.server().route("GET", "/account/retrieve_code/", FakeResponse::json(R"({"meta":{"code":200}})"));
        SocialShareService::sharedInstance().setDeviceAccount(
            SocialPlatform::QQ, SocialShareService::Account{"小Q", "http://q.qlogo.cn/qqapp/100/abc/100", "qq-open-2"});
    }

    ThirdPartyRegisterVerifyViewController& openPhonePage() {
        AccountViewController& login = launchToLoginScreen();
        tap(login.qqBtn());
        EXPECT_TRUE(harness.runUntil([&] { return dynamic_cast<ThirdPartyRegisteredViewController*>(harness.topScreen()); }));
        auto* welcome = dynamic_cast<ThirdPartyRegisteredViewController*>(harness.topScreen());
        tap(welcome->nextButton());
        auto* page = dynamic_cast<ThirdPartyRegisterVerifyViewController*>(harness.topScreen());
        EXPECT_NE(page, nullptr);
        return *page;
    }

    nlohmann::json signUpBody() {
        const auto requests = requestsTo("/account/thirdparty/register/");
        return requests.empty() ? nlohmann::json() : nlohmann::json::parse(requests.back().body);
    }
};

TEST_F(SocialSignUpTest, TheAvatarAddressIsSentOnlyWhenItIsASimpleWebAddress) {
    const std::pair<std::string, bool> cases[] = {
        {"http://q.qlogo.cn/qqapp/100/abc/100", true},
        {"https://a.b/c", true},
        {"http://abc/", true},
        {"http://a_b.c-d", false},
        {"http://a.b-c", false},
        {"http://a.--", true},
        {"http://a.b/c?size=100", false},
        {"http://a.b/c=d", false},
        {"HTTP://a.b/c", false},
        {"ftp://a.b/c", false},
        {"http://", false},
        {"http://abc", false},
        {"http://a.b|c", true},
        {"http://a.中文", false},
        {"http://" + std::string(5000, 'a') + "-", false},
        {"http://a." + std::string(20000, '-') + "!", false},
    };
    for (const auto& [url, sendable] : cases) {
        EXPECT_EQ(ThirdPartyRegisterVerifyViewController::isSendableAvatarURL(url), sendable) << url.substr(0, 40);
    }
}

TEST_F(SocialSignUpTest, TheButtonsTurnOrangeOnlyForAMobileNumberAndSixDigits) {
    ThirdPartyRegisterVerifyViewController& page = openPhonePage();
    EXPECT_EQ(page.title(), "THIRD_PARTY_REGISTER_TITLE");
    EXPECT_TRUE(page.numberEditField()->isFirstResponder());
    struct Case {
        std::string number;
        std::string code;
        bool codePossible;
        bool finishPossible;
    };
    const Case cases[] = {
        {"1390013900", "123456", false, false},
        {"23900139000", "123456", false, false},
        {"13900139000", "12345", true, false},
        {"13900139000", "123456", true, true},
    };
    for (const Case& c : cases) {
        typeInto(page.numberEditField(), c.number);
        typeInto(page.verifyEditField(), c.code);
        EXPECT_EQ(page.checkGetVerifyCodeBtnState(), c.codePossible) << c.number;
        EXPECT_EQ(page.checkFinishBtnState(), c.finishPossible) << c.number << " " << c.code;
    }
    EXPECT_FALSE(page.verifyEditField()->insertText("7"));
    typeInto(page.numberEditField(), "23900139000");
    tap(page.finishButton());
    EXPECT_TRUE(requestsTo("/account/thirdparty/register/").empty());
}

TEST_F(SocialSignUpTest, ACodeForScopeTwoStartsTheCountdown) {
    ThirdPartyRegisterVerifyViewController& page = openPhonePage();
    typeInto(page.numberEditField(), "13900139000");
    tap(page.getVerifyCodeButton());
    ASSERT_TRUE(harness.runUntil([&] { return !requestsTo("/account/retrieve_code/").empty() && !toast().empty(); }));
    EXPECT_NE(requestsTo("/account/retrieve_code/").front().query.find("scope=2"), std::string::npos);
    EXPECT_EQ(toast(), "REGISTER_ALERT_GET_VERIFY_CODE_SUCCEED");
    EXPECT_FALSE(page.getVerifyCodeButton()->isEnabled());
    EXPECT_EQ(page.countdown().secondsLeft(), 60);
    for (int tick = 0; tick < 60; ++tick) {
        harness.world().clock().advance(1s);
        harness.world().loop().pump();
    }
    EXPECT_TRUE(page.getVerifyCodeButton()->isEnabled());
    EXPECT_EQ(page.getVerifyCodeButton()->currentTitle(), "REGISTER_GET_VERIFY_CODE");

    dismissToast();
    harness.server().route("GET", "/account/retrieve_code/", FakeResponse::json(R"({"meta":{"code":2000001}})"));
    tap(page.getVerifyCodeButton());
    ASSERT_TRUE(harness.runUntil([&] { return toast() == "REGISTER_ALERT_GET_VERIFY_CODE_FAILED"; }));
}

TEST_F(SocialSignUpTest, RefusedSignUpsAreToldByTheirCode) {
    const std::pair<FakeResponse, std::string> cases[] = {
        {FakeResponse::json(R"({"meta":{"code":2000006}})"), "REGISTER_ALERT_CODE_ERROR"},
        {FakeResponse::json(R"({"meta":{"code":2000001}})"), "REGISTER_FILL_ALERT_REGISTER_FAILED"},
        {FakeResponse::json(R"({"meta":{"code":200},"data":{}})"), "REGISTER_FILL_ALERT_REGISTER_FAILED"},
        {FakeResponse::json(R"({"meta":{"code":500}})", 500), "REGISTER_FILL_ALERT_REGISTER_FAILED"},
    };
    ThirdPartyRegisterVerifyViewController& page = openPhonePage();
    typeInto(page.numberEditField(), "13900139000");
    typeInto(page.verifyEditField(), "123456");
    std::size_t sent = 0;
    for (const auto& [answer, message] : cases) {
        harness.server().route("POST", "/account/thirdparty/register/", answer);
        tap(page.finishButton());
        ASSERT_TRUE(harness.runUntil(
            [&] { return requestsTo("/account/thirdparty/register/").size() == sent + 1 && !toast().empty(); }));
        ++sent;
        EXPECT_EQ(toast(), message) << answer.body;
        EXPECT_FALSE(GlobalData::sharedInstance().logined.get());
        dismissToast();
    }
    EXPECT_EQ(signUpBody(), (nlohmann::json{{"type", "1"},
                                            {"account", "13900139000"},
                                            {"nickname", "小Q"},
                                            {"password", ""},
                                            {"code", "123456"},
                                            {"client_id", "0123456789abcdef0123"},
                                            {"client_secret", "0123456789abcdef0123456789abcdef01234567"},
                                            {"bind_type", "1"},
                                            {"open_id", "qq-open-2"},
                                            {"icon_url", "http://q.qlogo.cn/qqapp/100/abc/100"}}));
}

TEST_F(SocialSignUpTest, ASignUpStoresTheTokenAsReceivedAndReachesTheMainScreen) {
    harness.server().route("POST", "/account/thirdparty/register/",
                           FakeResponse::json(R"({"meta":{"code":200},"data":{"token":{"access_token":"qq-token",
                               "refresh_token":"qq-refresh","token_type":"Bearer","expires_in":2592000},
                               "user":{"id":90,"nickname":"小Q","phone_account":"13900139000","password_init":false}}})"));
    ThirdPartyRegisterVerifyViewController& page = openPhonePage();
    typeInto(page.numberEditField(), "13900139000");
    typeInto(page.verifyEditField(), "123456");
    std::optional<std::uint64_t> taskAtSignIn;
    const ObserverToken watch = GlobalData::sharedInstance().logined.observe([&](bool signedIn) {
        if (signedIn) {
            taskAtSignIn = GlobalData::sharedInstance().starupTask;
        }
    });
    tap(page.finishButton());
    ASSERT_TRUE(harness.runUntil([] { return GlobalData::sharedInstance().logined.get(); }));
    GlobalData& global = GlobalData::sharedInstance();
    ASSERT_NE(global.token(), nullptr);
    EXPECT_EQ(global.token()->access_token, "qq-token");
    EXPECT_EQ(taskAtSignIn, StartupTask::kFollowAccounts);
    EXPECT_EQ(global.user()->id, 90);
    EXPECT_EQ(global.user()->password_init, false);
    ASSERT_TRUE(harness.runUntil([&] { return harness.topScreen() == &harness.mainScreen(); }));
    EXPECT_FALSE(harness.world().logContains("qq-token"));
}

}  // namespace
}  // namespace quelto
