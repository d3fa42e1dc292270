// The activity alerts, an application's conversation, the activity history and the
// about-to-start list drawn as a person sees them (written when QUELTO_SCREENSHOTS names a
// folder), with the sample service's alerts, applications, posts, pictures and avatars.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BaseUI-Kit/ScreenStack.h"
#include "activities/ActivityAlertViewController.h"
#include "activities/ActivityHistoryViewController.h"
#include "activities/ActivityRemindViewController.h"
#include "activities/QVActivityRemind.h"
#include "activities/QVActivityRemindManager.h"
#include "activities/ReplyActivityApplyViewController.h"
#include "app/SampleServiceFixture.h"
#include "core/GlobalData.h"
#include "foundation/LocalizedStringTable.h"
#include "services/ImageDownloader.h"
#include "services/WebImageManager.h"
#include "support/Screenshots.h"
#include "ui/PullToRefreshView.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UITableView.h"

namespace quelto {
namespace alerts_drawing_tests {

// Opens the activity screens on the sample service, waits until rows and pictures have come, and
// draws the window while checking for texts a person would read. The constructor signs in and sets
// up strings and certificate; open then pushes a screen and waits for its rows, and draw waits for
// the pictures and saves the result. The conversation test depends on the alerts screen being
// opened first, as it takes its application from the reminders held by the shared manager.
class ActivityAlertsDrawingTest : public testing::SampleServiceTest {
protected:
    ActivityAlertsDrawingTest() {
        signInAsSampleUser();
        // Real texts instead of keys, as the drawings are checked for Chinese words. The table is
        // shared, so the destructor turns keys on again for the tests that compare them.
        LocalizedStringTable::current().setShowsKeys(false);
        // Pictures come over TLS from the sample service, whose certificate the downloader accepts
        // only with this file.
        WebImageManager::sharedInstance().imageDownloader().setExtraCAFile(certificate.certificateFile());
        screens.stack->setNavigationBarHidden(true, false);
    }
    ~ActivityAlertsDrawingTest() override { LocalizedStringTable::current().setShowsKeys(true); }

    // Every picture on show has come in place of its placeholder.
    bool picturesShown() {
        // The loop is run first, so pictures that have just arrived are in their views before they
        // are looked at.
        world.loop().pump();
        const std::string placeholders[] = {GlobalData::sharedInstance().defultImage,
                                            GlobalData::sharedInstance().defultUserImage};
        for (UIImageView* view : screens.window->findViewsOfType<UIImageView>()) {
            const auto image = view->image();
            for (const std::string& placeholder : placeholders) {
                // Placeholders are known by image name. A view with no image does not hold up the
                // drawing.
                if (image && image->name() == placeholder && view->window()) {
                    return false;
                }
            }
        }
        return true;
    }

    // With no argument the screen is made from the template type. The wait needs at least one row,
    // so a list that stays empty fails here.
    template <class Screen>
    std::shared_ptr<Screen> open(std::shared_ptr<Screen> screen = std::make_shared<Screen>()) {
        screens.stack->pushViewController(screen, false);
        EXPECT_TRUE(world.runUntil([&] {
            return screen->getTableView() && !screen->pullToRefreshView()->isAnimating() &&
                   screen->getTableView()->numberOfRowsInSection(0) > 0;
        }));
        return screen;
    }

    testing::Drawing draw(const std::string& name) {
        screens.window->layoutIfNeeded();
        // Layout comes before this wait, so that views made by the layout are among those searched
        // for placeholders.
        world.runUntil([&] { return picturesShown(); });
        return testing::saveScreenshot(*screens.window, name);
    }

    testing::ScreenStack screens{std::make_shared<UIViewController>()};
};

TEST_F(ActivityAlertsDrawingTest, TheAlertsAndAnApplicationsConversation) {
    open<ActivityRemindViewController>();
    const auto alerts = draw("activity-alerts");
    EXPECT_TRUE(alerts.showsText("活动消息"));
    EXPECT_TRUE(alerts.showsText("加入了活动"));

    std::shared_ptr<QVActivityRemind> application;
    // Filled by the alerts screen opened above. 62001 is the sample application whose conversation
    // is drawn; without it the test stops at the assertion below.
    for (const auto& held : QVActivityRemindManager::sharedInstance().remindsArray()) {
        if (held->id == 62001) {
            application = held;
        }
    }
    ASSERT_NE(application, nullptr);
    auto conversation = std::make_shared<ReplyActivityApplyViewController>();
    conversation->setApplication(application);
    screens.stack->pushViewController(conversation, false);
    // This screen is not a plain list like the others, so it is pushed by hand and counts as
    // loaded once its profile entries are there.
    ASSERT_TRUE(world.runUntil([&] { return !conversation->profileArray().empty(); }));
    const auto drawn = draw("application-conversation");
    EXPECT_TRUE(drawn.showsText("不用，现场会讲"));
    EXPECT_TRUE(drawn.showsText("待审核"));
}

TEST_F(ActivityAlertsDrawingTest, TheHistoryAndTheAboutToStartList) {
    open<ActivityHistoryViewController>();
    EXPECT_TRUE(draw("activity-history").showsText("历史活动"));
    // The history leaves the stack before the next list is pushed, so each drawing shows a screen
    // opened from the same root.
    screens.stack->popViewControllerAnimated(false);

    open<ActivityAlertViewController>();
    EXPECT_TRUE(draw("about-to-start").showsText("即将开始"));
}

}  // namespace alerts_drawing_tests
}  // namespace quelto
