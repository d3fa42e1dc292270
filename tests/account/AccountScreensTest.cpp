#include "account/AccountScreensFixture.h"

#include "account/ThirdPartyRegisteredViewController.h"
#include "chat/QVChatsManager.h"
#include "foundation/LocalizedStringTable.h"
#include "services/MQTTPushClient.h"
#include "services/SocialShareService.h"

namespace quelto {
namespace {

TEST_F(AccountScreensTest, TheRequestCarriesTheFormFieldsAndTheProfileEndsInTheHandOver) {
    harness.server().route("POST", "/account/login/", FakeResponse::json(kToken));
    harness.server().route("GET", "/account/user/profile/", FakeResponse::json(kProfile));
    AccountViewController& screen = launchToLoginScreen();
    logIn(screen, kPhone, kPassword);
    // At once: the overlay in the button's place.
    ASSERT_NE(screen.baseProgressView(), nullptr);
    EXPECT_TRUE(screen.loginBtn()->isHidden());

    ASSERT_TRUE(harness.runUntilStarted());
    const auto logins = requestsTo("/account/login/");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].method, "POST");
    const auto fields = formFields(logins[0].body);
    const AppSettings& settings = AppSettings::sharedInstance();
    const std::map<std::string, std::string> expected = {
        {"username", kPhone},           {"password", QVUtils::stringMD5(kPassword)},
        {"client_id", settings.oauthClientID}, {"client_secret", settings.oauthClientSecret},
        {"grant_type", "password"},     {"secret", "1"}};
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(fields.at("password").size(), 24u);
    // The profile was asked for with the new token, and the token was stamped.
    const auto profiles = requestsTo("/account/user/profile/");
    ASSERT_FALSE(profiles.empty());
    EXPECT_EQ(profiles[0].headers.value("Authorization"), "Bearer fresh-token");
    const auto token = GlobalData::sharedInstance().token();
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->access_token, "fresh-token");
    EXPECT_TRUE(token->token_refresh_time.has_value());
    EXPECT_TRUE(GlobalData::sharedInstance().logined.get());
    EXPECT_EQ(GlobalData::sharedInstance().user()->id, 77);
    EXPECT_EQ(harness.app().nav()->viewControllers().size(), 1u);
    EXPECT_FALSE(harness.world().logContains(settings.oauthClientSecret));
}

// No device id while the device has no push client identifier (its first sign-in); a logout
// makes a fresh one, of the push client's own form, which the next login sends and that
// sign-in's first client connects under.
TEST_F(AccountScreensTest, ALoginSendsTheIdentifierTheLastLogoutMadeForItsFirstClient) {
    harness.server().route("POST", "/account/login/", FakeResponse::json(kToken));
    harness.server().route("GET", "/account/user/profile/", FakeResponse::json(kProfile));
    harness.server().route("POST", "/setting/push/", FakeResponse::json(R"({"meta": {"code": 200}})"));
    harness.server().route("POST", "/account/logout/", FakeResponse::json(R"({"meta": {"code": 200}})"));
    logIn(launchToLoginScreen(), kPhone, kPassword);
    ASSERT_TRUE(harness.runUntilStarted());
    EXPECT_EQ(formFields(requestsTo("/account/login/")[0].body).count("device_id"), 0u);
    ASSERT_NE(harness.push().current(), nullptr);
    EXPECT_EQ(harness.push().current()->identity(), std::nullopt);
    const std::string registered = "0123456789abcdef0123456789abcdef";
    harness.push().current()->reportClientID(registered);
    ASSERT_TRUE(harness.runUntil([] { return QVChatsManager::sharedInstance().pusherStatus.get() == 2; }));

    NotificationCenter::defaultCenter().post(ViewController::kLogoutMessage);
    ASSERT_TRUE(harness.runUntil([&] { return requestsTo("/account/logout/").size() == 1; }));
    EXPECT_EQ(nlohmann::json::parse(requestsTo("/account/logout/")[0].body).value("client_id", ""), registered);
    ASSERT_NO_FATAL_FAILURE(logInAgainAndStart());
    const auto logins = requestsTo("/account/login/");
    ASSERT_EQ(logins.size(), 2u);
    const std::string sent = formFields(logins[1].body)["device_id"];
    EXPECT_TRUE(MQTTPushClient::isOwnIdentifierForm(sent)) << sent;
    EXPECT_NE(sent, registered);
    ASSERT_NE(harness.push().current(), nullptr);
    EXPECT_EQ(harness.push().current()->identity(), sent);
}

// Every failure shows its toast, takes the overlay away and gives the button back, with the
// fields as typed; only the answered ones reach the server.
TEST_F(AccountScreensTest, EachFailureShowsItsToastAndLeavesTheScreenAsItWas) {
    struct Case {
        const char* name;
        std::string phone;
        std::string password;
        bool reachable;
        std::optional<FakeResponse> login;
        std::optional<FakeResponse> profile;
        const char* toast;
        const char* log = nullptr;  // the screen's log line of the failure
    };
    const std::string twenty(20, 'p');
    const Case cases[] = {
        {"both invalid", "1380013800", "12345", true, {}, {}, "LOGIN_ALERT_INVALID_PHONE_NUM"},
        {"starts with 2", "23800138000", kPassword, true, {}, {}, "LOGIN_ALERT_INVALID_PHONE_NUM"},
        {"five characters", kPhone, "12345", true, {}, {}, "LOGIN_ALERT_INVALID_PASSWORD"},
        {"pasted with a line break", kPhone, twenty + "xy\n", true, {}, {}, "LOGIN_ALERT_INVALID_PASSWORD"},
        {"no network", kPhone, kPassword, false, {}, {}, "ALERT_NO_NETWORK"},
        {"no such account", kPhone, "123456", true, FakeResponse::json(R"({"meta": {"code": 2000003}})"), {},
         "LOGIN_ALERT_ACCOUNT_NOT_EXIST"},
        {"another meta", kPhone, twenty, true, FakeResponse::json(R"({"meta": {"code": 2000001}})"), {},
         "LOGIN_ALERT_LOGIN_FAILED"},
        {"neither meta nor token", kPhone, kPassword, true, FakeResponse::json("{}"), {}, "LOGIN_ALERT_LOGIN_FAILED"},
        {"server error", kPhone, kPassword, true, FakeResponse::json(R"({"meta": {"code": 401}})", 500), {},
         "LOGIN_ALERT_LOGIN_FAILED_SERVER", "$ Error: HTTP status (HTTP 500, meta.code 401)"},
        {"client refused", kPhone, kPassword, true, FakeResponse::json(R"({"error": "invalid_client"})", 400), {},
         "LOGIN_ALERT_LOGIN_FAILED_SERVER", "$ Error: HTTP status (HTTP 400, no meta.code)"},
        {"profile failed", kPhone, kPassword, true, FakeResponse::json(kToken), FakeResponse::json("{}", 500),
         "LOGIN_ALERT_GET_PROFILE_FAILED"},
    };
    AccountViewController& screen = launchToLoginScreen();
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dismissToast();
        Reachability::sharedInstance().setStatus(c.reachable ? Reachability::Status::ReachableViaWiFi
                                                             : Reachability::Status::NotReachable);
        if (c.login) {
            harness.server().route("POST", "/account/login/", *c.login);
        }
        if (c.profile) {
            harness.server().route("GET", "/account/user/profile/", *c.profile);
        }
        typeInto(screen.accountField(), c.phone);
        typeInto(screen.passwordField(), c.password);
        const std::string typedPassword = screen.passwordField()->text();
        tap(screen.loginBtn());
        if (c.login) {
            ++sent;
        }
        ASSERT_TRUE(harness.runUntil([&] { return !toast().empty(); }));
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(requestsTo("/account/login/").size(), sent);
        EXPECT_EQ(screen.baseProgressView(), nullptr);
        EXPECT_FALSE(screen.loginBtn()->isHidden());
        EXPECT_EQ(screen.accountField()->text(), c.phone);
        EXPECT_EQ(screen.passwordField()->text(), typedPassword);
        EXPECT_FALSE(GlobalData::sharedInstance().logined.get());
        EXPECT_EQ(harness.topScreen(), &screen);
        if (c.log) {
            EXPECT_TRUE(harness.world().logContains(c.log));
        }
    }
    EXPECT_FALSE(harness.world().logContains(AppSettings::sharedInstance().oauthClientSecret));
    // Only the failed profile fetch keeps the new token.
    ASSERT_NE(GlobalData::sharedInstance().token(), nullptr);
    EXPECT_EQ(GlobalData::sharedInstance().token()->access_token, "fresh-token");
}

TEST_F(AccountScreensTest, TheFieldsRefuseTypingPastTheirLimits) {
    AccountViewController& screen = launchToLoginScreen();
    typeInto(screen.accountField(), "1380013800");
    EXPECT_TRUE(screen.accountField()->insertText("0"));
    EXPECT_FALSE(screen.accountField()->insertText("1"));
    EXPECT_EQ(screen.accountField()->text(), kPhone);
    typeInto(screen.passwordField(), std::string(20, 'a'));
    EXPECT_FALSE(screen.passwordField()->insertText("b"));
    EXPECT_EQ(screen.passwordField()->text(), std::string(20, 'a'));

    // Return moves from the number to the password, and from the password logs in.
    tap(screen.accountField());
    screen.accountField()->pressReturnKey();
    EXPECT_TRUE(screen.passwordField()->isFirstResponder());
    screen.passwordField()->pressReturnKey();
    ASSERT_TRUE(harness.runUntil([&] { return !requestsTo("/account/login/").empty(); }));
}

TEST_F(AccountScreensTest, ADoneResetFillsTheFieldsAndForgetsThePassword) {
    AccountViewController& screen = launchToLoginScreen();
    GlobalData& global = GlobalData::sharedInstance();
    global.resetAccount = "13900139000";
    global.resetPassword = "newpass1";
    global.resetVerifyCode = "123456";
    global.resetSucceed.set(true);
    harness.world().loop().pump();
    EXPECT_EQ(screen.accountField()->text(), "13900139000");
    EXPECT_EQ(screen.passwordField()->text(), "newpass1");
    EXPECT_FALSE(global.resetSucceed.get());
    EXPECT_FALSE(global.resetPassword.has_value());
    EXPECT_FALSE(global.resetVerifyCode.has_value());
    EXPECT_EQ(harness.topScreen(), &screen);
}

// The first road: introduction, phone login, the main screen's post-login step, logout back to
// the login screen with the number kept.
TEST_F(AccountScreensTest, TheFirstRoadFromLaunchToTheMainScreenAndBack) {
    harness.server().route("POST", "/account/login/", FakeResponse::json(kToken));
    harness.server().route("GET", "/account/user/profile/", FakeResponse::json(kProfile));
    harness.server().route("POST", "/account/logout/", FakeResponse::json(R"({"meta": {"code": 200}})"));
    harness.launch();
    harness.world().loop().pump();
    auto* intro = dynamic_cast<IntroduceViewController*>(harness.topScreen());
    ASSERT_NE(intro, nullptr);
    leaveIntroduction(*intro);
    auto* screen = dynamic_cast<AccountViewController*>(harness.topScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->accountField()->text(), "");

    logIn(*screen, kPhone, kPassword);
    ASSERT_TRUE(harness.runUntilStarted());
    EXPECT_EQ(harness.topScreen(), &harness.mainScreen());
    EXPECT_TRUE(std::filesystem::exists(harness.world().context().home().documents() / "DataBase" / "77.db"));
    // The own profile again and the people lists, from the post-login step.
    EXPECT_TRUE(harness.runUntil([&] {
        return !requestsTo("/friend/").empty() && requestsTo("/account/user/profile/").size() >= 2;
    }));

    NotificationCenter::defaultCenter().post(ViewController::kLogoutMessage);
    harness.world().loop().pump();
    auto* again = dynamic_cast<AccountViewController*>(harness.topScreen());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->accountField()->text(), kPhone);
    EXPECT_EQ(again->passwordField()->text(), "");
}

// The reset road: number, code with its countdown, two equal new passwords, the reset, and
// the login screen filled with the number and the new password.
TEST_F(AccountScreensTest, APasswordResetGoesThroughItsThreeScreensBackToTheFilledLoginScreen) {
    using namespace std::chrono_literals;
    AccountViewController& login = launchToLoginScreen();
    tap(login.forgetPasswordBtn());
    ASSERT_TRUE(harness.runUntil([&] { return dynamic_cast<ForgetPasswordViewController*>(harness.topScreen()); }));
    auto& number = *dynamic_cast<ForgetPasswordViewController*>(harness.topScreen());

    // Ten digits: the next button does nothing.
    typeInto(number.numberEditField(), "1390013900");
    tap(number.nextButton());
    EXPECT_TRUE(requestsTo("/account/retrieve_code/").empty());
    EXPECT_FALSE(number.numberEditField()->insertText("00"));
    number.numberEditField()->insertText("0");

    harness.server().route("GET", "/account/retrieve_code/", FakeResponse::json(R"({"meta": {"code": 2000003}})"));
    tap(number.nextButton());
    ASSERT_TRUE(harness.runUntil([&] { return !toast().empty(); }));
    EXPECT_EQ(toast(), "FORGET_ALERT_ACCOUNT_NOT_EXIST");
    EXPECT_EQ(harness.topScreen(), &number);
    EXPECT_FALSE(number.nextButton()->isHidden());
    EXPECT_EQ(requestsTo("/account/retrieve_code/").back().query, "type=1&account=13900139000&scope=1");

    dismissToast();
    harness.server().route("GET", "/account/retrieve_code/", FakeResponse::json(R"({"meta": {"code": 200}})"));
    tap(number.nextButton());
    ASSERT_TRUE(
        harness.runUntil([&] { return dynamic_cast<ForgetPasswordVerifyCodeViewController*>(harness.topScreen()); }));
    auto& code = *dynamic_cast<ForgetPasswordVerifyCodeViewController*>(harness.topScreen());
    EXPECT_EQ(GlobalData::sharedInstance().resetAccount, "13900139000");

    // The countdown: disabled from the start, 59 after a second, 1 after 59, usable at 60.
    EXPECT_FALSE(code.getVerifyCodeButton()->isEnabled());
    harness.world().clock().advance(1s);
    harness.world().loop().pump();
    EXPECT_EQ(code.countdown().secondsLeft(), 59);
    for (int second = 2; second < 60; ++second) {
        harness.world().clock().advance(1s);
        harness.world().loop().pump();
    }
    EXPECT_EQ(code.countdown().secondsLeft(), 1);
    EXPECT_FALSE(code.getVerifyCodeButton()->isEnabled());
    harness.world().clock().advance(1s);
    harness.world().loop().pump();
    EXPECT_TRUE(code.getVerifyCodeButton()->isEnabled());
    EXPECT_EQ(code.getVerifyCodeButton()->currentTitle(), "FORGET_CODE_VERIFY_CODE_RESEND");
    // A resend starts a new count.
    tap(code.getVerifyCodeButton());
    ASSERT_TRUE(harness.runUntil([&] { return !code.getVerifyCodeButton()->isEnabled(); }));
    EXPECT_EQ(code.countdown().secondsLeft(), 60);

    typeInto(code.verifyEditField(), "123456");
    EXPECT_FALSE(code.verifyEditField()->insertText("7"));
    tap(code.nextButton());
    ASSERT_TRUE(
        harness.runUntil([&] { return dynamic_cast<ForgetPasswordNewPasswordViewController*>(harness.topScreen()); }));
    auto& fresh = *dynamic_cast<ForgetPasswordNewPasswordViewController*>(harness.topScreen());

    // Two different passwords: no finish, and Done only closes the keyboard.
    typeInto(fresh.passwordEditField(), "newpass1");
    typeInto(fresh.repasswordEditField(), "newpass2");
    EXPECT_FALSE(fresh.finishButton()->isEnabled());
    fresh.repasswordEditField()->pressReturnKey();
    EXPECT_FALSE(fresh.repasswordEditField()->isFirstResponder());
    harness.world().loop().pump();
    EXPECT_TRUE(requestsTo("/account/user/reset_password/").empty());

    // A wrong code is told only by the reset.
    harness.server().route("POST", "/account/user/reset_password/",
                           FakeResponse::json(R"({"meta": {"code": 2000006}})"));
    typeInto(fresh.repasswordEditField(), "newpass1");
    EXPECT_TRUE(fresh.finishButton()->isEnabled());
    fresh.repasswordEditField()->pressReturnKey();
    ASSERT_TRUE(harness.runUntil([&] { return !toast().empty(); }));
    EXPECT_EQ(toast(), "REGISTER_ALERT_CODE_ERROR");
    EXPECT_EQ(harness.topScreen(), &fresh);
    const auto resets = requestsTo("/account/user/reset_password/");
    ASSERT_EQ(resets.size(), 1u);
    const nlohmann::json body = nlohmann::json::parse(resets[0].body);
    EXPECT_EQ(body, (nlohmann::json{{"account", "13900139000"},
                                    {"password", QVUtils::stringMD5("newpass1")},
                                    {"code", "123456"},
                                    {"type", "1"},
                                    {"secret", true}}));
    EXPECT_EQ(resets[0].headers.value("Authorization"), "");

    dismissToast();
    harness.server().route("POST", "/account/user/reset_password/", FakeResponse::json(R"({"meta": {"code": 200}})"));
    tap(fresh.finishButton());
    ASSERT_TRUE(harness.runUntil([&] { return harness.topScreen() == &login; }));
    EXPECT_EQ(login.accountField()->text(), "13900139000");
    EXPECT_EQ(login.passwordField()->text(), "newpass1");
    EXPECT_FALSE(GlobalData::sharedInstance().resetSucceed.get());
    EXPECT_FALSE(GlobalData::sharedInstance().resetPassword.has_value());
}

// With the shipped texts: the number screen measures its rows top to top, as the other account
// screens do, and the resend button shows every title of its countdown whole.
TEST_F(AccountScreensTest, TheResetScreensSpaceTheirRowsAndShowTheCountdownWhole) {
    using namespace std::chrono_literals;
    LocalizedStringTable::current().setShowsKeys(false);
    AccountViewController& login = launchToLoginScreen();
    tap(login.forgetPasswordBtn());
    ASSERT_TRUE(harness.runUntil([&] { return dynamic_cast<ForgetPasswordViewController*>(harness.topScreen()); }));
    auto& number = *dynamic_cast<ForgetPasswordViewController*>(harness.topScreen());
    EXPECT_EQ(number.nextButton()->frame().origin.y - number.numberEditField()->frame().origin.y, 52);

    harness.server().route("GET", "/account/retrieve_code/", FakeResponse::json(R"({"meta": {"code": 200}})"));
    typeInto(number.numberEditField(), "13900139000");
    tap(number.nextButton());
    ASSERT_TRUE(
        harness.runUntil([&] { return dynamic_cast<ForgetPasswordVerifyCodeViewController*>(harness.topScreen()); }));
    UIButton* resend = dynamic_cast<ForgetPasswordVerifyCodeViewController*>(harness.topScreen())->getVerifyCodeButton();
    for (int second = 0; second <= 60; ++second) {
        harness.world().loop().pump();
        const std::vector<TextLine> lines = resend->titleLabel()->visibleLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, resend->currentTitle());
        EXPECT_LE(lines[0].width, resend->titleLabel()->bounds().size.width + 1e-9)
            << resend->currentTitle() << " is cut after " << second << " s";
        harness.world().clock().advance(1s);
    }
}

// WeChat and QQ: a refused authorisation does nothing; an account the server does not know
// opens the welcome page; a linked one signs in like a phone login.
TEST_F(AccountScreensTest, TheSocialButtonsSignInOrOpenTheWelcomePage) {
    SocialShareService& social = SocialShareService::sharedInstance();
    social.setDeviceAccount(SocialPlatform::WeChat, SocialShareService::Account{"小微", "", "wx-openid-1"});
    social.setDeviceAccount(SocialPlatform::QQ, std::nullopt);
    harness.server().route("POST", "/account/thirdparty/login/", FakeResponse::json(R"({"meta": {"code": 2000003}})"));
    AccountViewController& screen = launchToLoginScreen();

    tap(screen.qqBtn());
    harness.world().loop().pump();
    EXPECT_TRUE(requestsTo("/account/thirdparty/login/").empty());
    EXPECT_EQ(harness.topScreen(), &screen);

    tap(screen.wechatBtn());
    ASSERT_TRUE(harness.runUntil([&] { return dynamic_cast<ThirdPartyRegisteredViewController*>(harness.topScreen()); }));
    const auto& welcome = *dynamic_cast<ThirdPartyRegisteredViewController*>(harness.topScreen());
    ASSERT_NE(welcome.thirdPartyAccount(), nullptr);
    EXPECT_EQ(welcome.thirdPartyAccount()->nickname, "小微");
    EXPECT_EQ(welcome.thirdPartyAccount()->openid, "wx-openid-1");
    EXPECT_EQ(welcome.thirdPartyAccount()->thirdPartyType, 0);
    const AppSettings& settings = AppSettings::sharedInstance();
    const std::map<std::string, std::string> expected = {{"type", "0"},
                                                         {"open_id", "wx-openid-1"},
                                                         {"client_id", settings.oauthClientID},
                                                         {"client_secret", settings.oauthClientSecret}};
    EXPECT_EQ(formFields(requestsTo("/account/thirdparty/login/").at(0).body), expected);

    // Back on the login screen: an answer without a token, then a linked account's token.
    harness.command("back");
    ASSERT_TRUE(harness.runUntil([&] { return harness.topScreen() == &screen; }));
    social.setDeviceAccount(SocialPlatform::QQ, SocialShareService::Account{"小Q", "", "qq-openid-2"});
    harness.server().route("POST", "/account/thirdparty/login/", FakeResponse::json(R"({"meta": {"code": 200}, "data": {}})"));
    tap(screen.qqBtn());
    ASSERT_TRUE(harness.runUntil([&] { return !toast().empty(); }));
    EXPECT_EQ(toast(), "LOGIN_ALERT_LOGIN_FAILED_SERVER");
    EXPECT_EQ(formFields(requestsTo("/account/thirdparty/login/").back().body)["type"], "1");

    dismissToast();
    harness.server().route("POST", "/account/thirdparty/login/",
                           FakeResponse::json(std::string(R"({"meta": {"code": 200}, "data": {"token": )") + kToken + "}}"));
    harness.server().route("GET", "/account/user/profile/", FakeResponse::json(kProfile));
    tap(screen.qqBtn());
    ASSERT_TRUE(harness.runUntilStarted());
    EXPECT_EQ(GlobalData::sharedInstance().token()->access_token, "fresh-token");
    EXPECT_TRUE(GlobalData::sharedInstance().token()->token_refresh_time.has_value());
    EXPECT_EQ(harness.topScreen(), &harness.mainScreen());
}

}  // namespace
}  // namespace quelto
