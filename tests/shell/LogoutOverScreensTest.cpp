// A logout that comes while a screen is presented over the main stack, as a person meets it:
// the picture browser opened from the Me tab's avatar when the token expires.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVRedPointBtn.h"
#include "account/AccountViewController.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "editors/PostBlogViewController.h"
#include "editors/QVPostEditors.h"
#include "foundation/NotificationCenter.h"
#include "media/PBPhotoBrowser.h"
#include "profile/FriendsHomePageViewController.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "ui/TouchScreen.h"
#include "ui/UIAlertView.h"
#include "ui/UINavigationController.h"
#include "ui/UITextView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

constexpr std::int64_t kSignedInUser = 42;

TEST(LogoutOverScreensTest, ALogoutClosesThePictureBrowserAndTheNextPresentationShows) {
    testing::AppHarness harness;
    const nlohmann::json profile = {{"id", kSignedInUser}, {"nickname", "林小雨"}, {"icon_url", "https://img.example/me.png"}};
    // The route is set before launch because the saved sign-in holds just an id and a token; the
    // picture's address reaches the user through this answer.
    harness.server().route("GET", "/account/user/profile/",
                           testing::FakeResponse::json(nlohmann::json{{"meta", {{"code", 200}}}, {"data", profile}}.dump()));
    harness.saveSignIn(kSignedInUser, "token-1");
    harness.launch();
    ASSERT_TRUE(harness.runUntilStarted());
    ViewController& main = harness.mainScreen();
    main.tabItem(ViewController::kSetTabTag)->tap();
    FriendsHomePageViewController* me = main.meViewController();
    ASSERT_TRUE(me);
    // The tab can stand before the profile answer is in, so the test waits until the signed-in
    // user has a picture address before it touches the avatar.
    ASSERT_TRUE(harness.runUntil([&] { return GlobalData::sharedInstance().user()->icon_url.has_value(); }));
    // The one-time guide lies over the tab and would take the touch meant for the avatar, so it is
    // tapped away first.
    if (me->guideView()) {
        static_cast<UITapGestureRecognizer&>(*me->guideView()->gestureRecognizers().front()).tap();
    }
    UINavigationController& stack = *harness.app().nav();

    const UIView& avatar = *me->avatarView();
    const CGSize size = avatar.bounds().size;
    // A null target view converts the avatar's centre to window coordinates, so the tap goes
    // through hit testing like a finger's and would miss if anything covered the avatar.
    TouchScreen::current().tap(avatar.convertPointToView(CGPointMake(size.width / 2, size.height / 2), nullptr));
    // Time moves on the test's own clock: half a second passes first, then the pump runs whatever
    // came due in it.
    harness.world().clock().advance(std::chrono::milliseconds(500));
    harness.world().loop().pump();
    // The browser is presented inside a navigation controller of its own, so the wrapper is
    // checked first and the browser is looked for on top of it.
    auto* browsing = dynamic_cast<UINavigationController*>(stack.presentedViewController());
    ASSERT_NE(browsing, nullptr) << "the avatar opened the browser";
    ASSERT_NE(dynamic_cast<PBPhotoBrowser*>(browsing->topViewController()), nullptr);

    NotificationCenter::defaultCenter().post(NetWorkCore::kTokenExpireMessage);
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    // Posting the notification puts the alert up at once, without a pump; the logout follows from
    // answering it.
    UIAlertView::visibleAlerts().front()->tapButtonAtIndex(0);
    harness.world().loop().pump();
    EXPECT_FALSE(GlobalData::sharedInstance().logined.get());
    EXPECT_EQ(stack.presentedViewController(), nullptr) << "the browser went with the user";
    ASSERT_FALSE(stack.viewControllers().empty());
    EXPECT_NE(dynamic_cast<AccountViewController*>(stack.viewControllers().back().get()), nullptr);

    // A controller that still presents something can't present another, so a second presentation
    // succeeding shows that the logout really freed the stack.
    auto next = std::make_shared<UIViewController>();
    stack.presentViewController(next, false);
    EXPECT_EQ(stack.presentedViewController(), next.get());
}

// A logout while an editor asks whether to keep its draft: the question goes with the editor,
// and the login screen stands alone.
TEST(LogoutOverScreensTest, ALogoutTakesTheEditorsDraftQuestionWithIt) {
    testing::AppHarness harness;
    harness.saveSignIn(kSignedInUser, "token-1");
    harness.launch();
    ASSERT_TRUE(harness.runUntilStarted());
    UINavigationController& stack = *harness.app().nav();
    QVPostEditors::pushBlogEditor(stack, PostBlogViewController::kMainFlowPost, nullptr);
    harness.world().loop().pump();
    auto* editor = dynamic_cast<PostBlogViewController*>(stack.topViewController());
    ASSERT_NE(editor, nullptr);
    // With text in the editor, "back" raises the draft question instead of leaving. The editor
    // pointer is used just up to the logout, which takes the editor off the stack.
    editor->inputTextView()->setText("周末去爬山");
    harness.command("back");
    ASSERT_NE(editor->saveDraftAlert(), nullptr) << "the draft question shows";

    NotificationCenter::defaultCenter().post(NetWorkCore::kTokenExpireMessage);
    const auto alerts = UIAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    // The last alert is the newer one, about the token. The draft question is left unanswered on
    // purpose, so it can disappear only through the logout.
    alerts.back()->tapButtonAtIndex(0);
    harness.world().loop().pump();
    EXPECT_FALSE(GlobalData::sharedInstance().logined.get());
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty()) << "no question over the login screen";
    EXPECT_NE(dynamic_cast<AccountViewController*>(stack.viewControllers().back().get()), nullptr);
}

}  // namespace
}  // namespace quelto
