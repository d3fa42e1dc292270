// The row actions of the vote and show lists: back to an open home page (the oldest) or
// activity page (the newest) before opening a new one, expanding and collapsing a long text,
// resending and dropping a failed post in every list, the pages of the activity card, the
// redraw after a vote, and actions that come after their list went.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DiscoverListFixture.h"
#include "BaseUI-Kit/QVBtn.h"
#include "activities/ActivityDetailViewController.h"
#include "discover/FindPersonalShowViewController.h"
#include "discover/FindShowViewController.h"
#include "discover/FindVoteViewController.h"
#include "discover/QVDiscoversManager.h"
#include "feed/QVActivityCard.h"
#include "feed/QVCellCard.h"
#include "feed/QVPostNavigation.h"
#include "feed/SharePublishView.h"
#include "foundation/NotificationCenter.h"
#include "people/ChooseContactsViewController.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "profile/FriendsHomePageViewController.h"
#include "publishing/LocationInMapViewController.h"
#include "publishing/QVPublishFailedNotificationView.h"
#include "services/SocialShareService.h"
#include "services/UIApplication.h"
#include "ui/TouchScreen.h"
#include "ui/UIButton.h"
#include "ui/UITableView.h"

namespace quelto {
namespace {

// Stands in for an open home page. The list's search for a page to go back to can find it through
// the UserHomePage interface, so the tests can stack several pages without building the real
// screen.
class UserPageScreen : public UIViewController, public QVPostNavigation::UserHomePage {
public:
    explicit UserPageScreen(std::int64_t userID) : user_(testing::userWithID(userID)) {}
    std::shared_ptr<QVUser> user() const override { return user_; }

private:
    std::shared_ptr<QVUser> user_;
};

// Builds its own atom carrying just an id and a type. It is never the same object as a post's
// parent, so going back to this page shows that the list matches the activity by value and not by
// pointer.
class ActivityPageScreen : public UIViewController, public QVPostNavigation::ActivityPage {
public:
    explicit ActivityPageScreen(std::int64_t activityID)
        : activity_(std::make_shared<QVPublishAtom>()) {
        activity_->id = activityID;
        activity_->type = QVPublishAtom::kTypeActivity;
    }
    std::shared_ptr<QVPublishAtom> atom() const override { return activity_; }

private:
    std::shared_ptr<QVPublishAtom> activity_;
};

// A show of user 7 inside activity 77, with a text long enough to be cut.
nlohmann::json showInActivity(std::int64_t id) {
    nlohmann::json show = testing::discoverPostJson(id, QVPublishAtom::kTypeBlog);
    // The 400 letters give the full text a greater height than the cut one, which the expand test
    // asserts before it relies on it.
    show["text_content"] = std::string(400, 'a');
    show["parent"] = {{"id", 77}, {"type", QVPublishAtom::kTypeActivity}, {"title", "周末爬山"}};
    return show;
}

class RowActionsTest : public testing::DiscoverListTest {
protected:
    // Each test starts with posts 1, 2 and 3 in rows 0 to 2. A test that needs other rows routes
    // the same path again before it opens its list, and the later answer takes over.
    RowActionsTest() {
        server.route("GET", "/publish/",
                     testing::FakeResponse::json(testing::discoverPageAnswer(
                         {showInActivity(1), showInActivity(2), showInActivity(3)}, "", 3)));
    }

    // Takes the concrete list but hands it back as the base type, since that is enough to reach
    // the rows and the table. Tests that call findPushHomeTarget or showDetailAction cast it down
    // again. The wait matters: atomArray has no posts to index until the page has arrived.
    template <class List>
    std::shared_ptr<FindBaseListViewController> openList(std::shared_ptr<List> list) {
        open(list);
        waitForPage(*list);
        return list;
    }

    QVCellCard& cellOf(FindBaseListViewController& list, std::size_t row) {
        const NSIndexPath indexPath = NSIndexPath::indexPathForRow(row, 0);
        // A table only has cells for rows on screen, so the row is scrolled into view before its
        // cell is asked for. The reference belongs to the table, and a row may be drawn by another
        // cell after a reload, so tests mostly call this afresh for each action.
        list.getTableView()->scrollToRowAtIndexPath(indexPath, UITableViewScrollPosition::Top,
                                                    false);
        auto* cell =
            dynamic_cast<QVCellCard*>(list.getTableView()->cellForRowAtIndexPath(indexPath));
        EXPECT_NE(cell, nullptr);
        return *cell;
    }

    // Reads the height from the table's layout and not from a cell, so the row needn't be on
    // screen.
    double rowHeight(FindBaseListViewController& list, std::size_t row) {
        return list.getTableView()
            ->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0))
            .size.height;
    }

    // A blog the server refused, listed as failed by the send queue.
    std::shared_ptr<QVPublishAtom> failedBlog() {
        // The refusal has to be routed before publish below. A test that wants the resend to
        // succeed routes the same path again afterwards.
        server.route("POST", "/publish/",
                     testing::FakeResponse::json(R"({"meta":{"code":500}})", 500));
        int failures = 0;
        // The token is declared after the counter and so is destroyed before it, which matters
        // because the block refers to the counter.
        ObserverToken failed = NotificationCenter::defaultCenter().addObserver(
            QVPublishManager::kPostFailed, [&](const Notification&) { ++failures; });
        auto atom = std::make_shared<QVPublishAtom>();
        atom->id = 1700000001;
        atom->type = QVPublishAtom::kTypeBlog;
        atom->text_content = "发不出去的动态";
        // The resend test reads this value back: it is still 1 right after the tap, and 0 or unset
        // once the post went through.
        atom->publishState.set(1);
        QVPublishManager::sharedInstance().publish(atom);
        EXPECT_TRUE(world.runUntil([&] { return failures == 1; }));
        // The very object given to the send queue is returned, so a test that adds it to a list
        // sees the queue's changes to its state in that row.
        return atom;
    }

    std::size_t creationRequests() const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) {
            // The lists load their pages with GET from the same path, so the method must be
            // checked too. One failedBlog call counts as 1, and a resend makes it 2.
            count += request.method == "POST" && request.path == "/publish/" ? 1 : 0;
        }
        return count;
    }
};

TEST_F(RowActionsTest, TheAvatarGoesBackToTheOldestOpenHomePageOfItsAuthorElseOpensOne) {
    // With the list on top the stack is root, 7, 8, 7, list. Going back to the oldest page of user
    // 7 leaves root and that page, hence the size of 2 below; stopping at the newer one would
    // leave 4.
    auto oldest = std::make_shared<UserPageScreen>(7);
    shown.stack->pushViewController(oldest, false);
    shown.stack->pushViewController(std::make_shared<UserPageScreen>(8), false);
    shown.stack->pushViewController(std::make_shared<UserPageScreen>(7), false);
    auto list = openList(std::make_shared<FindShowViewController>());
    auto* finder = dynamic_cast<FindPostCellListViewController*>(list.get());
    // Checks the choice of page by itself first, so a failure tells a wrong choice from wrong
    // navigation.
    EXPECT_EQ(finder->findPushHomeTarget(list->atomArray->objectAtIndex(0)), oldest.get());

    cellOf(*list, 0).userAvatarAction();
    EXPECT_EQ(shown.stack->topViewController(), oldest.get());
    EXPECT_EQ(shown.stack->viewControllers().size(), 2u);

    // With no home page of the author open, a new one opens.
    shown.stack->popToRootViewControllerAnimated(false);
    // Popping to the root took the stacked pages away, so this second list finds none to go back
    // to and has to open the real page.
    auto again = openList(std::make_shared<FindShowViewController>());
    cellOf(*again, 1).userAvatarAction();
    const auto* page = dynamic_cast<const FriendsHomePageViewController*>(shown.stack->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->user(), again->atomArray->objectAtIndex(1)->author);
}

TEST_F(RowActionsTest, TheActivityStripGoesBackToTheNewestOpenPageOfTheActivityElseOpensOne) {
    // The stack becomes root, 77, 77, 78, list. The newest page of activity 77 is the third entry,
    // hence the size of 3 below; the oldest would leave 2, the opposite choice from the one made
    // for home pages.
    shown.stack->pushViewController(std::make_shared<ActivityPageScreen>(77), false);
    auto newest = std::make_shared<ActivityPageScreen>(77);
    shown.stack->pushViewController(newest, false);
    shown.stack->pushViewController(std::make_shared<ActivityPageScreen>(78), false);
    auto list = openList(std::make_shared<FindShowViewController>());

    cellOf(*list, 0).showActivityDetailAction();
    EXPECT_EQ(shown.stack->topViewController(), newest.get());
    EXPECT_EQ(shown.stack->viewControllers().size(), 3u);

    shown.stack->popToRootViewControllerAnimated(false);
    auto again = openList(std::make_shared<FindShowViewController>());
    cellOf(*again, 0).showActivityDetailAction();
    auto* opened = dynamic_cast<ActivityDetailViewController*>(shown.stack->topViewController());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->atom()->id, again->atomArray->objectAtIndex(0)->parent->id);
}

TEST_F(RowActionsTest, ViewAllAndCollapseAlternateTheRowBetweenTheFullAndTheCutText) {
    auto list = openList(std::make_shared<FindShowViewController>());
    const auto third = list->atomArray->objectAtIndex(2);
    // The expected heights come from the card's own calculation at the table's width, because the
    // text wraps differently at another width and the numbers would no longer match the row.
    const AtomHeightParam param{static_cast<float>(list->getTableView()->frame().size.width), true,
                                true, false};
    const double cut = QVCellCard::computePublicAtomHeight(*third, param);
    const double full = QVCellCard::computeDetailAtomHeight(*third, param);
    // If both heights were equal, the checks below would pass even when the row never changed, so
    // the test stops here.
    ASSERT_GT(full, cut);
    EXPECT_EQ(rowHeight(*list, 2), cut);

    cellOf(*list, 2).shoWDetailAction();
    EXPECT_EQ(third->showAll, true);
    EXPECT_EQ(rowHeight(*list, 2), full);

    // A row above it went since it was drawn: its own row changes, wherever it is now.
    NotificationCenter::defaultCenter().post(QVDiscoversManager::kPublishAtomDeleteNotification,
                                             list->atomArray->objectAtIndex(0));
    ASSERT_EQ(list->atomArray->objectAtIndex(1), third);
    cellOf(*list, 1).shoWDetailAction();
    EXPECT_EQ(third->showAll, false);
    EXPECT_EQ(rowHeight(*list, 1), cut);

    // A post never drawn only changes its flag.
    auto undrawn = std::make_shared<QVPublishAtom>();
    auto* finder = dynamic_cast<FindPostCellListViewController*>(list.get());
    // The handler is called directly because this post is in no row and has no cell. The list must
    // cope with finding no row to refresh.
    finder->showDetailAction(undrawn);
    EXPECT_EQ(undrawn->showAll, true);
}

TEST_F(RowActionsTest, ResendShowsTheSendAtOnceAndHandsThePostToTheSendQueueAgain) {
    auto failed = failedBlog();
    auto list = openList(std::make_shared<FindShowViewController>());
    list->addAtomsAtFront({failed});
    // Adding to the array alone doesn't redraw the table; after the reload the failed post is row
    // 0 and the three loaded posts follow it.
    list->reloadTableView();
    QVCellCard& cell = cellOf(*list, 0);
    ASSERT_TRUE(cell.retryView() && !cell.retryView()->isHidden());
    EXPECT_EQ(creationRequests(), 1u);

    // Replaces the refusal set up by failedBlog, and has to be in place before the retry sends its
    // request.
    server.route("POST", "/publish/",
                 testing::FakeResponse::json(R"({"meta":{"code":201},"data":{"id":9001}})"));
    cell.retryPublishAction();
    EXPECT_EQ(failed->publishState.get(), 1);  // before the send queue runs it
    world.loop().pump();
    // Checked after one turn of the loop and before waiting for the answer: the retry view must go
    // when the sending starts, not when it succeeds. A card without a retry view passes as well.
    EXPECT_TRUE(!cell.retryView() || cell.retryView()->isHidden());
    // An unset state counts as 0 here, so either form of a finished send ends the wait.
    ASSERT_TRUE(world.runUntil([&] { return failed->publishState.get().value_or(0) == 0; }));
    EXPECT_EQ(creationRequests(), 2u);
    // Lets work still queued after the state change reach the list, so that a second row added for
    // the sent post would show up in the count of 4, one resent and three loaded.
    world.loop().pump();
    EXPECT_EQ(list->atomArray->objectAtIndex(0), failed);  // still one row, now sent
    EXPECT_EQ(list->atomArray->count(), 4u);
}

TEST_F(RowActionsTest, DroppingAFailedPostTakesItOutOfTheSendQueueAndTheRowsOfEveryList) {
    // Each entry builds a fresh list, and its name is put into the trace so a failure tells which
    // list broke.
    const struct {
        const char* name;
        testing::ListMaker make;
    } lists[] = {
        {"all shows", testing::everybody<FindShowViewController>},
        {"own shows",
         [] { return testing::personal<FindPersonalShowViewController>(testing::kSignedInID); }},
    };
    for (const auto& test : lists) {
        SCOPED_TRACE(test.name);
        // Each round needs its own failed post, since the round before dropped its post from the
        // queue.
        auto failed = failedBlog();
        auto list = open(test.make());
        waitForPage(*list);
        list->addAtomsAtFront({failed});
        list->reloadTableView();

        cellOf(*list, 0).deletePublishAction();
        EXPECT_TRUE(QVPublishManager::sharedInstance().getPublishShowTask().empty());
        // Both the array and the table must fall from 4 to 3: the array alone could be right while
        // the table still shows the dropped row.
        EXPECT_EQ(list->atomArray->count(), 3u);
        EXPECT_EQ(list->getTableView()->numberOfRowsInSection(0), 3u);
        // No banner is left to send it again.
        const auto& header = list->getTableView()->tableHeaderView();
        EXPECT_TRUE(!header || header->findViewsOfType<QVPublishFailedNotificationView>().empty());
        // Takes this round's list off the stack and lets pending work finish, so the next round
        // starts from the root screen.
        shown.stack->popToRootViewControllerAnimated(false);
        world.loop().pump();
    }
}

TEST_F(RowActionsTest, TheActivityCardsActionsAskForTheirPagesAndAVoteRedrawsTheList) {
    // Replaces the default shows with an activity in row 0 and a vote in row 1, as the actions
    // below need one of each.
    server.route("GET", "/publish/",
                 testing::FakeResponse::json(testing::discoverPageAnswer(
                     {testing::discoverPostJson(1, QVPublishAtom::kTypeActivity),
                      testing::discoverPostJson(2, QVPublishAtom::kTypeVote)},
                     "", 2)));
    auto list = openList(std::make_shared<FindVoteViewController>());
    QVCellCard& activityRow = cellOf(*list, 0);
    const auto activity = list->atomArray->objectAtIndex(0);
    // The map of its address.
    activityRow.locationAction(activity);
    world.loop().pump();
    EXPECT_TRUE(dynamic_cast<LocationInMapViewController*>(shown.stack->topViewController()));
    shown.stack->popViewControllerAnimated(false);
    world.loop().pump();
    // Share: the sheet shows over the list once the link came, and hands the post to WeChat.
    UIApplication::sharedApplication().setInstalledAppSchemes({"weixin"});
    server.route("GET", "/publish/1/shareurl/",
                 testing::FakeResponse::json(
                     R"({"meta":{"code":200},"data":{"id":1,"share_url":"https://quelto.example/s/1"}})"));
    activityRow.shareAction();
    // The share link is fetched from the server first, so the sheet isn't there right after the
    // action and has to be waited for.
    ASSERT_TRUE(world.runUntil([&] { return !list->view()->findViewsOfType<SharePublishView>().empty(); }));
    SharePublishView* sheet = list->view()->findViewsOfType<SharePublishView>().front();
    sheet->targetButton(SharePublishView::Target::WechatFriend)->tap();
    world.loop().pump();
    const auto shares = SocialShareService::sharedInstance().recentShares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].platform, SharePlatform::WechatSession);
    EXPECT_EQ(shares[0].slot.url, "https://quelto.example/s/1");

    // Pinning and applying belong to the post's page: the list leaves their blocks unset, and
    // their buttons do nothing there.
    EXPECT_FALSE(activityRow.stickHandle);
    EXPECT_FALSE(activityRow.applyActivityHandle);
    // The count is taken just before the two taps, so the earlier page and share link requests
    // don't matter and one new request would show.
    const std::size_t requests = server.requestCount();
    activityRow.topAction();
    activityRow.applyActivityAction();
    world.loop().pump();
    EXPECT_EQ(server.requestCount(), requests);
    EXPECT_EQ(shown.stack->topViewController(), list.get());

    int reloads = 0;
    ObserverToken reloading = list->getTableView()->observeReloading([&] { ++reloads; });
    // The observer is already in place when cellOf scrolls to the row, so the count of 1 also
    // shows that the vote reloads the table once and the scrolling doesn't.
    cellOf(*list, 1).updateVote();
    EXPECT_EQ(reloads, 1);
}

// The invite button of an activity its author joined opens the contact picker inviting to it,
// without the header rows in a list; the chosen friends are invited and the picker closes.
TEST_F(RowActionsTest, InviteOnAnActivityCardOpensThePickerThatInvitesTheChosenFriends) {
    // The signed-in user is the author and has joined; the button's title, checked below, shows
    // that the card offers inviting in this state.
    nlohmann::json mine = testing::discoverPostJson(1, QVPublishAtom::kTypeActivity, testing::kSignedInID);
    mine["joined"] = true;
    server.route("GET", "/publish/", testing::FakeResponse::json(testing::discoverPageAnswer({mine}, "", 1)));
    server.route("POST", "/activity/1/member/", testing::FakeResponse::json(R"({"meta":{"code":200}})"));
    auto pal = std::make_shared<QVFriend>();
    // The friend record's id, 301, is set apart from the id of the user inside it. The request
    // checked at the end must carry the user's id.
    pal->id = 301;
    pal->friend_info = testing::userWithID(testing::kOtherUserID);
    pal->friend_info->nickname = "阿杰";
    QVContactsManager::sharedInstance().importFriendsFromDB({pal});
    auto list = openList(std::make_shared<FindVoteViewController>());
    QVBtn* invite = cellOf(*list, 0).activityCard()->operationBtn();
    ASSERT_EQ(invite->currentTitle(), "PUBLIC_ATOM_INVITE");

    const CGSize size = invite->bounds().size;
    // Taps the middle of the button in window coordinates, so the touch has to find the button and
    // its action the way a finger would; calling the action directly would skip that wiring.
    TouchScreen::current().tap(invite->convertPointToView(CGPointMake(size.width / 2, size.height / 2), nullptr));
    world.loop().pump();
    ASSERT_TRUE(world.runUntil([&] { return dynamic_cast<ChooseContactsViewController*>(shown.stack->topViewController()); }));
    // The wait above ended because a dynamic_cast to this type succeeded, so the static cast is
    // valid here.
    auto* picker = static_cast<ChooseContactsViewController*>(shown.stack->topViewController());
    EXPECT_EQ(picker->contactMode, ChooseContactsViewController::kModeInvite);
    EXPECT_EQ(picker->inviteActivity, list->atomArray->objectAtIndex(0));
    EXPECT_NE(picker->chooseGroupRow(), nullptr) << "groups can be invited too";

    picker->getTableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
    picker->doneButton()->tap();
    ASSERT_TRUE(world.runUntil([&] { return shown.stack->topViewController() == list.get(); }));
    // Kept in a local because the iterator found below points into it.
    const auto requests = server.requests();
    const auto sent = std::find_if(requests.begin(), requests.end(),
                                   [](const auto& request) { return request.path == "/activity/1/member/"; });
    ASSERT_NE(sent, requests.end());
    // Compares parsed JSON and not text, so spacing in the body plays no part.
    EXPECT_EQ(nlohmann::json::parse(sent->body), (nlohmann::json{{"user_ids", {testing::kOtherUserID}}}));
}

TEST_F(RowActionsTest, AnActionAfterItsListWentDoesNothing) {
    auto home = std::make_shared<UserPageScreen>(7);
    shown.stack->pushViewController(home, false);
    QVCellCard::PostHandle avatar;
    std::shared_ptr<QVPublishAtom> atom;
    std::weak_ptr<UIViewController> weak;
    {
        auto list = openList(std::make_shared<FindShowViewController>());
        // The block is copied out of the cell so that it can outlive both the cell and the list.
        // The post is kept as well, so the late call still gets a valid argument.
        avatar = cellOf(*list, 0).avatarAction;
        atom = list->atomArray->objectAtIndex(0);
        weak = list;
        // Takes the list off the stack while the author's home page stays open below. The local
        // pointer goes at the end of this block, and nothing here holds the list after that.
        shown.stack->popToViewController(home.get(), false);
    }
    world.loop().pump();
    // Proves that the list was really destroyed and not just taken off the stack; otherwise the
    // call below would test a live list.
    ASSERT_TRUE(weak.expired());
    // Another page goes on top so that a wrong return to the page of user 7 would be visible as a
    // change of the top screen.
    auto top = std::make_shared<UserPageScreen>(9);
    shown.stack->pushViewController(top, false);
    avatar(atom);  // a live list would go back to the author's page
    EXPECT_EQ(shown.stack->topViewController(), top.get());
}

}  // namespace
}  // namespace quelto
