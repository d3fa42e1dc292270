// The official-account screens with the sample service's accounts and followers, drawn as a
// person sees them (written when QUELTO_SCREENSHOTS names a folder): the followed accounts with
// their red point, the recommended accounts, the bulk follow and the followers.

#include <gtest/gtest.h>

#include <memory>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/ScreenStack.h"
#include "app/SampleServiceFixture.h"
#include "people/FansViewController.h"
#include "people/OfficialAccountsViewController.h"
#include "people/QVContactsManager.h"
#include "people/RecommandOfficeAccountViewController.h"
#include "people/RecommendAccountViewController.h"
#include "support/Screenshots.h"
#include "ui/UIColor.h"
#include "ui/UINavigationController.h"
#include "ui/UITableView.h"

namespace quelto {
namespace {

// Puts the account and follower lists on a test window, waits for the sample service to fill them,
// and checks the saved picture for texts, views and colour. Each test makes a controller, shows it
// through the screen stack, runs the loop until the list has its expected row count, then calls
// draw and questions the Drawing it returns. The fixture signs in before the test body starts.
// This orange serves the checks of both the red point and the done button.
constexpr UIColor kRedPointOrange = UIColor::fromRGB(241, 122, 93);

class OfficialAccountsDrawingTest : public testing::SampleServiceTest {
protected:
    // The stack belongs to a member declared further down, yet it is ready here, as members are
    // initialised before the constructor's body.
    OfficialAccountsDrawingTest() { signInWithFriendsForDrawing(*screens.stack); }

    testing::Drawing draw(const char* name) {
        // Repeats until a round reports no work, so callbacks queued by other callbacks are done
        // before the layout and the picture.
        while (world.loop().pump() > 0) {
        }
        screens.window->layoutIfNeeded();
        return testing::saveScreenshot(*screens.window, name);
    }

    testing::ScreenStack screens{std::make_shared<UIViewController>()};
};

TEST_F(OfficialAccountsDrawingTest, TheFollowedAccountsWithTheRedPointAndTheRecommended) {
    QVContactsManager::sharedInstance().setRecommendPublicAccountCount(1);
    auto followed = std::make_shared<OfficialAccountsViewController>();
    screens.stack->pushViewController(followed, false);
    ASSERT_TRUE(world.runUntil([&] { return followed->sortAccountsArray().size() == 3; }));
    const testing::Drawing list = draw("official-accounts");
    EXPECT_TRUE(list.showsText("猜你喜欢的公众号"));
    EXPECT_TRUE(list.showsText("Quelto 小助手"));
    EXPECT_TRUE(list.showsText("城市户外"));
    // Ends the test on null, as the next line dereferences the label.
    ASSERT_NE(followed->newAccountRedPointLable(), nullptr);
    // A text search cannot see colour, so matching pixels inside the label's frame are counted.
    EXPECT_GT(list.pixelsNear(kRedPointOrange, list.frameOf(*followed->newAccountRedPointLable())), 10);

    auto recommended = std::make_shared<RecommendAccountViewController>();
    screens.stack->pushViewController(recommended, false);
    ASSERT_TRUE(world.runUntil([&] { return recommended->atomArray().size() == 20; }));
    const testing::Drawing drawn = draw("recommended-accounts");
    EXPECT_TRUE(drawn.showsText("已关注")) << "the followed ones";
    EXPECT_TRUE(drawn.showsText("跑步者联盟"));
    EXPECT_TRUE(drawn.showsText("国内最大的跑步爱好者社区"));
}

TEST_F(OfficialAccountsDrawingTest, TheBulkFollowWithTheFirstThreeTicked) {
    auto bulk = std::make_shared<RecommandOfficeAccountViewController>();
    screens.stack->presentViewController(std::make_shared<UINavigationController>(bulk), false);
    // The button is part of the condition because it is dereferenced below.
    ASSERT_TRUE(world.runUntil([&] { return bulk->atomArray->count() == 16 && bulk->doneBtn(); }));
    const testing::Drawing drawn = draw("bulk-follow");
    EXPECT_TRUE(drawn.showsText("推荐关注"));
    EXPECT_TRUE(drawn.showsText("城市读书会"));
    EXPECT_TRUE(drawn.shows(*bulk->doneBtn()));
    // The bound is far above the red point's 10, as here a large area of the button has to be
    // orange.
    EXPECT_GT(drawn.pixelsNear(kRedPointOrange, drawn.frameOf(*bulk->doneBtn())), 1000);
}

TEST_F(OfficialAccountsDrawingTest, TheFollowersOfTheSampleUser) {
    auto fans = std::make_shared<FansViewController>();
    screens.stack->pushViewController(fans, false);
    ASSERT_TRUE(world.runUntil([&] { return fans->atomArray->count() == 16; }));
    const testing::Drawing drawn = draw("fans");
    EXPECT_TRUE(drawn.showsText("粉丝"));
    EXPECT_TRUE(drawn.showsText("陈静"));
}

}  // namespace
}  // namespace quelto
