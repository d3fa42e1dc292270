// The stand-ins the share sheet hands its shares to: the URL schemes the device can open, the
// social-share service's record of what it was given, the text-message composer, and the
// terminal's list of the latest shares.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "services/SocialShareService.h"
#include "services/UIApplication.h"
#include "support/TestWorld.h"
#include "ui/MFMessageComposeViewController.h"
#include "ui/TerminalScreen.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UIViewController.h"
#include "ui/UIWindow.h"

namespace quelto {
// A namespace of its own: the folder's tests are compiled together.
namespace sharing_stand_ins_tests {

class SharingStandInsTest : public testing::WorldTest {};

TEST_F(SharingStandInsTest, TheDeviceOpensTheSystemsSchemesAndThoseOfItsInstalledApps) {
    UIApplication& application = UIApplication::sharedApplication();
    EXPECT_FALSE(application.canOpenURL("weixin://"));  // nothing installed at first
    application.setInstalledAppSchemes({"WeiXin", "mqq"});
    EXPECT_EQ(application.installedAppSchemes(), (std::set<std::string>{"weixin", "mqq"}));
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"weixin://", true},   {"WEIXIN://app/wx1/", true}, {"mqq://", true},      {"https://www.quelto.com/", true},
        {"tel:10086", true},   {"sms:10086", true},         {"sinaweibo://", false}, {"weixin", false},
        {"://weixin", false},  {"", false},                 {"1weixin://", false},   {"wei xin://", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(application.canOpenURL(c.url), c.opens) << c.url;
    }
}

// Each share records its platform, the slot as it was then, the text and the picture; a later
// change of the slot does not rewrite an earlier share, and only the latest are kept.
TEST_F(SharingStandInsTest, TheShareServiceRecordsTheLatestShares) {
    SocialShareService& service = SocialShareService::sharedInstance();
    EXPECT_TRUE(service.recentShares().empty());
    service.shareSlot(SharePlatform::WechatSession) = {0, "来自Quelto的分享", "https://www.quelto.com/s/1"};
    int answered = 0;
    service.postShare(SharePlatform::WechatSession, "今天的晚霞", UIImage::imageNamed("logo_quelto_square"),
                      [&](int code) {
                          EXPECT_EQ(code, SocialShareService::kShareSucceeded);
                          ++answered;
                      });
    service.shareSlot(SharePlatform::WechatSession).title = "改了";
    const auto first = service.recentShares().front();
    EXPECT_EQ(first.platform, SharePlatform::WechatSession);
    EXPECT_EQ(first.slot.messageType, 0);
    EXPECT_EQ(first.slot.title, "来自Quelto的分享");
    EXPECT_EQ(first.slot.url, "https://www.quelto.com/s/1");
    EXPECT_EQ(first.text, "今天的晚霞");
    EXPECT_EQ(first.image->name(), "logo_quelto_square");
    EXPECT_EQ(answered, 0);  // the answer comes from the main queue
    world.loop().pump();
    EXPECT_EQ(answered, 1);

    for (int i = 0; i < 25; ++i) {
        service.postShare(SharePlatform::Qzone, std::to_string(i), nullptr, {});
    }
    const auto shares = service.recentShares();
    ASSERT_EQ(shares.size(), SocialShareService::kMaxRecentShares);
    EXPECT_EQ(shares.front().text, "5");
    EXPECT_EQ(shares.back().text, "24");
}

class ComposerDelegate : public MFMessageComposeViewControllerDelegate {
public:
    void messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController* controller,
                                                         MessageComposeResult result) override {
        results.push_back(result);
        controller->dismissViewControllerAnimated(true);
    }
    std::vector<MessageComposeResult> results;
};

// The composer shows its body and tells its delegate which button finished it; a delegate that
// went is not told.
TEST_F(SharingStandInsTest, TheComposerTellsItsDelegateHowItFinished) {
    EXPECT_TRUE(MFMessageComposeViewController::canSendText());
    MFMessageComposeViewController::setCanSendText(false);
    EXPECT_FALSE(MFMessageComposeViewController::canSendText());

    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    auto screen = std::make_shared<UIViewController>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    auto delegate = std::make_shared<ComposerDelegate>();
    for (const bool send : {true, false}) {
        auto composer = std::make_shared<MFMessageComposeViewController>();
        composer->setBody("来自Quelto的分享https://www.quelto.com/s/1");
        composer->setMessageComposeDelegate(delegate);
        screen->presentViewController(composer, true);
        (send ? composer->sendButton() : composer->cancelButton())->tap();
        world.loop().pump();
        EXPECT_EQ(screen->presentedViewController(), nullptr);
    }
    EXPECT_EQ(delegate->results, (std::vector{MessageComposeResult::Sent, MessageComposeResult::Cancelled}));

    auto composer = std::make_shared<MFMessageComposeViewController>();
    composer->setMessageComposeDelegate(delegate);
    screen->presentViewController(composer, true);
    delegate.reset();
    composer->sendButton()->tap();
    world.loop().pump();
    EXPECT_EQ(screen->presentedViewController(), composer.get());
}

TEST_F(SharingStandInsTest, TheTerminalListsTheLatestShares) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    std::ostringstream out;
    TerminalScreen terminal(*window, out, [] {});
    out.str("");
    terminal.perform("shares");
    EXPECT_EQ(out.str(), "no shares yet\n");

    SocialShareService& service = SocialShareService::sharedInstance();
    service.shareSlot(SharePlatform::QQ) = {std::nullopt, "快来参与投票：周末去哪儿？", "https://www.quelto.com/s/2"};
    service.postShare(SharePlatform::QQ, "周五截止", UIImage::imageNamed("logo_quelto_square"), {});
    service.shareSlot(SharePlatform::WechatTimeline) = {0, "今天的晚霞", "https://www.quelto.com/s/3"};
    service.postShare(SharePlatform::WechatTimeline, "", nullptr, {});
    out.str("");
    terminal.perform("shares");
    EXPECT_EQ(out.str(),
              "share to QQ: title \"快来参与投票：周末去哪儿？\", link \"https://www.quelto.com/s/2\", text "
              "\"周五截止\", picture logo_quelto_square 60x60\n"
              "share to WeChat Moments: title \"今天的晚霞\", link \"https://www.quelto.com/s/3\", text \"\"\n");
}

}  // namespace sharing_stand_ins_tests
}  // namespace quelto
