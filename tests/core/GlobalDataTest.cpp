/*
 * Takes GlobalData, which holds the login state, user, token and a few flags, through saving,
 * restoring and the broadcasts it reacts to. The fixture writes a settings file with a known pass
 * phrase before each test body, so the saved user, token and device token are enciphered under a
 * key the tests can reproduce. Restoring is mostly checked on a second GlobalData, which has to
 * get its values from the preferences and not from the first one's memory. Further tests cover
 * temporary ids, default pictures, ignored versions, background tasks and the keyboard flag.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "account/QVToken.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/PreferenceCipher.h"
#include "core/QVVersion.h"
#include "foundation/FileManager.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "people/QVUser.h"
#include "services/ApplicationNotifications.h"
#include "services/ImageCache.h"
#include "services/WebImageManager.h"
#include "services/UIApplication.h"
#include "support/TestWorld.h"
#include "ui/UIImage.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

// The openssl texts in the cipher test were made with the key this phrase gives, so a new phrase
// means making them again.
constexpr const char* kPassPhrase = "QUELTOTESTPASSPHRASEFORTEST";

// The phone number and description are also written out in the tests that save and restore this
// user, so change them together.
constexpr const char* kUserJson = R"({
    "id": 1001, "nickname": "小明", "phone_account": "13800138000", "description": "签名",
    "bound_accounts": [{"type": "0"}], "password_init": true, "gender": "1",
    "voice": true, "autoLocationClose": true, "noDisturbDateStr": "23:00-08:00"})";
// Compared as a whole after a round trip, so every member here has to survive being read into a
// QVToken, saved and restored.
constexpr const char* kTokenJson = R"({
    "access_token": "secret-access", "refresh_token": "secret-refresh", "token_type": "Bearer",
    "scope": "read write", "expires_in": 2592000, "token_refresh_time": "2015-06-01T08:30:00Z"})";

class GlobalDataTest : public testing::WorldTest {
protected:
    // The base class, and with it world, is complete when this body runs, and the test body comes
    // later, so the file is in place before a test touches GlobalData.
    GlobalDataTest() {
        std::ofstream(world.homeRoot() / "settings.json")
            << R"({"preferences_pass_phrase": ")" << kPassPhrase << R"("})";
    }

    static UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }
    // Looks at the raw preference, so a text that is present but cannot be deciphered still counts
    // as stored.
    static bool stored(const char* key) { return !defaults().objectForKey(key).is_null(); }
};

TEST_F(GlobalDataTest, FirstLaunchGivesTheDefaults) {
    GlobalData& data = GlobalData::sharedInstance();
    data.readCurrentUserInformation();

    EXPECT_FALSE(data.logined.get());
    ASSERT_TRUE(data.user());
    // With nothing saved there is still a user object, with id 0, while the token is a null
    // pointer. Comparing the whole JSON also shows that no other field is set.
    EXPECT_EQ(toJson(*data.user()), nlohmann::json::parse(R"({"id": 0})"));
    EXPECT_EQ(data.token(), nullptr);
    EXPECT_EQ(data.deviceToken(), std::nullopt);
    EXPECT_EQ(data.clientID(), std::nullopt);
    EXPECT_TRUE(data.needShowIntroducePage());
    EXPECT_TRUE(data.ignoreVersions().empty());
    EXPECT_EQ(data.needShowUpdateRedPoint.get(), std::nullopt);
    EXPECT_EQ(data.backgroundTask(), UIBackgroundTaskInvalid);
    EXPECT_TRUE(world.logContains("Read user model from string failed"));
    EXPECT_TRUE(world.logContains("Read token model from string failed"));
    // Nothing was stored, so nothing failed to decipher.
    EXPECT_FALSE(world.logContains("Decrypt string failed"));
}

TEST_F(GlobalDataTest, SaveThenRestoreKeepsEverySavedField) {
    GlobalData& data = GlobalData::sharedInstance();
    data.logined.set(true);
    data.setUser(fromStoredJsonText<QVUser>(kUserJson));
    data.setToken(fromStoredJsonText<QVToken>(kTokenJson));
    data.setDeviceToken("a1b2c3d4e5");
    data.setNeedShowIntroducePage(false);
    data.setIgnoreVersions({"2.4.0", "2.5.0"});
    data.setClientID("push-client-7");
    data.saveCurrentUserInformation();

    // Reads the file's own bytes instead of asking UserDefaults, since the question is what
    // reached the disk.
    const std::string file = FileManager::readFile(defaults().file()).value_or("");
    for (const char* secret : {"secret-access", "13800138000", "a1b2c3d4e5", "Bearer"}) {
        EXPECT_EQ(file.find(secret), std::string::npos) << secret << " is stored in the clear";
    }

    GlobalData restored;
    restored.readCurrentUserInformation();
    EXPECT_TRUE(restored.logined.get());
    // The two users are separate objects, so their contents are compared through JSON and not
    // their pointers.
    EXPECT_EQ(toJson(*restored.user()), toJson(*data.user()));
    EXPECT_EQ(restored.user()->voice, true);
    EXPECT_EQ(restored.user()->userdescription, "签名");
    ASSERT_TRUE(restored.token());
    EXPECT_EQ(toJson(*restored.token()), nlohmann::json::parse(kTokenJson));
    EXPECT_EQ(restored.deviceToken(), "a1b2c3d4e5");
    EXPECT_FALSE(restored.needShowIntroducePage());
    EXPECT_EQ(restored.ignoreVersions(), (std::vector<std::string>{"2.4.0", "2.5.0"}));
    EXPECT_EQ(restored.clientID(), "push-client-7");
}

TEST_F(GlobalDataTest, AbsentTokenRemovesItsKeyWhileAnAbsentClientIDKeepsTheStoredOne) {
    GlobalData& data = GlobalData::sharedInstance();
    data.setToken(fromStoredJsonText<QVToken>(kTokenJson));
    data.setDeviceToken("a1b2");
    data.setClientID("push-client-7");
    data.saveCurrentUserInformation();
    // Shows that both keys were there, so that finding them gone after the second save means
    // something.
    ASSERT_TRUE(stored("current_user_token"));
    ASSERT_TRUE(stored("current_device_token"));

    data.setToken(nullptr);
    data.setDeviceToken(std::nullopt);
    data.setClientID(std::nullopt);
    data.saveCurrentUserInformation();
    EXPECT_FALSE(stored("current_user_token"));
    EXPECT_FALSE(stored("current_device_token"));
    // An absent client id is skipped on saving, not treated as a removal, so the earlier one
    // stays. It reads back directly, without decryptString.
    EXPECT_EQ(defaults().stringForKey("getui_device_id"), "push-client-7");
    EXPECT_TRUE(stored("current_user"));
}

TEST_F(GlobalDataTest, TextThatIsNotUTF8IsSavedWithReplacementCharacters) {
    GlobalData& data = GlobalData::sharedInstance();
    auto user = fromStoredJsonText<QVUser>(kUserJson);
    // The hex escape ends at z, which is no hex digit, so the text is three bytes: a, 0x80 and z.
    // 0x80 can only continue a UTF-8 character, and nothing before it starts one, so that one byte
    // becomes U+FFFD and its neighbours stay.
    user->nickname = "a\x80z";  // cut off by a byte-counting limit, say
    data.setUser(user);
    data.setIgnoreVersions({"2.4\xC0"});
    data.saveCurrentUserInformation();

    GlobalData restored;
    restored.readCurrentUserInformation();
    EXPECT_EQ(restored.user()->nickname, "a\uFFFDz");
    EXPECT_EQ(restored.user()->phone_account, "13800138000");
    // A new UserDefaults on the same file shows the list as written, apart from what the shared
    // one holds in memory.
    EXPECT_EQ(UserDefaults(defaults().file()).stringArrayForKey("ignore_versions"),
              (std::vector<std::string>{"2.4\uFFFD"}));
}

// A settings file without a pass phrase: nothing is enciphered under the key anyone can derive.
TEST_F(GlobalDataTest, WithoutAPassPhraseNothingIsEnciphered) {
    // Overwrites the settings the fixture's constructor wrote, before this test first asks for the
    // shared data.
    std::ofstream(world.homeRoot() / "settings.json") << R"({"api_base_url": "https://h"})";
    GlobalData& data = GlobalData::sharedInstance();
    data.setUser(fromStoredJsonText<QVUser>(kUserJson));
    data.setToken(fromStoredJsonText<QVToken>(kTokenJson));
    data.saveCurrentUserInformation();
    // Without a usable key the user and token are left out of the preferences, not stored as plain
    // text.
    EXPECT_FALSE(stored("current_user"));
    EXPECT_FALSE(stored("current_user_token"));
    EXPECT_EQ(PreferenceCipher("").encrypt("x"), std::nullopt);
    // "abcdef0123" under the empty phrase's key (the openssl command of the cipher test below).
    EXPECT_EQ(PreferenceCipher("").decrypt("8Za7SLqWE7kY3U+LxJbu4w=="), std::nullopt);
}

// Texts that do not decipher under the settings' pass phrase.
TEST_F(GlobalDataTest, UndecipherableSavedTextsRestoreAsAbsent) {
    // A well-formed cipher text under a phrase of the same length, 27 characters, so that the key
    // alone is what does not fit.
    const std::string foreign = *PreferenceCipher("OTHERPASSPHRASEOFTWENTYSEVN").encrypt(kUserJson);
    for (const std::string& text : {std::string("%%%not base64%%%"), std::string("abc"),
                                    std::string("===="), std::string(""), foreign}) {
        // The login flag is a plain boolean beside the enciphered texts. It has to survive when
        // none of them can be read.
        defaults().setBool("current_login_state", true);
        for (const char* key : {"current_user", "current_user_token", "current_device_token"}) {
            defaults().setString(key, text);
        }
        GlobalData restored;
        restored.readCurrentUserInformation();
        EXPECT_TRUE(restored.logined.get()) << text;
        EXPECT_EQ(toJson(*restored.user()), nlohmann::json::parse(R"({"id": 0})")) << text;
        EXPECT_EQ(restored.token(), nullptr) << text;
        EXPECT_EQ(restored.deviceToken(), std::nullopt) << text;
    }
    EXPECT_TRUE(world.logContains("Decrypt string failed"));
}

TEST_F(GlobalDataTest, DecipheredTextsThatAreNoModelRestoreAsAbsent) {
    for (const char* text : {"not json", R"({"nickname": "no id"})", "[1]"}) {
        // Enciphered under the right key, so deciphering succeeds and it is the reading of the
        // model that has to cope with the text.
        defaults().setString("current_user", *GlobalData::encryptString(text));
        defaults().setString("current_user_token", *GlobalData::encryptString(text));
        GlobalData restored;
        restored.readCurrentUserInformation();
        EXPECT_EQ(restored.user()->id, 0) << text;
        EXPECT_EQ(restored.user()->nickname, std::nullopt) << text;
        // The object without an id is no user, and its nickname is not taken over either, but it
        // does pass as a token. Its first character tells it from "not json" and "[1]", which give
        // none.
        EXPECT_EQ(restored.token() != nullptr, text[0] == '{') << text;  // any object is a token
    }
}

// The IV is derived from the pass phrase just as the key is, so the same text enciphers to the
// same result each time. That is what allows comparison with fixed texts.
TEST_F(GlobalDataTest, CipherMatchesTheOpenSSLCommandLine) {
    // Made with: printf %s '<plain>' | openssl enc -aes-256-cbc -base64 -A
    //   -K <bytes 0-31 of SHA-384 of the pass phrase> -iv <bytes 32-47>
    struct Case {
        const char* plain;
        const char* cipher;
    };
    // Padding fills the plain text up to whole 16-byte blocks. The 45 bytes of JSON become 48,
    // which is 64 base64 characters; the 12 bytes of the second text, three for each Chinese
    // character, become 16, which is 24 characters.
    const Case cases[] = {
        {R"({"access_token":"a1b2","token_type":"Bearer"})",
         "jhT3fda20aLU2GYqpjtj2CXeiunadmFaFN97EyGni8VebGO/NqgOyzQqKAQyRAni"},
        {"签名 token", "yetGfYWMH5ShGYm5VV72Qw=="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlobalData::encryptString(c.plain), c.cipher);
        EXPECT_EQ(GlobalData::decryptString(c.cipher), c.plain);
    }
    // Calls the cipher itself, because GlobalData's functions work under the phrase from the
    // settings.
    EXPECT_EQ(PreferenceCipher("OTHERPASSPHRASEOFTWENTYSEVN").decrypt("q8Sz/Eam+HMt1FEBtJRoJi=="),
              "abcdef0123");
    // No text in gives no text out, so an optional field can be handed over without a check.
    EXPECT_EQ(GlobalData::encryptString(std::nullopt), std::nullopt);
    EXPECT_EQ(GlobalData::decryptString(std::nullopt), std::nullopt);
}

TEST_F(GlobalDataTest, TemporaryIdsCountDownFromMinusTheCurrentSecond) {
    const std::int64_t t = 1433147400;
    // The clock stands 900 ms into second t. The fraction is dropped and not rounded, so the first
    // id is -1433147400 and not one lower.
    world.clock().setNow(Date(std::chrono::milliseconds(t * 1000 + 900)));
    GlobalData& data = GlobalData::sharedInstance();
    EXPECT_EQ(data.generateRadomNumber(), -t);
    EXPECT_EQ(data.generateRadomNumber(), -t - 1);
    EXPECT_EQ(data.generateRadomNumber(), -t - 2);
    // A second later the first candidate is already taken.
    world.clock().advance(std::chrono::seconds(1));
    // The clock alone would now give -(t + 1), which was the second id handed out. Counting goes
    // on below the last one, from -t - 2 to -t - 3.
    EXPECT_EQ(data.generateRadomNumber(), -t - 3);
}

TEST_F(GlobalDataTest, TemporaryIdsFromManyThreadsAreDistinct) {
    constexpr int kThreads = 8;
    constexpr int kEach = 200;
    GlobalData& data = GlobalData::sharedInstance();
    std::vector<std::vector<std::int64_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // mine is bound to this thread's own vector as the lambda is made, so the thread does not
        // read i after the loop has moved on and needs no lock to append.
        threads.emplace_back([&data, &mine = ids[i]] {
            for (int n = 0; n < kEach; ++n) {
                mine.push_back(data.generateRadomNumber());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<std::int64_t> distinct;
    for (const auto& mine : ids) {
        distinct.insert(mine.begin(), mine.end());
    }
    // The set drops repeats: 8 threads with 200 ids each must leave 1600, and a single id given
    // twice would leave 1599.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST_F(GlobalDataTest, DefaultActivityCoverByIdRemainder) {
    const GlobalData& data = GlobalData::sharedInstance();
    // The remainder by 3 picks the picture: 4 leaves 1 and gives image 2, 5 leaves 2 and gives
    // image 1, and whatever else gives image 3. In C++ a negative id leaves 0, -1 or -2, so
    // temporary ids get image 3. 2 to the power 40 leaves 1; cut to 32 bits it would be 0 and give
    // image 3 instead.
    const std::pair<std::int64_t, const char*> cases[] = {
        {3, "activity_default_image_3.jpg"},  {4, "activity_default_image_2.jpg"},
        {5, "activity_default_image_1.jpg"},  {0, "activity_default_image_3.jpg"},
        {-1, "activity_default_image_3.jpg"}, {-2, "activity_default_image_3.jpg"},
        {-3, "activity_default_image_3.jpg"}, {1LL << 40, "activity_default_image_2.jpg"},
    };
    for (const auto& [id, image] : cases) {
        EXPECT_EQ(data.getActivityDefaultImg(id), image) << id;
    }
}

TEST_F(GlobalDataTest, PlaceholderPicturesShipAndAreDecodedOnce) {
    const GlobalData& data = GlobalData::sharedInstance();
    for (const std::string& name : {data.squreIconImage, data.defultImage, data.defultUserImage, data.defultGroupImage,
                                    data.defultActivityImage, data.defultActivityImage1, data.defultActivityImage2,
                                    data.defultMessageImage}) {
        const std::shared_ptr<UIImage> image = UIImage::imageNamed(name);
        EXPECT_FALSE(image->isPlaceholder()) << name;
        // Compares pointers: the second request must return the very object already held.
        EXPECT_EQ(UIImage::imageNamed(name), image) << name << " is decoded again";
    }
}

TEST_F(GlobalDataTest, IgnoredVersionsAreKeptOnceAndSavedEachTime) {
    GlobalData& data = GlobalData::sharedInstance();
    QVVersion version;
    version.version = "2.4.0";
    data.insertVersionToIgnore(version);
    EXPECT_EQ(defaults().stringArrayForKey("ignore_versions"), std::vector<std::string>{"2.4.0"});

    // Takes the stored list away behind the data's back. Inserting the version again adds nothing
    // to the list in memory but must still write it out.
    defaults().removeObjectForKey("ignore_versions");
    data.insertVersionToIgnore(version);
    EXPECT_EQ(data.ignoreVersions(), std::vector<std::string>{"2.4.0"});
    EXPECT_EQ(defaults().stringArrayForKey("ignore_versions"), std::vector<std::string>{"2.4.0"});

    EXPECT_TRUE(data.checkVerisonIsIgnored(version));
    // Versions are compared as texts, so "2.4" does not match an ignored "2.4.0".
    version.version = "2.4";
    EXPECT_FALSE(data.checkVerisonIsIgnored(version));
}

TEST_F(GlobalDataTest, BackgroundTasksChainUntilTheAppReturns) {
    GlobalData& data = GlobalData::sharedInstance();
    UIApplication& application = UIApplication::sharedApplication();
    NotificationCenter& center = NotificationCenter::defaultCenter();

    center.post(UIApplicationDidEnterBackgroundNotification);
    UIBackgroundTaskIdentifier held = data.backgroundTask();
    ASSERT_NE(held, UIBackgroundTaskInvalid);
    EXPECT_EQ(application.backgroundTaskCount(), 1u);

    // More than one round, to show that a replacement task is itself replaced when its time runs
    // out. The count stays at 1 throughout, so each old task is really ended.
    for (int expiry = 0; expiry < 3; ++expiry) {
        application.expireBackgroundTasks();
        ASSERT_NE(data.backgroundTask(), UIBackgroundTaskInvalid);
        EXPECT_NE(data.backgroundTask(), held);  // the expired task ended, a new one began
        held = data.backgroundTask();
        EXPECT_EQ(application.backgroundTaskCount(), 1u);
    }

    center.post(UIApplicationWillEnterForegroundNotification);
    EXPECT_EQ(data.backgroundTask(), UIBackgroundTaskInvalid);
    EXPECT_EQ(application.backgroundTaskCount(), 0u);
    // A repeated return finds no task held and must not end one a second time.
    center.post(UIApplicationWillEnterForegroundNotification);
    EXPECT_EQ(application.backgroundTaskCount(), 0u);
}

TEST_F(GlobalDataTest, EnteringTheBackgroundAgainHoldsOneTask) {
    GlobalData& data = GlobalData::sharedInstance();
    UIApplication& application = UIApplication::sharedApplication();
    NotificationCenter& center = NotificationCenter::defaultCenter();

    // Enters the background three times with no return between. Beginning a task each time without
    // ending the former would take the count to 3, and the single return below could not bring it
    // to 0.
    for (int entry = 0; entry < 3; ++entry) {
        center.post(UIApplicationDidEnterBackgroundNotification);
        EXPECT_NE(data.backgroundTask(), UIBackgroundTaskInvalid);
        EXPECT_EQ(application.backgroundTaskCount(), 1u);
    }
    center.post(UIApplicationWillEnterForegroundNotification);
    EXPECT_EQ(application.backgroundTaskCount(), 0u);
}

TEST_F(GlobalDataTest, KeyboardFlagAndMemoryWarningFollowTheBroadcasts) {
    const GlobalData& data = GlobalData::sharedInstance();
    ImageCache& images = WebImageManager::sharedInstance().imageCache();
    // Stored now so that the memory warning at the end has a picture to drop.
    images.storeImage(std::make_shared<UIImage>(Bitmap(4, 4)), {1, 2, 3}, "http://a/b.png");
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(UIKeyboardDidShowNotification);
    EXPECT_TRUE(data.keyboardIsVisible());
    // The flag follows the will-hide broadcast, not this one, so it stays set here.
    center.post("UIKeyboardDidHideNotification");
    EXPECT_TRUE(data.keyboardIsVisible());
    center.post(UIKeyboardWillHideNotification);
    EXPECT_FALSE(data.keyboardIsVisible());
    auto field = std::make_shared<UITextField>();
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_FALSE(data.keyboardIsVisible()) << "until the keyboard has risen";
    // Focus alone does not set the flag; the keyboard first has to rise. Moving the test clock by
    // 250 ms completes that without a real wait, whereas giving up focus clears the flag with no
    // time passing.
    world.clock().advance(std::chrono::milliseconds(250));
    EXPECT_TRUE(data.keyboardIsVisible());
    ASSERT_TRUE(field->resignFirstResponder());
    EXPECT_FALSE(data.keyboardIsVisible());

    ASSERT_EQ(images.memoryCount(), 1u);
    center.post(UIApplicationDidReceiveMemoryWarningNotification);
    EXPECT_TRUE(world.logContains("--RECEIVE MEMORY WARNING--"));
    // The warning empties the memory cache only. The copy on disk stays, so the picture can still
    // be read from there.
    EXPECT_EQ(images.memoryCount(), 0u);
    EXPECT_TRUE(images.diskImageExistsWithKey("http://a/b.png"));
}

}  // namespace
}  // namespace quelto
