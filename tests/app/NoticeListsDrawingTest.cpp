// The new-likes and new-comments lists drawn as a person sees them (written when
// QUELTO_SCREENSHOTS names a folder), with the sample service's notices, posts, pictures and
// avatars, and the new-likes list of a user nobody has liked yet.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "BaseUI-Kit/ScreenStack.h"
#include "app/SampleNoticesData.h"
#include "app/SampleServiceFixture.h"
#include "account/QVToken.h"
#include "comments/LikeCommentManager.h"
#include "comments/NewCommentViewController.h"
#include "comments/NewLikeViewController.h"
#include "core/GlobalData.h"
#include "foundation/LocalizedStringTable.h"
#include "services/ImageDownloader.h"
#include "services/WebImageManager.h"
#include "support/Screenshots.h"
#include "ui/EmptyDataSetView.h"
#include "ui/PullToRefreshView.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"

namespace quelto {
namespace notice_drawing_tests {

using namespace std::chrono_literals;

// Draws the new-likes and new-comments lists once their pictures have replaced the placeholders,
// and the likes list of a fresh account with nothing in it. The notices base writes the data that
// the service base is started on, so their order in the base list matters. Tests push a list with
// open, which waits for its loading to end, and then call draw, which lays the window out and
// waits for pictures again before saving.
class NoticeListsDrawingTest : protected testing::SampleNoticesData, public testing::SampleServiceTest {
protected:
    // Bases are constructed in the order the class lists them, whatever the order here, so the
    // data file exists by the time the service base receives its path.
    NoticeListsDrawingTest() : SampleNoticesData(0ms, 0ms), SampleServiceTest(dataFile()) {
        signInAsSampleUser();
        LocalizedStringTable::current().setShowsKeys(false);
        WebImageManager::sharedInstance().imageDownloader().setExtraCAFile(certificate.certificateFile());
        screens.stack->setNavigationBarHidden(true, false);
    }

    // Every picture on show has come in place of its placeholder.
    bool picturesShown() {
        world.loop().pump();
        const std::string placeholders[] = {GlobalData::sharedInstance().defultImage,
                                            GlobalData::sharedInstance().defultUserImage};
        // Judges by the image now in each view: one still named like a placeholder means waiting
        // on. A view without an image, or no longer in a window, does not hold the wait up. With
        // no image views at all the answer is true, which is why open also waits for the refresh
        // to end.
        for (UIImageView* view : screens.window->findViewsOfType<UIImageView>()) {
            const auto image = view->image();
            for (const std::string& placeholder : placeholders) {
                if (image && image->name() == placeholder && view->window()) {
                    return false;
                }
            }
        }
        return true;
    }

    // Works for any default-constructible screen that has a pull-to-refresh view. The wait is
    // checked with a non-fatal assertion because fatal ones need a function returning void, so the
    // screen is returned even when the wait fails.
    template <class Screen>
    std::shared_ptr<Screen> open() {
        auto screen = std::make_shared<Screen>();
        screens.stack->pushViewController(screen, false);
        EXPECT_TRUE(world.runUntil([&] { return !screen->pullToRefreshView()->isAnimating() && picturesShown(); }));
        return screen;
    }

    testing::Drawing draw(const std::string& name) {
        screens.window->layoutIfNeeded();
        // Comes after the layout, which can create cells whose pictures still have to be fetched.
        world.runUntil([&] { return picturesShown(); });
        return testing::saveScreenshot(*screens.window, name);
    }

    testing::ScreenStack screens{std::make_shared<UIViewController>()};
};

TEST_F(NoticeListsDrawingTest, BothListsWithTheSampleNotices) {
    const auto likes = open<NewLikeViewController>();
    EXPECT_EQ(likes->getTableView()->numberOfRowsInSection(0), 8u);
    EXPECT_TRUE(draw("new-likes").showsText("赞了你"));
    // Takes the likes list off again, so the comments list is pushed onto the same starting
    // screen.
    screens.stack->popViewControllerAnimated(false);

    const auto comments = open<NewCommentViewController>();
    EXPECT_EQ(comments->getTableView()->numberOfRowsInSection(0), 8u);
    EXPECT_TRUE(draw("new-comments").showsText("像一只大白熊！"));
    UITableView* table = comments->getTableView();
    // Scrolls to the very end: content 1500 high in a frame of 600 gives an offset of 900, leaving
    // the last 600 in view. This relies on the content being taller than the frame; otherwise the
    // offset would be negative.
    table->setContentOffset(CGPointMake(0, table->contentSize().height - table->frame().size.height));
    const auto scrolled = draw("new-comments-scrolled");
    EXPECT_TRUE(scrolled.showsText("已经下单了，谢谢推荐"));
    // The first drawing showed this comment, so its absence proves that the table really moved.
    EXPECT_FALSE(scrolled.showsText("像一只大白熊！"));
}

TEST_F(NoticeListsDrawingTest, AnEmptyListShowsItsPlaceholder) {
    // An account signed up here has no notices.
    const auto made = call<QVTokenResponse>({.method = HTTPMethod::POST,
                                             .url = NetWorkCore::urlWithPath("/account/register/"),
                                             .parameters = {{"account", "13900139000"},
                                                            {"password", QVUtils::stringMD5("newpass9")},
                                                            {"code", "123456"},
                                                            {"nickname", "阿明"}},
                                             .preset = NetWorkPreset::JSON,
                                             .networkCheck = NetworkCheck::None});
    // Guards the dereferences in the next line, which needs both the response data and its token
    // fields.
    ASSERT_TRUE(made.success && made.response->data);
    // Replaces the sample user signed in by the constructor. It has to happen before the list is
    // opened, since the list loads for whoever is signed in at that moment.
    signIn(*made.response->data->token_type, *made.response->data->access_token);
    const auto likes = open<NewLikeViewController>();
    EXPECT_FALSE(likes->emptyDataSetView()->isHidden());
    // Not being hidden is only the view's own flag; the drawing also has to show it.
    EXPECT_TRUE(draw("new-likes-empty").shows(*likes->emptyDataSetView()));
}

}  // namespace notice_drawing_tests
}  // namespace quelto
