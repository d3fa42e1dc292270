// The banner of a post in flight: its two looks, its redraw on the main thread, and retry and
// delete through the send queue against a fake server.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/GlobalData.h"
#include "core/LRSKeyValueItem.h"
#include "core/LRSKeyValueStore.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "foundation/DispatchQueue.h"
#include "foundation/FileManager.h"
#include "media/QVMediaFile.h"
#include "foundation/NotificationCenter.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishFailedNotificationView.h"
#include "publishing/QVPublishManager.h"
#include "support/RestTest.h"
#include "support/Screenshots.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/Bitmap.h"
#include "ui/ImageCodec.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace quelto {
namespace {

using Banner = QVPublishFailedNotificationView;
using testing::FakeResponse;

const CGRect kFrame = CGRectMake(0, 0, 320, Banner::kHeight);

// Builds a post by hand, outside the queue. State 1 is in flight and 2 is failed; 0 or no state
// counts as sent.
std::shared_ptr<QVPublishAtom> post(std::int32_t type, std::optional<std::int32_t> state) {
    auto atom = std::make_shared<QVPublishAtom>();
    atom->id = 1700000000;
    atom->type = type;
    atom->uuid = "U-1";
    atom->text_content = "spring";
    atom->publishState.set(state);
    return atom;
}

// Finds a subview by tag and casts it, so a missing view and one of another class both show up as
// null, reported with the tag's number.
template <class View>
View& part(Banner& banner, int tag) {
    auto* view = dynamic_cast<View*>(banner.viewWithTag(tag));
    EXPECT_NE(view, nullptr) << tag;
    return *view;
}

std::string shownText(Banner& banner) { return part<UILabel>(banner, Banner::kLabelTag).text(); }

// The failed look: mark and buttons shown, spinner stopped and hidden.
bool looksFailed(Banner& banner) {
    const auto& indicator = part<UIActivityIndicatorView>(banner, Banner::kIndicatorTag);
    // Every part has to agree, so a banner caught half redrawn, say with this background but the
    // spinner still turning, matches neither look.
    return banner.backgroundColor() == UIColor::fromRGB(254, 207, 195) && indicator.isHidden() &&
           !indicator.isAnimating() && !banner.viewWithTag(Banner::kFailedImageTag)->isHidden() &&
           !banner.viewWithTag(Banner::kDeleteTag)->isHidden() && !banner.viewWithTag(Banner::kRetryTag)->isHidden();
}

// The sending look: spinner shown and turning, mark and buttons hidden.
bool looksSending(Banner& banner) {
    const auto& indicator = part<UIActivityIndicatorView>(banner, Banner::kIndicatorTag);
    return banner.backgroundColor() == UIColor::fromRGB(242, 242, 242) && !indicator.isHidden() &&
           indicator.isAnimating() && banner.viewWithTag(Banner::kFailedImageTag)->isHidden() &&
           banner.viewWithTag(Banner::kDeleteTag)->isHidden() && banner.viewWithTag(Banner::kRetryTag)->isHidden();
}

// Tests tap the banner and then look for the effect in the queue, the outbox table and the fake
// server's request list; the counters at the end hold the notices and reloads heard on the way.
class QVPublishFailedNotificationViewTest : public testing::RestTest {
public:
    QVPublishManager& queue = QVPublishManager::sharedInstance();
    QVDBManager& db = QVDBManager::sharedInstance();

    QVPublishFailedNotificationViewTest() {
        NetWorkCore::sharedInstance().setTokenProvider([] {
            return std::optional<NetWorkCore::Token>({"Bearer", "secret"});
        });
        // The user has to be in GlobalData before the database step, because initWithCurrentUserDB
        // opens the database of whoever is signed in.
        auto user = std::make_shared<QVUser>();
        user->id = 42;
        GlobalData::sharedInstance().setUser(user);
        db.initWithCurrentUserDB();
        failed_ = NotificationCenter::defaultCenter().addObserver(QVPublishManager::kPostFailed,
                                                                  [this](const Notification&) { ++failures; });
        succeeded_ = NotificationCenter::defaultCenter().addObserver(QVPublishManager::kPostSucceed,
                                                                     [this](const Notification&) { ++successes; });
    }

    ~QVPublishFailedNotificationViewTest() override {
        // The queue and the database manager are singletons that outlive this object; a post still
        // listed or a database still open would otherwise reach the next test in the same process.
        queue.clean();
        db.releaseCurrentUserDB();
    }

    // A blog the server refused, listed as failed, with its banner; the banner's reloads are counted.
    std::shared_ptr<Banner> failedBlogBanner() {
        // Good for one call at the start of a test, since the wait below is for a failure count of
        // exactly 1.
        server.route("POST", "/publish/", FakeResponse::json(R"({"meta":{"code":500}})", 500));
        auto atom = queue.publish(post(QVPublishAtom::kTypeBlog, 1));
        EXPECT_TRUE(world.runUntil([&] { return failures == 1; }));
        // Built only after the failure was heard, so the state is already 2 and the banner starts
        // with the failed look instead of changing to it.
        auto banner = Banner::initWithFrame(kFrame, atom);
        banner->setReloadHandle([this, atom](const std::shared_ptr<QVPublishAtom>& asked) {
            EXPECT_EQ(asked, atom);
            ++reloads;
        });
        return banner;
    }

    std::size_t outboxRows() const {
        return db.dbStore()->getAllItemsFromTable(QVDBManager::kPublishTaskTable).size();
    }

    // A request counts once the server has it, even while its answer is held; the retry test
    // relies on this when it waits for the second request before releasing the refusal.
    std::size_t creationRequests() const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.method == "POST" && request.path == "/publish/" ? 1 : 0;
        }
        return count;
    }

    int failures = 0;
    int successes = 0;
    int reloads = 0;

private:
    ObserverToken failed_;
    ObserverToken succeeded_;
};

// A post's thumbnail: its first picture's local file, else its kind's icon; a post of another
// kind leaves what the view shows.
TEST_F(QVPublishFailedNotificationViewTest, APostsThumbnailIsItsFirstPictureElseItsKindsIcon) {
    const auto file = world.homeRoot() / "first.png";
    // The sides differ, so the size check further down would also notice width and height being
    // exchanged.
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(Bitmap(24, 16));
    ASSERT_TRUE(FileManager::writeAtomically(file, std::string(png.begin(), png.end())));
    const auto withPicture = [&](std::int32_t type) {
        auto atom = post(type, 1);
        auto picture = std::make_shared<QVMediaFile>();
        picture->type = "0";
        picture->localURL = file.string();
        atom->media_files = std::vector<std::shared_ptr<QVMediaFile>>{picture};
        return atom;
    };
    struct Case {
        const char* what;
        std::shared_ptr<QVPublishAtom> atom;
        const char* icon;  // none: the picture, or, for another kind, what the view showed
    };
    const Case cases[] = {
        {"blog", post(QVPublishAtom::kTypeBlog, 1), "log_btn_default"},
        {"vote", post(QVPublishAtom::kTypeVote, 1), "vote_btn_default"},
        {"activity", post(QVPublishAtom::kTypeActivity, 1), "activity_btn_default"},
        {"notice", post(QVPublishAtom::kTypeActivityNotice, 1), "notice_btn_default"},
        {"blog with a picture", withPicture(QVPublishAtom::kTypeBlog), nullptr},
        {"another kind", withPicture(9), nullptr},
    };
    for (const Case& c : cases) {
        UIImageView view;
        // A known image goes in first, so that an untouched view can be told from a cleared or a
        // changed one.
        const auto before = UIImage::imageNamed("before");
        view.setImage(before);
        Banner::setPublishingImage(*c.atom, view);
        ASSERT_NE(view.image(), nullptr) << c.what;
        if (c.icon) {
            EXPECT_EQ(view.image()->name(), c.icon) << c.what;
        } else if (c.atom->type == 9) {
            // Kind 9 carries the same file as the blog above, so keeping the old image object
            // shows that having a picture is not enough; the kind has to be a known one too.
            EXPECT_EQ(view.image(), before) << c.what;
        } else {
            EXPECT_EQ(view.image()->size().width, 24) << c.what;
            EXPECT_EQ(view.image()->size().height, 16) << c.what;
        }
    }
}

TEST_F(QVPublishFailedNotificationViewTest, SendingAndFailedLooksShowTheTextsOfThePostsKind) {
    struct Case {
        std::int32_t type;
        const char* sending;
        const char* failed;
    };
    // Kind 7 is none of the four known ones: it still gets a banner with both looks, but an empty
    // label.
    const std::vector<Case> cases = {
        {QVPublishAtom::kTypeBlog, "PUBLISH_BLOG_ING_TIP", "PUBLISH_BLOG_FAIL_TIP"},
        {QVPublishAtom::kTypeVote, "PUBLISH_VOTE_ING_TIP", "PUBLISH_VOTE_FAIL_TIP"},
        {QVPublishAtom::kTypeActivity, "PUBLISH_ACTIVITY_ING_TIP", "PUBLISH_ACTIVITY_FAIL_TIP"},
        {QVPublishAtom::kTypeActivityNotice, "PUBLISH_NOTICE_ING_TIP", "PUBLISH_NOTICE_FAIL_TIP"},
        {7, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto sending = Banner::initWithFrame(kFrame, post(c.type, 1));
        ASSERT_TRUE(sending);
        EXPECT_TRUE(looksSending(*sending));
        EXPECT_EQ(shownText(*sending), c.sending);
        auto failed = Banner::initWithFrame(kFrame, post(c.type, 2));
        ASSERT_TRUE(failed);
        EXPECT_TRUE(looksFailed(*failed));
        EXPECT_EQ(shownText(*failed), c.failed);
        if (c.type == QVPublishAtom::kTypeBlog) {
            for (const auto& [banner, name] : {std::pair{sending, "sending"}, std::pair{failed, "failed"}}) {
                // Subviews need their frames before the banner is drawn, or the saved picture
                // could miss the text that showsText looks for.
                banner->layoutIfNeeded();
                EXPECT_TRUE(testing::saveScreenshot(*banner, name).showsText(shownText(*banner))) << name;
            }
        }
    }
    // A sent post has no banner.
    EXPECT_FALSE(Banner::initWithFrame(kFrame, post(QVPublishAtom::kTypeBlog, 0)));
    // A successful send empties the state instead of setting 0, so both values have to mean sent.
    EXPECT_FALSE(Banner::initWithFrame(kFrame, post(QVPublishAtom::kTypeBlog, std::nullopt)));

    // The layout, the pictures and the spinner's colour.
    auto banner = Banner::initWithFrame(kFrame, post(QVPublishAtom::kTypeBlog, 2));
    // Left to right: spinner 10 to 40, label 50 to 220, retry 230 to 270, delete 270 to 310.
    // Vertically the parts are centred in the label's 60 points: (60 - 30) / 2 = 15 for the
    // spinner and (60 - 40) / 2 = 10 for the buttons.
    EXPECT_EQ(banner->viewWithTag(Banner::kLabelTag)->frame(), CGRectMake(50, 0, 170, 60));
    EXPECT_EQ(banner->viewWithTag(Banner::kIndicatorTag)->frame(), CGRectMake(10, 15, 30, 30));
    EXPECT_EQ(part<UIActivityIndicatorView>(*banner, Banner::kIndicatorTag).color(), UIColor::fromRGB(241, 122, 93));
    const auto& mark = part<UIImageView>(*banner, Banner::kFailedImageTag);
    EXPECT_EQ(mark.image()->name(), "publish_failed");
    EXPECT_EQ(mark.image()->size(), CGSizeMake(30, 30));
    const struct {
        int tag;
        const char* image;
        CGRect frame;
    } buttons[] = {{Banner::kDeleteTag, "publish_fail_delete", CGRectMake(270, 10, 40, 40)},
                   {Banner::kRetryTag, "publish_fail_retry", CGRectMake(230, 10, 40, 40)}};
    for (const auto& button : buttons) {
        auto& shown = part<UIButton>(*banner, button.tag);
        EXPECT_EQ(shown.currentImage()->name(), button.image);
        EXPECT_EQ(shown.currentImage()->size(), CGSizeMake(25, 25));
        EXPECT_EQ(shown.frame(), button.frame);
    }
}

TEST_F(QVPublishFailedNotificationViewTest, StateChangesFromOtherThreadsRedrawOnTheMainThreadWhileObserved) {
    auto atom = post(QVPublishAtom::kTypeVote, 1);
    auto banner = Banner::initWithFrame(kFrame, atom);
    std::vector<bool> reloadsOnMain;
    banner->setReloadHandle([&](const auto&) { reloadsOnMain.push_back(DispatchQueue::main().isCurrent()); });
    const auto setFromAnotherThread = [&](std::optional<std::int32_t> state) {
        // The join means the change, and whatever an observer does on that thread, is over before
        // the next check, so a redraw made off the main thread would be seen there.
        std::thread([&] { atom->publishState.set(state); }).join();
    };

    setFromAnotherThread(2);
    EXPECT_TRUE(looksSending(*banner));  // nothing is drawn off the main thread
    world.loop().pump();
    EXPECT_TRUE(looksFailed(*banner));
    EXPECT_EQ(shownText(*banner), "PUBLISH_VOTE_FAIL_TIP");

    setFromAnotherThread(std::nullopt);
    // Losing the state asks for a reload, but the handle too has to wait for the main loop:
    // nothing here, then a single true after the pump. The earlier change to 2 asked for none.
    EXPECT_TRUE(reloadsOnMain.empty());
    world.loop().pump();
    EXPECT_EQ(reloadsOnMain, std::vector<bool>{true});

    // Once the owner ends the observation, a change already on its way is not drawn either.
    setFromAnotherThread(1);
    // The redraw for state 1 is already on its way when the observation ends, and the pump below
    // still runs the loop. The failed look left from state 2 must survive it.
    banner->base_cleanKVO();
    world.loop().pump();
    EXPECT_TRUE(looksFailed(*banner));
}

TEST_F(QVPublishFailedNotificationViewTest, RetrySendsThePostAgainThroughTheSendQueue) {
    auto banner = failedBlogBanner();
    const auto atom = banner->atom();
    ASSERT_TRUE(looksFailed(*banner));
    EXPECT_EQ(creationRequests(), 1u);

    // Refused again: the banner turns to sending at once, then back to failed. The refusal is
    // held until the sending look has been seen, however fast the answer could come.
    FakeResponse refusal = FakeResponse::json(R"({"meta":{"code":500}})", 500);
    refusal.held = true;
    server.route("POST", "/publish/", refusal);
    ASSERT_TRUE(part<UIButton>(*banner, Banner::kRetryTag).tap());
    // State and reload are checked before the loop is pumped, so both have to be done within the
    // tap; the look is checked after the pump, when a queued redraw has run.
    EXPECT_EQ(atom->publishState.get(), 1);
    EXPECT_EQ(reloads, 1);
    world.loop().pump();
    EXPECT_TRUE(looksSending(*banner));
    ASSERT_TRUE(world.runUntil([&] { return creationRequests() == 2; }));
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return failures == 2; }));
    world.loop().pump();
    EXPECT_TRUE(looksFailed(*banner));
    EXPECT_EQ(creationRequests(), 2u);
    // The retry keeps to the row the post already had; a second row would list the post twice
    // after a restart.
    EXPECT_EQ(outboxRows(), 1u);

    // Accepted: the post leaves the queue and its outbox row, and the banner asks to go.
    server.route("POST", "/publish/", FakeResponse::json(R"({"meta":{"code":201},"data":{"id":9001}})"));
    ASSERT_TRUE(part<UIButton>(*banner, Banner::kRetryTag).tap());
    ASSERT_TRUE(world.runUntil([&] { return successes == 1; }));
    // Each of the two taps asks for a reload and so does the emptied state after the success, 1 +
    // 1 + 1 = 3; the refusal between them added none.
    EXPECT_EQ(reloads, 3);
    EXPECT_EQ(creationRequests(), 3u);
    EXPECT_EQ(atom->id, 9001);
    EXPECT_EQ(queue.getPublishArray().count(), 0u);
    // The row was stored under the provisional id, while atom->id is 9001 by now, so the queue has
    // to remove it by the earlier number.
    EXPECT_EQ(outboxRows(), 0u);
    EXPECT_FALSE(Banner::initWithFrame(kFrame, atom));
}

TEST_F(QVPublishFailedNotificationViewTest, DeleteRemovesThePostAndItsOutboxRowBeforeTheRebuild) {
    auto banner = failedBlogBanner();
    ASSERT_EQ(queue.getPublishArray().count(), 1u);
    ASSERT_EQ(outboxRows(), 1u);
    // Takes the place of the handle from failedBlogBanner. The checks sit inside it because, once
    // the tap has returned, the order of removal and reload could no longer be seen.
    banner->setReloadHandle([&](const auto&) {
        EXPECT_EQ(queue.getPublishArray().count(), 0u);
        EXPECT_EQ(outboxRows(), 0u);
        ++reloads;
    });
    ASSERT_TRUE(part<UIButton>(*banner, Banner::kDeleteTag).tap());
    EXPECT_EQ(reloads, 1);
    world.loop().pump();
    // Still the one request from the refused send: deleting does not create the post again.
    EXPECT_EQ(creationRequests(), 1u);
}

}  // namespace
}  // namespace quelto
