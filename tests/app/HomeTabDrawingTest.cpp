// The home tab with the sample service's home data: its areas and lists as the service answers
// them, and the page drawn as a person sees it (written when QUELTO_SCREENSHOTS names a folder).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BaseUI-Kit/ScreenStack.h"
#include "account/QVToken.h"
#include "app/SampleServiceFixture.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "foundation/LocalizedStringTable.h"
#include "home/HomeActivityFriendJoinedView.h"
#include "home/HomePageManager.h"
#include "home/HomePageViewController.h"
#include "home/HomeGuessLikeActivityView.h"
#include "home/QVHomePageAdvertise.h"
#include "home/QVHomePageData.h"
#include "home/QVHomePageHotActivity.h"
#include "home/QVHotView.h"
#include "publishing/QVPublishAtom.h"
#include "services/ImageDownloader.h"
#include "services/WebImageManager.h"
#include "support/Screenshots.h"
#include "support/SignedInUser.h"
#include "ui/PullToRefreshView.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"

namespace quelto {
namespace {

// Checks the home tab at two levels against the sample service: first the decoded answers, then
// the page drawn from them. The fixture signs in and prepares the shared string table and image
// downloader before a test body starts, and its screen stack supplies the window that is drawn.
// The drawing test is one sequence in which each stage builds on the last: load and draw the top,
// scroll and draw again, then drop the data and draw what is left.
class HomeTabDrawingTest : public testing::SampleServiceTest {
protected:
    HomeTabDrawingTest() {
        signInAsSampleUser();
        // Text is drawn from the string table instead of its keys; the Chinese phrases looked for
        // in the drawings depend on this.
        LocalizedStringTable::current().setShowsKeys(false);
        // The pictures come from the sample service itself, whose certificate is made locally, so
        // the downloader has to be given that certificate before the first picture is requested.
        WebImageManager::sharedInstance().imageDownloader().setExtraCAFile(certificate.certificateFile());
        screens.stack->setNavigationBarHidden(true, false);
    }

    // No picture is still on its way (activities without pictures keep a default one).
    bool picturesShown() {
        // Work already queued runs first, so the count read next reflects downloads that this work
        // starts or finishes.
        world.loop().pump();
        return WebImageManager::sharedInstance().imageDownloader().currentDownloadCount() == 0;
    }

    // As a member of the derived class it is built after the inherited world and service and
    // destroyed before them, so the screens never outlive what they use.
    testing::ScreenStack screens{std::make_shared<UIViewController>()};
};

TEST_F(HomeTabDrawingTest, TheSampleHomeFillsEveryAreaAndItsListsPage) {
    const auto home = get<QVHomePageDataResponse>("/activity/main/?flag=31");
    ASSERT_TRUE(home && home->data);
    const QVHomePageData& data = *home->data;
    // Fatal on a wrong size, because the lines below index elements 0 and 1 without a range check.
    ASSERT_EQ(data.advertise_activity.size(), 4u);
    EXPECT_EQ(data.advertise_activity[0]->activity->id, 7001);
    EXPECT_EQ(data.advertise_activity[1]->advertise->title, "冬季户外装备指南");
    // The advertisement's picture is the service's own, made at its start.
    const std::string adPicture = data.advertise_activity[1]->advertise->url.value_or("");
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". An absent url becomes "" and gives npos, which fails here.
    EXPECT_EQ(adPicture.rfind(service.baseURL() + "/media/", 0), 0u) << adPicture;
    EXPECT_EQ(data.start_activity.at(0)->id, 3000000713);
    EXPECT_EQ(data.friend_joined_activity.at(1)->activityDetails.get().friends_joined_count, 3);
    EXPECT_EQ(data.activity_show.size(), 3u);
    EXPECT_EQ(data.activity_you_like.size(), 3u);

    std::size_t pages = 0;
    // Ten items at eight a page arrive as 8 + 2, hence two pages; the nine liked ones below also
    // need a second page, for a single item.
    const auto friends = everyItem<QVPublishAtomListResponse>(NetWorkCore::urlWithPath("/activity/friend/joined/?page_size=8"), 8, &pages);
    EXPECT_EQ(friends.size(), 10u);
    EXPECT_EQ(pages, 2u);
    const auto liked = everyItem<QVPublishAtomListResponse>(NetWorkCore::urlWithPath("/activity/like/?page_size=8"), 8);
    EXPECT_EQ(liked.size(), 9u);
}

TEST_F(HomeTabDrawingTest, TheHomeTabWithTheSampleAreas) {
    auto main = screens.stack->topViewController();
    auto home = std::make_shared<HomePageViewController>();
    home->setParent(screens.stack->viewControllers().front());
    main->view()->addSubview(home->viewHolder());
    home->triggerPullToRefresh();
    // Both conditions are needed: the guess view is null until it has been built, and the refresh
    // may still be running when it appears.
    ASSERT_TRUE(world.runUntil([&] { return home->guessView() && !home->pullToRefreshView()->isAnimating(); }));
    ASSERT_TRUE(world.runUntil([&] { return picturesShown(); }));
    screens.window->layoutIfNeeded();
    const auto top = testing::saveScreenshot(*screens.window, "top");
    EXPECT_TRUE(top.showsText("即将开始的活动"));
    EXPECT_TRUE(top.showsText("人像摄影互拍"));

    // Further down: the friends' strip and the guess-you-like summaries.
    home->containScrollView()->setContentOffset(CGPointMake(0, home->joinedView()->frame().origin.y - 20));
    // Scrolling can bring new pictures into view and start further downloads, so the earlier wait
    // does not cover this drawing.
    ASSERT_TRUE(world.runUntil([&] { return picturesShown(); }));
    screens.window->layoutIfNeeded();
    EXPECT_TRUE(testing::saveScreenshot(*screens.window, "further-down").showsText("好友参加的活动"));

    // After logout: the empty guide.
    HomePageManager::sharedInstance().clean();
    home->navTapAction();
    screens.window->layoutIfNeeded();
    const auto empty = testing::saveScreenshot(*screens.window, "empty");
    EXPECT_TRUE(empty.showsText("还没有新鲜事"));
    // This title was found in the first drawing, so its absence shows that the old content went
    // away and the guide was not merely added to it.
    EXPECT_FALSE(empty.showsText("人像摄影互拍"));
    EXPECT_EQ(home->guide(), HomePageViewController::Guide::Empty);
}

}  // namespace
}  // namespace quelto
