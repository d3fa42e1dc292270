// The main screen's sign-in flow: the decision at load, the login screen and the introduction
// pages, the post-login step, the version check, the token expiry and the logout.

#include <atomic>
#include <memory>
#include <utility>

#include "account/AccountViewController.h"
#include "activities/QVActivityRemindManager.h"
#include "chat/QVChatsManager.h"
#include "comments/LikeCommentManager.h"
#include "comments/QVCommentManager.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/QVGuideManager.h"
#include "core/QVImageLoadTaskManager.h"
#include "core/QVTaskManager.h"
#include "core/QVUtils.h"
#include "core/QVVersion.h"
#include "core/SignInSession.h"
#include "core/VersionUpdate.h"
#include "discover/QVDiscoversManager.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "home/HomePageManager.h"
#include "home/HomePageViewController.h"
#include "people/FriendSortSection.h"
#include "people/QVContactsManager.h"
#include "people/QVPeopleSearch.h"
#include "people/QVSelfManager.h"
#include "people/QVUser.h"
#include "profile/FriendsHomePageViewController.h"
#include "publishing/QVDraftManager.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVPublishManager.h"
#include "services/UIApplication.h"
#include "shell/IntroduceViewController.h"
#include "shell/ViewController.h"
#include "ui/UIAlertView.h"
#include "ui/UIImage.h"

#include "BaseUI-Kit/QVBaseCard.h"
#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVRedPointBtn.h"

namespace quelto {

namespace {

// One stage of the post-login step, run within the scope of the sign-in the step was started
// for: the database it opens, the requests it sends and the changes it asks for all belong to
// that sign-in, and are dropped with it when a logout comes meanwhile. Nothing runs once the
// sign-in has ended.
void runStage(const SignInSession& session, const std::function<void()>& stage) {
    if (!session.isCurrent("post-login step")) {
        return;
    }
    const SignInSession::Scope scope(session);
    stage();
}

}  // namespace

void ViewController::initNotification() {
    // For the app's whole life: the main screen lives as long as the app.
    observeBroadcast(kLogoutMessage, [this](const Notification&) { logoutAction(); });
    observeBroadcast(NetWorkCore::kTokenExpireMessage, [this](const Notification&) { tokenExpireAction(); });
    observeBroadcast(kConversationMessage, [this](const Notification& note) { conversationAction(note); });
    observeBroadcast(kDeleteFriendMessage, [this](const Notification& note) { deleteFriendAction(note); });
    observeBroadcast(kStartFromOtherAppMessage, [this](const Notification& note) { showPublishDetailAction(note); });
    observeBroadcast(kAccountLoginOnOtherDevice, [this](const Notification&) { accountLoginOnOtherDevice(); });
    observeBroadcast(kStartFromOtherAppGroupMessage,
                     [this](const Notification& note) { showGroupDetailAction(note); });
    observeBroadcast(kConversationGroupMessage,
                     [this](const Notification& note) { conversationShareGroupAction(note); });
    observeBroadcast(kGoToActivityAfterPost, [this](const Notification&) { goFindActivityAfterPost(); });
    observeBroadcast(kGoToVoteAfterPost, [this](const Notification&) { goFindVoteAfterPost(); });
    observeBroadcast(kGoToShowAfterPost, [this](const Notification&) { goFindShowAfterPost(); });
    observeBroadcast(kGoToFriendsHomePage, [this](const Notification& note) { goFriendHomePageAction(note); });
    observeBroadcast(QVBaseCard::kBrowserURLMessage, [this](const Notification& note) { browserURLAction(note); });
    observeBroadcast(QVBaseCard::kMakeCallMessage, [this](const Notification& note) { makeCallAction(note); });
    observeBroadcast(QVPublishManager::kPostSucceed, [this](const Notification& note) { shareActivityAfterPost(note); });
}

void ViewController::initUserLogic() {
    if (GlobalData::sharedInstance().logined.get()) {
        initDataAfterLogin(true);
        return;
    }
    showLoginView(true);
    if (GlobalData::sharedInstance().needShowIntroducePage()) {
        showIntroducePageView();
    }
}

void ViewController::showLoginView(bool animated) {
    accountViewController_ = std::make_shared<AccountViewController>();
    accountViewController_->view()->setFrame(view()->bounds());
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(accountViewController_, animated);
    }
}

void ViewController::closeLoginView() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->popToRootViewControllerAnimated(false);
    }
}

void ViewController::showIntroducePageView() {
    introduceViewController_ = std::make_shared<IntroduceViewController>();
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    if (navigation->view()->window()) {
        navigation->presentViewController(introduceViewController_, false);
        return;
    }
    // The decision runs while the window is still taking the stack: present once it shows.
    DispatchQueue::main().async([weak = weakSelf(), pages = introduceViewController_] {
        auto self = weak.lock();
        if (self && self->navigationController()) {
            self->navigationController()->presentViewController(pages, false);
        }
    });
}

void ViewController::showFlashView() {
    hideFlashView();
    flashImageView_ = QVUtils::insertImgView(view()->bounds(), UIImage::imageNamed("LaunchImage"), view());
}

void ViewController::hideFlashView() {
    if (flashImageView_) {
        flashImageView_->removeFromSuperview();
        flashImageView_.reset();
    }
}

void ViewController::onLoginedChanged() {
    if (!GlobalData::sharedInstance().logined.get()) {
        return;
    }
    // The flag may be set again during one sign-in: the step must not load the database, start
    // the requests or the push client a second time.
    if (signInStepStarted_) {
        debugLog("post-login step already started for this sign-in");
        return;
    }
    // The sign-in flows save before they set the flag; saved again with it, so that an app
    // ended at once still finds the user signed in at the next start.
    GlobalData::sharedInstance().saveCurrentUserInformation();
    closeLoginView();
    initDataAfterLogin(false);
}

void ViewController::initDataAfterLogin(bool withLaunchImage) {
    signInStepStarted_ = true;
    // The tabs live through every logout and take each new sign-in from here, whatever they
    // heard or missed in between: the Me tab shows the user signed in now.
    if (FriendsHomePageViewController* me = meViewController()) {
        me->signInBegan();
    }
    if (withLaunchImage) {
        showFlashView();
    }
    showWaittingViewWithOutAutoDismiss();
    GlobalData::sharedInstance().setStartupInitialFinish(false);
    // A logout may come while the step runs: every stage runs as one of the sign-in it was
    // started for, so the last user's step never opens a database, asks for anything or ends a
    // start-up for whoever signs in next. The sign-in is the one beginning now, also when its
    // flag was set by work of the signed-out stretch (the login's answer).
    const SignInSession session = SignInSession::present();
    DispatchQueue::global().async([weak = weakSelf(), session] {
        // The database does not wait for a token refresh, a round trip when one is due whose
        // answer comes on the REST callback queue, where every other answer would then wait
        // behind the load: both start at once, and the requests, which need the token, go once
        // both are done, from whichever finished last.
        auto stagesLeft = std::make_shared<std::atomic<int>>(2);
        auto afterBoth = [weak, session, stagesLeft] {
            if (stagesLeft->fetch_sub(1) != 1) {
                return;
            }
            runStage(session, [weak, session] {
                sendFirstRequests();
                DispatchQueue::main().async([weak, session] {
                    runStage(session, [weak] {
                        if (auto self = weak.lock()) {
                            self->finishStartup();
                        }
                    });
                });
            });
        };
        runStage(session, [afterBoth] { refreshTokenThen(afterBoth); });
        runStage(session, [] { QVDBManager::sharedInstance().initWithCurrentUserDB(); });
        afterBoth();
    });
}

void ViewController::refreshTokenThen(std::function<void()> next) {
    // Whatever the refresh gave, the step goes on: a token that no longer works ends in the
    // expiry alert later.
    QVSelfManager::sharedInstance().refreshToken([next = std::move(next)](bool) { next(); });
}

void ViewController::sendFirstRequests() {
    // Started, not awaited.
    QVSelfManager::sharedInstance().sendGetProfileCommandToServer();
    QVContactsManager& people = QVContactsManager::sharedInstance();
    people.requestFriendsFromServer();
    // The friend requests waiting, for the red point of the friends entry.
    people.requestFriendsPendingFromServer();
    people.requestChatsGroupsFromServer({});
    people.requestFriendsGroupFromServer({});
    people.requestOfficialAccountFromServer();
    people.requestSettingFromServer({});
}

void ViewController::finishStartup() {
    GlobalData& global = GlobalData::sharedInstance();
    global.setStartupInitialFinish(true);
    QVChatsManager::sharedInstance().registerTokenToGeTui(global.deviceToken().value_or(""));
    hideFlashView();
    hideWaittingView();
    runStartupTask();
}

void ViewController::checkUpdate() {
    VersionUpdate::checkVersion([weak = weakSelf()](bool found, std::shared_ptr<QVVersion> version) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->curVersion_ = version;
        if (!found || !version || GlobalData::sharedInstance().checkVerisonIsIgnored(*version)) {
            return;
        }
        VersionUpdate::showUpdateDialog(
            *version,
            [weak] {
                if (auto self = weak.lock(); self && self->curVersion_) {
                    GlobalData::sharedInstance().insertVersionToIgnore(*self->curVersion_);
                }
            },
            [weak] {
                auto self = weak.lock();
                if (self && self->curVersion_) {
                    if (std::optional<std::string> url = VersionUpdate::installURL(*self->curVersion_)) {
                        UIApplication::sharedApplication().openURL(*url);
                    }
                }
                UIApplication::sharedApplication().exitProcess(0);
            });
    });
}

void ViewController::tokenExpireAction() {
    debugLog("TOKEN EXPIRE");
    if (tokenExpireAlertView_ || !GlobalData::sharedInstance().logined.get()) {
        return;
    }
    tokenExpireAlertView_ = std::make_shared<UIAlertView>(NSLocalizedString("GLOBAL_ALERT"),
                                                          NSLocalizedString("ALERT_TOKEN_EXPIRE"), this,
                                                          NSLocalizedString("GLOBAL_OK"), std::vector<std::string>{});
    tokenExpireAlertView_->show();
}

void ViewController::alertViewClickedButtonAtIndex(UIAlertView* alertView,
                                                   std::size_t buttonIndex) {
    if (makeCallAlertView_ && alertView == makeCallAlertView_.get()) {
        makeCallAlertClicked(buttonIndex);
        return;
    }
    if (!tokenExpireAlertView_ || alertView != tokenExpireAlertView_.get()) {
        return;
    }
    tokenExpireAlertView_.reset();
    logoutAction();
}

void ViewController::accountLoginOnOtherDevice() {
    debugLog("Account Login On Other Device");
    if (!GlobalData::sharedInstance().logined.get()) {
        return;
    }
    logoutAction();
    std::make_shared<UIAlertView>(NSLocalizedString("ALERT_ACCOUNT_LOGIN_ON_OTHER_DEVICE_TITLE"),
                                  NSLocalizedString("ALERT_ACCOUNT_LOGIN_ON_OTHER_DEVICE"), nullptr,
                                  NSLocalizedString("GLOBAL_OK"), std::vector<std::string>{})
        ->show();
}

void ViewController::logoutAction() {
    const SignInSession ending = SignInSession::present();
    // The sign-in ends first: an answer judged before this point and still on its way to the
    // main thread is dropped there, so nothing of this user reaches the cleaned caches or the
    // next user. The token stays until the cleans have sent their requests.
    GlobalData::sharedInstance().logined.set(false);
    // What the logout asks for (the cleans' requests) belongs to the signed-out stretch it
    // begins, also when it runs within work of the sign-in it ends (a push telling of a sign-in
    // elsewhere). That stretch acts for nobody: a 401 to its requests signs nobody out, and
    // they are cancelled once the next sign-in has begun.
    const SignInSession signedOut = SignInSession::present();
    const SignInSession::Scope scope(signedOut);
    // What the stack presents (a picture browser, a picker) goes with the user: left over the
    // login screen, it would also refuse the next presentation.
    if (UINavigationController* navigation = navigationController(); navigation && navigation->presentedViewController()) {
        navigation->dismissViewControllerAnimated(false);
    }
    popToSelfViewController(false);
    // The expiry alert of the sign-in that ends goes with it: its button would sign out
    // whoever signs in next.
    if (const std::shared_ptr<UIAlertView> expiry = std::exchange(tokenExpireAlertView_, nullptr)) {
        expiry->dismissWithClickedButtonIndex(0, false);
    }
    // A logout during the post-login step: that step stops, so the launch image goes here, and
    // the next sign-in shows the main screen rather than it.
    hideFlashView();
    showWaittingView();
    // What the screens popped left on its way (the open chat's draft) is the ending user's: it
    // goes into their database while it is open.
    QVChatsManager::sharedInstance().storeDraftsOnTheirWay(ending);
    // Closed first, so what the cleans write reaches no file.
    QVDBManager::sharedInstance().releaseCurrentUserDB();
    // Before the token goes, so the requests the cleans send still carry it.
    cleanManagers();
    resetSignInState();
    updateTabState(newsTabItem_.get());
    showHomePageView(0);
    showLoginView(false);
}

void ViewController::cleanManagers() {
    QVDiscoversManager::sharedInstance().clean();
    QVTaskManager::sharedInstance().clean();
    QVPublishManager::sharedInstance().clean();
    QVCommentManager::sharedInstance().clean();
    QVChatsManager::sharedInstance().clean();
    LikeCommentManager::sharedInstance().clean();
    QVContactsManager::sharedInstance().clean();
    QVActivityRemindManager::sharedInstance().clean();
    QVImageLoadTaskManager::sharedInstance().clean();
    QVDraftManager::sharedInstance().clean();
    HomePageManager::sharedInstance().clean();
    QVPublishAtomManger::sharedInstance().clean();
    QVGuideManager::sharedInstance().clean();
    // Process-wide memos of the last user's people's names.
    QVPeopleSearch::forgetRememberedNames();
    forgetRememberedSectionLetters();
}

void ViewController::resetSignInState() {
    GlobalData& global = GlobalData::sharedInstance();
    signInStepStarted_ = false;
    global.setToken(nullptr);
    // The user keeps only the phone number, for the login screen.
    const std::shared_ptr<QVUser> old = global.user();
    // A copy, since other threads may be reading the user object they were given.
    std::shared_ptr<QVUser> user = fromStoredJsonText<QVUser>(toJsonText(*old));
    if (!user) {
        user = std::make_shared<QVUser>();
    }
    user->resetUser();
    user->phone_account = old->phone_account;
    global.setUser(user);
    global.saveCurrentUserInformation();
}

}  // namespace quelto
