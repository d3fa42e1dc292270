#pragma once
// The sign-in state and the few values every subsystem shares: the login flag, the signed-in
// user and the token, the push identifiers, the pending startup task, the version reminders,
// the password-reset hand-over, the placeholder pictures and the maker of temporary ids.
//
// Threads: the login flag, the start-up-finished flag, the token and the user are read and
// swapped whole from any thread; so are the saved texts and flags, since the state is saved
// from any thread. The remaining public fields belong to the main thread. The background
// keep-alive, the keyboard flag and the memory warning follow the application's broadcasts.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/Observable.h"
#include "foundation/ObserverList.h"
#include "foundation/ObserverToken.h"
#include "services/UIApplication.h"

namespace quelto {

class QVGroup;
class QVPublishAtom;
class QVToken;
class QVUser;
class QVVersion;

class GlobalData {
public:
    GlobalData();
    ~GlobalData();
    GlobalData(const GlobalData&) = delete;
    GlobalData& operator=(const GlobalData&) = delete;

    static GlobalData& sharedInstance();

    // Saved. Turning true starts the post-login initialisation.
    Observable<bool> logined{false};

    // The sign-in session. A new one begins whenever the login flag changes: a sign-in's lasts
    // from its sign-in to its logout, and the signed-out stretch between two is one of its own,
    // which acts for nobody (odd numbers are sign-ins, even ones signed-out stretches). Work
    // carries the session it was started in and stops once that one has ended.
    std::uint64_t signInSession() const { return signInSession_.load(); }
    static bool isSignedInSession(std::uint64_t session) { return session % 2 == 1; }
    // Told on the setter's thread (the main thread) right after each new session has begun:
    // whatever still waits for the one that ended (a request's answer) ends with it.
    [[nodiscard]] ObserverToken observeSignInSession(std::function<void()> observer);

    bool startupInitialFinish() const { return startupInitialFinish_.load(); }
    void setStartupInitialFinish(bool finished) { startupInitialFinish_.store(finished); }

    // Saved, enciphered. None while signed out.
    std::shared_ptr<QVToken> token() const { return token_.load(); }
    void setToken(std::shared_ptr<QVToken> token) { token_.store(std::move(token)); }

    // Saved, enciphered. Never null: setting null sets an empty user.
    std::shared_ptr<QVUser> user() const { return user_.load(); }
    void setUser(std::shared_ptr<QVUser> user);
    // Told after every setUser, on the setter's thread, with the user replaced and the new one.
    // A change of the profile swaps in a new user object, so this is how it is heard.
    using UserObserver = std::function<void(const QVUser& before, const QVUser& after)>;
    [[nodiscard]] ObserverToken observeUser(UserObserver observer);

    // The push client's identifier, kept for the sign-in that registered it; saved when known,
    // replaced at each logout (replaceClientID).
    std::optional<std::string> clientID() const;
    void setClientID(std::optional<std::string> clientID);
    // The logout's: `fresh` from now on (none: no identifier), written to the preferences at
    // once, where an absent one is otherwise saved as it was.
    void replaceClientID(std::optional<std::string> fresh);

    // The push device token as hexadecimal text; saved, enciphered.
    std::optional<std::string> deviceToken() const;
    void setDeviceToken(std::optional<std::string> deviceToken);

    // Saved. Show the introduction pages before the login screen.
    bool needShowIntroducePage() const { return needShowIntroducePage_.load(); }
    void setNeedShowIntroducePage(bool show) { needShowIntroducePage_.store(show); }

    // Saved. The versions the user chose not to be reminded of.
    std::vector<std::string> ignoreVersions() const;
    void setIgnoreVersions(std::vector<std::string> versions);

    // The password-reset hand-over between its screens and the login screen; not saved.
    Observable<bool> resetSucceed{false};
    std::optional<std::string> resetAccount;
    std::optional<std::string> resetPassword;
    std::optional<std::string> resetVerifyCode;

    // Placeholder pictures, by resource name.
    std::string squreIconImage = "logo_quelto_square.png";
    std::string defultImage = "image_view_default_bg.png";
    std::string defultUserImage = "header_bg_default.png";
    std::string defultGroupImage = "group_bg_default.png";
    std::string defultActivityImage = "activity_default_image_3.jpg";
    std::string defultActivityImage1 = "activity_default_image_2.jpg";
    std::string defultActivityImage2 = "activity_default_image_1.jpg";
    std::string defultMessageImage = "msg_loading_img.png";

    // From the keyboard's did-show broadcast until its will-hide broadcast.
    bool keyboardIsVisible() const { return keyboardIsVisible_.load(); }

    // The pending startup task (0 none) and what it opens.
    std::uint64_t starupTask = 0;
    std::shared_ptr<QVPublishAtom> startupPublishAtom;
    std::shared_ptr<QVGroup> startupGroup;
    std::optional<std::string> startupUserUUID;
    std::optional<std::int64_t> startupChatUserID;

    // True once the version check found a newer version; none before.
    Observable<std::optional<bool>> needShowUpdateRedPoint;

    // The background task held while the app is in the background.
    UIBackgroundTaskIdentifier backgroundTask() const { return backgroundTask_; }

    void saveCurrentUserInformation();
    void readCurrentUserInformation();

    bool checkVerisonIsIgnored(const QVVersion& version) const;
    // Adds the version unless it is there, and saves either way.
    void insertVersionToIgnore(const QVVersion& version);

    // A new temporary id, negative and unique in this run: minus the current second, lowered
    // by one until no earlier id equals it. Safe from any thread.
    std::int64_t generateRadomNumber();

    // The name of the default cover of an activity without a picture of its own.
    const std::string& getActivityDefaultImg(std::int64_t activityID) const;

    // The preferences' cipher under the settings' pass phrase; none in gives none out.
    static std::optional<std::string> encryptString(const std::optional<std::string>& text);
    static std::optional<std::string> decryptString(const std::optional<std::string>& text);

private:
    // The saved texts and lists, read and written under textsMutex_.
    template <class T>
    T readLocked(const T& field) const;
    template <class T>
    void writeLocked(T& field, T value);

    void observeApplication();
    void beginBackgroundTask();
    void endBackgroundTask();
    void clearImageMemoryCache();

    std::atomic<std::uint64_t> signInSession_{0};
    bool sessionSignedIn_ = false;  // what the login flag said when the session began
    std::shared_ptr<ObserverList<std::function<void()>>> sessionObservers_ =
        ObserverList<std::function<void()>>::create();
    ObserverToken loginObservation_;
    std::atomic<bool> startupInitialFinish_{false};
    std::atomic<std::shared_ptr<QVToken>> token_;
    std::atomic<std::shared_ptr<QVUser>> user_;
    std::shared_ptr<ObserverList<UserObserver>> userObservers_ =
        ObserverList<UserObserver>::create();
    std::atomic<bool> needShowIntroducePage_{true};
    std::atomic<bool> keyboardIsVisible_{false};

    mutable std::mutex textsMutex_;
    std::optional<std::string> clientID_;
    std::optional<std::string> deviceToken_;
    std::vector<std::string> ignoreVersions_;

    std::mutex saveMutex_;  // one save at a time, so the last change made is the one stored

    std::mutex randomNumbersMutex_;
    std::unordered_set<std::int64_t> randomNumbers_;

    UIApplication& application_;
    UIBackgroundTaskIdentifier backgroundTask_ = UIBackgroundTaskInvalid;
    std::vector<ObserverToken> observers_;
};

}  // namespace quelto
