/*
 * Holds the state the whole app shares about the signed-in user and the device, and carries it to
 * and from the preferences. Changes of the user and of the sign-in flag are passed on to
 * registered observers. Text fields are read and written under one mutex, and a second mutex keeps
 * whole saves apart. User, token and device token are stored enciphered under the settings' pass
 * phrase, the remaining values plainly. It also listens to application notifications, to hold a
 * background task, drop cached images on a memory warning and follow the keyboard.
 */
#include "core/GlobalData.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <nlohmann/json.hpp>

#include "account/QVToken.h"
#include "core/AppSettings.h"
#include "core/JsonMapper.h"
#include "core/PreferenceCipher.h"
#include "core/QVVersion.h"
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "people/QVUser.h"
#include "services/ApplicationNotifications.h"
#include "services/ImageCache.h"
#include "services/WebImageManager.h"

namespace quelto {

namespace {

// The names under which values already lie in the preferences on devices; changing one makes the
// stored value unreachable.
constexpr const char* kLoginStateKey = "current_login_state";
constexpr const char* kUserKey = "current_user";
constexpr const char* kTokenKey = "current_user_token";
constexpr const char* kDeviceTokenKey = "current_device_token";
constexpr const char* kIntroducePageKey = "need_show_introduce_page";
constexpr const char* kIgnoreVersionsKey = "ignore_versions";
constexpr const char* kClientIDKey = "getui_device_id";

// An absent or unenciphered value removes its key.
void storeEnciphered(UserDefaults& defaults, const std::string& key,
                     const std::optional<std::string>& text) {
    // A failed encryption takes the removal branch too, so the value is not left in plain text,
    // nor an outdated one kept.
    if (auto enciphered = GlobalData::encryptString(text)) {
        defaults.setString(key, *enciphered);
    } else {
        defaults.removeObjectForKey(key);
    }
}

template <class Model>
std::shared_ptr<Model> restoreEnciphered(const UserDefaults& defaults, const std::string& key) {
    // Null covers a missing key and a failed decryption alike; the callers log one message and go
    // on without the model.
    const std::optional<std::string> text = GlobalData::decryptString(defaults.stringForKey(key));
    return text ? fromStoredJsonText<Model>(*text) : nullptr;
}

// Tells a missing key from a stored false or an empty list, so that reading the preferences leaves
// the member's current value alone when nothing was saved.
bool isPresent(const UserDefaults& defaults, const std::string& key) {
    return !defaults.objectForKey(key).is_null();
}

}  // namespace

GlobalData::GlobalData()
    : user_(std::make_shared<QVUser>()),
      application_(UIApplication::sharedApplication()) {
    observeApplication();
    // The flag is set on the main thread (and once at launch); setting it again to what it
    // says begins nothing.
    loginObservation_ = logined.observe([this](bool signedIn) {
        // exchange() returns the earlier state, so just a real change counts: true after false
        // raises the session number, a second true does nothing, and the next false raises it
        // again. The number thus moves at sign-in and at sign-out, and before the observers run,
        // so they already see the new one.
        if (std::exchange(sessionSignedIn_, signedIn) != signedIn) {
            ++signInSession_;
            sessionObservers_->forEach([](const std::function<void()>& observer) { observer(); });
        }
    });
}

GlobalData::~GlobalData() {
    // The handlers capture this object, so they are let go before the rest. The held task is ended
    // next, since its expiry handler captures this object as well.
    observers_.clear();
    endBackgroundTask();
}

GlobalData& GlobalData::sharedInstance() {
    return AppContext::current().shared<GlobalData>();
}

void GlobalData::setUser(std::shared_ptr<QVUser> user) {
    // Null becomes an empty user, so code such as saveCurrentUserInformation() can dereference
    // user() without a test.
    std::shared_ptr<QVUser> after = user ? std::move(user) : std::make_shared<QVUser>();
    // The swap hands back exactly the user it replaced, even when two threads set one at once.
    // Both local pointers keep their users alive while the observers compare them.
    const std::shared_ptr<QVUser> before = user_.exchange(after);
    userObservers_->forEach([&](const UserObserver& observer) { observer(*before, *after); });
}

ObserverToken GlobalData::observeUser(UserObserver observer) {
    return userObservers_->add(std::move(observer));
}

ObserverToken GlobalData::observeSignInSession(std::function<void()> observer) {
    return sessionObservers_->add(std::move(observer));
}

// Returns a copy made under the lock; a reference would let the caller read the field while
// another thread writes it.
template <class T>
T GlobalData::readLocked(const T& field) const {
    std::lock_guard lock(textsMutex_);
    return field;
}

template <class T>
void GlobalData::writeLocked(T& field, T value) {
    std::lock_guard lock(textsMutex_);
    field = std::move(value);
}

std::optional<std::string> GlobalData::clientID() const {
    return readLocked(clientID_);
}

void GlobalData::setClientID(std::optional<std::string> clientID) {
    writeLocked(clientID_, std::move(clientID));
}

// Writes the preferences at once and removes the key when there is no new id.
// saveCurrentUserInformation() does not do that: it skips a missing id and leaves the stored one.
void GlobalData::replaceClientID(std::optional<std::string> fresh) {
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (fresh) {
        defaults.setString(kClientIDKey, *fresh);
    } else {
        defaults.removeObjectForKey(kClientIDKey);
    }
    setClientID(std::move(fresh));
    defaults.synchronize();
}

std::optional<std::string> GlobalData::deviceToken() const {
    return readLocked(deviceToken_);
}

void GlobalData::setDeviceToken(std::optional<std::string> deviceToken) {
    writeLocked(deviceToken_, std::move(deviceToken));
}

std::vector<std::string> GlobalData::ignoreVersions() const {
    return readLocked(ignoreVersions_);
}

void GlobalData::setIgnoreVersions(std::vector<std::string> versions) {
    writeLocked(ignoreVersions_, std::move(versions));
}

void GlobalData::saveCurrentUserInformation() {
    // Keeps two saves from mixing their keys. The getters below take textsMutex_ while this one is
    // held, so code holding textsMutex_ must not start a save.
    std::lock_guard saving(saveMutex_);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(kLoginStateKey, logined.get());
    storeEnciphered(defaults, kUserKey, toJsonText(*user()));
    const std::shared_ptr<QVToken> token = this->token();
    // Without a token the empty optional makes storeEnciphered() remove the key, so a signed-out
    // state does not leave the former token behind.
    storeEnciphered(defaults, kTokenKey, token ? std::optional(toJsonText(*token)) : std::nullopt);
    storeEnciphered(defaults, kDeviceTokenKey, deviceToken());
    defaults.setBool(kIntroducePageKey, needShowIntroducePage());
    defaults.setStringArray(kIgnoreVersionsKey, ignoreVersions());
    // A missing id leaves the stored one in place; replaceClientID(none) is the way to remove it.
    if (const std::optional<std::string> clientID = this->clientID()) {
        defaults.setString(kClientIDKey, *clientID);
    }
    defaults.synchronize();
}

void GlobalData::readCurrentUserInformation() {
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    logined.set(defaults.boolForKey(kLoginStateKey));

    std::shared_ptr<QVUser> user = restoreEnciphered<QVUser>(defaults, kUserKey);
    if (!user) {
        debugLog("Read user model from string failed");
    }
    // A user that could not be restored arrives here as null and becomes an empty user, and the
    // observers are told either way.
    setUser(std::move(user));

    std::shared_ptr<QVToken> token = restoreEnciphered<QVToken>(defaults, kTokenKey);
    if (!token) {
        debugLog("Read token model from string failed");
    }
    setToken(std::move(token));

    // Unlike the fields below, the device token is set even when nothing is stored or decryption
    // fails, which clears it.
    setDeviceToken(decryptString(defaults.stringForKey(kDeviceTokenKey)));
    if (isPresent(defaults, kIntroducePageKey)) {
        setNeedShowIntroducePage(defaults.boolForKey(kIntroducePageKey));
    }
    if (isPresent(defaults, kIgnoreVersionsKey)) {
        setIgnoreVersions(defaults.stringArrayForKey(kIgnoreVersionsKey));
    }
    if (std::optional<std::string> clientID = defaults.stringForKey(kClientIDKey)) {
        setClientID(std::move(clientID));
    }
}

bool GlobalData::checkVerisonIsIgnored(const QVVersion& version) const {
    const std::vector<std::string> versions = ignoreVersions();
    return std::find(versions.begin(), versions.end(), version.version) != versions.end();
}

void GlobalData::insertVersionToIgnore(const QVVersion& version) {
    {
        // The inner block releases textsMutex_ before the save, which takes it again through the
        // getters; holding it across that call would lock up a non-recursive mutex. Search and
        // insertion share one lock, so two threads cannot add the same version twice.
        std::lock_guard lock(textsMutex_);
        if (std::find(ignoreVersions_.begin(), ignoreVersions_.end(), version.version) ==
            ignoreVersions_.end()) {
            ignoreVersions_.push_back(version.version);
        }
    }
    saveCurrentUserInformation();
}

std::int64_t GlobalData::generateRadomNumber() {
    Clock& clock = AppContext::current().clock();
    std::lock_guard lock(randomNumbersMutex_);
    // The number is the negated time in seconds, lowered until it is one not yet in the set, so it
    // is unique there but not random. At second 1000 the first call gives -1000 and a second call
    // -1001; at second 1001 the first try, -1001, is taken and the call gives -1002.
    for (std::int64_t offset = 0;; --offset) {
        const std::int64_t seconds =
            std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch())
                .count();
        const std::int64_t candidate = offset - seconds;
        if (randomNumbers_.insert(candidate).second) {
            return candidate;
        }
    }
}

const std::string& GlobalData::getActivityDefaultImg(std::int64_t activityID) const {
    // The image follows from the id, so an activity keeps the same one: 7 leaves 1, 8 leaves 2,
    // and 9 leaves 0 and takes the default. In C++ a negative id leaves 0, -1 or -2, so the
    // negative numbers of generateRadomNumber() get the default too.
    switch (activityID % 3) {
        case 1:
            return defultActivityImage1;
        case 2:
            return defultActivityImage2;
        default:
            return defultActivityImage;
    }
}

std::optional<std::string> GlobalData::encryptString(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    // The phrase comes from the settings at each call, here and in decryptString(), so text stored
    // under one phrase needs the same phrase to be read back.
    std::optional<std::string> enciphered =
        PreferenceCipher(AppSettings::sharedInstance().preferencesPassPhrase).encrypt(*text);
    if (!enciphered) {
        debugLog("Encrypt string failed");
    }
    return enciphered;
}

std::optional<std::string> GlobalData::decryptString(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    std::optional<std::string> plain =
        PreferenceCipher(AppSettings::sharedInstance().preferencesPassPhrase).decrypt(*text);
    if (!plain) {
        debugLog("Decrypt string failed");
    }
    return plain;
}

void GlobalData::observeApplication() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    observers_.push_back(
        center.addObserver(UIApplicationDidEnterBackgroundNotification,
                           [this](const Notification&) { beginBackgroundTask(); }));
    observers_.push_back(center.addObserver(UIApplicationWillEnterForegroundNotification,
                                            [this](const Notification&) { endBackgroundTask(); }));
    observers_.push_back(center.addObserver(UIApplicationDidReceiveMemoryWarningNotification,
                                            [this](const Notification&) {
                                                debugLog("--RECEIVE MEMORY WARNING--");
                                                clearImageMemoryCache();
                                            }));
    // The flag turns true when the keyboard has finished appearing and false as soon as it begins
    // to hide, so it does not cover the two animations.
    observers_.push_back(
        center.addObserver(UIKeyboardDidShowNotification,
                           [this](const Notification&) { keyboardIsVisible_.store(true); }));
    observers_.push_back(
        center.addObserver(UIKeyboardWillHideNotification,
                           [this](const Notification&) { keyboardIsVisible_.store(false); }));
}

// The system calls the expiry handler when background time runs out; beginning a new task
// from it keeps the app alive for as long as the system grants tasks. One task is held at a
// time: the one held before (expired, or left from an earlier entry into the background) ends
// first, so none is left running.
void GlobalData::beginBackgroundTask() {
    endBackgroundTask();
    backgroundTask_ = application_.beginBackgroundTaskWithExpirationHandler([this] { beginBackgroundTask(); });
}

void GlobalData::endBackgroundTask() {
    // The test makes the call harmless when no task is held, as on the first entry into the
    // background. Resetting the id afterwards keeps the same task from being ended twice.
    if (backgroundTask_ != UIBackgroundTaskInvalid) {
        application_.endBackgroundTask(backgroundTask_);
        backgroundTask_ = UIBackgroundTaskInvalid;
    }
}

// The disk cache stays.
void GlobalData::clearImageMemoryCache() { WebImageManager::sharedInstance().imageCache().clearMemory(); }

}  // namespace quelto
