/*
 * Drives the sign-up screens from the login screen through the phone-and-code step to the profile
 * step, against a fake server whose answers are set by route. The fixture starts with success for
 * both code requests, so a test reaches the step it examines through the helpers and then replaces
 * the answers it cares about. Input goes in through the screens' own fields and buttons; results
 * are read from the toast, the top screen, the recorded requests and the shared GlobalData.
 * Answers come in as the harness loop runs, so a test runs or pumps that loop before it reads what
 * a request led to.
 */
#include <cstdint>
#include <optional>

#include "BaseUI-Kit/QVImageView.h"
#include "account/AccountScreensFixture.h"
#include "account/RegisterFillViewController.h"
#include "account/RegisterVerifyViewController.h"
#include "core/QVTaskManager.h"
#include "foundation/ObserverToken.h"
#include "people/RecommandOfficeAccountViewController.h"
#include "services/ALAssetsLibrary.h"
#include "services/AVCaptureDevice.h"
#include "support/TestPictures.h"
#include "ui/AttributedLabel.h"
#include "ui/UIActionSheet.h"
#include "ui/UIImage.h"
#include "ui/UIImagePickerController.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

// Eleven digits beginning with 1, which is what the code screen's number check lets through. The
// expected retrieve_code query spells the number out instead of using this constant, so a change
// here has to be made there too.
constexpr const char* kNewPhone = "13900139000";
// One answer holding both the account and its token. The sign-up tests compare the id, nickname
// and access token with these values, and "new-token" is distinctive enough to be searched for in
// the log.
constexpr const char* kRegistered =
    R"({"meta": {"code": 200}, "data": {"id": 88, "nickname": "阿明",
    "phone_account": "13900139000", "access_token": "new-token", "refresh_token": "new-refresh",
    "token_type": "Bearer", "expires_in": 2592000, "scope": "read write"}})";

// Adds the two steps of signing up to the account fixture. The helpers build on one another:
// openProfileScreen goes through openCodeScreen, which starts at the login screen.
class RegisterScreensTest : public AccountScreensTest {
protected:
    // Setting a route again for the same method and path replaces its answer. The tests rely on
    // this to turn these successes into refusals and back while a screen stays open.
    RegisterScreensTest() {
        harness.server().route("GET", "/account/retrieve_code/",
                               FakeResponse::json(R"({"meta": {"code": 200}})"));
        harness.server().route("POST", "/account/verify_code/",
                               FakeResponse::json(R"({"meta": {"code": 200}})"));
    }

    // The result is a reference, and gtest's ASSERT macros need a void function, so a wrong top
    // screen is recorded with EXPECT here.
    RegisterVerifyViewController& openCodeScreen() {
        AccountViewController& login = launchToLoginScreen();
        tap(login.registerBtn());
        auto* screen = dynamic_cast<RegisterVerifyViewController*>(harness.topScreen());
        EXPECT_NE(screen, nullptr);
        return *screen;
    }

    // No code is requested on the way: the next button needs just a good number and six code
    // digits, and the server accepts whatever is posted. The "123456" typed here is the code that
    // the register request must carry later.
    RegisterFillViewController& openProfileScreen() {
        RegisterVerifyViewController& code = openCodeScreen();
        typeInto(code.numberEditField(), kNewPhone);
        typeInto(code.verifyEditField(), "123456");
        tap(code.nextButton());
        EXPECT_TRUE(harness.runUntil(
            [&] { return dynamic_cast<RegisterFillViewController*>(harness.topScreen()); }));
        return *dynamic_cast<RegisterFillViewController*>(harness.topScreen());
    }

    // Judges the colour by the first pixel of the normal-state background, comparing red, green
    // and blue and leaving alpha out. A background whose corner differs from its fill would
    // therefore be misjudged.
    static bool isOrange(UIButton* button) {
        const auto image = button->backgroundImageForState(UIControlStateNormal);
        const Bitmap& pixels = image->bitmap();
        return pixels.rgba()[0] == 241 && pixels.rgba()[1] == 122 && pixels.rgba()[2] == 93;
    }

    // The clock moves first and the loop is pumped after it, because the countdown's tick runs
    // from the loop. Going one second at a time lets the tests look at the countdown between
    // ticks.
    void second() {
        harness.world().clock().advance(1s);
        harness.world().loop().pump();
    }

    // Through the avatar's sheet, the album and the crop editor.
    void chooseAlbumPicture(RegisterFillViewController& screen, const std::string& name) {
        // The picture called `name` has to be in the album folder before this runs, since it is
        // tapped by its file name. Being void, the helper may use ASSERT, but a fatal failure
        // leaves just the helper and not the test that called it.
        tap(screen.avatarImageView());
        auto* sheet = UIWindow::keyWindow()->findViewOfType<UIActionSheet>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->buttonTitleAtIndex(0), "GLOBAL_ALBUM");
        EXPECT_EQ(sheet->buttonTitleAtIndex(1), "GLOBAL_CAMERA");
        sheet->tapButtonAtIndex(0);
        // The picker comes up some loop turns after the sheet's button, and the commands below
        // need it on screen.
        ASSERT_TRUE(harness.runUntil([&] { return screen.presentedViewController() != nullptr; }));
        harness.command("tap " + name);
        harness.command("tap IMAGE_PICKER_CHOOSE");
        // One pump delivers the choice; the picker may still be closing, so the caller waits for
        // the dismissal itself.
        harness.world().loop().pump();
    }
};

// The code screen's buttons act only when their test passes, a number with an account gets
// no code, and a sent code starts the 60 s countdown.
TEST_F(RegisterScreensTest, TheCodeScreenChecksInOrderAndCountsDown) {
    RegisterVerifyViewController& screen = openCodeScreen();
    // The number field has the keyboard as soon as the screen opens, without a tap.
    EXPECT_TRUE(screen.numberEditField()->isFirstResponder());

    // Eleven digits that do not begin with 1: both buttons grey, taps do nothing.
    typeInto(screen.numberEditField(), "23900139000");
    // insertText answers false when the field refuses the text. The field already holds its eleven
    // digits, so a twelfth is turned away.
    EXPECT_FALSE(screen.numberEditField()->insertText("0"));
    typeInto(screen.verifyEditField(), "123456");
    // The same limit for the code: six digits are in, the seventh is refused.
    EXPECT_FALSE(screen.verifyEditField()->insertText("7"));
    // The code is complete here, so it is the number alone that keeps both buttons grey.
    EXPECT_FALSE(isOrange(screen.getVerifyCodeButton()));
    EXPECT_FALSE(isOrange(screen.nextButton()));
    tap(screen.getVerifyCodeButton());
    tap(screen.nextButton());
    // Gives a request that was wrongly started the chance to reach the server before the lists are
    // found empty.
    harness.world().loop().pump();
    EXPECT_TRUE(requestsTo("/account/retrieve_code/").empty());
    EXPECT_TRUE(requestsTo("/account/verify_code/").empty());

    // A good number with five code digits: a code may be asked for, the check may not.
    typeInto(screen.numberEditField(), kNewPhone);
    // typeInto replaces what a field holds instead of adding to it, so this leaves five digits and
    // not eleven.
    typeInto(screen.verifyEditField(), "12345");
    EXPECT_TRUE(isOrange(screen.getVerifyCodeButton()));
    EXPECT_FALSE(isOrange(screen.nextButton()));
    tap(screen.nextButton());
    harness.world().loop().pump();
    EXPECT_TRUE(requestsTo("/account/verify_code/").empty());

    // The refusal comes with HTTP status 200; the screen has to find it in meta.code.
    harness.server().route("GET", "/account/retrieve_code/",
                           FakeResponse::json(R"({"meta": {"code": 2000001}})"));
    tap(screen.getVerifyCodeButton());
    ASSERT_TRUE(harness.runUntil([&] { return !toast().empty(); }));
    EXPECT_EQ(toast(), "REGISTER_ALERT_ACCOUNT_EXIST");
    // The query is compared as one string, so the order of its parameters counts as well as their
    // values.
    EXPECT_EQ(requestsTo("/account/retrieve_code/").back().query,
              "type=1&account=13900139000&scope=0");
    // A refusal must not start the countdown, or the user could not ask again at once with another
    // number.
    EXPECT_TRUE(screen.getVerifyCodeButton()->isEnabled());
    EXPECT_FALSE(screen.nextButton()->isHidden());

    // The waits for a toast end on a non-empty text. Were the old toast still up, the next wait
    // would end at once and read the previous answer's words.
    dismissToast();
    // A failing HTTP status with no meta.code gets the general failure toast, not the one about an
    // existing account.
    harness.server().route("GET", "/account/retrieve_code/", FakeResponse::json("{}", 500));
    tap(screen.getVerifyCodeButton());
    ASSERT_TRUE(harness.runUntil([&] { return !toast().empty(); }));
    EXPECT_EQ(toast(), "REGISTER_ALERT_GET_VERIFY_CODE_FAILED");
    EXPECT_TRUE(screen.getVerifyCodeButton()->isEnabled());

    dismissToast();
    harness.server().route("GET", "/account/retrieve_code/",
                           FakeResponse::json(R"({"meta": {"code": 200}})"));
    tap(screen.getVerifyCodeButton());
    ASSERT_TRUE(harness.runUntil([&] { return !toast().empty(); }));
    EXPECT_EQ(toast(), "REGISTER_ALERT_GET_VERIFY_CODE_SUCCEED");
    EXPECT_FALSE(screen.getVerifyCodeButton()->isEnabled());
    // The button is disabled as soon as the code is sent, but its title changes with the first
    // tick, so the old title still stands here.
    EXPECT_EQ(screen.getVerifyCodeButton()->currentTitle(), "REGISTER_GET_VERIFY_CODE");
    second();
    EXPECT_EQ(screen.getVerifyCodeButton()->currentTitle(), "REGISTER_VERIFY_CODE_UPDATE");
    EXPECT_EQ(screen.countdown().secondsLeft(), 59);
    // One second has passed already. The loop adds those numbered 2 to 59, which is 58 more, so 60
    // - 59 = 1 second is left and the button is still disabled.
    for (int elapsed = 2; elapsed < 60; ++elapsed) {
        second();
    }
    EXPECT_EQ(screen.countdown().secondsLeft(), 1);
    EXPECT_FALSE(screen.getVerifyCodeButton()->isEnabled());
    // The sixtieth second ends the countdown and brings back both the button and its first title.
    second();
    EXPECT_TRUE(screen.getVerifyCodeButton()->isEnabled());
    EXPECT_EQ(screen.getVerifyCodeButton()->currentTitle(), "REGISTER_GET_VERIFY_CODE");

    // A wrong code keeps the screen; the right one opens step 2 with the number and code.
    dismissToast();
    harness.server().route("POST", "/account/verify_code/",
                           FakeResponse::json(R"({"meta": {"code": 2000005}})"));
    typeInto(screen.verifyEditField(), "654321");
    tap(screen.nextButton());
    ASSERT_TRUE(harness.runUntil([&] { return !toast().empty(); }));
    EXPECT_EQ(toast(), "REGISTER_ALERT_CODE_ERROR");
    EXPECT_EQ(harness.topScreen(), &screen);
    const auto checks = requestsTo("/account/verify_code/");
    // Neither the taps on the grey button nor the code requests may have posted a check, so the
    // one recorded is the one just made. The size is asserted before the first entry is read.
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(checks[0].body),
              (nlohmann::json{
                  {"account", kNewPhone}, {"code", "654321"}, {"type", "1"}, {"scope", "0"}}));
    // Nobody is signed in at this step, so the request must go out without a token.
    EXPECT_EQ(checks[0].headers.value("Authorization"), "");

    dismissToast();
    harness.server().route("POST", "/account/verify_code/",
                           FakeResponse::json(R"({"meta": {"code": 200}})"));
    // Number and code are still in their fields from the refused try; the server's answer is what
    // has changed.
    tap(screen.nextButton());
    ASSERT_TRUE(harness.runUntil(
        [&] { return dynamic_cast<RegisterFillViewController*>(harness.topScreen()); }));
    auto& fill = *dynamic_cast<RegisterFillViewController*>(harness.topScreen());
    EXPECT_EQ(fill.accountToRegister(), kNewPhone);
    EXPECT_EQ(fill.verifyCode(), "654321");
}

TEST_F(RegisterScreensTest, TheProfileScreenKeepsItsLimits) {
    RegisterFillViewController& screen = openProfileScreen();
    // Both fields are still empty, so there is nothing to register yet.
    EXPECT_FALSE(screen.finishButton()->isEnabled());

    // Twelve units of nickname; composition goes past them until it is committed.
    typeInto(screen.nickNameEditField(), "abcdefghijk");
    // Eleven units are in the field, so this marked "x" is the twelfth.
    EXPECT_TRUE(screen.nickNameEditField()->setMarkedText("x"));
    // New marked text takes the place of the old, which makes 11 + 2 = 13 units. The field has to
    // allow this, because an input method composes with more letters than it finally commits.
    EXPECT_TRUE(screen.nickNameEditField()->setMarkedText("xi"));
    EXPECT_EQ(screen.nickNameEditField()->text(), "abcdefghijkxi");
    // Committing the composition applies the limit, and the pump lets the cut happen before the
    // text is read: thirteen units become twelve, and the trailing "i" goes.
    screen.nickNameEditField()->unmarkText();
    harness.world().loop().pump();
    EXPECT_EQ(screen.nickNameEditField()->text(), "abcdefghijkx");
    EXPECT_FALSE(screen.nickNameEditField()->insertText("y"));

    // The password: 20 at most; the finish button from 6 on.
    typeInto(screen.passwordEditField(), "12345");
    // The nickname is already long enough, so the five-character password alone keeps the button
    // disabled.
    EXPECT_FALSE(screen.finishButton()->isEnabled());
    EXPECT_TRUE(screen.passwordEditField()->insertText("6"));
    EXPECT_TRUE(screen.finishButton()->isEnabled());
    EXPECT_TRUE(isOrange(screen.finishButton()));
    // 6 + 14 = 20 characters fill the password exactly, so the next single character must be
    // refused.
    screen.passwordEditField()->insertText(std::string(14, 'p'));
    EXPECT_FALSE(screen.passwordEditField()->insertText("q"));

    // The toggle shows the password without taking the keyboard away, and masks it again.
    ASSERT_TRUE(screen.passwordEditField()->isFirstResponder());
    // Called as the button's action would be. The focus is checked afterwards because switching
    // the secure entry must not end the editing.
    screen.displayPasswordAction();
    EXPECT_FALSE(screen.passwordEditField()->isSecureTextEntry());
    EXPECT_TRUE(screen.passwordEditField()->isFirstResponder());
    screen.displayPasswordAction();
    EXPECT_TRUE(screen.passwordEditField()->isSecureTextEntry());

    // Return moves from the nickname to the password, and from the password only down.
    tap(screen.nickNameEditField());
    screen.nickNameEditField()->pressReturnKey();
    EXPECT_TRUE(screen.passwordEditField()->isFirstResponder());
    screen.passwordEditField()->pressReturnKey();
    EXPECT_FALSE(screen.passwordEditField()->isFirstResponder());
    // Nickname and password are both valid here, so a return key that also submitted the form
    // would show up as a register request after this pump.
    harness.world().loop().pump();
    EXPECT_TRUE(requestsTo("/account/register/").empty());
}

// Small screens lift the view while a field is edited and put it back where it was.
TEST_F(RegisterScreensTest, OnASmallScreenTheViewMovesUpWhileEditing) {
    // Set before the screens are opened, so that they are laid out for the small size from the
    // start.
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320, 568));
    RegisterFillViewController& screen = openProfileScreen();
    // The resting position is remembered rather than taken to be zero; the last check compares
    // with it.
    const double top = screen.view()->frame().origin.y;
    tap(screen.nickNameEditField());
    harness.world().loop().pump();
    EXPECT_EQ(screen.view()->frame().origin.y, RegisterFillViewController::kRaisedTop);
    // The first return moves the focus to the password and the second gives the keyboard up.
    // Editing ends with the second, and the view may go back then.
    screen.nickNameEditField()->pressReturnKey();
    screen.passwordEditField()->pressReturnKey();
    harness.world().loop().pump();
    EXPECT_EQ(screen.view()->frame().origin.y, top);
}

// The nickname is trimmed before its test and its sending; refusals keep the screen and the
// signed-out state.
TEST_F(RegisterScreensTest, TheRegisterRequestAndItsRefusals) {
    RegisterFillViewController& screen = openProfileScreen();
    // Three characters as typed, but one after trimming, so the screen refuses the name itself.
    // The password is long enough to leave the finish button usable.
    typeInto(screen.nickNameEditField(), "a  ");
    typeInto(screen.passwordEditField(), "secret7");
    tap(screen.finishButton());
    EXPECT_EQ(toast(), "SETTING_UNDER_NICKNAME");
    EXPECT_TRUE(requestsTo("/account/register/").empty());

    // One refusal of the register request: the answer's body and HTTP status, the toast it must
    // give and, where `log` is set, the line that must be in the log.
    struct Case {
        const char* answer;
        const char* toast;
        int status = 200;
        const char* log = nullptr;  // the screen's log line of the failure
    };
    typeInto(screen.nickNameEditField(), " ab");
    // The first and last cases have the same meta.code: with status 200 it is reported as a wrong
    // code, with status 400 as a general failure, so the HTTP status is judged first. The third
    // case says 200 but carries no token, which must count as a failure too.
    for (const Case& c :
         {Case{R"({"meta": {"code": 2000006}})", "REGISTER_ALERT_CODE_ERROR"},
          Case{R"({"meta": {"code": 2000001}})", "REGISTER_FILL_ALERT_REGISTER_FAILED"},
          Case{R"({"meta": {"code": 200}, "data": {"id": 88}})",
               "REGISTER_FILL_ALERT_REGISTER_FAILED"},
          Case{R"({"meta": {"code": 2000006}})", "REGISTER_FILL_ALERT_REGISTER_FAILED", 400,
               "$ Error: HTTP status (HTTP 400, meta.code 2000006)"}}) {
        SCOPED_TRACE(c.answer);
        dismissToast();
        harness.server().route("POST", "/account/register/", FakeResponse::json(c.answer, c.status));
        tap(screen.finishButton());
        ASSERT_TRUE(harness.runUntil([&] { return !toast().empty(); }));
        EXPECT_EQ(toast(), c.toast);
        if (c.log) {
            EXPECT_TRUE(harness.world().logContains(c.log));
        }
        // The button has to be back after a refusal; the next round taps it again on the same
        // screen.
        EXPECT_FALSE(screen.finishButton()->isHidden());
        EXPECT_EQ(harness.topScreen(), &screen);
        EXPECT_FALSE(GlobalData::sharedInstance().logined.get());
        EXPECT_EQ(GlobalData::sharedInstance().token(), nullptr);
    }
    const auto sent = requestsTo("/account/register/");
    // One request per case. The nickname refused at the start sent nothing, so the first entry
    // belongs to the first case.
    ASSERT_EQ(sent.size(), 4u);
    const AppSettings& settings = AppSettings::sharedInstance();
    // The password goes out as its MD5 digest and " ab" without its space. Comparing parsed JSON
    // ignores the order of keys but not their types: `type` is a string and `secret` a boolean.
    EXPECT_EQ(nlohmann::json::parse(sent[0].body),
              (nlohmann::json{{"account", kNewPhone},
                              {"password", QVUtils::stringMD5("secret7")},
                              {"code", "123456"},
                              {"nickname", "ab"},
                              {"type", "1"},
                              {"secret", true},
                              {"client_id", settings.oauthClientID},
                              {"client_secret", settings.oauthClientSecret}}));
    EXPECT_EQ(sent[0].headers.value("Authorization"), "");
}

// The one answer becomes the signed-in state; without a picture the avatar task has nothing
// to upload.
TEST_F(RegisterScreensTest, ASignUpWithoutAPictureSignsInAndUploadsNothing) {
    harness.server().route("POST", "/account/register/", FakeResponse::json(kRegistered));
    RegisterFillViewController& screen = openProfileScreen();
    typeInto(screen.nickNameEditField(), "阿明");
    typeInto(screen.passwordEditField(), "secret7");
    GlobalData& global = GlobalData::sharedInstance();
    std::optional<std::uint64_t> taskAtSignIn;
    // The post-login step clears starupTask, so its value has to be caught at the moment `logined`
    // turns true. The optional stays empty if that moment never comes, which keeps "never signed
    // in" apart from a value of 0.
    ObserverToken signingIn = global.logined.observe([&](bool signedIn) {
        if (signedIn) {
            taskAtSignIn = global.starupTask;
        }
    });
    tap(screen.finishButton());
    ASSERT_TRUE(harness.runUntilStarted());

    EXPECT_TRUE(global.logined.get());
    ASSERT_NE(global.token(), nullptr);
    EXPECT_EQ(global.token()->access_token, "new-token");
    // The answer holds no refresh time, so this one has been filled in on the app's side.
    EXPECT_TRUE(global.token()->token_refresh_time.has_value());
    EXPECT_EQ(global.user()->id, 88);
    EXPECT_EQ(global.user()->nickname, "阿明");
    EXPECT_EQ(taskAtSignIn, 8u);       // asked for by the sign-up
    EXPECT_EQ(global.starupTask, 0u);  // and taken by the post-login step
    // Over the main screen: the recommended accounts to follow.
    auto* offered = dynamic_cast<UINavigationController*>(harness.topScreen());
    // The recommendations stand in a navigation controller of their own above the app's, whose top
    // is still the main screen.
    ASSERT_NE(offered, nullptr);
    EXPECT_TRUE(dynamic_cast<RecommandOfficeAccountViewController*>(offered->topViewController()));
    EXPECT_EQ(harness.app().nav()->topViewController(), &harness.mainScreen());
    // An upload still waiting in the task queue would not be among the requests yet, so the queue
    // is run empty before the list is checked.
    harness.runUntil(
        [] { return QVTaskManager::sharedInstance().opQueue().operationCount() == 0; });
    EXPECT_TRUE(requestsTo("/file/upload/").empty());
    // Neither the access token nor the password's digest may get into the log.
    EXPECT_FALSE(harness.world().logContains("new-token"));
    EXPECT_FALSE(harness.world().logContains(QVUtils::stringMD5("secret7")));
}

// A chosen picture goes through the circular crop into the avatar, and after the sign-up to
// the avatar upload.
TEST_F(RegisterScreensTest, AChosenPictureIsCroppedShownAndUploadedAfterTheSignUp) {
    harness.server().route("POST", "/account/register/", FakeResponse::json(kRegistered));
    RegisterFillViewController& screen = openProfileScreen();
    // An 80 by 60 picture, written before the album is opened so that the album can list it.
    testing::writeFile(ALAssetsLibrary::albumFolder() / "meadow.jpg",
                       testing::jpegWithOrientation(testing::redBlueBitmap(80, 60), 1));

    // A refused camera gives its toast and no picker.
    AVCaptureDevice::cameraQuestion().setStatus(AVAuthorizationStatus::Denied);
    tap(screen.avatarImageView());
    UIWindow::keyWindow()->findViewOfType<UIActionSheet>()->tapButtonAtIndex(1);
    ASSERT_TRUE(harness.runUntil(
        [&] { return UIWindow::keyWindow()->findViewOfType<ToastView>() != nullptr; }));
    EXPECT_EQ(UIWindow::keyWindow()->findViewOfType<ToastView>()->title(), "Permission_Camera");
    // The toast takes the place of the picker; nothing may have been presented as well.
    EXPECT_EQ(screen.presentedViewController(), nullptr);
    dismissToast();

    // Cancel in the crop editor goes back to the album, and there out of the picker.
    tap(screen.avatarImageView());
    UIWindow::keyWindow()->findViewOfType<UIActionSheet>()->tapButtonAtIndex(0);
    ASSERT_TRUE(harness.runUntil([&] { return screen.presentedViewController() != nullptr; }));
    EXPECT_EQ(screen.imagePickerController()->cropMode(), PhotoCropMode::Circular);
    harness.command("tap meadow.jpg");
    // Two controllers mean the crop editor lies over the album. The first cancel takes it back to
    // one, and the second, given in the album, closes the picker.
    EXPECT_EQ(screen.imagePickerController()->viewControllers().size(), 2u);
    harness.command("tap IMAGE_PICKER_CANCEL");
    EXPECT_EQ(screen.imagePickerController()->viewControllers().size(), 1u);
    harness.command("tap IMAGE_PICKER_CANCEL");
    ASSERT_TRUE(harness.runUntil([&] { return screen.presentedViewController() == nullptr; }));
    // Backing out leaves no picture behind, and the label over the avatar stays until there is
    // one.
    EXPECT_EQ(screen.clipAvatarImage(), nullptr);
    EXPECT_FALSE(screen.maskImageLable()->isHidden());

    chooseAlbumPicture(screen, "meadow.jpg");
    ASSERT_TRUE(harness.runUntil([&] { return screen.presentedViewController() == nullptr; }));
    ASSERT_NE(screen.clipAvatarImage(), nullptr);
    // The editor's 60 pt square, less the edge the square cut takes.
    EXPECT_EQ(screen.clipAvatarImage()->bitmap().width(), 58);
    EXPECT_EQ(screen.clipAvatarImage()->bitmap().height(), 58);
    // Pointers are compared: the avatar shows the very image kept for the upload, not a second
    // crop.
    EXPECT_EQ(screen.avatarImageView()->image(), screen.clipAvatarImage());
    EXPECT_TRUE(screen.maskImageLable()->isHidden());

    typeInto(screen.nickNameEditField(), "阿明");
    typeInto(screen.passwordEditField(), "secret7");
    tap(screen.finishButton());
    ASSERT_TRUE(harness.runUntilStarted());
    // The upload follows the sign-in as a task of its own, so it may come after the main screen
    // has started and has to be waited for.
    EXPECT_TRUE(harness.runUntil([&] { return !requestsTo("/file/upload/").empty(); }));
}

}  // namespace
}  // namespace quelto
