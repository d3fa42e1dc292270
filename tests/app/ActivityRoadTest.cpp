// An activity through the whole app, as a person goes: from the discover tab's list to the
// activity's page, enrolling (the member count goes up and the popup offers to invite), a comment
// written on the activity's comment page that the page's preview then shows, and quitting with a
// reason, after which the page is a visitor's again.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "activities/ActivityDetailViewController.h"
#include "activities/ActivityShareGuideViewController.h"
#include "activities/ReasonViewController.h"
#include "app/SampleServiceFixture.h"
#include "certificate/LocalCertificate.h"
#include "comments/CommentsViewController.h"
#include "core/AppSettings.h"
#include "publishing/QVPublishAtom.h"
#include "sample-service/SampleService.h"
#include "support/AppHarness.h"
#include "support/TempDir.h"
#include "ui/PullToRefreshView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UITextView.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using Section = ActivityDetailViewController::Section;
using testing::kSampleToken;
using testing::kSampleUser;

class ActivityRoadTest : public ::testing::Test {
protected:
    ActivityRoadTest() {
        AppSettings& settings = AppSettings::sharedInstance();
        settings.apiBaseURL = service.baseURL();
        settings.extraCAFile = certificate.certificateFile();
        harness.saveSignIn(kSampleUser, kSampleToken);
    }

    UIViewController* top() { return harness.app().nav()->topViewController(); }

    // Runs a terminal command, then the app until `done` holds.
    void step(const std::string& command, const std::function<bool()>& done) {
        harness.command(command);
        ASSERT_TRUE(harness.runUntil(done)) << command << "\n" << harness.screenOutline();
    }

    bool shows(const std::string& text) { return harness.screenOutline().find(text) != std::string::npos; }

    testing::AppHarness harness;  // first: its world is the current one
    testing::TempDir folder;
    LocalCertificate certificate{folder.path()};
    SampleService service{QUELTO_SAMPLE_DATA, certificate};
};

TEST_F(ActivityRoadTest, EnrolCommentAndQuitFromTheDiscoverList) {
    harness.launch();
    ASSERT_TRUE(harness.runUntilStarted());
    step("tap MAIN_VIEW_TAB_ITEM_FIND", [&] { return shows("FIND_PAGE_ACTIVITY"); });
    step("tap FIND_PAGE_ACTIVITY", [&] { return shows("西湖环湖徒步"); });
    step("tap 西湖环湖徒步", [&] {
        const auto* page = dynamic_cast<ActivityDetailViewController*>(top());
        return page && page->isSectionShown(Section::Author) && page->loadingView()->isHidden();
    });
    auto* page = dynamic_cast<ActivityDetailViewController*>(top());
    ASSERT_TRUE(page->guideView()) << "the first visit shows the guide";
    step("tap at 100 300", [&] { return !page->guideView(); });

    step("tap PUBLIC_ATOM_ENROLL", [&] { return page->activityCreateSucceedViewController() != nullptr; });
    EXPECT_EQ(page->activityJoinedLable()->text(), "PUBLIC_ATOM_ACTIVITY_MEMBERS_JOINED13/30  ");
    EXPECT_TRUE(page->isSectionShown(Section::Members));
    step("tap activity_share_guide_close", [&] { return !page->presentedViewController(); });
    ASSERT_TRUE(harness.runUntil([&] { return page->loadingView()->isHidden(); }));

    for (int swipes = 0; swipes < 4 && !shows("CHAT_NEW_COMMENT (5)"); ++swipes) {
        harness.command("swipe up");
    }
    // The count lies under the header's comment entry, which takes the tap. The comment page's
    // first page has come before anything is typed into its bar.
    step("tap CHAT_NEW_COMMENT", [&] {
        const auto* comments = dynamic_cast<CommentsViewController*>(top());
        return comments && comments->lastestUpdateTime && !comments->pullToRefreshView()->isAnimating() &&
               comments->atomArray->count() == 5;
    });
    step("tap comment_tab_btn_normal", [&] { return shows("focused"); });
    harness.command("type 我也报名了，周末见");
    step("tap RECORD_SEND_BTN", [&] { return shows("我也报名了，周末见"); });
    step("back", [&] { return top() == page; });
    ASSERT_TRUE(harness.runUntil([&] { return page->totalCommentCount() == 6; }));
    EXPECT_EQ(page->commentsArray().front()->text, "我也报名了，周末见");

    step("tap activity_detail_more", [&] { return page->moreMenu() != nullptr; });
    step("tap PUBLIC_ACTIVITY_CANCEL_ENROLL", [&] { return page->reportViewController() != nullptr; });
    ReasonViewController* sheet = page->reportViewController();
    ASSERT_TRUE(sheet);
    const CGRect area = sheet->descriptionView()->convertRectToView(sheet->descriptionView()->bounds(), nullptr);
    step("tap at " + std::to_string(CGRectGetMidX(area)) + " " + std::to_string(CGRectGetMidY(area)),
         [&] { return sheet->descriptionView()->isFirstResponder(); });
    harness.command("type 临时有事");
    step("tap GLOBAL_OK", [&] { return sheet->descriptionView()->isHidden(); });
    harness.world().clock().advance(3s);
    ASSERT_TRUE(harness.runUntil([&] { return !page->reportViewController(); }));
    EXPECT_FALSE(page->atom()->joined.get().value_or(true));
    EXPECT_EQ(page->activityJoinedLable()->text(), "PUBLIC_ATOM_ACTIVITY_MEMBERS_JOINED12/30  ");
    EXPECT_TRUE(page->isSectionShown(Section::Description));
    EXPECT_TRUE(page->bottomOperationView());
}

}  // namespace
}  // namespace quelto
