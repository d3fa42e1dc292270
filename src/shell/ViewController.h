#pragma once
// The main screen: four tab pages side by side in a paging container (home, messages,
// discover, "me"), the tab bar with the plus button in the middle, and red points that follow
// the managers' counters. It also owns the sign-in flow: the login screen (with the
// introduction pages on first run) while signed out, the post-login step once per sign-in, the
// token-expiry alert, the sign-in-elsewhere logout and the logout itself.
//
// The pages are made on first show; until their own screens exist they are empty pages with
// their titles. Main thread only, except where the post-login step says otherwise.

#include <cstdint>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UIAlertViewDelegate.h"
#include "ui/UIScrollView.h"

namespace quelto {

class AccountViewController;
class ActivityShareGuideViewController;
class ChatsViewController;
class FindViewController;
class FriendsHomePageViewController;
class HomePageViewController;
class IntroduceViewController;
class QVConversation;
class QVGroup;
class QVPublishAtom;
class QVImageView;
class QVRedPointBtn;
class QVUser;
class QVVersion;
class UIAlertView;

class ViewController : public QVViewController, public UIAlertViewDelegate {
public:
    static constexpr double kTabBarHeight = 52;
    static constexpr int kNewsTabTag = 1000;
    static constexpr int kMsgTabTag = 1001;
    static constexpr int kPlusTabTag = 1002;
    static constexpr int kFoundTabTag = 1003;
    static constexpr int kSetTabTag = 1004;
    static constexpr const char* kLogoutMessage = "_QV_LOGOUT_MESSAGE_";
    static constexpr const char* kAccountLoginOnOtherDevice = "_QV_ACCOUNT_LOGIN_ON_OTHER_DEVICE_";
    // What other screens ask of the main screen; the objects are shared pointers to the model
    // named, a user id a std::string.
    static constexpr const char* kConversationMessage = "_QV_CONVERSATION_MESSAGE_";             // QVConversation
    static constexpr const char* kDeleteFriendMessage = "_QV_DELETE_FRIEND_MESSAGE_";
    static constexpr const char* kStartFromOtherAppMessage = "_QV_START_FROM_OTHER_APP_MESSAGE_";  // QVPublishAtom
    static constexpr const char* kStartFromOtherAppGroupMessage = "_QV_START_FROM_OTHER_APP_MESSAGE_GROUP_";  // QVGroup
    static constexpr const char* kConversationGroupMessage = "_QV_CONVERSATION_GROUP_";  // QVConversation
    static constexpr const char* kGoToActivityAfterPost = "_QV_GO_TO_ACTIVITY_AFTER_POST_";
    static constexpr const char* kGoToVoteAfterPost = "_QV_GO_TO_VOTE_AFTER_POST_";
    static constexpr const char* kGoToShowAfterPost = "_QV_GO_TO_SHOW_AFTER_POST_";
    static constexpr const char* kGoToFriendsHomePage = "_QV_GO_TO_FRIENDS_HOME_PAGE_";  // user id text
    // The post fetch's answer for a post the user may not see.
    static constexpr std::int32_t kPostNotVisibleCode = 1000003;

    ViewController() = default;
    ~ViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Tabs.
    void setupTabBarView();
    void setupContainerView();
    void showHomePageView(int page);
    void showChatsView(int page, bool animated);
    void showFindView(int page, bool animated);
    void showConfigurationView(int page);
    void updateTabState(QVRedPointBtn* button);
    void tabAction(QVRedPointBtn* button);
    // The post-type chooser; a kind chosen there opens its editor: 1, 2 or 4 a blog, 16 an
    // activity, 32 a vote, any other nothing.
    void plusAction();
    void closePostChooseView(std::int64_t kind);
    void showPostBlogView();
    void showPostActivityView();
    void showPostVoteView();
    bool checkPersonalCenterVisable() const;
    void popToSelfViewController(bool animated);
    // The startup task of an own screen's route id, and the screen it opens over the Me tab.
    static std::uint64_t ownScreenTask(const std::string& screen);
    void openOwnScreen(std::uint64_t task);

    // Red points.
    void initKVO();
    void updateMessageTabItemState();
    void updateSettingsTabItemState();
    void updateFindTabItemState();
    void setupTabBarRedPoint(QVRedPointBtn* button);

    // The sign-in flow.
    void initUserLogic();
    void showLoginView(bool animated);
    void closeLoginView();
    void showIntroducePageView();
    void showFlashView();
    void hideFlashView();
    void initDataAfterLogin(bool withLaunchImage);
    void checkUpdate();
    void tokenExpireAction();
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, std::size_t buttonIndex) override;
    void accountLoginOnOtherDevice();
    void logoutAction();

    // What cards and pages ask of the main screen: a web address to open in the in-app
    // browser (http and https only), a phone number to call after the user confirms.
    void browserURLAction(const Notification& notification);
    void makeCallAction(const Notification& notification);
    // The other broadcast handlers; most go back to the main screen first.
    void conversationAction(const Notification& notification);
    void conversationShareGroupAction(const Notification& notification) { conversationAction(notification); }
    void deleteFriendAction(const Notification& notification);
    void showPublishDetailAction(const Notification& notification);
    void showGroupDetailAction(const Notification& notification);
    void goFindActivityAfterPost();
    void goFindVoteAfterPost();
    void goFindShowAfterPost();
    void shareActivityAfterPost(const Notification& notification);

    // The screens of launch routes and startup tasks: a post fetched first (by its share id
    // when it has one), a group, a user fetched first by id or by a shared link's short id, the
    // recommended official accounts.
    void thirdPartyAppTask(const std::shared_ptr<QVPublishAtom>& post);
    void thirdPartyAppGroupTask(const std::shared_ptr<QVGroup>& group);
    void goFriendHomePageAction(const Notification& notification);
    void followAccount();

    // For tests and the outline.
    UIScrollView* containerScrollView() const { return containerScrollView_.get(); }
    UIView* tabView() const { return tabView_.get(); }
    QVRedPointBtn* tabItem(int tag) const;
    // The page at a tab's index (0 home .. 3 "me"), null until first shown.
    QVViewController* page(int index) const;
    // The home page, made at the start.
    HomePageViewController* homePageViewController() const;
    // The discover page, none before the tab's first visit.
    FindViewController* findViewController() const;
    // The Messages tab, none before the tab's first visit.
    ChatsViewController* chatsViewController() const;
    // The user's own home page, none before the "me" tab's first visit.
    FriendsHomePageViewController* meViewController() const;
    const std::shared_ptr<AccountViewController>& accountViewController() const { return accountViewController_; }
    const std::shared_ptr<IntroduceViewController>& introduceViewController() const {
        return introduceViewController_;
    }
    QVImageView* flashImageView() const { return flashImageView_.get(); }
    const std::shared_ptr<UIAlertView>& tokenExpireAlertView() const { return tokenExpireAlertView_; }
    const std::shared_ptr<UIAlertView>& makeCallAlertView() const { return makeCallAlertView_; }
    const std::shared_ptr<QVVersion>& curVersion() const { return curVersion_; }

private:
    static constexpr int kPageCount = 4;
    static constexpr int kHomePage = 0;
    static constexpr int kChatsPage = 1;
    static constexpr int kFindPage = 2;
    static constexpr int kMePage = 3;

    void initNotification();
    void onLoginedChanged();
    // Shows page `index`, making it first when needed, and moves the container there.
    void showPage(int index, QVRedPointBtn* button, bool animated);
    std::shared_ptr<QVViewController> makePage(int index);
    void movePagesTo(int index, bool animated);
    // Tells the pages which one the container now shows.
    void pagesMovedTo(int index);
    // Background part of the post-login step; then the last stage on the main thread.
    static void refreshTokenThen(std::function<void()> next);
    // Asks for the signed-in user's profile and for what the people manager keeps.
    static void sendFirstRequests();
    void finishStartup();
    // Opens what the pending startup task asks, clears it, then checks for a new version.
    void runStartupTask();
    // The chat a launch route asked for, through the broadcast that opens chats.
    void openStartupChat();
    void goFriendHomePage(const std::string& userIDText);
    void openFetchedPost(const std::shared_ptr<QVPublishAtom>& fetched);
    void postFetchFailed(std::int32_t code, const std::shared_ptr<QVPublishAtom>& answer);
    void userFetched(bool success, const std::shared_ptr<QVUser>& user);
    // Back to the main screen, then an all-users discover list.
    void goFindListAfterPost(const std::shared_ptr<UIViewController>& list);
    // Fresh home data, as a pull on the home page asks.
    void refreshHomePage();
    // A chat, opened by the Messages tab.
    void openConversation(const std::shared_ptr<QVConversation>& conversation);
    // The Me tab's friend list.
    void openFriendList();
    // A group's page, from a link naming the group.
    void pushGroupDetail(const std::shared_ptr<QVGroup>& group);
    // The activity alerts, through the Messages tab.
    void openActivityAlerts();
    // The invite-and-share popup after an activity was published, over `over`.
    void showActivityShareGuide(const std::shared_ptr<QVPublishAtom>& activity, UIViewController* over);
    void closeActivityShareGuide();
    bool activityShareGuideShows();
    // Each step of the logout teardown, in order.
    static void cleanManagers();
    void resetSignInState();
    void makeCallAlertClicked(std::size_t buttonIndex);
    std::weak_ptr<ViewController> weakSelf();

    std::shared_ptr<UIScrollView> containerScrollView_;
    std::shared_ptr<UIView> tabView_;
    std::shared_ptr<QVRedPointBtn> newsTabItem_;
    std::shared_ptr<QVRedPointBtn> msgTabItem_;
    std::shared_ptr<QVRedPointBtn> plusTabItem_;
    std::shared_ptr<QVRedPointBtn> foundTabItem_;
    std::shared_ptr<QVRedPointBtn> setTabItem_;
    std::shared_ptr<QVViewController> pages_[kPageCount];

    std::shared_ptr<AccountViewController> accountViewController_;
    std::shared_ptr<IntroduceViewController> introduceViewController_;
    std::shared_ptr<QVImageView> flashImageView_;
    std::shared_ptr<UIAlertView> tokenExpireAlertView_;
    // The call confirmation on show, and the address its call button opens.
    std::shared_ptr<UIAlertView> makeCallAlertView_;
    std::shared_ptr<ActivityShareGuideViewController> activityShareGuide_;
    std::string makeCallURL_;
    std::shared_ptr<QVVersion> curVersion_;

    // Set when the post-login step starts, cleared by the logout: the step runs once per
    // sign-in, however often the login flag is set.
    bool signInStepStarted_ = false;
    KVOController counters_;
};

}  // namespace quelto
