// What cards ask of the main screen: a web page in the in-app browser, a phone call after the
// user confirms it.

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseCard.h"
#include "core/QVUtils.h"
#include "foundation/NotificationCenter.h"
#include "services/UIApplication.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "ui/UIAlertView.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationController.h"
#include "ui/WebBrowserViewController.h"

namespace quelto {
namespace {

using testing::AppHarness;

// Starts each test with a signed-in app whose top screen is in a navigation stack, which opening
// the browser depends on.
class CardRequestsTest : public ::testing::Test {
protected:
    CardRequestsTest() {
        harness.saveSignIn(42, "token-1");
        harness.launch();
        harness.world().loop().pump();
    }

    // Sends what a card would send. The object's type is part of the message: addresses and
    // numbers are std::string, and the tests pass other types to see them ignored. The loop runs
    // before returning, so a new screen or alert is already there.
    void post(const char* name, std::any object) {
        NotificationCenter::defaultCenter().post(
            Notification{name, std::move(object), nullptr, {}});
        harness.world().loop().pump();
    }

    // Null when the top screen is something else, so it also serves to ask whether the browser is
    // open.
    WebBrowserViewController* browser() {
        return dynamic_cast<WebBrowserViewController*>(harness.topScreen());
    }

    // Picks out the call questions by their two buttons, the second labelled GLOBAL_CALL, so
    // another alert on show doesn't disturb the counts.
    std::vector<std::shared_ptr<UIAlertView>> callAlerts() const {
        std::vector<std::shared_ptr<UIAlertView>> found;
        for (const auto& alert : UIAlertView::visibleAlerts()) {
            if (alert->numberOfButtons() == 2 && alert->buttonTitleAtIndex(1) == "GLOBAL_CALL") {
                found.push_back(alert);
            }
        }
        return found;
    }

    AppHarness harness;
};

TEST_F(CardRequestsTest, AWebAddressOpensInTheBrowserOnTheTopScreensStack) {
    // Remembered before the message is sent, to prove that the browser joins this screen's stack
    // and isn't presented apart from it.
    UIViewController* before = harness.topScreen();
    post(QVBaseCard::kBrowserURLMessage, std::string("https://quelto.example/活动?id=1"));
    ASSERT_NE(browser(), nullptr);
    // The address keeps its Chinese characters as they were sent; they are not percent-encoded on
    // the way.
    EXPECT_EQ(browser()->URL(), "https://quelto.example/活动?id=1");
    EXPECT_FALSE(browser()->showsActionButton());
    EXPECT_EQ(browser()->tintColor(), UIColor::whiteColor());
    EXPECT_EQ(browser()->barTintColor(), UIColor::fromRGB(46, 183, 144));
    ASSERT_NE(browser()->navigationController(), nullptr);
    EXPECT_EQ(browser()->navigationController(), before->navigationController());
    EXPECT_EQ(browser()->navigationController()->navigationBar().barTintColor(),
              UIColor::fromRGB(46, 183, 144));
    EXPECT_FALSE(browser()->navigationController()->isNavigationBarHidden());
}

TEST_F(CardRequestsTest, OnlyHttpAndHttpsAddressesOpen) {
    UIViewController* before = harness.topScreen();
    // Besides other schemes, the list holds an address without a host, one with a space in it and
    // an empty one: an http or https start alone isn't enough.
    for (const char* url :
         {"javascript:alert(document.cookie)", "file:///etc/passwd", "tavrino://publish/1",
          "ftp://quelto.cn/x", "http://", "https://quelto.cn/a b", ""}) {
        SCOPED_TRACE(url);
        post(QVBaseCard::kBrowserURLMessage, std::string(url));
        EXPECT_EQ(harness.topScreen(), before);
    }
    // An object that isn't a string, or no object at all, is ignored just like a refused address.
    post(QVBaseCard::kBrowserURLMessage, std::any(42));
    post(QVBaseCard::kBrowserURLMessage, std::any());
    EXPECT_EQ(harness.topScreen(), before);
    // The scheme is matched without regard to case. Opening one at the end also shows that the
    // refusals above weren't due to messages going unheard.
    post(QVBaseCard::kBrowserURLMessage, std::string("HTTP://Quelto.cn"));
    EXPECT_NE(browser(), nullptr);
}

TEST(CardRequestsWithoutStackTest, ATopScreenOutsideANavigationStackOpensNoBrowser) {
    AppHarness harness;
    harness.launch();  // signed out on the first run: the introduction is presented on top
    harness.world().loop().pump();
    UIViewController* before = harness.topScreen();
    // The test means something only if the top screen really has no stack, so that is made sure of
    // first.
    ASSERT_EQ(before->navigationController(), nullptr);
    NotificationCenter::defaultCenter().post(Notification{
        QVBaseCard::kBrowserURLMessage, std::string("https://quelto.cn"), nullptr, {}});
    harness.world().loop().pump();
    EXPECT_EQ(harness.topScreen(), before);
    EXPECT_EQ(harness.app().nav()->viewControllers().size(), 2u);  // the main and login screens
}

TEST_F(CardRequestsTest, ACallIsConfirmedAndDialsOnlyTheNumbersDigitsAndSigns) {
    // The digits, plus and hash are kept in order and the rest is dropped, even digits inside the
    // trailing text. So "+86 138-1234-5678" gives +8613812345678, "#9" gives #9, and "a=1&b=2"
    // adds 1 and 2: +8613812345678#912.
    const std::string shown = "+86 138-1234-5678 转 #9; javascript:x?a=1&b=2";
    post(QVBaseCard::kMakeCallMessage, shown);
    ASSERT_EQ(callAlerts().size(), 1u);
    const auto alert = callAlerts()[0];
    EXPECT_EQ(alert->title(), "");
    // The question shows the number exactly as the card gave it, while only the filtered form is
    // dialled.
    EXPECT_EQ(alert->message(), shown);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "GLOBAL_CANCEL");
    // Nothing may be dialled until the user confirms.
    EXPECT_TRUE(UIApplication::sharedApplication().openedURLs().empty());

    alert->tapButtonAtIndex(1);
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs(),
              (std::vector<std::string>{"tel://+8613812345678#912"}));
    EXPECT_TRUE(callAlerts().empty());

    post(QVBaseCard::kMakeCallMessage, std::string("10086"));
    callAlerts()[0]->tapButtonAtIndex(0);
    // Cancelling opens nothing, so the one address from the confirmed call is still the only one.
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs().size(), 1u);
}

TEST_F(CardRequestsTest, ANumberWithoutDigitsAsksNothingAndANewerNumberReplacesTheQuestion) {
    post(QVBaseCard::kMakeCallMessage, std::string("客服热线"));
    // Neither a text without digits nor a missing object leads to a question, since there would be
    // nothing to dial.
    post(QVBaseCard::kMakeCallMessage, std::any());
    EXPECT_TRUE(callAlerts().empty());

    post(QVBaseCard::kMakeCallMessage, std::string("10086"));
    post(QVBaseCard::kMakeCallMessage, std::string("10010"));
    // The second number takes the place of the first question; two stacked alerts could have the
    // user confirm a number that is no longer meant.
    ASSERT_EQ(callAlerts().size(), 1u);
    EXPECT_EQ(callAlerts()[0]->message(), "10010");
    callAlerts()[0]->tapButtonAtIndex(1);
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs(),
              (std::vector<std::string>{"tel://10010"}));
}

TEST(TelephoneURLTest, OnlyDigitsPlusStarAndHashReachTheAddress) {
    // Plus, star and hash are kept wherever they stand, but at least one ASCII digit is needed:
    // "*21#" passes whole, "#*+" gives no address. From "10086/../../x?y=z" only 10086 is left, so
    // no path or query reaches the address.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"13812345678", "tel://13812345678"},
        {"+86 (10) 8888-6666", "tel://+861088886666"},
        {"*21#", "tel://*21#"},
        {"10086/../../x?y=z", "tel://10086"},
        {"１２３４５", std::nullopt},  // full-width digits are not dialled
        {"#*+", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [number, url] : cases) {
        EXPECT_EQ(QVUtils::telephoneURL(number), url) << number;
    }
}

}  // namespace
}  // namespace quelto
