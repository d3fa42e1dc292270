// The feed cell: its container and stacked cards, the retry panel of a failed post, and its
// reactions to a post changed on other threads.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"
#include "feed/FeedPosts.h"
#include "feed/QVActivityShowTitleCard.h"
#include "feed/QVCellCard.h"
#include "feed/QVImageCard.h"
#include "feed/QVTextCard.h"
#include "feed/QVUserCard.h"
#include "media/QVAudioCard.h"
#include "support/TestWorld.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"

namespace quelto {
namespace {

using testing::feedPost;
using testing::kFeedTableWidth;

// Changes to a post reach the cell through the main loop, so the tests run in steps: change the
// post, check that nothing has happened yet, pump the loop, then check the cell. The member cell
// is built before votes; that works because the vote handle touches votes when it is called, not
// while makeCell runs.
class CellCardTest : public testing::WorldTest {
protected:
    std::shared_ptr<QVCellCard> makeCell() {
        auto made = std::make_shared<QVCellCard>();
        made->setTableViewWidth(kFeedTableWidth);
        // The post is kept as a raw pointer for comparing identity. It does not keep the post
        // alive, so a test must hold the post itself for as long as it looks at votes.
        made->voteHandle = [this](const std::shared_ptr<QVPublishAtom>& post, bool flag) {
            votes.emplace_back(post.get(), flag);
        };
        return made;
    }

    static std::shared_ptr<QVPublishAtom> vote() {
        auto post = feedPost("", 0, false, QVPublishAtom::kTypeVote);
        post->title = "周末去哪儿";
        return post;
    }

    // Joining makes the change complete before the next line runs. What the change sent to the
    // main thread is then waiting in the loop, so a check placed before the pump has one certain
    // outcome.
    static void setElsewhere(const std::function<void()>& change) { std::thread(change).join(); }

    std::shared_ptr<QVCellCard> cell = makeCell();
    std::vector<std::pair<QVPublishAtom*, bool>> votes;
};

TEST_F(CellCardTest, TheContainerStacksVoiceAbovePicturesAndAReusedCellHidesWhatTheNextPostLacks) {
    EXPECT_EQ(cell->backgroundColor(), UIColor::fromRGB(242, 242, 242));
    const QVBaseView& container = *cell->cellContainView();
    EXPECT_EQ(container.backgroundColor(), UIColor::whiteColor());
    EXPECT_EQ(container.layer().cornerRadius, 5);
    EXPECT_EQ(container.layer().borderWidth, 1);
    EXPECT_EQ(container.layer().borderColor, UIColor::fromRGB(204, 204, 204));
    EXPECT_TRUE(container.clipsToBounds());

    auto full = feedPost("春天来了", 3, true);
    cell->setPublicAtomID(full);
    // The text card starts at 60, the voice card right under it, and the pictures 45 further down,
    // which is the room the voice takes. The height is narrowed to float before it is added
    // because the frames are compared with EXPECT_EQ.
    const double text = QVTextCard::getCardHeight(*full, testing::kFeedCardWidth, true);
    EXPECT_EQ(cell->textCard()->frame(),
              CGRectMake(0, 60, testing::kFeedCardWidth, static_cast<float>(text)));
    EXPECT_EQ(cell->audioCard()->frame().origin.y, 60 + static_cast<float>(text));
    EXPECT_EQ(cell->imageCard()->frame().origin.y, 60 + static_cast<float>(text) + 45);
    EXPECT_EQ(cell->audioCard()->leftPadding(), 60);
    // Kept to prove below that the next post gets the very same card object, hidden rather than
    // replaced.
    QVImageCard* pictures = cell->imageCard();

    cell->setPublicAtomID(feedPost("只有文字"));
    EXPECT_EQ(cell->imageCard(), pictures) << "cards are made once and kept";
    EXPECT_TRUE(cell->imageCard()->isHidden());
    EXPECT_TRUE(cell->audioCard()->isHidden());
    EXPECT_FALSE(cell->textCard()->isHidden());
    EXPECT_EQ(container.frame().size.height,
              60 + static_cast<float>(QVTextCard::getCardHeight(*feedPost("只有文字"),
                                                                testing::kFeedCardWidth, true)));

    // The reused text card takes each text's height, a long text shown whole too.
    std::string longText;
    for (int i = 0; i < 40; ++i) {
        longText += "春天来了，花都开了。";
    }
    auto expanded = feedPost(longText);
    // With showAll set the cell takes its text height from getCardDetailHeight instead of
    // getCardHeight. The text is 40 times ten characters, so its full height must exceed that of
    // the short first text.
    expanded->showAll = true;
    cell->setPublicAtomID(expanded);
    const double whole = QVTextCard::getCardDetailHeight(*expanded, testing::kFeedCardWidth, true);
    // Without this the height check below could pass on a card that had kept its earlier size.
    ASSERT_GT(whole, text);
    EXPECT_EQ(cell->textCard()->frame().size.height, static_cast<float>(whole));
    EXPECT_NEAR(container.frame().size.height, 60 + static_cast<float>(whole), 1e-4);
}

TEST_F(CellCardTest, AHiddenNoticeTakesNoRoomAndDropsItsCards) {
    auto picture = feedPost("公告", 1, false, QVPublishAtom::kTypeActivityNotice);
    // A picture and an activity make the cell build both optional cards first. The two ASSERTs
    // establish that, so the null pointers further down mean the cards were dropped and not that
    // they were missing from the start.
    testing::putInActivity(*picture);
    cell->setPublicAtomID(picture);
    ASSERT_NE(cell->imageCard(), nullptr);
    ASSERT_NE(cell->showTitleCard(), nullptr);

    // The post is shown again after the flag is set, and the checks look at that second showing.
    // Unlike a reused cell, which hides a card it does not need, a hidden notice gives its cards
    // up.
    cell->setHideNotice(true);
    cell->setPublicAtomID(picture);
    EXPECT_EQ(cell->cellContainView()->frame(), CGRectZero);
    EXPECT_EQ(cell->imageCard(), nullptr);
    EXPECT_EQ(cell->showTitleCard(), nullptr);
}

TEST_F(CellCardTest, AFailedPostIsCoveredByTheRetryPanelWhoseButtonsGoToTheHost) {
    auto post = feedPost("发送失败的帖子", 1);
    // In these tests state 2 brings the retry panel and state 1 takes it away.
    post->publishState.set(2);
    std::vector<std::string> asked;
    cell->retrySendHandle = [&](const auto& shown) {
        // Both handles compare the post they are given with the one shown, so a button that passed
        // on another post would leave "?" in the list.
        asked.push_back(shown == post ? "retry" : "?");
    };
    cell->deleteHandle = [&](const auto& shown) {
        asked.push_back(shown == post ? "delete" : "?");
    };
    cell->setPublicAtomID(post);

    ASSERT_NE(cell->retryView(), nullptr);
    const CGSize size = cell->cellContainView()->frame().size;
    EXPECT_EQ(cell->retryView()->frame(), CGRectMake(0, 0, size.width, size.height));
    // The retry button is a 32-point square in the middle of the panel, the delete button sits in
    // the top right corner, and the label starts where the retry button ends. In a container 300
    // by 200, the retry button would be at (134, 84) and the label at y 116.
    EXPECT_EQ(cell->retryBtn()->frame(),
              CGRectMake((size.width - 32) / 2, (size.height - 32) / 2, 32, 32));
    EXPECT_EQ(cell->retryBtn()->currentImage()->name(), "publish_refresh_icon_default");
    EXPECT_EQ(cell->deleteBtn()->frame(), CGRectMake(size.width - 32, 0, 32, 32));
    EXPECT_EQ(cell->deleteBtn()->currentImage()->name(), "publish_del_icon_default");
    EXPECT_EQ(cell->retrylable()->text(), "PUBLIC_POST_RETRY");
    EXPECT_EQ(cell->retrylable()->frame(),
              CGRectMake(0, CGRectGetMaxY(cell->retryBtn()->frame()), size.width, 26));
    // The last subview is drawn in front, so this is what makes the panel cover the cards.
    EXPECT_EQ(cell->cellContainView()->subviews().back().get(), cell->retryView());

    cell->retryBtn()->tap();
    cell->deleteBtn()->tap();
    EXPECT_EQ(asked, (std::vector<std::string>{"retry", "delete"}));

    // The send queue moves the state on its own threads; the cell follows on the main thread.
    setElsewhere([&] { post->publishState.set(1); });
    // The state is already 1, but the panel stays until the main loop has run, as views may be
    // touched on the main thread alone.
    EXPECT_NE(cell->retryView(), nullptr);
    world.loop().pump();
    EXPECT_EQ(cell->retryView(), nullptr);
    setElsewhere([&] { post->publishState.set(2); });
    world.loop().pump();
    EXPECT_NE(cell->retryView(), nullptr);
}

TEST_F(CellCardTest, ThePanelStaysOverCardsMadeAfterIt) {
    auto textOnly = feedPost("只有文字");
    textOnly->publishState.set(2);
    cell->setPublicAtomID(textOnly);
    // The case needs a cell that has its panel but no picture card yet. The next post then adds
    // that card to the container after the panel, where it would lie on top unless the panel is
    // brought forward again.
    ASSERT_EQ(cell->imageCard(), nullptr);
    auto withPictures = feedPost("有图", 2, true);
    withPictures->publishState.set(2);
    cell->setPublicAtomID(withPictures);
    ASSERT_NE(cell->imageCard(), nullptr);
    EXPECT_EQ(cell->cellContainView()->subviews().back().get(), cell->retryView());
    EXPECT_EQ(cell->retryView()->frame().size, cell->cellContainView()->frame().size);
}

TEST_F(CellCardTest, StateChangedWhileTheMainThreadLaysTheRowOutMeetsTheCellOnlyThere) {
    auto post = feedPost("发送中", 2);
    post->publishState.set(1);
    cell->setPublicAtomID(post);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (int change = 0; change < 200; ++change) {
            // Even steps set 2 and odd steps set 1, so step 199 leaves the state at 1. The set
            // after the loop is therefore a real change, and 2 is the state the cell must end in.
            post->publishState.set(change % 2 == 0 ? 2 : 1);
        }
        post->publishState.set(2);
        done = true;
    });
    // Meanwhile the main thread keeps showing the post, as a scrolling table does.
    while (!done) {
        cell->setPublicAtomID(post);
        world.loop().pump();
    }
    sender.join();
    // The last change may have been queued after the final pump inside the loop, so one more pump
    // is needed once the sender has finished.
    world.loop().pump();
    ASSERT_NE(cell->retryView(), nullptr);
    EXPECT_EQ(cell->cellContainView()->subviews().back().get(), cell->retryView());
}

TEST_F(CellCardTest, AVoteChangedElsewhereGetsItsNewRowHeightAndTellsTheHost) {
    auto post = vote();
    cell->setPublicAtomID(post);
    setElsewhere([&] { post->voted.set(true); });
    EXPECT_TRUE(votes.empty());
    world.loop().pump();
    EXPECT_EQ(votes, (std::vector<std::pair<QVPublishAtom*, bool>>{{post.get(), true}}));
    // The expected height is computed after the vote was cast, so a cell that kept the height of
    // the open vote would fail here.
    EXPECT_EQ(post->cellHeight, static_cast<float>(QVCellCard::computePublicAtomHeight(
                                    *post, AtomHeightParam{kFeedTableWidth, true})));

    // Only votes are watched for it.
    auto blog = feedPost("不是投票");
    cell->setPublicAtomID(blog);
    // This runs on the main thread and is followed by a pump, so a watched post would have had
    // every chance to add a second entry.
    blog->voted.set(true);
    world.loop().pump();
    EXPECT_EQ(votes.size(), 1u);
}

TEST_F(CellCardTest, AChangeHeardBeforeTheCellMovedOnOrWentAwayIsDropped) {
    auto first = vote();
    cell->setPublicAtomID(first);
    setElsewhere([&] { first->voted.set(true); });
    // The row is reused for another vote before the main queue turns.
    auto second = vote();
    // The first vote's change is still queued at this point. When it runs it must notice that the
    // cell now shows another post, and drop the change instead of telling the host.
    cell->setPublicAtomID(second);
    world.loop().pump();
    EXPECT_TRUE(votes.empty());

    setElsewhere([&] { second->voted.set(true); });
    // The cell goes while a change is waiting for it. The queued work must find it gone; the unset
    // cellHeight below shows that no new height was worked out either.
    cell.reset();
    world.loop().pump();
    EXPECT_TRUE(votes.empty());
    EXPECT_FALSE(second->cellHeight);
}

// A reused cell points the observers it has at its next post: the post it left keeps none of
// them, and changes made elsewhere to the new post's counts and send state are shown.
TEST_F(CellCardTest, AReusedCellFollowsOnlyItsNewPostsCountsAndState) {
    auto first = feedPost("第一条", 2);
    cell->setPublicAtomID(first);
    auto second = feedPost("第二条", 2);
    second->like_count.set(4);
    cell->setPublicAtomID(second);
    for (const auto* post : {first.get(), second.get()}) {
        // The cell and its author card follow the post's state; nothing follows each count.
        const std::size_t expected = post == second.get() ? 2 : 0;
        EXPECT_EQ(post->stateChanged.observerCount(), expected);
        EXPECT_EQ(post->publishState.observerCount(), 0u);
        EXPECT_EQ(post->like_count.observerCount(), 0u);
    }

    setElsewhere([&] {
        // State 2 on the post left behind would raise the retry panel if the cell still listened
        // to it. The new post's change in the same turn shows that the pump did deliver something.
        first->publishState.set(2);
        second->like_count.set(7);
    });
    world.loop().pump();
    EXPECT_EQ(cell->retryView(), nullptr);
    EXPECT_EQ(cell->userCard()->likeBtn()->attributedTitleForState(UIControlStateNormal)->string(),
              "\xEF\xBF\xBC 7 ");
    // The counterpart of the null check above: the same state on the post being shown does bring
    // the panel.
    setElsewhere([&] { second->publishState.set(2); });
    world.loop().pump();
    EXPECT_NE(cell->retryView(), nullptr);
}

}  // namespace
}  // namespace quelto
