// The main screen's startup tasks: the runner at the end of the post-login step and the screens
// that launch routes open (a post, a group, a user's home page, the recommended accounts).

#include <array>
#include <string_view>

#include "account/BindAccountViewController.h"
#include "account/CPasswordViewController.h"
#include "account/PDataViewController.h"
#include "chat/ChatsViewController.h"
#include "chat/ConversationViewController.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "discover/QVDiscoversManager.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "groups/QVGroup.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "people/QVSelfManager.h"
#include "people/RecommandOfficeAccountViewController.h"
#include "profile/FriendsHomePageCell.h"
#include "profile/FriendsHomePageViewController.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "home/HomePageViewController.h"
#include "settings/SettingViewController.h"
#include "shell/LaunchRoute.h"
#include "shell/StartupTask.h"
#include "shell/ViewController.h"
#include "ui/UINavigationController.h"

namespace quelto {

void ViewController::runStartupTask() {
    GlobalData& global = GlobalData::sharedInstance();
    const std::uint64_t task = global.starupTask;
    switch (task) {
        case StartupTask::kChats:
            showChatsView(1, false);
            openStartupChat();
            break;
        case StartupTask::kFriendInvite:
        case StartupTask::kFriendApprove:
            showConfigurationView(3);
            openFriendList();
            break;
        case StartupTask::kUserHomePage:
            showHomePageView(0);
            goFriendHomePage(global.startupUserUUID.value_or(""));
            break;
        case StartupTask::kActivityAlerts:
            showChatsView(1, false);
            openActivityAlerts();
            break;
        case StartupTask::kPost:
            thirdPartyAppTask(global.startupPublishAtom);
            break;
        case StartupTask::kGroup:
            showHomePageView(0);
            // A push alert names no group: without one from a route there is nothing to open.
            if (global.startupGroup) {
                thirdPartyAppGroupTask(global.startupGroup);
            } else {
                refreshHomePage();
            }
            break;
        case StartupTask::kFollowAccounts:
            showHomePageView(0);
            followAccount();
            break;
        case StartupTask::kProfileEditor:
        case StartupTask::kChangePassword:
        case StartupTask::kBindAccounts:
        case StartupTask::kSettings:
            openOwnScreen(task);
            break;
        default:
            showHomePageView(0);
            refreshHomePage();
            break;
    }
    // A task runs once, at the end of the sign-in it waited for.
    if (task >= StartupTask::kChats && task <= StartupTask::kSettings) {
        global.starupTask = StartupTask::kNone;
    }
    checkUpdate();
}

// The messages tab's activity-alerts row opens the list.
void ViewController::openActivityAlerts() {
    if (ChatsViewController* chats = chatsViewController()) {
        chats->activityAction();
    }
}

void ViewController::openStartupChat() {
    GlobalData& global = GlobalData::sharedInstance();
    if (const std::optional<std::int64_t> userID = std::exchange(global.startupChatUserID, std::nullopt)) {
        NotificationCenter::defaultCenter().post(kConversationMessage, ConversationViewController::chatWithUser(*userID));
    }
}

namespace {

// The own screens the routes open, by route id and startup task; the first is the fallback.
struct OwnScreen {
    std::string_view routeID;
    std::uint64_t task;
    std::shared_ptr<UIViewController> (*make)();
};

template <class Screen>
std::shared_ptr<UIViewController> makeOwnScreen() {
    return std::make_shared<Screen>();
}

constexpr std::array<OwnScreen, 4> kOwnScreens = {{
    {LaunchRoute::kMeProfile, StartupTask::kProfileEditor, makeOwnScreen<PDataViewController>},
    {LaunchRoute::kMePassword, StartupTask::kChangePassword, makeOwnScreen<CPasswordViewController>},
    {LaunchRoute::kMeBinding, StartupTask::kBindAccounts, makeOwnScreen<BindAccountViewController>},
    {LaunchRoute::kMeSettings, StartupTask::kSettings, makeOwnScreen<SettingViewController>},
}};

}  // namespace

std::uint64_t ViewController::ownScreenTask(const std::string& screen) {
    for (const OwnScreen& own : kOwnScreens) {
        if (own.routeID == screen) {
            return own.task;
        }
    }
    return kOwnScreens.front().task;
}

void ViewController::openOwnScreen(std::uint64_t task) {
    popToSelfViewController(false);
    const OwnScreen* own = &kOwnScreens.front();
    for (const OwnScreen& candidate : kOwnScreens) {
        if (candidate.task == task) {
            own = &candidate;
        }
    }
    std::shared_ptr<UIViewController> screen = own->make();
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(screen), false);
    }
}

void ViewController::thirdPartyAppTask(const std::shared_ptr<QVPublishAtom>& post) {
    if (!post) {
        return;
    }
    popToSelfViewController(false);
    showHomePageView(0);
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    showWaittingView();
    // A request of a sign-in that a logout ended completes as cancelled, without its answer, so
    // none opens a page of the previous sign-in.
    QVDiscoversManager::sharedInstance().updatePublishAtom(
        post, GlobalData::sharedInstance().user(),
        [weak = weakSelf()](const std::shared_ptr<QVPublishAtom>& fetched) {
            if (auto self = weak.lock()) {
                self->openFetchedPost(fetched);
            }
        },
        [weak = weakSelf()](std::int32_t code, const std::shared_ptr<QVPublishAtom>& answer) {
            if (auto self = weak.lock()) {
                self->postFetchFailed(code, answer);
            }
        });
}

void ViewController::openFetchedPost(const std::shared_ptr<QVPublishAtom>& fetched) {
    hideWaittingView();
    const std::shared_ptr<QVPublishAtom> post = QVPublishAtomManger::sharedInstance().getPublishAtom(fetched);
    if (!post) {
        return;
    }
    if (post->isActivity()) {
        QVPostNavigation::pushActivityDetail(navigationController(), post);
    } else {
        QVPostNavigation::pushPostDetail(navigationController(), post, {});
    }
}

void ViewController::postFetchFailed(std::int32_t code, const std::shared_ptr<QVPublishAtom>& answer) {
    hideWaittingView();
    // A post the user may not see leads to its author; an answer without one has nobody to show.
    if (code == kPostNotVisibleCode && answer && answer->author) {
        QVPostNavigation::pushUserHomePage(navigationController(), answer->author);
        return;
    }
    constexpr std::int32_t kNotFound = 404;
    QVUtils::showAlert(std::nullopt, NSLocalizedString(code == kNotFound ? "PUBLIC_NO_EXIST" : "PUBLIC_GET_DETAIL_FAIL"));
}

void ViewController::thirdPartyAppGroupTask(const std::shared_ptr<QVGroup>& group) {
    if (!group) {
        return;
    }
    popToSelfViewController(false);
    pushGroupDetail(group);
}

// A link names the group by its id alone; the page asks the service for the rest.
void ViewController::pushGroupDetail(const std::shared_ptr<QVGroup>& group) {
    RuvuGroupDetailViewController::openSeenGroup(navigationController(), *group);
}

void ViewController::goFriendHomePageAction(const Notification& notification) {
    if (const auto* userID = notification.objectAs<std::string>()) {
        goFriendHomePage(*userID);
    }
}

void ViewController::goFriendHomePage(const std::string& userIDText) {
    popToSelfViewController(false);
    const auto fetched = [weak = weakSelf()](bool success, const std::shared_ptr<QVUser>& user) {
        if (auto self = weak.lock()) {
            self->userFetched(success, user);
        }
    };
    if (LaunchRoute::isShortUserID(userIDText)) {
        QVSelfManager::sharedInstance().sendGetProfileCommandToServerByUUID(
            userIDText, [fetched](bool success, std::shared_ptr<QVUser> user) { fetched(success, user); });
        return;
    }
    // The text comes from outside (a route, a QR code): only a real id is asked for.
    const std::optional<std::int64_t> id = LaunchRoute::positiveID(userIDText);
    if (!id) {
        debugLog("not a user id; no home page to open");
        userFetched(false, nullptr);
        return;
    }
    auto user = std::make_shared<QVUser>();
    user->id = *id;
    QVSelfManager::sharedInstance().sendGetUserProfileCommandToServer(
        user, [fetched, user](bool success) { fetched(success, user); });
}

void ViewController::userFetched(bool success, const std::shared_ptr<QVUser>& user) {
    if (!success || !user) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("MY_PAGE_QRCODE_GET_DETAIL_FAILED"));
        return;
    }
    QVPostNavigation::pushUserHomePage(navigationController(), user);
}

void ViewController::refreshHomePage() {
    logFunctionAndLine();
    if (HomePageViewController* home = homePageViewController()) {
        home->triggerPullToRefresh();
    }
}

// As the Me tab's friends entry does, with its usage event.
void ViewController::openFriendList() {
    if (FriendsHomePageViewController* me = meViewController()) {
        me->profileChooseAction(FriendsHomePageCell::kFriends);
    }
}

// The bulk follow after a sign-up, in a container of its own over the main screen.
void ViewController::followAccount() {
    auto container = std::make_shared<UINavigationController>(std::make_shared<RecommandOfficeAccountViewController>());
    container->setNavigationBarHidden(true, false);
    container->modalPresentationStyle = UIModalPresentationStyle::OverCurrentContext;
    container->modalTransitionStyle = UIModalTransitionStyle::CrossDissolve;
    presentViewController(std::move(container), true);
}

}  // namespace quelto
