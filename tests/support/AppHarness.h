#pragma once
// The app as a test drives it: a fresh world (temporary home, manual clock), the API pointed
// at a fake server, the network reachable, the process exit captured, and the real
// application delegate launched on it. The push registration answers only when the test
// delivers a token or a failure (RemoteNotifications); push clients are fakes (push()).

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "shell/AppDelegate.h"
#include "support/FakePushClient.h"
#include "support/FakeServer.h"
#include "support/TestWorld.h"
#include "ui/TerminalScreen.h"

namespace quelto {
class ViewController;
class UIViewController;
}  // namespace quelto

namespace quelto::testing {

class AppHarness {
public:
    // The version check's answer when a test sets none: no newer version.
    static constexpr const char* kNoNewVersion = R"({"meta": {"code": 200}})";

    AppHarness();
    ~AppHarness();

    TestWorld& world() { return world_; }
    FakeServer& server() { return server_; }
    FakePushService& push() { return push_; }

    // A signed-in state in the preferences, as a previous run leaves it; by default with a
    // token refreshed just now, so the start-up does not refresh it.
    enum class TokenRefresh { NotDue, Due };
    void saveSignIn(std::int64_t userID, const std::string& accessToken,
                    TokenRefresh refresh = TokenRefresh::NotDue);

    void launch(const AppDelegate::LaunchOptions& options = {});
    AppDelegate& app() { return *app_; }
    ViewController& mainScreen();
    // The screen on top: the presented one, else the navigation stack's top.
    UIViewController* topScreen();

    // The post-login step has finished (after the pending work ran).
    bool runUntilStarted();
    bool runUntil(const std::function<bool()>& done) { return world_.runUntil(done); }

    // The screen as the run command prints it, and one of its command lines run on it (what
    // the command prints goes to `terminalOutput`).
    std::string screenOutline();
    void command(const std::string& line);
    std::string terminalOutput() const { return terminalOutput_.str(); }

    // The status the app asked to exit with, if it did.
    const std::optional<int>& exitStatus() const { return *exitStatus_; }

private:
    TestWorld world_;
    FakeServer server_;
    FakePushService push_;
    std::shared_ptr<std::optional<int>> exitStatus_ = std::make_shared<std::optional<int>>();
    std::unique_ptr<AppDelegate> app_;
    std::ostringstream terminalOutput_;
    std::unique_ptr<TerminalScreen> terminal_;
};

}  // namespace quelto::testing
