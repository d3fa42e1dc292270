/*
 * Starts the services one after another at launch, then turns outside events into immediate action
 * or into state kept in GlobalData. An opened address goes through LaunchRoute::parse(); with
 * someone signed in it is acted on at once, otherwise it is stored as the startup task, a single
 * slot that a later route or push alert overwrites. Device tokens, registration failures and long
 * absences in the background end in QVChatsManager's registerTokenToGeTui(), called only while
 * signed in. The platform's token handlers hold a raw pointer to the delegate, so the constructor
 * installs them and the destructor removes them.
 */
#include "shell/AppDelegate.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "BaseUI-Kit/QVColors.h"
#include "chat/ConversationViewController.h"
#include "chat/QVChatsManager.h"
#include "core/AnalyticsManager.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "groups/QVGroup.h"
#include "foundation/AppContext.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVLocationManager.h"
#include "services/CrashReporter.h"
#include "services/ImageCache.h"
#include "services/ImageDownloader.h"
#include "services/MapService.h"
#include "services/Reachability.h"
#include "services/PushClient.h"
#include "services/RemoteNotifications.h"
#include "services/SocialShareService.h"
#include "services/UIApplication.h"
#include "services/WebImageManager.h"
#include "services/WebPageFetcher.h"
#include "shell/LaunchRoute.h"
#include "shell/StartupTask.h"
#include "shell/ViewController.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

namespace quelto {

namespace {

constexpr int kImageDownloads = 2;
constexpr std::size_t kImageMemoryCost = 10485760;
constexpr int kWechatMessageType = 0;

// Enough of a token or payload to tell two apart in the log, never the whole.
std::string masked(const std::string& text) {
    // A text of four characters or fewer would be shown whole by the prefix, so it becomes
    // asterisks instead: "abcd" gives "****", "abcdef" gives "abcd...".
    constexpr std::size_t kShown = 4;
    return text.size() <= kShown ? std::string(text.size(), '*') : text.substr(0, kShown) + "...";
}

// The loc-key of a payload's "aps" alert, the one part of a payload worth logging.
std::string alertKind(const nlohmann::json& userInfo) {
    // The payload is const, and operator[] on a const json object requires the key to exist, so
    // each level is tested with contains() before it is indexed.
    const nlohmann::json* aps = userInfo.is_object() && userInfo.contains("aps") ? &userInfo["aps"] : nullptr;
    if (!aps || !aps->is_object() || !aps->contains("alert") || !(*aps)["alert"].is_object()) {
        return "none";
    }
    const nlohmann::json& alert = (*aps)["alert"];
    // A loc-key that is not a string also gives "none", because get<std::string>() would throw on
    // it.
    return alert.contains("loc-key") && alert["loc-key"].is_string() ? alert["loc-key"].get<std::string>() : "none";
}

}  // namespace

// The window exists from here on but has no root controller until makeRootNavigation(). The
// handlers are set this early so that they are in place before registerRemoteNotification() asks
// for a token.
AppDelegate::AppDelegate() : window_(std::make_shared<UIWindow>(UIScreen::mainScreen().bounds())) {
    RemoteNotifications::sharedInstance().setHandlers(
        [this](const std::vector<std::uint8_t>& token) {
            applicationDidRegisterForRemoteNotificationsWithDeviceToken(token);
        },
        [this](const std::string& error) { applicationDidFailToRegisterForRemoteNotificationsWithError(error); });
}

// The shared RemoteNotifications object keeps the lambdas that captured this, so empty handlers
// replace them before the delegate goes away.
AppDelegate::~AppDelegate() { RemoteNotifications::sharedInstance().setHandlers({}, {}); }

// Takes the bottom of the stack, so the main screen is found even with other screens pushed above
// it. Null before makeRootNavigation(), or when the bottom controller is of another type.
ViewController* AppDelegate::mainScreen() const {
    return nav_ && !nav_->viewControllers().empty() ? dynamic_cast<ViewController*>(nav_->viewControllers().front().get())
                                                    : nullptr;
}

// The order matters in places: launch options are recorded before makeRootNavigation(), so the
// startup task is already in GlobalData when the main screen is created, and setupBarAppearance()
// needs the nav_ made just before it. The result is true whatever the launch options held.
bool AppDelegate::applicationDidFinishLaunchingWithOptions(const LaunchOptions& options) {
    CrashReporter::sharedInstance().start(AppSettings::sharedInstance().serviceKeys.crashReportKey);
    waitForFirstReachabilityStatus();
    restoreSignIn();
    handOffLaunchOptions(options);
    limitImageDownloader();
    makeRootNavigation();
    setupBarAppearance();
    UIApplication::sharedApplication().setStatusBarStyle(UIStatusBarStyle::LightContent);
    registerRemoteNotification();
    configureSocialShare();
    configurePushService();
    QVLocationManager::sharedInstance().startBaiduMap();
    startAnalyticsOnProduction();
    return true;
}

void AppDelegate::waitForFirstReachabilityStatus() {
    // Shared with the handler, which stays installed after this method returns: a status that
    // arrives after the wait has run out still writes to a living flag, not to a dead local.
    auto waiting = std::make_shared<bool>(true);
    Reachability& reachability = Reachability::sharedInstance();
    // Set before monitoring starts, so that the first status cannot slip by unseen. The wait below
    // keeps the main run loop turning while it lasts.
    reachability.setStatusChangeHandler([waiting](Reachability::Status) { *waiting = false; });
    reachability.startMonitoring();
    // Bounded, so a monitor that never answers cannot hold the launch.
    if (!AppContext::current().mainRunLoop().runUntil([waiting] { return !*waiting; }, kReachabilityWait)) {
        debugLog("no reachability status yet; launching anyway");
    }
}

void AppDelegate::restoreSignIn() { GlobalData::sharedInstance().readCurrentUserInformation(); }

// Parses the address itself instead of calling handleStartupFromURL(), which would broadcast for a
// restored sign-in at a time when the main screen does not exist yet. If both options are present,
// the notification comes second, and a known alert replaces the task number the address left.
void AppDelegate::handOffLaunchOptions(const LaunchOptions& options) {
    // A launch route always waits for the post-login step, also when a sign-in was restored.
    if (options.url) {
        if (const std::optional<LaunchRoute> route = LaunchRoute::parse(*options.url)) {
            recordStartupTask(*route);
        }
    }
    if (options.remoteNotification) {
        debugLog("launched from a notification: ", alertKind(*options.remoteNotification));
        recordNotificationTask(*options.remoteNotification);
    }
}

// False only when the address does not parse, which lets applicationOpenURL() offer it to the
// share service.
bool AppDelegate::handleStartupFromURL(const std::string& url) {
    const std::optional<LaunchRoute> route = LaunchRoute::parse(url);
    if (!route) {
        return false;
    }
    if (GlobalData::sharedInstance().logined.get()) {
        ViewController* main = mainScreen();
        // A Me route has no broadcast; its screen is opened by a direct call, and
        // postRouteBroadcast() below then does nothing for it.
        if (route->kind == LaunchRoute::Kind::Me && main) {
            main->openOwnScreen(ViewController::ownScreenTask(route->idText));
        }
        postRouteBroadcast(*route);
    } else {
        recordStartupTask(*route);
    }
    return true;
}

// Stores the task number plus the one field that its kind needs. Fields set by an earlier route
// are not cleared, so a reader must go by starupTask to know which one counts. For
// "get/group?id=42" the task is kGroup and startupGroup is a new group with only its id, 42,
// filled in.
void AppDelegate::recordStartupTask(const LaunchRoute& route) {
    GlobalData& global = GlobalData::sharedInstance();
    switch (route.kind) {
        case LaunchRoute::Kind::Post:
            global.starupTask = StartupTask::kPost;
            global.startupPublishAtom = std::make_shared<QVPublishAtom>();
            global.startupPublishAtom->id = route.id;
            break;
        case LaunchRoute::Kind::Group:
            global.starupTask = StartupTask::kGroup;
            global.startupGroup = std::make_shared<QVGroup>();
            global.startupGroup->id = route.id;
            break;
        case LaunchRoute::Kind::User:
            global.starupTask = StartupTask::kUserHomePage;
            // The text and not the number: parse() fills idText for every user route, but sets id
            // only when the text was read as a number.
            global.startupUserUUID = route.idText;
            break;
        case LaunchRoute::Kind::Chat:
            global.starupTask = StartupTask::kChats;
            global.startupChatUserID = route.id;
            break;
        case LaunchRoute::Kind::Me:
            global.starupTask = ViewController::ownScreenTask(route.idText);
            break;
    }
    debugLog("startup task ", global.starupTask, " from a launch route");
}

// Posts and groups travel as new objects in which only the id is set here, so a receiver must not
// count on other fields being filled from the route.
void AppDelegate::postRouteBroadcast(const LaunchRoute& route) {
    const NotificationCenter& center = NotificationCenter::defaultCenter();
    switch (route.kind) {
        case LaunchRoute::Kind::Post: {
            auto post = std::make_shared<QVPublishAtom>();
            post->id = route.id;
            center.post(ViewController::kStartFromOtherAppMessage, std::move(post));
            break;
        }
        case LaunchRoute::Kind::Group: {
            auto group = std::make_shared<QVGroup>();
            group->id = route.id;
            center.post(ViewController::kStartFromOtherAppGroupMessage, std::move(group));
            break;
        }
        case LaunchRoute::Kind::User:
            // Sends the id's text, so that a short user id gets through as well as a numeric one.
            center.post(Notification{ViewController::kGoToFriendsHomePage, route.idText, nullptr, {}});
            break;
        case LaunchRoute::Kind::Chat:
            center.post(ViewController::kConversationMessage, ConversationViewController::chatWithUser(route.id));
            break;
        case LaunchRoute::Kind::Me:
            break;  // no broadcast: handleStartupFromURL opens it
    }
}

void AppDelegate::handleStartupFromNotification(const nlohmann::json& aps) {
    // An alert that selects no task leaves an earlier pending task in force.
    if (const std::optional<std::uint64_t> task = StartupTask::forNotification(aps)) {
        // Only the number: the objects an earlier route left stay as they were.
        GlobalData::sharedInstance().starupTask = *task;
        debugLog("startup task ", *task, " from a push alert");
    }
}

void AppDelegate::recordNotificationTask(const nlohmann::json& userInfo) {
    if (userInfo.is_object() && userInfo.contains("aps")) {
        handleStartupFromNotification(userInfo["aps"]);
    }
}

// Runs before makeRootNavigation(), so the limits and the extra CA file are in place by the time
// the root screen can ask for a picture.
void AppDelegate::limitImageDownloader() {
    WebImageManager& images = WebImageManager::sharedInstance();
    images.imageDownloader().setMaxConcurrentDownloads(kImageDownloads);
    // Pictures come from the API's own server too (the sample service), so its CA is trusted.
    images.imageDownloader().setExtraCAFile(AppSettings::sharedInstance().extraCAFile);
    images.imageCache().setMaxMemoryCost(kImageMemoryCost);
    // So are the pages of the in-app browser.
    WebPageFetcher::sharedInstance().setExtraCAFile(AppSettings::sharedInstance().extraCAFile);
}

void AppDelegate::makeRootNavigation() {
    // The first value nav_ gets; until this line mainScreen() returns null.
    nav_ = std::make_shared<UINavigationController>(std::make_shared<ViewController>());
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
}

void AppDelegate::setupBarAppearance() {
    // Dereferences nav_ without a test, so this method may only run after makeRootNavigation().
    UINavigationBar& bar = nav_->navigationBar();
    bar.setBarTintColor(QVColors::kAppGreen);
    bar.setTintColor(UIColor::whiteColor());
    TextAttributes title;
    title.foregroundColor = UIColor::whiteColor();
    bar.setTitleTextAttributes(title);
    bar.setTranslucent(false);
}

// The outcome comes back through the handlers from the constructor: a token to the didRegister
// method, an error to the didFail method.
void AppDelegate::registerRemoteNotification() {
    constexpr int kTypes = RemoteNotifications::kBadge | RemoteNotifications::kSound | RemoteNotifications::kAlert;
    RemoteNotifications& push = RemoteNotifications::sharedInstance();
    push.registerForRemoteNotifications();
    push.registerUserNotificationSettings(kTypes);
}

// Every key and address comes from AppSettings. What the share and login services send back
// arrives as an opened URL, which applicationOpenURL() hands to this same service.
void AppDelegate::configureSocialShare() {
    const AppSettings::ServiceKeys& keys = AppSettings::sharedInstance().serviceKeys;
    SocialShareService& share = SocialShareService::sharedInstance();
    share.setAppKey(keys.shareAppKey);
    share.openLog(true);
    share.hiddenNotInstallPlatforms(true);
    share.openSSOWithRedirectURL(keys.sinaRedirectURL);
    share.setWXAppId(keys.wechatAppID, keys.wechatAppSecret, keys.shareWebURL);
    share.setWXMessageType(kWechatMessageType);
    share.setQQWithAppId(keys.qqAppID, keys.qqAppKey, keys.shareWebURL);
    share.setSupportWebView(true);
}

void AppDelegate::configurePushService() {
    // Sets only the broker; the device token is registered later, by the token callbacks or on a
    // return to the foreground.
    PushService::sharedInstance().setBroker(AppSettings::sharedInstance().pushBroker);
}

void AppDelegate::startAnalyticsOnProduction() {
    if (AppSettings::sharedInstance().isProductionAPI()) {
        AnalyticsManager::sharedInstance().start();
    }
}

void AppDelegate::applicationWillResignActive() { MapService::sharedInstance().onPause(); }

void AppDelegate::applicationDidEnterBackground() {
    UIApplication::sharedApplication().setApplicationIconBadgeNumber(0);
    QVChatsManager::sharedInstance().cleanBadgeNumber();
    // Starting point for the interval that applicationWillEnterForeground() measures; each new
    // trip to the background overwrites it.
    appEnterBackgroundDate_ = AppContext::current().clock().now();
}

void AppDelegate::applicationWillEnterForeground() {
    // Comes before the early return below, so the badge is cleared after a short absence too.
    UIApplication::sharedApplication().setApplicationIconBadgeNumber(0);
    const Date now = AppContext::current().clock().now();
    // Never in the background counts as long ago.
    if (appEnterBackgroundDate_ && now - *appEnterBackgroundDate_ < kPushRestartInterval) {
        debugLog("push client needs no restart");
        return;
    }
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    // The client is stopped whether or not anyone is signed in, but registered again only for a
    // signed-in user; after a long absence while signed out it stays stopped.
    chats.stopGeTui();
    GlobalData& global = GlobalData::sharedInstance();
    if (global.logined.get()) {
        // Without a known device token an empty one is registered, just as the registration
        // failure callback does.
        chats.registerTokenToGeTui(global.deviceToken().value_or(""));
    }
    debugLog("push client restarted");
}

void AppDelegate::applicationDidBecomeActive() {
    MapService::sharedInstance().onResume();
    const std::shared_ptr<QVUser> user = GlobalData::sharedInstance().user();
    // An unset preference counts as not closed, so only an explicit true keeps the location from
    // being uploaded.
    if (!user->autoLocationClose.value_or(false)) {
        QVLocationManager::sharedInstance().getAndUploadLocation();
    }
}

bool AppDelegate::applicationOpenURL(const std::string& url, const std::string& /*sourceApplication*/) {
    // Anything not of the app's own routes is a return from the share or login services.
    return handleStartupFromURL(url) || SocialShareService::sharedInstance().handleOpenURL(url);
}

// Spaces go first, then the brackets at both ends are cut: "<abcd 1234>" becomes "<abcd1234>",
// whose first digit is at 1 and last at 8, giving 8 - 1 + 1 = 8 characters. With nothing but
// brackets or spaces the early return avoids substr() with npos, which would throw.
std::string AppDelegate::deviceTokenText(const std::string& description) {
    std::string text = description;
    std::erase(text, ' ');
    const std::size_t first = text.find_first_not_of("<>");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of("<>") - first + 1);
}

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    const std::vector<std::uint8_t>& deviceToken) {
    const std::string token = deviceTokenText(RemoteNotifications::description(deviceToken));
    debugLog("deviceToken:", masked(token));
    GlobalData& global = GlobalData::sharedInstance();
    // Kept in every case. Before sign-in or before the startup step has finished, the token is
    // neither saved nor registered here; it waits in GlobalData, where
    // applicationWillEnterForeground() can pick it up.
    global.setDeviceToken(token);
    if (global.logined.get() && global.startupInitialFinish()) {
        global.saveCurrentUserInformation();
        QVChatsManager::sharedInstance().registerTokenToGeTui(token);
    }
}

// Registers with an empty token and leaves the device token held in GlobalData as it was.
void AppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
    debugLog("register notification failed -- ", error);
    GlobalData& global = GlobalData::sharedInstance();
    if (global.logined.get() && global.startupInitialFinish()) {
        QVChatsManager::sharedInstance().registerTokenToGeTui("");
    }
}

// Only clears the badge and the local notifications; unlike the fetch variant below it records no
// startup task.
void AppDelegate::applicationDidReceiveRemoteNotification(const nlohmann::json& userInfo) {
    UIApplication& application = UIApplication::sharedApplication();
    application.cancelAllLocalNotifications();
    application.setApplicationIconBadgeNumber(0);
    debugLog("[APN] ", alertKind(userInfo));
}

// Records the task even while someone is signed in, whereas an opened address is then acted on at
// once.
void AppDelegate::applicationDidReceiveRemoteNotificationFetchCompletionHandler(const nlohmann::json& userInfo) {
    UIApplication& application = UIApplication::sharedApplication();
    application.cancelAllLocalNotifications();
    application.setApplicationIconBadgeNumber(0);
    // Its screen opens at the end of the next post-login step.
    recordNotificationTask(userInfo);
    debugLog("--receive remote notification : ", alertKind(userInfo));
}

}  // namespace quelto
