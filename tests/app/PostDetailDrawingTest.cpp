// The post detail page and the comment list of a post drawn as a person sees them (written
// when QUELTO_SCREENSHOTS names a folder), with the sample service's posts, comments, pictures
// and avatars: a blog with pictures, one being replied to, one without comments, a vote, an
// activity, and the comment list of a post, full and empty.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/ScreenStack.h"
#include "account/QVToken.h"
#include "app/SampleServiceFixture.h"
#include "comments/CommentsViewController.h"
#include "core/GlobalData.h"
#include "chat/QVInputBarView.h"
#include "chat/QVInputView.h"
#include "discover/ActivityShowViewController.h"
#include "discover/DiscoverItemViewController.h"
#include "foundation/LocalizedStringTable.h"
#include "media/PBGridCell.h"
#include "media/PBGridViewController.h"
#include "media/PBPhotoBrowser.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "services/ImageDownloader.h"
#include "services/WebImageManager.h"
#include "support/Screenshots.h"
#include "support/SignedInUser.h"
#include "ui/ActionSheet.h"
#include "ui/LoadMoreView.h"
#include "ui/GrowingTextView.h"
#include "ui/UITextView.h"
#include "ui/PullToRefreshView.h"
#include "ui/TouchScreen.h"
#include "ui/UICollectionView.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"

namespace quelto {
namespace detail_drawing_tests {

using namespace std::chrono_literals;

// Opens post, activity and comment pages by id, waits until their data and pictures have arrived,
// and saves a picture of each state. openDetail pushes a page for a post that has only its id and
// returns it loaded; draw lays the window out and waits for pictures again, since layout can bring
// new ones into view. Both rely on picturesShown, which looks for placeholders still visible. All
// tests share one window and stack, so those that show several pages pop each before pushing the
// next. Most checks are on the controllers' state; only the picture grid is also checked in the
// drawing.
class PostDetailDrawingTest : public testing::SampleServiceTest {
protected:
    PostDetailDrawingTest() {
        signInAsSampleUser();
        // Labels are to show their words in the pictures, not the keys they are looked up by.
        LocalizedStringTable::current().setShowsKeys(false);
        // Gives the downloader the fixture's certificate as an extra authority, so that TLS
        // connections presenting it can be verified; pictures that fail to load would leave their
        // placeholders standing and hold up the waits.
        WebImageManager::sharedInstance().imageDownloader().setExtraCAFile(certificate.certificateFile());
        // The screens draw their own title bars, as under the main screen.
        screens.stack->setNavigationBarHidden(true, false);
    }

    // Only the id is filled in; the screen has to load the rest from the service.
    static std::shared_ptr<QVPublishAtom> known(std::int64_t id) {
        auto post = std::make_shared<QVPublishAtom>();
        post->id = id;
        return post;
    }

    // Inside the window and not cut away by a view that clips it, as a scrolled-off page is.
    static bool onScreen(const UIView& view) {
        // A view outside any window is not drawn, whatever its frame says.
        if (!view.window()) {
            return false;
        }
        // Checks every ancestor, since any one that clips can hide the view. For example, a
        // picture starting at x 750 inside a clipping pager whose bounds run from 0 to 375 does
        // not meet them and counts as off screen. Ancestors that do not clip are passed over,
        // because content may show beyond their edges.
        for (const UIView* outer = view.superview(); outer; outer = outer->superview()) {
            if (outer->clipsToBounds() && !CGRectIntersectsRect(view.convertRectToView(view.bounds(), outer), outer->bounds())) {
                return false;
            }
        }
        return true;
    }

    // Every picture on show has come in place of its placeholder.
    bool picturesShown() const {
        const std::string placeholders[] = {GlobalData::sharedInstance().defultImage,
                                            GlobalData::sharedInstance().defultUserImage};
        // Placeholders are recognised by image name. A view with no image does not hold up the
        // wait, nor does a placeholder that is scrolled away, whose picture may not be fetched
        // until it is shown.
        for (UIImageView* view : screens.window->findViewsOfType<UIImageView>()) {
            const auto image = view->image();
            for (const std::string& placeholder : placeholders) {
                if (image && image->name() == placeholder && onScreen(*view)) {
                    return false;
                }
            }
        }
        return true;
    }

    std::shared_ptr<DiscoverItemViewController> openDetail(std::int64_t id) {
        auto page = std::make_shared<DiscoverItemViewController>();
        page->setPublishAtom(known(id));
        screens.stack->pushViewController(page, false);
        // Three things must hold together: the page holds the very object the manager caches for
        // this id (pointers are compared, not contents), the refresh has stopped, and no visible
        // placeholder is left. A timeout is reported as a failure, but the page is still returned.
        EXPECT_TRUE(world.runUntil([&] {
            const auto shared = QVPublishAtomManger::sharedInstance().getPublishAtomInMemoryCache(id);
            return shared == page->getPublishAtom() && !page->pullToRefreshView()->isAnimating() && picturesShown();
        }));
        return page;
    }

    void draw(const std::string& name) {
        screens.window->layoutIfNeeded();
        // The result is not checked: if the wait runs out, the picture is saved as the screen
        // stands.
        world.runUntil([&] { return picturesShown(); });
        testing::saveScreenshot(*screens.window, name);
    }

    testing::ScreenStack screens{std::make_shared<UIViewController>()};
};

TEST_F(PostDetailDrawingTest, DetailPagesOfEachKind) {
    const auto blog = openDetail(8102);
    EXPECT_EQ(blog->atomArray->count(), 6u);
    draw("blog-with-comments");
    blog->getTableView()->tapRowAtIndexPath(NSIndexPath{0, 3});  // the user's own reply
    // Tapping one's own comment has to offer its deletion, so the sheet must exist before it is
    // drawn.
    ASSERT_TRUE(blog->deleteCommentSheet());
    draw("blog-deleting-a-comment");
    // Returns to the root screen, so the next page is pushed onto the same stack as this one was.
    screens.stack->popViewControllerAnimated(false);

    const auto replying = openDetail(8101);
    replying->getTableView()->tapRowAtIndexPath(NSIndexPath{0, 1});
    draw("blog-replying");
    screens.stack->popViewControllerAnimated(false);

    const auto vote = openDetail(8201);
    EXPECT_EQ(vote->atomArray->count(), 3u);
    draw("vote");
    screens.stack->popViewControllerAnimated(false);

    const auto activity = openDetail(7001);
    EXPECT_EQ(activity->atomArray->count(), 5u);
    draw("activity");
    UITableView* table = activity->getTableView();
    // Scrolls to the last screenful: content 1000 high in a frame 600 high gives an offset of 400.
    // The content must be taller than the frame, or the offset would be negative.
    table->setContentOffset(CGPointMake(0, table->contentSize().height - table->frame().size.height));
    draw("activity-comments");
    activity->navRightBtn()->tap();
    ASSERT_TRUE(activity->moreMenu());
    draw("activity-menu");
    screens.stack->popViewControllerAnimated(false);

    const auto quiet = openDetail(8116);
    EXPECT_TRUE(quiet->needShowNoCommentText());
    draw("blog-without-comments");
}

// The bar at the foot of the detail page: writing (the keyboard up), holding to talk, and the
// two comments sent.
TEST_F(PostDetailDrawingTest, WritingAndSpeakingAComment) {
    // The comments sent carry the user's own name and avatar; the sample profile has no avatar,
    // the user's posts show one.
    const auto page = openDetail(8102);
    const auto profile = get<QVUserResponse>("/account/user/profile/");
    // The lines below dereference the response, its data and the post's author, so each is checked
    // first.
    ASSERT_TRUE(profile && profile->data && page->getPublishAtom()->author);
    // Without an avatar the new comments would keep the default user image, and picturesShown
    // would wait for a picture that never comes.
    profile->data->icon_url = page->getPublishAtom()->author->icon_url;
    // Set before anything is sent, because the comments take their name and avatar from this user.
    GlobalData::sharedInstance().setUser(profile->data);
    QVInputBarView& bar = *page->inputView()->inputBarView();
    bar.setInputBarState(QVInputBarView::kTextState);
    bar.inputTextView()->becomeFirstResponder();
    ASSERT_TRUE(bar.inputTextView()->internalTextView()->insertText("下次叫上我，我也想去莫干山！"));
    world.loop().pump();
    draw("writing");
    bar.sendBtn()->tap();
    // A new comment goes to the front of the list, so index 0 must hold the text just sent.
    ASSERT_TRUE(world.runUntil([&] { return page->atomArray->objectAtIndex(0)->text == "下次叫上我，我也想去莫干山！"; }));
    // Puts the keyboard away, so the list is seen whole in the next picture.
    bar.inputTextView()->resignFirstResponder();
    draw("written");

    bar.setInputBarState(QVInputBarView::kVoiceState);
    TouchScreen& finger = TouchScreen::current();
    const CGRect button = bar.recordAudioBtn()->frame();
    // The touch is given in window coordinates, which a null target view stands for. The button's
    // frame is read as the bar's coordinates, which holds while the button is a direct subview of
    // the bar.
    finger.touchDown(bar.convertPointToView(CGPointMake(CGRectGetMidX(button), CGRectGetMidY(button)), nullptr));
    // Moves the test's clock instead of sleeping; the pump after it runs what has come due, while
    // the finger is still down.
    world.clock().advance(2s);
    world.loop().pump();
    draw("holding-to-talk");
    finger.touchUp();
    // The post starts with 6 comments; the written and the spoken one make 8.
    ASSERT_TRUE(world.runUntil([&] { return page->atomArray->count() == 8; }));
    draw("spoken");
}

// The posts of an activity the user joined, and of one without posts yet.
TEST_F(PostDetailDrawingTest, ThePostsOfAnActivity) {
    for (const auto& [id, name] : {std::pair<std::int64_t, const char*>{7002, "posts-of-an-activity"},
                                   {7011, "posts-of-an-activity-empty"}}) {
        auto activity = known(id);
        // Marked as joined before the screen receives it, since the bare post says nothing about
        // membership.
        activity->joined.set(true);
        auto list = std::make_shared<ActivityShowViewController>();
        list->setAtom(activity);
        screens.stack->pushViewController(list, false);
        EXPECT_TRUE(world.runUntil([&] {
            // One of the two lists stays empty, so a row count cannot tell when loading is over.
            // The update time shows that a load has finished; without it, a page that had not yet
            // begun to refresh would pass for a loaded empty one.
            return list->getTableView() && list->lastestUpdateTime && !list->pullToRefreshView()->isAnimating() &&
                   picturesShown();
        }));
        EXPECT_EQ(list->atomArray->count(), id == 7002 ? 1u : 0u);
        draw(name);
        screens.stack->popViewControllerAnimated(false);
    }
}

TEST_F(PostDetailDrawingTest, TheCommentListOfAPostFullAndEmpty) {
    for (const auto& [id, name] : {std::pair<std::int64_t, const char*>{8104, "comment-list"}, {8116, "comment-list-empty"}}) {
        auto list = std::make_shared<CommentsViewController>();
        list->setAtom(known(id));
        screens.stack->pushViewController(list, false);
        EXPECT_TRUE(world.runUntil([&] {
            return list->lastestUpdateTime && !list->pullToRefreshView()->isAnimating() && picturesShown();
        }));
        // Loading more is offered for the post with comments and must be off for the empty one.
        EXPECT_EQ(list->loadMoreView()->isEnabled(), id == 8104);
        draw(name);
        screens.stack->popViewControllerAnimated(false);
    }
}

// The thumbnail grid of a blog's pictures, opened from the image browser on its detail page.
TEST_F(PostDetailDrawingTest, TheGridOfABlogsPictures) {
    const auto page = openDetail(8102);
    const auto post = page->getPublishAtom();
    const auto pictures = post->getMultiImagesAtom();
    // The second picture, pictures[1], is the one opened below.
    ASSERT_GE(pictures.size(), 2u);
    // Opens the browser by the notification that pages listen for, without having to find and tap
    // a picture in the table.
    NotificationCenter::defaultCenter().post(Notification{
        QVViewController::kImageBrowerAction, QVViewController::PostPictureObject{pictures[1], post}, nullptr, {}});
    ASSERT_TRUE(page->browserNav());
    auto* browser = dynamic_cast<PBPhotoBrowser*>(page->browserNav()->topViewController());
    ASSERT_TRUE(browser);
    browser->showGrid(false);
    ASSERT_TRUE(browser->gridController());
    UICollectionView* grid = browser->gridController()->collectionView();
    ASSERT_EQ(grid->numberOfItemsInSection(0), pictures.size());
    EXPECT_TRUE(world.runUntil([&] {
        for (std::size_t item = 0; item < pictures.size(); ++item) {
            // A collection view returns null for an item whose cell is not on show, so this wait
            // can only succeed if the whole grid fits on the screen.
            const auto* cell = dynamic_cast<PBGridCell*>(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0)));
            if (!cell || !cell->imageView()->image()) {
                return false;
            }
        }
        return true;
    }));
    screens.window->layoutIfNeeded();
    // Saved directly instead of through draw, which returns nothing, because the Drawing is needed
    // for the checks below.
    const auto drawn = testing::saveScreenshot(*screens.window, "blog-pictures-grid");
    for (std::size_t item = 0; item < pictures.size(); ++item) {
        // The cells are fetched again after the layout, so the ones compared are those in the
        // picture.
        const auto* cell = dynamic_cast<PBGridCell*>(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0)));
        ASSERT_TRUE(cell);
        EXPECT_TRUE(drawn.shows(*cell->imageView())) << item;
    }
}

}  // namespace detail_drawing_tests
}  // namespace quelto
