// The sample service's own-account routes (profile, password, WeChat and QQ links and sign-up),
// and a password changed through the app's screen that signs in at the next login.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "account/AccountScreensFixture.h"
#include "account/CPasswordViewController.h"
#include "account/QVPassword.h"
#include "account/QVThirdData.h"
#include "account/QVToken.h"
#include "app/SampleServiceFixture.h"
#include "certificate/LocalCertificate.h"
#include "publishing/QVPublishAtom.h"
#include "sample-service/SampleService.h"
#include "services/HTTPClient.h"
#include "shell/StartupTask.h"
#include "shell/ViewController.h"
#include "support/TempDir.h"

namespace quelto {
namespace {

using testing::SampleServiceTest;

// Each test talks to the service as one signed-in account. The tests swap that account part-way
// with signIn, and later send and get calls then act as whoever signed in last.
class SampleProfileTest : public SampleServiceTest {
protected:
    // gtest builds a new fixture for each test, so each body starts out as the sample user, even
    // after a test that ended as someone else.
    SampleProfileTest() { signInAsSampleUser(); }

    // Answer selects the model the reply is read into. The preset defaults to Token; the
    // third-party login passes Form and the sign-up JSON instead.
    template <class Answer>
    typename RestCall<Answer>::Result send(HTTPMethod method, const std::string& path, nlohmann::json body,
                                           NetWorkPreset preset = NetWorkPreset::Token) {
        return call<Answer>({.method = method,
                             .url = NetWorkCore::urlWithPath(path),
                             .parameters = std::move(body),
                             .preset = preset,
                             .networkCheck = NetworkCheck::None});
    }
};

TEST_F(SampleProfileTest, AProfileChangeIsAnsweredWholeAndKept) {
    // Only three fields are sent. The description checked below is not among them, so it shows
    // both that the reply holds the whole profile and that a field left out of the request keeps
    // its value.
    const auto changed = send<QVUserResponse>(HTTPMethod::PUT, "/account/user/profile/",
                                              {{"nickname", "林小雨2"}, {"location", "上海"}, {"gender", "0"}});
    ASSERT_TRUE(changed.success && changed.response->data);
    EXPECT_EQ(changed.response->data->nickname, "林小雨2");
    EXPECT_EQ(changed.response->data->userdescription, "喜欢徒步和摄影");
    // A separate read tells a stored change from one that was merely echoed in the answer to the
    // PUT.
    const auto profile = get<QVUserResponse>("/account/user/profile/");
    ASSERT_TRUE(profile && profile->data);
    EXPECT_EQ(profile->data->location, "上海");
    EXPECT_EQ(profile->data->gender, "0");
    // An empty nickname is refused through the HTTP status itself, while the refusals in the other
    // tests are read from the code in the reply.
    EXPECT_EQ(send<QVUserResponse>(HTTPMethod::PUT, "/account/user/profile/", {{"nickname", ""}}).httpStatus, 400);
}

TEST_F(SampleProfileTest, APasswordChangeNeedsTheCurrentPasswordAndThenSignsIn) {
    // Both passwords travel as their stringMD5 digests, whereas logIn is handed the plain text.
    // The two must come down to the same stored value for the login after the change to work.
    const auto change = [&](const std::string& old, const std::string& next) {
        return send<QVPassword>(HTTPMethod::POST, "/account/user/change_password/",
                                {{"old_password", QVUtils::stringMD5(old)},
                                 {"new_password", QVUtils::stringMD5(next)},
                                 {"secret", true}});
    };
    // The refused attempt comes first on purpose: the next change still gives kPassword as the
    // current one, so it succeeds only if this attempt altered nothing.
    EXPECT_EQ(change("wrong-one", "newpass9").code, 2000001);
    EXPECT_TRUE(change(testing::kPassword, "newpass9").success);
    EXPECT_TRUE(fromJsonText<QVToken>(logIn(testing::kPhone, "newpass9"))->access_token);
    // A refused login is read as QVTokenResponse, because the reason sits in its meta. The code is
    // the same 2000001 that a wrong current password gets above.
    const auto old = fromJsonText<QVTokenResponse>(logIn(testing::kPhone, testing::kPassword));
    ASSERT_TRUE(old && old->meta);
    EXPECT_EQ(old->meta->code, 2000001);
}

// An open id links to one account: a bind of another's is refused, a WeChat or QQ login with a
// linked one signs its account in, an unbind ends that.
TEST_F(SampleProfileTest, LinkedAccountsSignInAndBelongToOneUser) {
    const auto thirdLogin = [&](const std::string& type, const std::string& openID) {
        return send<QVThirdTokenResponse>(HTTPMethod::POST, "/account/thirdparty/login/",
                                          {{"type", type}, {"open_id", openID}}, NetWorkPreset::Form);
    };
    // Before the bind nobody owns this open id, so the login gets 2000003. The test ends on the
    // same code, once the QQ link is removed.
    EXPECT_EQ(thirdLogin("0", "wx-open-1").code, 2000003);
    // The bind names no user. It goes to the account whose token the request carries, here the
    // sample user from the constructor.
    EXPECT_TRUE(send<QVReportResponse>(HTTPMethod::POST, "/account/thirdparty/bind/",
                                       {{"type", "0"}, {"open_id", "wx-open-1"}})
                    .success);
    const auto linked = thirdLogin("0", "wx-open-1");
    ASSERT_TRUE(linked.success && linked.response->data && linked.response->data->token);
    // A sign-in of the sample user's own.
    const QVToken& sampleSignIn = *linked.response->data->token;
    // From here requests carry the token of the WeChat login, so the profile read next shows which
    // account that login opened. The reference points into linked, which must stay alive while it
    // is used.
    signIn(*sampleSignIn.token_type, *sampleSignIn.access_token);
    const auto profile = get<QVUserResponse>("/account/user/profile/");
    ASSERT_TRUE(profile && profile->data && profile->data->bound_accounts);
    EXPECT_EQ(profile->data->id, testing::kSampleUser);
    // The size is asserted before front() is called, which is undefined on an empty list.
    ASSERT_EQ(profile->data->bound_accounts->size(), 1u);
    EXPECT_EQ(profile->data->bound_accounts->front()->type, "0");

    // A WeChat or QQ sign-up makes an account without a password, linked to its open id.
    const auto signUp = [&](const std::string& phone, const std::string& openID, const std::string& code) {
        return send<QVThirdTokenResponse>(HTTPMethod::POST, "/account/thirdparty/register/",
                                          {{"type", "1"},
                                           {"account", phone},
                                           {"nickname", "小Q"},
                                           {"password", ""},
                                           {"code", code},
                                           {"bind_type", "1"},
                                           {"open_id", openID}},
                                          NetWorkPreset::JSON);
    };
    // The order matters: a wrong code and then a phone already registered are refused with the
    // same open id that the third call uses. That call succeeds only if neither refusal left the
    // id linked or the number taken.
    EXPECT_EQ(signUp("13900139000", "qq-open-2", "654321").code, 2000005);
    EXPECT_EQ(signUp(testing::kPhone, "qq-open-2", "123456").code, 2000001);
    const auto made = signUp("13900139000", "qq-open-2", "123456");
    ASSERT_TRUE(made.success && made.response->data && made.response->data->token && made.response->data->user);
    EXPECT_EQ(made.response->data->user->password_init, false);
    // Its linked login signs it in again, with a token of that sign-in's own.
    const auto again = thirdLogin("1", "qq-open-2");
    ASSERT_TRUE(again.success && again.response->data && again.response->data->token);
    const QVToken& token = *again.response->data->token;
    // Had the login handed back the sign-up's token, the two would be equal; each sign-in has to
    // get its own.
    EXPECT_NE(token.access_token, made.response->data->token->access_token);
    // Switches to the newcomer. The refused bind and the first password below depend on this, as
    // both act on the account of the token.
    signIn(*token.token_type, *token.access_token);
    const auto newcomer = get<QVUserResponse>("/account/user/profile/");
    ASSERT_TRUE(newcomer && newcomer->data);
    EXPECT_EQ(newcomer->data->phone_account, "13900139000");

    // The new account cannot take the sample user's WeChat account.
    EXPECT_EQ(send<QVReportResponse>(HTTPMethod::POST, "/account/thirdparty/bind/",
                                     {{"type", "0"}, {"open_id", "wx-open-1"}})
                  .code,
              2000001);
    // It sets its first password without an old one, and can then log in with it.
    EXPECT_TRUE(send<QVPassword>(HTTPMethod::POST, "/account/user/change_password/",
                                 {{"old_password", QVUtils::stringMD5("")},
                                  {"new_password", QVUtils::stringMD5("qqpass99")},
                                  {"secret", true}})
                    .success);
    // Logs in with the plain text of the password whose digest was just set, by phone number and
    // not by open id.
    const std::shared_ptr<QVToken> withPassword = fromJsonText<QVToken>(logIn("13900139000", "qqpass99"));
    ASSERT_TRUE(withPassword && withPassword->hasCredentials());
    signIn(*withPassword->token_type, *withPassword->access_token);
    // Only the type is sent, so the service has to find the link from the signed-in account. The
    // login after it then fails like one with an id that was never linked.
    EXPECT_TRUE(send<QVReportResponse>(HTTPMethod::POST, "/account/thirdparty/unbind/", {{"type", "1"}}).success);
    EXPECT_EQ(thirdLogin("1", "qq-open-2").code, 2000003);
}

// The app against the sample service: the password screen changes the password, and after a
// logout the new one signs in while the old one is refused.
class PasswordRoadTest : public AccountScreensTest {
protected:
    // Members are constructed before this body runs, so the service already has its address and
    // the certificate its file when the app's settings are pointed at them.
    PasswordRoadTest() {
        AppSettings::sharedInstance().apiBaseURL = service.baseURL();
        AppSettings::sharedInstance().extraCAFile = certificate.certificateFile();
    }

    // Declaration order is construction order: the certificate needs the folder's path and the
    // service needs the certificate. Destruction runs in reverse, so the service goes first and
    // the folder last.
    testing::TempDir folder;
    LocalCertificate certificate{folder.path()};
    SampleService service{QUELTO_SAMPLE_DATA, certificate};
};

TEST_F(PasswordRoadTest, AChangedPasswordSignsInAtTheNextLogin) {
    AccountViewController& login = launchToLoginScreen();
    logIn(login, kPhone, kPassword);
    // Waits for the login and then for the start to finish before any screen is opened on the main
    // screen.
    ASSERT_TRUE(harness.runUntil([] { return GlobalData::sharedInstance().logined.get(); }));
    ASSERT_TRUE(harness.runUntilStarted());

    harness.mainScreen().openOwnScreen(StartupTask::kChangePassword);
    harness.world().loop().pump();
    // The cast gives null when some other screen is on top, and the assertion stops the test
    // before the fields are used.
    auto* screen = dynamic_cast<CPasswordViewController*>(harness.topScreen());
    ASSERT_NE(screen, nullptr);
    typeInto(screen->previousPassword(), kPassword);
    typeInto(screen->newPassword(), "newpass9");
    tap(screen->rightItem());
    ASSERT_TRUE(harness.runUntil([&] { return toast() == "SETTING_CHANGE_PASSWORD_SUCCESS"; }));
    // Success has two signs, the toast and the return to the main screen, and both are awaited
    // before the logout is posted.
    ASSERT_TRUE(harness.runUntil([&] { return harness.topScreen() == &harness.mainScreen(); })) << harness.screenOutline();
    dismissToast();

    // The logout is triggered by posting its notification, with no button tapped. The login screen
    // is then looked up afresh, as the reference from the launch belongs to the earlier one.
    NotificationCenter::defaultCenter().post(ViewController::kLogoutMessage);
    ASSERT_TRUE(harness.runUntil([&] { return dynamic_cast<AccountViewController*>(harness.topScreen()); }));
    auto* again = dynamic_cast<AccountViewController*>(harness.topScreen());
    // The old password is tried first. Its refusal leaves the login screen in place, so the same
    // pointer serves for the second attempt.
    logIn(*again, kPhone, kPassword);
    ASSERT_TRUE(harness.runUntil([&] { return toast() == "LOGIN_ALERT_LOGIN_FAILED"; }));
    dismissToast();
    logIn(*again, kPhone, "newpass9");
    ASSERT_TRUE(harness.runUntil([] { return GlobalData::sharedInstance().logined.get(); }));
    // The new password was typed twice, on the password screen and at the login, and neither may
    // leave it readable in the log.
    EXPECT_FALSE(harness.world().logContains("newpass9"));
}

}  // namespace
}  // namespace quelto
