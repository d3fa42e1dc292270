// The activity and vote rows: their heights against the sum of their cards, the stack of
// author, strip and card they lay out, and the activity card's handles reaching the cell's
// host only while the cell lives.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"
#include "feed/FeedCellFactory.h"
#include "feed/FeedPosts.h"
#include "feed/QVActivityCard.h"
#include "feed/QVActivityCell.h"
#include "feed/QVActivityShowTitleCard.h"
#include "feed/QVImageCard.h"
#include "feed/QVUserCard.h"
#include "feed/QVVoteCard.h"
#include "feed/QVVoteCell.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "support/SignedInUser.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using testing::feedActivity;
using testing::feedVote;
using testing::kFeedCardWidth;
using testing::kFeedTableWidth;

// One named case. `post` is a function rather than a post, so each call builds a new one and a
// test can change it without affecting the next use.
struct KindRow {
    std::string name;
    std::function<std::shared_ptr<QVPublishAtom>()> post;
    // The values are the table width, line limit, hidden notice and friends-joined row. A case
    // that leaves `param` out gets these, while one that writes {} for it gets AtomHeightParam's
    // own defaults instead.
    AtomHeightParam param{kFeedTableWidth, true, true, false};
    bool inActivity = false;
};

// The kind card's own height at the card's width, with the row's options.
double kindCardHeight(const QVPublishAtom& post, const AtomHeightParam& row) {
    // Both heights are taken at the card's 308 points, not the row's 320. Whatever isn't an
    // activity is measured as a vote, so this suits only those two kinds.
    if (post.getAtomType() == QVPublishAtom::kAtomActivity) {
        return QVActivityCard::getCardHeight(
            post, AtomHeightParam{static_cast<float>(kFeedCardWidth), row.lineLimit,
                                  row.hideNotice, row.showFriendJoin});
    }
    return QVVoteCard::getCardHeight(post, kFeedCardWidth, row.lineLimit);
}

class KindCellsTest : public testing::WorldTest {
protected:
    // The signed-in user is 42 and the posts are by user 7, so the rows show someone else's post.
    KindCellsTest() { testing::setSignedInUser(42); }

    static std::vector<KindRow> cases() {
        // The count says two friends while the list is set but empty, so the row's height is
        // tested without any friend to show.
        const auto withFriends = [] {
            auto post = feedActivity();
            post->recommend_friend = true;
            post->activityDetails.edit().friends_joined_count = 2;
            post->activityDetails.edit().friends_joined = std::vector<std::shared_ptr<QVFriend>>{};
            return post;
        };
        // The order matters: the row height test picks the two friends-joined cases by their
        // indexes, 8 and 9, so new cases belong at the end.
        return {
            {"text vote", [] { return feedVote(); }},
            {"text vote with pictures", [] { return feedVote(2); }},
            {"picture vote", [] { return feedVote(0, true); }},
            {"vote without the line limit", [] { return feedVote(1); },
             {kFeedTableWidth, false, true, false}},
            {"vote in an activity", [] { return feedVote(); }, {}, true},
            {"activity", [] { return feedActivity(); }},
            {"activity with pictures", [] { return feedActivity(3); }},
            {"activity without the line limit", [] { return feedActivity(1); },
             {kFeedTableWidth, false, false, false}},
            {"activity with its friends-joined row", withFriends,
             {kFeedTableWidth, false, false, true}},
            {"friends who joined, row not asked for", withFriends},
        };
    }

    static std::shared_ptr<QVPublishAtom> postOf(const KindRow& c) {
        auto post = c.post();
        if (c.inActivity) {
            testing::putInActivity(*post);
        }
        return post;
    }
};

TEST_F(KindCellsTest, RowsAreTheAuthorTheStripAndTheKindCardWhateverTheTextAndPictures) {
    for (const KindRow& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto post = postOf(c);
        // The 72 is the author card's 60 plus 12 of margins above and below the container, and the
        // strip of a post inside an activity adds 25. A vote in an activity is therefore 97 plus
        // its card's height.
        const double expected = 72 + (c.inActivity ? 25 : 0) + kindCardHeight(*post, c.param);
        EXPECT_DOUBLE_EQ(QVCellCard::computePublicAtomHeight(*post, c.param), expected);
        // Set after the first measurement, so the same post is measured collapsed for the feed and
        // expanded for the detail.
        post->showAll = true;
        EXPECT_DOUBLE_EQ(QVCellCard::computeDetailAtomHeight(*post, c.param), expected)
            << "an expanded text changes nothing in these rows";
    }
    // The friends-joined row counts only when the row asks for it.
    const auto rows = cases();
    // The post is the same on both sides and only the options differ. Those of case 9 also turn on
    // the line limit and the hidden notice, so the difference equals one people row only if
    // neither changes this post's height.
    EXPECT_DOUBLE_EQ(QVCellCard::computePublicAtomHeight(*rows[8].post(), rows[8].param) -
                         QVCellCard::computePublicAtomHeight(*rows[8].post(), rows[9].param),
                     QVActivityCard::kPeopleRowHeight);
}

TEST_F(KindCellsTest, TheCellStacksAuthorStripAndCardToItsRowHeight) {
    // Each case in a new cell, then in the cell of its kind the case before left.
    std::vector<KindRow> rows = cases();
    const std::vector<KindRow> again = cases();
    // The list is doubled: indexes 0 to 9 are the pass with new cells and 10 to 19 the pass with
    // reused ones.
    rows.insert(rows.end(), again.begin(), again.end());
    std::map<std::string, std::shared_ptr<QVCellCard>> used;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const KindRow& c = rows[index];
        SCOPED_TRACE(c.name + (index >= again.size() ? " (reused cell)" : ""));
        const auto post = postOf(c);
        // The row height is stored in the post before the cell receives it, and the laid-out
        // container is compared with it below.
        post->cellHeight = static_cast<float>(QVCellCard::computePublicAtomHeight(*post, c.param));
        // This is a reference into the map, so assigning a new cell also stores it for later cases
        // with the same identifier.
        auto& cell = used[std::string(FeedCellFactory::reuseIdentifier(*post))];
        if (index < again.size() || !cell) {
            cell = FeedCellFactory::make(*post);
        }
        // Width and options go in before the post, so they are in force when the post is laid out.
        cell->setTableViewWidth(kFeedTableWidth);
        cell->setLimitLine(c.param.lineLimit);
        cell->setHideNotice(c.param.hideNotice);
        cell->setShowFriendJoin(c.param.showFriendJoin);
        cell->setPublicAtomID(post);
        EXPECT_EQ(cell->reuseIdentifier(),
                  post->type == QVPublishAtom::kTypeActivity ? "QVActivityCell" : "QVVoteCell");

        const CGRect container = cell->cellContainView()->frame();
        EXPECT_EQ(container.origin, CGPointMake(6, 6));
        EXPECT_EQ(container.size.width, kFeedCardWidth);
        // The container is the row less 6 points above and below. The tolerance allows for the row
        // height having been narrowed to a float.
        EXPECT_NEAR(container.size.height + 12, *post->cellHeight, 1e-4);

        ASSERT_NE(cell->userCard(), nullptr);
        EXPECT_EQ(cell->userCard()->frame(), CGRectMake(0, 0, kFeedCardWidth, 60));
        EXPECT_EQ(cell->userCard()->parentCell(), cell);
        // The kind card starts at 60, or at 85 when the strip lies between it and the author.
        const double cardTop = 60 + (c.inActivity ? 25 : 0);
        // A missing strip and a hidden one both count as not shown, since a reused cell may still
        // hold the strip of an earlier post.
        EXPECT_EQ(cell->showTitleCard() != nullptr && !cell->showTitleCard()->isHidden(),
                  c.inActivity);
        // Takes the activity card if the cell has one and the vote card otherwise, so the checks
        // below serve both kinds.
        QVBaseCard* kind = cell->activityCard() != nullptr
                               ? static_cast<QVBaseCard*>(cell->activityCard())
                               : static_cast<QVBaseCard*>(cell->voteCard());
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->frame(), CGRectMake(0, cardTop, kFeedCardWidth,
                                            kindCardHeight(*post, c.param)));
        EXPECT_EQ(cell->textCard(), nullptr) << "the kind card holds the text";
        EXPECT_EQ(cell->imageCard(), nullptr) << "the kind card holds the pictures";
    }
}

TEST_F(KindCellsTest, TheKindCardsShowThePostsPicturesAsPages) {
    auto activity = feedActivity(3);
    auto held = std::make_shared<QVActivityCell>();
    held->setTableViewWidth(kFeedTableWidth);
    held->setPublicAtomID(activity);
    QVImageCard* pictures = held->activityCard()->imageCard();
    ASSERT_NE(pictures, nullptr);
    // Pictures are 16 to 9 at the card's width: 308 * 9 / 16 is 173.25.
    EXPECT_EQ(pictures->frame().size,
              CGSizeMake(kFeedCardWidth, kFeedCardWidth * 9 / 16));
    EXPECT_NE(pictures->pageView(2), nullptr);
    EXPECT_EQ(pictures->pageView(3), nullptr);

    // The next activity's pictures are shown on the same card.
    auto next = feedActivity(2);
    held->setPublicAtomID(next);
    // Comparing the pointer shows that the picture card was kept and only its post changed.
    EXPECT_EQ(held->activityCard()->imageCard(), pictures);
    EXPECT_EQ(pictures->atom(), next);
    EXPECT_NE(pictures->pageView(1), nullptr);
    EXPECT_EQ(pictures->pageView(2), nullptr);

    // An activity without pictures must leave no picture card behind, not even an empty one.
    held->setPublicAtomID(feedActivity());
    EXPECT_EQ(held->activityCard()->imageCard(), nullptr);
}

TEST_F(KindCellsTest, TheActivityCardsInviteAndMapReachTheHostOnlyWhileTheCellLives) {
    auto activity = feedActivity();
    // feedActivity gives an address but no coordinates, so they are set here for the map.
    activity->loc_longitude = 116.19;
    activity->loc_latitude = 39.99;
    std::vector<std::string> asked;
    auto cell = std::make_shared<QVActivityCell>();
    cell->setTableViewWidth(kFeedTableWidth);
    // The callbacks compare the post they receive with the one shown, so a wrong post would be
    // recorded as "?".
    cell->inviteFriendsHandle = [&](const auto& post) {
        asked.push_back(post == activity ? "invite" : "?");
    };
    cell->locationHandle = [&](const auto& post) {
        asked.push_back(post == activity ? "map" : "?");
    };
    cell->setPublicAtomID(activity);
    // Takes shared ownership of the card, so it stays alive when the cell is released below.
    std::shared_ptr<QVActivityCard> card =
        std::static_pointer_cast<QVActivityCard>(cell->activityCard()->shared_from_this());
    // Called on the card, not on the cell, to check that the cell connected the card's handle to
    // its own.
    card->inviteFriendsHandle(activity);
    card->showAddressInMap();
    EXPECT_EQ(asked, (std::vector<std::string>{"invite", "map"}));

    // The card may outlive its row (a view still holding it); the row's host is then gone.
    cell.reset();
    // The card's handle must still be callable with the cell gone. It simply no longer reaches the
    // host, so the count stays at two.
    card->inviteFriendsHandle(activity);
    card->showAddressInMap();
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(KindCellsTest, AHiddenNoticeDropsTheAuthorCardOfAReusedCell) {
    auto cell = FeedCellFactory::make(*testing::feedPost("博客"));
    EXPECT_EQ(cell->reuseIdentifier(), "QVCellCard");
    cell->setTableViewWidth(kFeedTableWidth);
    // The option applies to notices only: the blog shown next keeps its author card although the
    // option is already on.
    cell->setHideNotice(true);
    cell->setPublicAtomID(testing::feedPost("博客"));
    ASSERT_NE(cell->userCard(), nullptr);
    // Same cell and same option; only the post's type differs, and the author card already made
    // must go.
    cell->setPublicAtomID(testing::feedPost("公告", 0, false, QVPublishAtom::kTypeActivityNotice));
    EXPECT_EQ(cell->userCard(), nullptr);
}

}  // namespace
}  // namespace quelto
