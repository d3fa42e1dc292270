// The activity's pages drawn as a person sees them (written when QUELTO_SCREENSHOTS names a
// folder), with the sample service's activities, people, comments and pictures: the page of an
// author, of a member of one under way and of a visitor, the reason sheet, the members list, the
// whole description and the one-time guide.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BaseUI-Kit/QVRedPointBtn.h"
#include "BaseUI-Kit/ScreenStack.h"
#include "activities/ActivityDetailForAuthorViewController.h"
#include "activities/ActivityDetailViewController.h"
#include "activities/MembersInActivityViewController.h"
#include "activities/ReasonViewController.h"
#include "app/SampleServiceFixture.h"
#include "core/QVGuideManager.h"
#include "publishing/QVPublishAtom.h"
#include "services/WebImageManager.h"
#include "support/Screenshots.h"
#include "services/ImageDownloader.h"
#include "ui/CycleLabel.h"
#include "ui/PullToRefreshView.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "ui/UITableView.h"
#include "ui/UITextView.h"

namespace quelto {
namespace {

using Section = ActivityDetailViewController::Section;
using PageOperation = ActivityDetailViewController::Operation;

class ActivityPagesDrawingTest : public testing::SampleServiceTest {
protected:
    ActivityPagesDrawingTest() {
        signInWithFriendsForDrawing(*screens.stack);
        WebImageManager::sharedInstance().imageDownloader().setExtraCAFile(certificate.certificateFile());
        QVGuideManager::sharedInstance().updateGuide(QVGuideManager::kActivityShow, true);
    }

    static std::shared_ptr<QVPublishAtom> known(std::int64_t id) {
        auto post = std::make_shared<QVPublishAtom>();
        post->id = id;
        return post;
    }

    // Every picture asked for by address that the window shows has come.
    bool picturesCame() const {
        for (UIImageView* view : screens.window->findViewsOfType<UIImageView>()) {
            const auto image = view->image();
            if (view->imageURL() && view->window() && !view->isHidden() && (!image || !image->name().empty())) {
                return false;
            }
        }
        return true;
    }

    std::shared_ptr<ActivityDetailViewController> openActivity(std::int64_t id) {
        auto page = std::make_shared<ActivityDetailViewController>();
        page->setAtom(known(id));
        screens.stack->pushViewController(page, false);
        EXPECT_TRUE(world.runUntil([&] {
            return page->isSectionShown(Section::CommentHeader) && page->loadingView()->isHidden() &&
                   page->refreshState() == ActivityDetailViewController::LoadState::Loaded &&
                   page->refreshShowState() == ActivityDetailViewController::LoadState::Loaded;
        }));
        return page;
    }

    void draw(const std::string& name) {
        screens.window->layoutIfNeeded();
        world.runUntil([&] { return picturesCame(); });
        testing::saveScreenshot(*screens.window, name);
    }

    testing::ScreenStack screens{std::make_shared<UIViewController>()};
};

// The author of an activity that approves members: the review button too, no author section.
TEST_F(ActivityPagesDrawingTest, TheAuthorsPage) {
    const auto page = openActivity(3'000'000'701);
    EXPECT_TRUE(page->operationButton(PageOperation::Review));
    EXPECT_FALSE(page->isSectionShown(Section::Author));
    EXPECT_EQ(page->totalCommentCount(), 1);
    draw("author");
    page->moreAction();
    ASSERT_TRUE(page->moreMenu());
    draw("author-menu");
}

// A member of an activity under way: the shows strip steps through two posts.
TEST_F(ActivityPagesDrawingTest, AMembersPageOfAnActivityUnderWay) {
    const auto page = openActivity(7024);
    EXPECT_TRUE(page->isSectionShown(Section::SeeDetail));
    EXPECT_EQ(page->showsArray().size(), 2u);
    EXPECT_FALSE(page->activityShowLable()->text().empty());
    draw("member");
    page->scrollView()->setContentOffset(CGPointMake(0, page->scrollView()->contentSize().height -
                                                            page->scrollView()->frame().size.height));
    EXPECT_FALSE(page->floatButton(PageOperation::Invite)->isHidden()) << "the bar scrolled away";
    draw("member-comments");
}

// A visitor of an open activity: its description, second picture, friends and the enrol bar;
// then the report sheet over it.
TEST_F(ActivityPagesDrawingTest, AVisitorsPageAndTheReasonSheet) {
    const auto page = openActivity(7001);
    EXPECT_TRUE(page->isSectionShown(Section::Pictures));
    EXPECT_TRUE(page->isSectionShown(Section::FriendsJoined));
    ASSERT_TRUE(page->bottomOperationView());
    EXPECT_EQ(page->commentsArray().size(), 5u);
    draw("visitor");
    page->scrollView()->setContentOffset(CGPointMake(0, page->scrollView()->contentSize().height -
                                                            page->scrollView()->frame().size.height));
    draw("visitor-comments");
    page->scrollView()->setContentOffset(CGPointMake(0, 0));
    page->reportAction();
    ASSERT_TRUE(page->reportViewController());
    world.loop().pump();
    draw("reason-sheet");
    ReasonViewController& sheet = *page->reportViewController();
    sheet.descriptionView()->becomeFirstResponder();
    ASSERT_TRUE(sheet.descriptionView()->insertText("活动描述里有广告链接"));
    draw("reason-sheet-typed");
    sheet.OKBtn()->tap();
    ASSERT_TRUE(world.runUntil([&] { return sheet.descriptionView()->isHidden(); }));
    draw("reason-sheet-done");
}

TEST_F(ActivityPagesDrawingTest, TheMembersOfAnActivity) {
    MembersInActivityViewController::push(screens.stack.get(), known(7021));
    auto* members = dynamic_cast<MembersInActivityViewController*>(screens.stack->topViewController());
    ASSERT_TRUE(members);
    ASSERT_TRUE(world.runUntil([&] { return members->atomArray->count() == 16; }));
    draw("members");
}

TEST_F(ActivityPagesDrawingTest, TheWholeDescriptionAndTheGuide) {
    const auto page = openActivity(7024);
    ActivityDetailForAuthorViewController::push(screens.stack.get(), page->atom());
    auto* description = dynamic_cast<ActivityDetailForAuthorViewController*>(screens.stack->topViewController());
    ASSERT_TRUE(description && description->imageDescriptionView());
    draw("description");
    screens.stack->popViewControllerAnimated(false);

    QVGuideManager::sharedInstance().updateGuide(QVGuideManager::kActivityShow, false);
    page->updateUI();
    ASSERT_TRUE(page->guideView());
    draw("guide");
}

}  // namespace
}  // namespace quelto
