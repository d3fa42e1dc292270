// The profile editor, its gender chooser and the province and city choosers, on a signed-in app.

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "BaseUI-Kit/QVImageView.h"
#include "account/AccountScreensFixture.h"
#include "account/GenderViewController.h"
#include "account/PDataViewController.h"
#include "core/IOS8601.h"
#include "core/NetWorkCore.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "people/QVContactsManager.h"
#include "publishing/CityChooseViewController.h"
#include "publishing/LocationChooseViewController.h"
#include "services/ALAssetsLibrary.h"
#include "services/LocationService.h"
#include "shell/StartupTask.h"
#include "support/Screenshots.h"
#include "support/TestPictures.h"
#include "ui/UIActionSheet.h"
#include "ui/UIImagePickerController.h"
#include "ui/UIScrollView.h"
#include "ui/UISwitch.h"
#include "ui/UITableView.h"
#include "ui/UITableViewCell.h"
#include "ui/UITextInputMode.h"

namespace quelto {
namespace {

// Answer to a successful save: `meta.code` 200 and the saved user under `data`. Its nickname,
// gender and location match what the save test enters, so the merged user can be checked against
// the same values.
constexpr const char* kSaved =
    R"({"meta":{"code":200},"data":{"id":42,"nickname":"新名字","description":"爱爬山","gender":"1",
        "location":"深圳市","birthday":"1990-01-02","phone_account":"13800138000"}})";

// Shared setup for these tests. A test arranges server routes and location answers first, then
// calls openEditor(), which starts the app and puts the editor on top. It drives the editor
// through taps or its delegate methods, and reads the outcome from three places: the screens, the
// requests the fake server recorded, and the user in GlobalData. Work queued for the main thread
// runs only when the loop is pumped, so the helpers pump, or the test waits with runUntil, before
// looking.
class ProfileScreensTest : public AccountScreensTest {
protected:
    // The sign-in is saved before any launch, so the app starts as user 42. The city is given as
    // 上海市, while the chooser later shows and hands on 上海.
    ProfileScreensTest() {
        harness.saveSignIn(42, "token-1");
        LocationService::sharedInstance().setDevicePosition(LocationService::Coordinate{31.2, 121.5});
        LocationService::sharedInstance().setGeocodedCity("上海市");
    }

    // The signed-in user with a full profile; the editor opened over the main screen.
    PDataViewController& openEditor(std::function<void(QVUser&)> edit = {}) {
        harness.launch();
        EXPECT_TRUE(harness.runUntilStarted());
        // Works on a copy, so the user held by GlobalData is unchanged until setUser puts the
        // finished one in its place.
        auto user = std::make_shared<QVUser>(*GlobalData::sharedInstance().user());
        user->nickname = "小雨";
        user->userdescription = "喜欢徒步";
        user->gender = "0";
        user->location = "杭州";
        user->birthday = "1995-04-12";
        user->phone_account = kPhone;
        // Runs after the defaults, so a test can clear or replace any of them, and before the
        // editor opens, so the editor starts from the edited user.
        if (edit) {
            edit(*user);
        }
        GlobalData::sharedInstance().setUser(user);
        harness.mainScreen().openOwnScreen(StartupTask::kProfileEditor);
        harness.world().loop().pump();
        auto* editor = dynamic_cast<PDataViewController*>(harness.topScreen());
        // A non-fatal check, because gtest's ASSERT macros need a function returning void and this
        // one returns the editor.
        EXPECT_NE(editor, nullptr);
        return *editor;
    }

    // Pumps first, so a toast still queued for the main thread is counted. An absent toast and a
    // toast without a title both give "", which lets runUntil conditions poll this.
    std::string toastTitle() {
        harness.world().loop().pump();
        auto* toastView = UIWindow::keyWindow()->findViewOfType<ToastView>();
        return toastView ? toastView->title().value_or("") : "";
    }

    // Gives JSON null when nothing was sent to the path, so a comparison with an expected body
    // fails instead of reading from an empty list.
    nlohmann::json lastBody(const std::string& path) {
        const auto requests = requestsTo(path);
        return requests.empty() ? nlohmann::json() : nlohmann::json::parse(requests.back().body);
    }

    std::size_t profileSaves() {
        std::size_t count = 0;
        for (const auto& request : harness.server().requests()) {
            // Both comparisons bind tighter than +=, so each request adds 1 when method and path
            // match and 0 otherwise.
            count += request.method == "PUT" && request.path == "/account/user/profile/";
        }
        return count;
    }

    // Takes the user's whole route to a new avatar: photo row, first button of the sheet, picture,
    // confirm. It returns once the picker is gone. A failed ASSERT in here leaves only this
    // helper, and the calling test goes on.
    void chooseAlbumPicture(PDataViewController& editor) {
        testing::writeFile(ALAssetsLibrary::albumFolder() / "meadow.jpg",
                           testing::jpegWithOrientation(testing::redBlueBitmap(80, 60), 1));
        tap(editor.rowNamed("SETTING_PHOTO"));
        auto* sheet = UIWindow::keyWindow()->findViewOfType<UIActionSheet>();
        ASSERT_NE(sheet, nullptr);
        sheet->tapButtonAtIndex(0);
        ASSERT_TRUE(harness.runUntil([&] { return editor.presentedViewController() != nullptr; }));
        harness.command("tap meadow.jpg");
        harness.command("tap IMAGE_PICKER_CHOOSE");
        ASSERT_TRUE(harness.runUntil([&] { return editor.presentedViewController() == nullptr; }));
    }

    // Does not wait for a location. Callers wait on city() or locatedText() before relying on the
    // result.
    LocationChooseViewController& openLocationChooser(PDataViewController& editor) {
        tap(editor.rowNamed("PERSONAL_LOCATION"));
        auto* chooser = dynamic_cast<LocationChooseViewController*>(harness.topScreen());
        EXPECT_NE(chooser, nullptr);
        return *chooser;
    }

    // Pops without animation and then pumps, so whatever the closing screen queued has run before
    // the test reads the one beneath.
    void back() {
        harness.app().nav()->popViewControllerAnimated(false);
        harness.world().loop().pump();
    }
};

// The save button needs two things at once: a value that differs from the stored user, and a
// mobile number. The default user has the number, so here only the differences matter.
TEST_F(ProfileScreensTest, TheEditorShowsTheProfileAndSavesOnlyAChangeWithAMobileNumber) {
    PDataViewController& editor = openEditor();
    EXPECT_EQ(editor.nicknameText()->text(), "小雨");
    EXPECT_EQ(editor.signText()->text(), "喜欢徒步");
    EXPECT_EQ(editor.genderText()->text(), "PERSONAL_GENDER_MALE");
    EXPECT_EQ(editor.locationText()->text(), "杭州");
    EXPECT_EQ(editor.birthdayText()->text(), "1995-04-12");
    EXPECT_EQ(editor.phoneText()->text(), kPhone);
    // Gender is shown in a text field but chosen on its own screen, so the field itself is
    // disabled.
    EXPECT_FALSE(editor.genderText()->isEnabled());
    EXPECT_FALSE(editor.rowNamed("SETTING_PHONE")->isUserInteractionEnabled());
    EXPECT_FALSE(editor.rightItem()->isEnabled());
    EXPECT_EQ(editor.rightItem()->alpha(), 0.5);

    // Each change enables the button; undoing it disables it again.
    typeInto(editor.nicknameText(), "小雨2");
    EXPECT_TRUE(editor.rightItem()->isEnabled());
    EXPECT_EQ(editor.rightItem()->alpha(), 1);
    typeInto(editor.nicknameText(), "小雨");
    EXPECT_FALSE(editor.rightItem()->isEnabled());
    // Calls the method the chooser reports to. Index 1 differs from the stored gender "0"; index 0
    // equals it again, so the button goes off.
    editor.genderDidSelect("PERSONAL_GENDER_FEMALE", 1);
    EXPECT_TRUE(editor.rightItem()->isEnabled());
    editor.genderDidSelect("PERSONAL_GENDER_MALE", 0);
    EXPECT_FALSE(editor.rightItem()->isEnabled());
    // An empty city is ignored: the old text stays and it does not count as a change.
    editor.locationDidSelect("");
    EXPECT_EQ(editor.locationText()->text(), "杭州");
    EXPECT_FALSE(editor.rightItem()->isEnabled());
}

// Nothing is typed in these cases; the button's first state comes from the stored user alone. A
// signature or location that was never set already counts as a change, while a missing gender
// equals the male default and does not. Without a mobile number the button stays off.
TEST_F(ProfileScreensTest, TheSaveButtonFollowsAbsentFieldsAndThePhone) {
    struct Case {
        const char* name;
        std::function<void(QVUser&)> edit;
        bool enabled;
    };
    const Case cases[] = {
        {"never set signature", [](QVUser& user) { user.userdescription.reset(); }, true},
        {"never set location", [](QVUser& user) { user.location.reset(); }, true},
        {"no phone", [](QVUser& user) { user.phone_account.reset(); }, false},
        {"phone that is no mobile number", [](QVUser& user) { user.phone_account = "02012345678"; user.birthday.reset(); },
         false},
        {"no gender reads as male", [](QVUser& user) { user.gender.reset(); }, false},
    };
    for (const Case& c : cases) {
        // Each case launches again with its own user, and back() closes the editor before the next
        // one.
        PDataViewController& editor = openEditor(c.edit);
        EXPECT_EQ(editor.rightItem()->isEnabled(), c.enabled) << c.name;
        back();
    }
}

// The limits are 12 characters for the nickname and 30 for the signature. They count characters
// and not bytes: 13 Chinese characters are cut to 12, although each takes three bytes in UTF-8.
TEST_F(ProfileScreensTest, FieldsAreCutToTheirLimitsAndTrimmedWhenEditingEnds) {
    PDataViewController& editor = openEditor();
    struct Case {
        UITextField* field;
        std::string typed;
        std::string shown;
        std::string afterEditing;
    };
    // The third case shows the order. Two spaces and 13 letters make 15 characters; trimming
    // leaves 13 and the cut leaves abcdefghijkl. Cutting first would have kept only ten letters.
    // Within the limit, as with " 小雨 ", the spaces stay until editing ends.
    const Case cases[] = {
        {editor.nicknameText(), "一二三四五六七八九十一二三", "一二三四五六七八九十一二", "一二三四五六七八九十一二"},
        {editor.nicknameText(), " 小雨 ", " 小雨 ", "小雨"},
        // Over the limit the outer spaces go with the cut.
        {editor.nicknameText(), "  abcdefghijklm", "abcdefghijkl", "abcdefghijkl"},
        {editor.signText(), std::string(31, 'x'), std::string(30, 'x'), std::string(30, 'x')},
    };
    for (const Case& c : cases) {
        typeInto(c.field, c.typed);
        EXPECT_EQ(c.field->text(), c.shown) << c.typed;
        // The text sits on the left while it is being edited and returns to the right when editing
        // ends.
        EXPECT_EQ(c.field->textAlignment(), NSTextAlignment::Left);
        editor.view()->endEditing(true);
        EXPECT_EQ(c.field->text(), c.afterEditing) << c.typed;
        EXPECT_EQ(c.field->textAlignment(), NSTextAlignment::Right);
    }

    // The phone row takes no touches.
    tap(editor.phoneText());
    EXPECT_FALSE(editor.phoneText()->isFirstResponder());

    // A pinyin composition past the limit is cut only once it is committed.
    UITextInputMode::setActiveInputModes({UITextInputMode("zh-Hans")});
    // Eleven characters, one below the limit. The marked "shi" makes 14, which is left alone while
    // composing; committing it cuts back to 12, so only the "s" remains.
    typeInto(editor.nicknameText(), "一二三四五六七八九十一");
    editor.nicknameText()->setMarkedText("shi");
    EXPECT_EQ(editor.nicknameText()->text(), "一二三四五六七八九十一shi");
    editor.nicknameText()->unmarkText();
    EXPECT_EQ(editor.nicknameText()->text(), "一二三四五六七八九十一s");
}

TEST_F(ProfileScreensTest, ANicknameTooShortIsRefusedBeforeAnyRequest) {
    PDataViewController& editor = openEditor();
    // Length is judged after trimming: three spaces count as empty and get their own message, and
    // " a " counts as one character although three were typed.
    const std::pair<std::string, std::string> cases[] = {{"   ", "SETTING_INVAL_NICKNAME"},
                                                         {"雨", "SETTING_UNDER_NICKNAME"},
                                                         {" a ", "SETTING_UNDER_NICKNAME"}};
    for (const auto& [nickname, message] : cases) {
        typeInto(editor.nicknameText(), nickname);
        // Gives the editor a change to save that does not depend on the nickname, so the tap
        // reaches the nickname check.
        editor.genderDidSelect("PERSONAL_GENDER_FEMALE", 1);
        tap(editor.rightItem());
        EXPECT_EQ(toast(), message) << nickname;
        // Clears the message, so the next round cannot read this one's toast.
        dismissToast();
    }
    // A refused save still leaves the trimmed text in the field: " a " from the last case became
    // "a", and the three spaces below become an empty field.
    EXPECT_EQ(editor.nicknameText()->text(), "a");
    typeInto(editor.nicknameText(), "   ");
    tap(editor.rightItem());
    EXPECT_EQ(editor.nicknameText()->text(), "");
    EXPECT_EQ(profileSaves(), 0u);
}

TEST_F(ProfileScreensTest, ASaveSendsEveryFieldMergesTheAnswerAndCloses) {
    harness.server().route("PUT", "/account/user/profile/", FakeResponse::json(kSaved));
    PDataViewController& editor = openEditor();
    typeInto(editor.nicknameText(), "新名字");
    typeInto(editor.signText(), "爱爬山");
    editor.view()->endEditing(true);

    // Gender through its chooser: the current one is checked, a tap sends its index back.
    tap(editor.rowNamed("PERSONAL_GENDER"));
    // Opened for a user with gender "0", so row 0 carries the checkmark. Tapping row 1 closes the
    // chooser by itself and sets the editor's genderID to 1.
    auto* gender = dynamic_cast<GenderViewController*>(harness.topScreen());
    ASSERT_NE(gender, nullptr);
    EXPECT_EQ(gender->tableView()->cellForRowAtIndexPath({0, 0})->accessoryType, UITableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(gender->tableView()->cellForRowAtIndexPath({0, 1})->accessoryType, UITableViewCellAccessoryType::None);
    gender->tableView()->tapRowAtIndexPath({0, 1});
    harness.world().loop().pump();
    EXPECT_EQ(harness.topScreen(), &editor);
    EXPECT_EQ(editor.genderID(), 1);
    EXPECT_EQ(editor.genderText()->text(), "PERSONAL_GENDER_FEMALE");

    editor.locationDidSelect("深圳市");
    // The date goes in as a date and must come back as the same year-month-day text, which is also
    // the form sent to the server.
    editor.datePickerDoneWithDate(*IOS8601::shortdateFromISO8601("1990-01-02"), editor.birthdayText());
    EXPECT_EQ(editor.birthdayText()->text(), "1990-01-02");
    tap(editor.rightItem());
    // The editor leaves the screen only after the answer has been handled, so this wait also
    // covers the merge checked below.
    ASSERT_TRUE(harness.runUntil([&] { return harness.topScreen() != &editor; }));

    // Compares the whole object, so an extra key such as icon_url would fail as surely as a
    // missing one. Fields the user did not touch, here the phone, are sent too, and gender goes as
    // the string "1" although genderID is a number.
    EXPECT_EQ(lastBody("/account/user/profile/"),
              (nlohmann::json{{"nickname", "新名字"}, {"description", "爱爬山"}, {"birthday", "1990-01-02"},
                              {"phone_account", kPhone}, {"gender", "1"}, {"location", "深圳市"}}));
    const std::shared_ptr<QVUser> user = GlobalData::sharedInstance().user();
    EXPECT_EQ(user->nickname, "新名字");
    EXPECT_EQ(user->gender, "1");
    EXPECT_EQ(user->location, "深圳市");
    // No picture was chosen, so the upload step is skipped.
    EXPECT_EQ(requestsTo("/file/upload/").size(), 0u);
}

// Four ways to fail: a refusing code, a success code without `data`, a server error and an expired
// sign-in. Each must end in the same toast, with the stored user unchanged and the editor still
// open.
TEST_F(ProfileScreensTest, AFailedSaveKeepsTheUserAndTheEditor) {
    const FakeResponse answers[] = {
        FakeResponse::json(R"({"meta":{"code":2000001}})"),
        FakeResponse::json(R"({"meta":{"code":200}})"),
        FakeResponse::json(R"({"meta":{"code":500}})", 500),
        FakeResponse::json(R"({"meta":{"code":401}})", 401),
    };
    bool expired = false;
    // Registered before the first save, so a message posted during any of the answers is recorded.
    // It is looked at once, after the loop.
    const ObserverToken expiry = NotificationCenter::defaultCenter().addObserver(
        NetWorkCore::kTokenExpireMessage, [&](const Notification&) { expired = true; });
    PDataViewController& editor = openEditor();
    typeInto(editor.nicknameText(), "新名字");
    for (const FakeResponse& answer : answers) {
        harness.server().route("PUT", "/account/user/profile/", answer);
        // Counted before the tap, so the wait below needs one new request as well as a toast. The
        // request alone is not enough, because it is recorded before its answer is handled.
        const std::size_t saves = profileSaves();
        tap(editor.rightItem());
        ASSERT_TRUE(harness.runUntil([&] { return profileSaves() == saves + 1 && !toastTitle().empty(); }));
        EXPECT_EQ(toastTitle(), "SETTING_UPDATE_PROFILE_FAILED") << answer.body;
        // The typed name lives only in the editor. It still differs from the stored one, so the
        // next round can tap save again without typing.
        EXPECT_EQ(GlobalData::sharedInstance().user()->nickname, "小雨");
        EXPECT_EQ(GlobalData::sharedInstance().user()->location, "杭州");
        EXPECT_EQ(harness.topScreen(), &editor);
        // A toast left standing would satisfy the next round's wait before its own answer arrived.
        dismissToast();
    }
    EXPECT_TRUE(expired);
}

// Saving with a new picture takes three requests in order: a POST that registers the file and
// returns a storage address, an upload to that address, and the profile PUT carrying the address.
// A failure in the first must keep the other two from happening.
TEST_F(ProfileScreensTest, ANewAvatarIsUploadedFirstAndItsAddressSaved) {
    harness.server().route("POST", "/file/upload/", FakeResponse::json(R"({"meta":{"code":2000001}})"));
    PDataViewController& editor = openEditor();
    chooseAlbumPicture(editor);
    // The picture alone counts as a change; no field was edited.
    EXPECT_TRUE(editor.isChangeImage());
    EXPECT_TRUE(editor.rightItem()->isEnabled());
    EXPECT_EQ(editor.imagePickerController()->cropMode(), PhotoCropMode::Circular);

    // A refused registration stops the save; the next save uploads again.
    tap(editor.rightItem());
    ASSERT_TRUE(harness.runUntil([&] { return !toastTitle().empty(); }));
    EXPECT_EQ(toastTitle(), "SETTING_UPDATE_PROFILE_FAILED");
    EXPECT_EQ(profileSaves(), 0u);
    dismissToast();

    const std::string base = harness.server().baseURL();
    // The storage address carries a query, ?sig=abc, that is needed for the upload only. The
    // profile must get the address without it, as the icon_url check below shows.
    harness.server().route("POST", "/file/upload/",
                           FakeResponse::json(R"({"meta":{"code":200},"data":[{"id":1,"url":")" + base +
                                              R"(/store/avatar?sig=abc"}]})"));
    harness.server().routeUpload("/store/avatar");
    harness.server().route("PUT", "/account/user/profile/",
                           FakeResponse::json(R"({"meta":{"code":200},"data":{"id":42,"icon_url":")" + base +
                                              R"(/store/avatar"}})"));
    tap(editor.rightItem());
    ASSERT_TRUE(harness.runUntil([&] { return profileSaves() == 1; }));
    // One refused registration and one accepted: the second save starts over from the first step.
    EXPECT_EQ(requestsTo("/file/upload/").size(), 2u);
    const nlohmann::json file = lastBody("/file/upload/")["files"][0];
    EXPECT_EQ(file["id"], 1) << "the number 1, where a chat's picture sends the text";
    EXPECT_EQ(file["media_type"], "image/jpeg");
    EXPECT_TRUE(file.contains("md5") && file.contains("size"));
    EXPECT_EQ(lastBody("/account/user/profile/")["icon_url"], base + "/store/avatar");
    // The request is counted before its answer is merged, so the stored user needs a further wait.
    ASSERT_TRUE(harness.runUntil([&] { return GlobalData::sharedInstance().user()->icon_url == base + "/store/avatar"; }));
}

// The user logs out while the picture is stored: the upload stops at its next step, and the
// profile of whoever signs in next is neither sent nor given the picture.
TEST_F(ProfileScreensTest, AnAvatarUploadEndingAfterALogoutSendsNoProfile) {
    const std::string base = harness.server().baseURL();
    harness.server().route("POST", "/file/upload/",
                           FakeResponse::json(R"({"meta":{"code":200},"data":[{"id":1,"url":")" + base +
                                              R"(/store/held?sig=1"}]})"));
    FakeResponse stored = FakeResponse::json("");
    stored.contentType = "text/plain";
    // A held answer stays back until release(), which keeps the upload in progress while the test
    // changes the sign-in.
    stored.held = true;
    harness.server().route("PUT", "/store/held", stored);
    harness.server().route("PUT", "/account/user/profile/", FakeResponse::json(kSaved));
    PDataViewController& editor = openEditor();
    chooseAlbumPicture(editor);
    tap(editor.rightItem());
    // Waits until the picture has reached the storage address, so the logout falls in the middle
    // of the upload.
    ASSERT_TRUE(harness.runUntil([&] { return !requestsTo("/store/held").empty(); }));

    GlobalData& global = GlobalData::sharedInstance();
    // Both changes happen before the storage answers. By then logined is true again, so its
    // current value alone cannot tell the upload that the sign-in has changed.
    global.logined.set(false);
    global.logined.set(true);
    harness.server().release();
    // The log line marks the point where the upload gave up. The pump after it runs anything still
    // queued, so the count of zero is not just early.
    ASSERT_TRUE(harness.runUntil([&] { return harness.world().logContains("media upload stopped"); }));
    harness.world().loop().pump();
    EXPECT_EQ(profileSaves(), 0u);
}

// The save is answered while the user logs out: the answer was judged before the logout, but
// its merge waits for the main thread, which runs the logout first. The signed-out user, saved
// for whoever signs in next, keeps nothing of this one.
TEST_F(ProfileScreensTest, ASaveAnsweredDuringALogoutLeavesTheSignedOutUserAlone) {
    // The answer carries fields the editor never sends, such as openid and bound_accounts, so a
    // merge that slipped through would show in each of them.
    FakeResponse saved = FakeResponse::json(
        R"({"meta":{"code":200},"data":{"id":42,"nickname":"新名字","icon_url":"http://img/42.jpg",
            "openid":"qq-42","password_init":true,"bound_accounts":[{"type":"1"}]}})");
    saved.held = true;
    harness.server().route("PUT", "/account/user/profile/", saved);
    PDataViewController& editor = openEditor();
    typeInto(editor.nicknameText(), "新名字");
    editor.view()->endEditing(true);
    tap(editor.rightItem());
    ASSERT_TRUE(harness.runUntil([&] { return profileSaves() == 1; }));
    // Drains the main thread until nothing is left to run. The next task to be posted is then the
    // one from the released answer.
    while (harness.world().loop().pump() > 0) {
    }

    harness.server().release();
    // The judged answer waits for the main thread; the logout goes before it.
    ASSERT_TRUE(harness.world().loop().waitForPostedTask());
    NotificationCenter::defaultCenter().post(ViewController::kLogoutMessage);
    harness.world().loop().pump();

    GlobalData& global = GlobalData::sharedInstance();
    // Signed out means id -1 with only the phone number kept. The user is fetched anew at each
    // call, so the same checks serve before and after the reload.
    const auto expectSignedOut = [&](const char* where) {
        SCOPED_TRACE(where);
        const std::shared_ptr<QVUser> user = global.user();
        EXPECT_EQ(user->id, -1);
        EXPECT_EQ(user->phone_account, kPhone);
        EXPECT_EQ(user->nickname, std::nullopt);
        EXPECT_EQ(user->icon_url, std::nullopt);
        EXPECT_EQ(user->openid, std::nullopt);
        EXPECT_EQ(user->password_init, std::nullopt);
        EXPECT_EQ(user->bound_accounts, std::nullopt);
    };
    expectSignedOut("in memory");
    // Reloads the user from storage, so the second round checks what was written and not what was
    // still in memory.
    global.readCurrentUserInformation();
    expectSignedOut("saved");
    // Shows that the answer arrived and was turned away; the checks above would also pass if it
    // were still waiting.
    EXPECT_TRUE(harness.world().logContains("/account/user/profile/ dropped"));
}

TEST_F(ProfileScreensTest, TheProvinceChooserHandsTheLocatedCityToTheEditor) {
    PDataViewController& editor = openEditor();
    // Until the fix answers, the chooser says it is locating.
    LocationService::sharedInstance().holdAnswers(true);
    LocationChooseViewController& chooser = openLocationChooser(editor);
    EXPECT_EQ(chooser.locatedText(), "SETTING_AUTO_LOCATING");
    EXPECT_FALSE(chooser.city().has_value());
    LocationService::sharedInstance().releaseAnswers();
    ASSERT_TRUE(harness.runUntil([&] { return chooser.city().has_value(); }));
    // The geocoded 上海市 has lost its last character here, while the province rows keep their full
    // names, such as 北京市.
    EXPECT_EQ(chooser.locatedText(), "上海");
    EXPECT_EQ(chooser.headingTexts(), std::vector<std::string>{"SETTING_AUTO_LOCATION_ALLCITY"});
    EXPECT_TRUE(chooser.autoLocationSwitch()->isOn());
    UITableView* table = chooser.selectTableView();
    EXPECT_EQ(table->cellForRowAtIndexPath({0, LocationChooseViewController::kFirstProvinceRow})->textLabel()->text(),
              "北京市");

    // The heading and the located city take no taps.
    table->tapRowAtIndexPath({0, LocationChooseViewController::kLocatedRow});
    table->tapRowAtIndexPath({0, LocationChooseViewController::kHeadingRow});
    harness.world().loop().pump();
    EXPECT_EQ(harness.topScreen(), &chooser);

    // Leaving the chooser is what hands the city over. 上海 differs from the stored 杭州, so the save
    // button comes on.
    back();
    EXPECT_EQ(harness.topScreen(), &editor);
    EXPECT_EQ(editor.locationText()->text(), "上海");
    EXPECT_TRUE(editor.rightItem()->isEnabled());
}

TEST_F(ProfileScreensTest, APickedCityIsHandedOnWithoutItsProvince) {
    PDataViewController& editor = openEditor();
    LocationChooseViewController& chooser = openLocationChooser(editor);
    // Lets the located city arrive first, so it cannot replace the picked one later and is there
    // to be handed over when the city list opens.
    ASSERT_TRUE(harness.runUntil([&] { return chooser.city().has_value(); }));
    const auto& provinces = chooser.areaArray();
    const auto guangdong = std::find_if(provinces.begin(), provinces.end(),
                                        [](const ProvincesAndCities::Province& p) { return p.state == "广东省"; });
    ASSERT_NE(guangdong, provinces.end());
    // Provinces start after the rows for the located city and the heading, so the position in the
    // array is shifted by kFirstProvinceRow.
    const std::size_t row = LocationChooseViewController::kFirstProvinceRow +
                            static_cast<std::size_t>(guangdong - provinces.begin());
    // Brings the row into view before it is tapped.
    chooser.selectTableView()->scrollToRowAtIndexPath({0, row}, UITableViewScrollPosition::Middle, false);
    chooser.selectTableView()->tapRowAtIndexPath({0, row});
    harness.world().loop().pump();
    auto* cities = dynamic_cast<CityChooseViewController*>(harness.topScreen());
    ASSERT_NE(cities, nullptr);
    // Covering the province chooser already hands its located city over.
    EXPECT_EQ(editor.locationText()->text(), "上海");
    // One row stands before the cities, so city i is at row i + 1. The tap on 深圳市 below uses the
    // same shift.
    EXPECT_EQ(cities->selectTableView()->numberOfRowsInSection(0), 1 + guangdong->cities.size());
    const auto shenzhen = std::find(guangdong->cities.begin(), guangdong->cities.end(), "深圳市");
    ASSERT_NE(shenzhen, guangdong->cities.end());
    cities->selectTableView()->tapRowAtIndexPath({0, 1 + static_cast<std::size_t>(shenzhen - guangdong->cities.begin())});
    harness.world().loop().pump();
    // Picking a city returns to the province chooser, which now shows the pick in place of the
    // located city. The editor gets it when that screen is left as well, replacing the 上海 it was
    // given before.
    EXPECT_EQ(harness.topScreen(), &chooser);
    EXPECT_EQ(chooser.city(), "深圳市");
    EXPECT_EQ(chooser.locatedText(), "深圳市");
    back();
    EXPECT_EQ(editor.locationText()->text(), "深圳市");
}

TEST_F(ProfileScreensTest, TheSwitchSavesAtOnceAndARefusedLocationLeavesTheCityUnset) {
    LocationService::sharedInstance().setAuthorizationStatus(LocationService::AuthorizationStatus::Denied);
    // The flag stores the opposite of the switch: autoLocationClose true shows the switch as off.
    PDataViewController& editor = openEditor([](QVUser& user) { user.autoLocationClose = true; });
    LocationChooseViewController& chooser = openLocationChooser(editor);
    ASSERT_TRUE(harness.runUntil([&] { return chooser.locatedText() == "SETTING_AUTO_LOCATION_FAIL"; }));
    EXPECT_FALSE(chooser.autoLocationSwitch()->isOn());
    EXPECT_EQ(chooser.headingTexts(),
              (std::vector<std::string>{"SETTING_AUTO_LOCATION_FAIL_DESCRIPTION", "SETTING_AUTO_LOCATION_ALLCITY"}));
    EXPECT_EQ(chooser.tableViewHeightForRowAtIndexPath(chooser.selectTableView(),
                                                       {0, LocationChooseViewController::kHeadingRow}),
              92);
    EXPECT_FALSE(chooser.city().has_value());

    // With location allowed and the automatic upload off, the located city comes with the description.
    LocationService::sharedInstance().setAuthorizationStatus(LocationService::AuthorizationStatus::AuthorizedWhenInUse);
    // Hands in a finished result directly, without another location request, so only the headings
    // for this combination are tested.
    chooser.initData({QVLocationManager::kFound, "上海"});
    EXPECT_EQ(chooser.headingTexts(),
              (std::vector<std::string>{"SETTING_AUTO_LOCATION_DESCRIPTION", "SETTING_AUTO_LOCATION_ALLCITY"}));

    // Turning the switch on saves the setting before the screen is left.
    chooser.autoLocationSwitch()->tap();
    EXPECT_EQ(GlobalData::sharedInstance().user()->autoLocationClose, false);
    // Reading the user back from storage shows that the tap wrote the setting and did not just
    // change it in memory.
    GlobalData::sharedInstance().readCurrentUserInformation();
    EXPECT_EQ(GlobalData::sharedInstance().user()->autoLocationClose, false);
    // With the switch on, the description goes and only the city heading remains. The list may
    // follow a little later, hence the wait.
    ASSERT_TRUE(harness.runUntil([&] { return chooser.headingTexts().size() == 1; }));
}

TEST_F(ProfileScreensTest, ARefusedLocationHandsNothingToTheEditor) {
    // Location is off for the whole device here, not denied to the app as in the test above, and
    // the chooser shows the same failure text.
    LocationService::sharedInstance().setLocationServicesEnabled(false);
    PDataViewController& editor = openEditor();
    LocationChooseViewController& chooser = openLocationChooser(editor);
    ASSERT_TRUE(harness.runUntil([&] { return chooser.locatedText() == "SETTING_AUTO_LOCATION_FAIL"; }));
    back();
    // The chooser has no city to give, so the stored one stays and nothing counts as changed.
    EXPECT_EQ(editor.locationText()->text(), "杭州");
    EXPECT_FALSE(editor.rightItem()->isEnabled());
}

// Drawn with the string table's texts, as a person sees them.
TEST_F(ProfileScreensTest, TheEditorAndTheChoosersAsDrawn) {
    // The other tests compare string keys such as PERSONAL_GENDER_MALE. This one switches to the
    // real texts before the screens are built.
    LocalizedStringTable::current().setShowsKeys(false);
    PDataViewController& editor = openEditor();
    EXPECT_TRUE(testing::saveScreenshot(*editor.view()->window(), "editor").showsText("小雨"));
    LocationChooseViewController& chooser = openLocationChooser(editor);
    ASSERT_TRUE(harness.runUntil([&] { return chooser.city().has_value(); }));
    harness.world().loop().pump();
    EXPECT_TRUE(testing::saveScreenshot(*chooser.view()->window(), "provinces").showsText("河北省"));
    // Two rows past the first province, 北京市, is the third, 河北省. The check on dataDic() confirms
    // that the city list belongs to it.
    chooser.selectTableView()->tapRowAtIndexPath({0, LocationChooseViewController::kFirstProvinceRow + 2});
    harness.world().loop().pump();
    auto* cities = dynamic_cast<CityChooseViewController*>(harness.topScreen());
    ASSERT_NE(cities, nullptr);
    EXPECT_EQ(cities->dataDic().state, "河北省");
    EXPECT_TRUE(testing::saveScreenshot(*cities->view()->window(), "cities").showsText("石家庄市"));
}

// The launch address alone must bring up the editor; openOwnScreen is not called here. Afterwards
// the stored task is back to kNone, so the same route is not left waiting to be followed again.
TEST_F(ProfileScreensTest, TheOwnScreensOpenFromTheirLaunchRoute) {
    harness.launch({.url = "tavrino://get/me?id=profile"});
    ASSERT_TRUE(harness.runUntilStarted());
    harness.world().loop().pump();
    EXPECT_NE(dynamic_cast<PDataViewController*>(harness.topScreen()), nullptr);
    EXPECT_EQ(GlobalData::sharedInstance().starupTask, StartupTask::kNone);
}

}  // namespace
}  // namespace quelto
