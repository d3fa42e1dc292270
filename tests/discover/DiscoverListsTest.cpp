// The six discover lists: what each asks for and stores under which key, their titles and
// empty-list texts for the signed-in user and for another, the new-posts flags of the
// all-users lists, the posts just sent and the banners each list takes, and their rows.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DiscoverListFixture.h"
#include "core/JsonMapper.h"
#include "activities/ActivityDetailViewController.h"
#include "discover/FindActivityViewController.h"
#include "discover/FindPersonalActivityViewController.h"
#include "discover/FindPersonalShowViewController.h"
#include "discover/FindPersonalVoteViewController.h"
#include "discover/FindShowViewController.h"
#include "discover/FindVoteViewController.h"
#include "feed/GuessLikeActivityAtomCell.h"
#include "feed/QVActivityCell.h"
#include "feed/QVCellCard.h"
#include "feed/QVVoteCell.h"
#include "foundation/NotificationCenter.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVPublishFailedNotificationView.h"
#include "services/Reachability.h"
#include "ui/EmptyDataSetView.h"
#include "ui/TouchScreen.h"
#include "ui/UINavigationBar.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

// Routes an empty page for the three paths the lists ask, so a test that cares about rows has to
// route its own answer over this default before it opens a list.
class DiscoverListsTest : public testing::DiscoverListTest {
protected:
    DiscoverListsTest() {
        for (const char* path : {"/publish/", "/activity/user/", "/vote/user/"}) {
            server.route("GET", path,
                         testing::FakeResponse::json(testing::discoverPageAnswer({}, "", 0)));
        }
    }

    // Relies on the title being the first label found in the navigation bar; a label added ahead
    // of it would be read instead.
    std::string title(FindBaseListViewController& list) {
        return list.navigationBar()->findViewOfType<UILabel>()->text();
    }
};

// Runs nine cases over six lists, as the personal ones are opened for the signed-in user and for
// another. Each case goes through the whole path on an empty database: open, request, stored
// relation, placeholder.
TEST_F(DiscoverListsTest, EachListAsksForItsOwnPageStoresItUnderItsKeyAndSaysWhenItIsEmpty) {
    struct Case {
        const char* name;
        testing::ListMaker make;
        const char* title;
        const char* path;
        const char* query;
        std::string key;
        const char* emptyTitle;
        const char* emptyDescription;  // none for the show lists
    };
    // The ids end the personal keys, so user 100's votes are kept under SELF_PAGE_VOTE_KEY_100 and
    // user 200's under SELF_PAGE_VOTE_KEY_200.
    const std::string own = std::to_string(testing::kSignedInID);
    const std::string other = std::to_string(testing::kOtherUserID);
    // The path depends on whose list it is: own activities and own votes have paths of their own
    // and send neither type nor user_id, while the same lists for user 200 use /publish/ with
    // both. Own shows break that pattern and go to /publish/ with user_id=100.
    const Case cases[] = {
        {"all activities", testing::everybody<FindActivityViewController>, "FIND_PAGE_ACTIVITY",
         "/publish/", "type=4&page_size=8", "FIND_PAGE_ACTIVITY_KEY", "GUIDE_ACTIVITY_EMPTY",
         "GUIDE_ACTIVITY_EMPTY_TIP"},
        {"all votes", testing::everybody<FindVoteViewController>, "FIND_PAGE_VOTE", "/publish/",
         "type=3&page_size=8", "FIND_PAGE_VOTE_KEY", "GUIDE_VOTE_EMPTY", "GUIDE_VOTE_EMPTY_TIP"},
        {"all shows", testing::everybody<FindShowViewController>, "FIND_PAGE_SHOW", "/publish/",
         "type=2&page_size=8", "FIND_PAGE_SHOW_KEY", "GUIDE_SHOW_EMPTY", nullptr},
        {"own activities",
         [] { return testing::personal<FindPersonalActivityViewController>(testing::kSignedInID); },
         "MY_PAGE_ACTIVITY", "/activity/user/", "page_size=8", "SELF_PAGE_ACTIVITY_KEY_" + own,
         "GUIDE_ACTIVITY_EMPTY", "GUIDE_ACTIVITY_EMPTY_TIP"},
        {"another's activities",
         [] {
             return testing::personal<FindPersonalActivityViewController>(testing::kOtherUserID);
         },
         "TA_PAGE_ACTIVITY", "/publish/", "type=4&page_size=8&user_id=200",
         "SELF_PAGE_ACTIVITY_KEY_" + other, "GUIDE_ACTIVITY_EMPTY_FRIEND",
         "GUIDE_ACTIVITY_EMPTY_TIP_FRIEND"},
        {"own votes",
         [] { return testing::personal<FindPersonalVoteViewController>(testing::kSignedInID); },
         "MY_PAGE_VOTE", "/vote/user/", "page_size=8", "SELF_PAGE_VOTE_KEY_" + own,
         "GUIDE_VOTE_EMPTY", "GUIDE_VOTE_EMPTY_TIP"},
        {"another's votes",
         [] { return testing::personal<FindPersonalVoteViewController>(testing::kOtherUserID); },
         "TA_PAGE_VOTE", "/publish/", "type=3&page_size=8&user_id=200",
         "SELF_PAGE_VOTE_KEY_" + other, "GUIDE_VOTE_EMPTY_FRIEND", "GUIDE_VOTE_EMPTY_TIP_FRIEND"},
        {"own shows",
         [] { return testing::personal<FindPersonalShowViewController>(testing::kSignedInID); },
         "MY_PAGE_SHOW", "/publish/", "type=2&page_size=8&user_id=100", "SELF_PAGE_SHOW_KEY_" + own,
         "GUIDE_SHOW_EMPTY", nullptr},
        {"another's shows",
         [] { return testing::personal<FindPersonalShowViewController>(testing::kOtherUserID); },
         "TA_PAGE_SHOW", "/publish/", "type=2&page_size=8&user_id=200",
         "SELF_PAGE_SHOW_KEY_" + other, "GUIDE_FRIEND_SHOW_EMPTY", nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Nothing may be stored under the key yet. This proves that the relation found below was
        // written by this case, and that no earlier list shares its key.
        EXPECT_FALSE(stored(test.key));
        auto list = open(test.make());
        EXPECT_EQ(title(*list), test.title);
        // Nothing is said while the page is on its way (a slow machine may have taken the answer
        // already). Asked without turning the loop, which could take the answer in between.
        if (list->pullToRefreshView()->isAnimating() || list->loadMoreView()->isAnimating()) {
            EXPECT_TRUE(list->emptyDataSetView()->isHidden());
        }
        waitForPage(*list);
        // The fake server keeps the requests of earlier cases too, so the latest one is this
        // list's.
        const testing::RecordedRequest request = server.requests().back();
        EXPECT_EQ(request.path, test.path);
        EXPECT_EQ(request.query, test.query);
        const auto relation = stored(test.key);
        // An empty page is stored as well: the relation must exist with a count of 0, which
        // differs from the null answer seen before opening.
        ASSERT_TRUE(relation);
        EXPECT_EQ(relation->count, 0);

        const EmptyDataSetView* placeholder = list->emptyDataSetView();
        // The placeholder may be judged only now that the page was answered; until then it has to
        // stay hidden.
        ASSERT_FALSE(placeholder->isHidden());
        EXPECT_EQ(placeholder->imageView()->image()->name(), "gudie_content_empty");
        EXPECT_EQ(placeholder->imageView()->image()->size(), CGSizeMake(200, 150));
        ASSERT_TRUE(placeholder->titleLabel()->attributedText());
        EXPECT_EQ(placeholder->titleLabel()->attributedText()->string(), test.emptyTitle);
        const TextAttributes titleStyle =
            placeholder->titleLabel()->attributedText()->attributesAtIndex(0);
        EXPECT_EQ(titleStyle.font, UIFont::boldSystemFontOfSize(18));
        EXPECT_EQ(titleStyle.foregroundColor, UIColor::fromRGB(46, 183, 144));
        EXPECT_EQ(titleStyle.shadow, (NSShadow{UIColor::whiteColor(), CGSizeMake(1, 1), 0}));
        // A null description in the table means the label itself is hidden, not that it shows an
        // empty text.
        EXPECT_EQ(placeholder->descriptionLabel()->isHidden(), test.emptyDescription == nullptr);
        if (test.emptyDescription) {
            ASSERT_TRUE(placeholder->descriptionLabel()->attributedText());
            EXPECT_EQ(placeholder->descriptionLabel()->attributedText()->string(),
                      test.emptyDescription);
            const TextAttributes style =
                placeholder->descriptionLabel()->attributedText()->attributesAtIndex(0);
            EXPECT_EQ(style.font, UIFont::systemFontOfSize(17));
            EXPECT_EQ(style.foregroundColor, UIColor::colorWithRed(0.56, 0.56, 0.58, 1));
        }
        // Takes the list off the stack and turns the loop once, so the next case does not open on
        // top of this one.
        shown.stack->popViewControllerAnimated(false);
        world.loop().pump();
    }
}

// A list read a minute ago is not asked for again on opening; a finger pulling it down past
// its top and letting go asks for its first page.
TEST_F(DiscoverListsTest, PullingTheListDownAsksForItsFirstPage) {
    // An empty list is asked for whenever it opens: this one holds a vote.
    store("FIND_PAGE_VOTE_KEY", {fromJson<QVPublishAtom>(testing::discoverPostJson(6, QVPublishAtom::kTypeVote))}, 1min);
    // The answer holds vote 7 while the database holds vote 6. The final count of 1 therefore
    // shows that the first page replaces the stored row; appending it would give 2.
    server.route("GET", "/publish/",
                 testing::FakeResponse::json(testing::discoverPageAnswer(
                     {testing::discoverPostJson(7, QVPublishAtom::kTypeVote)}, "", 1)));
    auto list = open(testing::everybody<FindVoteViewController>());
    // Gives a request that opening might have started the chance to go out, so that the count of 0
    // below means something.
    world.loop().pump();
    EXPECT_EQ(server.requestCount(), 0u);

    const UITableView& table = *list->getTableView();
    // Converting to a null view gives window coordinates, which the touch screen needs. From here
    // on the name hides the fixture's stack of the same name.
    const CGRect shown = table.convertRectToView(table.bounds(), nullptr);
    // The finger starts 20 points below the table's top edge and ends 200 below it, a pull of 180
    // points while the list rests at its top.
    TouchScreen::current().drag(CGPointMake(CGRectGetMidX(shown), CGRectGetMinY(shown) + 20),
                                CGPointMake(CGRectGetMidX(shown), CGRectGetMinY(shown) + 200));
    waitForPage(*list);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(list->atomArray->count(), 1u);
}

// Tries both sides of each bound: 200 and 299 are taken, 199 and 300 are refused. The code is the
// one in the body's meta object.
TEST_F(DiscoverListsTest, AnAnswerIsTakenForCodesUpTo299Only) {
    // Starting from an empty stored list makes the row count telling: 1 can only come from the
    // answer, and 0 means it was refused.
    store("FIND_PAGE_VOTE_KEY", {}, 30min);
    const struct {
        int code;
        bool taken;
    } cases[] = {{200, true}, {299, true}, {300, false}, {199, false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.code);
        // The code doubles as the post's id, so the answer with code 299 carries post 299.
        server.route("GET", "/publish/",
                     testing::FakeResponse::json(testing::discoverPageAnswer(
                         {testing::discoverPostJson(test.code, QVPublishAtom::kTypeVote)}, "", 1,
                         test.code)));
        auto list = open(testing::everybody<FindVoteViewController>());
        waitForPage(*list);
        EXPECT_EQ(list->atomArray->count(), test.taken ? 1u : 0u);
        shown.stack->popViewControllerAnimated(false);
        world.loop().pump();
        // An answer that was taken is also stored under this key. Without emptying it again, the
        // post from 299 would be read back in the case for 300 and make the count 1 where 0 is
        // expected.
        store("FIND_PAGE_VOTE_KEY", {}, 30min);
    }
}

// Crosses three lists with four situations. The flag must cause a request whatever the age of the
// stored list, and must drop to 0 only when that request could really go out.
TEST_F(DiscoverListsTest,
       AnAllUsersListRefreshesForItsNewPostsFlagAndLowersItOnlyOnceARefreshRuns) {
    struct Member {
        const char* name;
        testing::ListMaker make;
        const char* key;
        // A pointer to member lets one loop set and read the counter belonging to each list.
        Observable<std::int64_t> QVPublishAtomManger::*flag;
    };
    const Member members[] = {
        {"activities", testing::everybody<FindActivityViewController>, "FIND_PAGE_ACTIVITY_KEY",
         &QVPublishAtomManger::activityUpdateCount},
        {"votes", testing::everybody<FindVoteViewController>, "FIND_PAGE_VOTE_KEY",
         &QVPublishAtomManger::voteUpdateCount},
        {"shows", testing::everybody<FindShowViewController>, "FIND_PAGE_SHOW_KEY",
         &QVPublishAtomManger::blogUpdateCount},
    };
    struct Case {
        const char* name;
        std::chrono::seconds storedAgo;
        std::int64_t flag;
        bool network;
        std::size_t requests;
        std::int64_t flagAfter;
    };
    // The two fresh cases with a network differ only in the flag: 1 gives one request, 0 gives
    // none. In the last case the flag is up but nothing can be asked, so it stays at 1 and the
    // refresh remains due.
    const Case cases[] = {
        {"flag up, fresh list", 5min, 1, true, 1, 0},
        {"flag up, stale list", 30min, 1, true, 1, 0},
        {"flag down, fresh list", 5min, 0, true, 0, 0},
        {"flag up, no network", 5min, 1, false, 0, 1},
    };
    QVPublishAtomManger& cache = QVPublishAtomManger::sharedInstance();
    for (const Member& member : members) {
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(member.name) + ", " + test.name);
            // The stored list needs a post in it, because an empty one is asked for on opening and
            // the case with the flag down would then count 1 request instead of 0.
            auto post = std::make_shared<QVPublishAtom>();
            post->id = 1;
            store(member.key, {post}, test.storedAgo);
            (cache.*member.flag).set(test.flag);
            // Set in each case because the status is shared: the last case of one list leaves it
            // unreachable, and the first case of the next list needs the network again.
            Reachability::sharedInstance().setStatus(test.network
                                                         ? Reachability::Status::ReachableViaWiFi
                                                         : Reachability::Status::NotReachable);
            // Requests add up over all the cases, so the expected number is compared with the
            // growth from here.
            const std::size_t before = server.requestCount();
            auto list = open(member.make());
            waitForPage(*list);
            EXPECT_EQ(server.requestCount() - before, test.requests);
            EXPECT_EQ((cache.*member.flag).get(), test.flagAfter);
            shown.stack->popViewControllerAnimated(false);
            world.loop().pump();
        }
    }
}

// The all-users list opened in the second half is the control: with the same flag and the same
// post it lowers the flag and shows a banner, so the personal list's silence is not for want of a
// cause.
TEST_F(DiscoverListsTest, APersonalListLeavesTheFlagsAloneAndShowsNoBanners) {
    QVPublishAtomManger& cache = QVPublishAtomManger::sharedInstance();
    cache.voteUpdateCount.set(1);
    auto inFlight = std::make_shared<QVPublishAtom>();
    inFlight->id = 1700000001;
    inFlight->type = QVPublishAtom::kTypeVote;
    inFlight->publishState.set(2);
    // Put in the shared array before either list opens, so both have the chance to find it there.
    QVPublishManager::sharedInstance().getPublishArray().addObject(inFlight);

    auto list = open(testing::personal<FindPersonalVoteViewController>(testing::kSignedInID));
    waitForPage(*list);
    // Sent while the personal list is the only one open, so it gets both the post in the array and
    // the notice of failure, and still has no header.
    NotificationCenter::defaultCenter().post(QVPublishManager::kPostFailed, inFlight);
    EXPECT_FALSE(list->getTableView()->tableHeaderView());
    EXPECT_EQ(cache.voteUpdateCount.get(), 1);

    // This list did not exist when the failure was announced, so its single banner must come from
    // what it finds on opening.
    auto everyone = open(testing::everybody<FindVoteViewController>());
    waitForPage(*everyone);
    ASSERT_TRUE(everyone->getTableView()->tableHeaderView());
    EXPECT_EQ(everyone->getTableView()
                  ->tableHeaderView()
                  ->findViewsOfType<QVPublishFailedNotificationView>()
                  .size(),
              1u);
    EXPECT_EQ(cache.voteUpdateCount.get(), 0);
}

// Four lists stay open on one stack, three of them covered, and all hear of the same post. Kind
// and author decide who takes it: the show list refuses a vote, and user 200's list refuses a post
// by user 100.
TEST_F(DiscoverListsTest, APostJustSentJoinsTheAllUsersListAndOnlyItsAuthorsOwnList) {
    auto mine = open(testing::personal<FindPersonalVoteViewController>(testing::kSignedInID));
    auto others = open(testing::personal<FindPersonalVoteViewController>(testing::kOtherUserID));
    auto everyone = open(testing::everybody<FindVoteViewController>());
    auto shows = open(testing::everybody<FindShowViewController>());
    // The empty first pages have to be in before the post is announced; an answer arriving later
    // could rewrite the rows under test.
    for (auto* list : {mine.get(), others.get(), everyone.get(), shows.get()}) {
        waitForPage(*list);
    }
    auto sent = std::make_shared<QVPublishAtom>();
    sent->id = 5001;
    sent->type = QVPublishAtom::kTypeVote;
    sent->author = testing::userWithID(testing::kSignedInID);
    // The checks follow without turning the loop, so the lists must take the post during this
    // call. They compare pointers: the row is the very object that was sent, at the top.
    NotificationCenter::defaultCenter().post(QVPublishManager::kPostSucceed, sent);
    EXPECT_EQ(mine->atomArray->objectAtIndex(0), sent);
    EXPECT_EQ(everyone->atomArray->objectAtIndex(0), sent);
    EXPECT_EQ(others->atomArray->count(), 0u);
    EXPECT_EQ(shows->atomArray->count(), 0u);
}

// Uses the show list with an answer of mixed kinds, which shows that a row's cell follows the
// post's type and not the list it stands in.
TEST_F(DiscoverListsTest, VoteAndShowRowsAreFeedCellsOfThePostsKindSizedByItsText) {
    // Long enough that the limited height and the full height differ, which the last part of this
    // test depends on.
    const std::string longText(600, 'a');
    server.route("GET", "/publish/",
                 testing::FakeResponse::json(testing::discoverPageAnswer(
                     {testing::discoverPostJson(1, QVPublishAtom::kTypeActivity),
                      testing::discoverPostJson(2, QVPublishAtom::kTypeVote),
                      [&] {
                          nlohmann::json blog =
                              testing::discoverPostJson(3, QVPublishAtom::kTypeBlog);
                          blog["text_content"] = longText;
                          return blog;
                      }()},
                     "", 3)));
    auto list = open(testing::everybody<FindShowViewController>());
    waitForPage(*list);
    UITableView* table = list->getTableView();
    const double width = table->frame().size.width;
    // Must match the parameters the list itself measures with, as the row heights are compared
    // exactly with heights computed from these.
    const AtomHeightParam param{static_cast<float>(width), true, true, false};
    const struct {
        std::size_t row;
        std::string identifier;
    } rows[] = {{0, "QVActivityCell"}, {1, "QVVoteCell"}, {2, "QVCellCard"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        const NSIndexPath indexPath = NSIndexPath::indexPathForRow(row.row, 0);
        // A table hands out cells for visible rows only, so the row is brought on screen before
        // its cell is asked for.
        table->scrollToRowAtIndexPath(indexPath, UITableViewScrollPosition::Top, false);
        // The cast alone does not tell the kinds apart, as all three rows must pass it; the reuse
        // identifier does.
        auto* cell = dynamic_cast<QVCellCard*>(table->cellForRowAtIndexPath(indexPath));
        ASSERT_NE(cell, nullptr);
        const auto atom = list->atomArray->objectAtIndex(row.row);
        EXPECT_EQ(cell->reuseIdentifier(), row.identifier);
        EXPECT_EQ(cell->atom(), atom);
        EXPECT_EQ(cell->tableViewWidth(), width);
        EXPECT_TRUE(cell->limitLine());
        EXPECT_TRUE(cell->hideNotice());
        // The list also writes back to the post: its index path and its measured height, the
        // latter as a float, hence the cast below.
        EXPECT_EQ(atom->indexPath, indexPath);
        const double height = QVCellCard::computePublicAtomHeight(*atom, param);
        EXPECT_EQ(table->rectForRowAtIndexPath(indexPath).size.height, height);
        EXPECT_EQ(atom->cellHeight, static_cast<float>(height));
    }
    // A post the user expanded takes its full text's height.
    const auto blog = list->atomArray->objectAtIndex(2);
    blog->showAll = true;
    // Changing the post does not resize its row; the table has to ask for the heights again.
    list->reloadTableView();
    const double detail = QVCellCard::computeDetailAtomHeight(*blog, param);
    // Guards the check after it: if both heights were equal, the row's height could not show which
    // one was used.
    EXPECT_GT(detail, QVCellCard::computePublicAtomHeight(*blog, param));
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)).size.height, detail);
}

TEST_F(DiscoverListsTest, ActivityRowsAreSummariesOfOneHeight) {
    // Another user's activities are asked for on /publish/, so this route serves the list; for the
    // signed-in user it would have to be /activity/user/.
    server.route("GET", "/publish/",
                 testing::FakeResponse::json(testing::discoverPageAnswer(
                     {testing::discoverPostJson(1, QVPublishAtom::kTypeActivity),
                      testing::discoverPostJson(2, QVPublishAtom::kTypeActivity)},
                     "", 2)));
    auto list = open(testing::personal<FindPersonalActivityViewController>(testing::kOtherUserID));
    waitForPage(*list);
    UITableView* table = list->getTableView();
    const double width = table->frame().size.width;
    const double height = GuessLikeActivityAtomView::computeAvitivtyAtomHeight(width) + 16;
    // The height is set on the table as a whole and depends on its width alone, so both rows must
    // match it whatever their posts hold.
    EXPECT_EQ(table->rowHeight, height);
    for (std::size_t row = 0; row < 2; ++row) {
        const NSIndexPath indexPath = NSIndexPath::indexPathForRow(row, 0);
        EXPECT_EQ(table->rectForRowAtIndexPath(indexPath).size.height, height);
        auto* cell =
            dynamic_cast<GuessLikeActivityAtomCell*>(table->cellForRowAtIndexPath(indexPath));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->reuseIdentifier(), "GuessLikeActivityAtomCell");
        EXPECT_EQ(cell->atom(), list->atomArray->objectAtIndex(row));
        EXPECT_EQ(cell->tableWidth(), width);
    }
    // A tap on a summary row opens the activity.
    ASSERT_TRUE(table->tapRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)));
    auto* page = dynamic_cast<ActivityDetailViewController*>(list->navigationController()->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->atom(), list->atomArray->objectAtIndex(1));
}

}  // namespace
}  // namespace quelto
