/*
 * Builds the world a test runs the app in and drives it from outside. The constructor points the
 * API at the fake server and captures the exit; a test then saves a sign-in if it needs one,
 * launches, and runs the loop until the app has got far enough. The accessors for the app's
 * screens need launch() first.
 */
#include "support/AppHarness.h"

#include "account/QVToken.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "people/QVUser.h"
#include "services/Reachability.h"
#include "services/UIApplication.h"
#include "shell/ViewController.h"
#include "support/RestTest.h"
#include "ui/ScreenOutline.h"
#include "ui/UINavigationController.h"
#include "ui/UIWindow.h"

namespace quelto::testing {

AppHarness::AppHarness() {
    useApiServer(server_);
    server_.route("POST", "/setting/version/update/", FakeResponse::json(kNoNewVersion));
    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    // The terminator holds its own share of the status, so the pointer stays valid even if it is
    // called after the harness is gone.
    UIApplication::sharedApplication().setTerminator([status = exitStatus_](int code) { *status = code; });
}

AppHarness::~AppHarness() {
    // The terminal screen was built on the app's key window, so it goes before the app does.
    terminal_.reset();
    app_.reset();
}

void AppHarness::saveSignIn(std::int64_t userID, const std::string& accessToken,
                            TokenRefresh refresh) {
    GlobalData& global = GlobalData::sharedInstance();
    auto user = std::make_shared<QVUser>();
    user->id = userID;
    user->phone_account = "13800138000";
    global.setUser(user);
    auto token = std::make_shared<QVToken>();
    token->access_token = accessToken;
    token->token_type = "Bearer";
    // A token that is not due gets 2,592,000 seconds (30 days) counted from the world's manual
    // clock; otherwise both fields keep their defaults.
    if (refresh == TokenRefresh::NotDue) {
        token->expires_in = 30 * 24 * 3600;
        token->token_refresh_time = IOS8601::toIOS8601String(world_.clock().now());
    }
    global.setToken(token);
    global.logined.set(true);
    // Writes out the user, token and login flag set above, so it has to come last.
    global.saveCurrentUserInformation();
}

void AppHarness::launch(const AppDelegate::LaunchOptions& options) {
    app_ = std::make_unique<AppDelegate>();
    app_->applicationDidFinishLaunchingWithOptions(options);
}

ViewController& AppHarness::mainScreen() { return *app_->mainScreen(); }

UIViewController* AppHarness::topScreen() {
    UINavigationController* nav = app_->nav().get();
    if (UIViewController* presented = nav->presentedViewController()) {
        return presented;
    }
    return nav->topViewController();
}

bool AppHarness::runUntilStarted() {
    return world_.runUntil([] { return GlobalData::sharedInstance().startupInitialFinish(); });
}

std::string AppHarness::screenOutline() {
    // Pending work runs first, so the outline shows its effects.
    world_.loop().pump();
    return ScreenOutline::of(*UIWindow::keyWindow()).text();
}

void AppHarness::command(const std::string& line) {
    // Made on the first command, once a key window exists, and kept for later ones, so the output
    // of all commands gathers in one stream.
    if (!terminal_) {
        terminal_ = std::make_unique<TerminalScreen>(*UIWindow::keyWindow(), terminalOutput_, [] {});
    }
    terminal_->perform(line);
    world_.loop().pump();
}

}  // namespace quelto::testing
