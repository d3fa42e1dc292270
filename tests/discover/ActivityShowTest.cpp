// The posts of one activity: its own paging, the posts in flight on top, the placeholder, the
// broadcasts it takes, and the way to it from the detail page.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DiscoverListFixture.h"
#include "core/JsonMapper.h"
#include "discover/ActivityShowViewController.h"
#include "discover/DiscoverItemViewController.h"
#include "feed/QVCellCard.h"
#include "foundation/NotificationCenter.h"
#include "discover/QVDiscoversManager.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVPublishFailedNotificationView.h"
#include "ui/ActionSheet.h"
#include "ui/EmptyDataSetView.h"
#include "ui/ToastView.h"
#include "ui/UIButton.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"

namespace quelto {
namespace {

// Above 2^31, so a 32-bit id would name another activity.
constexpr std::int64_t kActivityID = 3'000'000'701;
constexpr std::int64_t kOtherActivityID = 7001;

// The parent's id ties a post to its activity. With the defaults the post belongs to the activity
// under test; passing kOtherActivityID gives one that its page has to ignore.
nlohmann::json activityShowJson(std::int64_t id, std::int32_t type = QVPublishAtom::kTypeBlog,
                        std::int64_t activityID = kActivityID) {
    nlohmann::json post = testing::discoverPostJson(id, type);
    post["parent"] = {{"id", activityID}, {"type", QVPublishAtom::kTypeActivity}, {"title", "摄影入门分享会"}};
    return post;
}

// A failed parse is recorded by EXPECT_TRUE but still returns null, because the ASSERT macros
// cannot be used in a function that returns a value. Callers dereference the result without a
// check of their own.
std::shared_ptr<QVPublishAtom> activityPost(const nlohmann::json& json) {
    auto atom = fromJson<QVPublishAtom>(json);
    EXPECT_TRUE(atom);
    return atom;
}

// A failed post in the send queue, under its provisional id (the second it was made).
std::shared_ptr<QVPublishAtom> queuedShow(std::int64_t provisionalID, const std::string& uuid,
                                          std::int64_t activityID = kActivityID) {
    auto atom = activityPost(activityShowJson(provisionalID, QVPublishAtom::kTypeBlog, activityID));
    // The uuid is what a queued post and the server's copy of it have in common, since their ids
    // differ.
    atom->uuid = uuid;
    atom->publishState.set(2);
    // The queue is shared, so a post stays in it after the page that showed it is gone. Tests call
    // this before openPage, so that the post is already queued when the first page arrives.
    QVPublishManager::sharedInstance().getPublishArray().addObject(atom);
    return atom;
}

std::vector<std::int64_t> activityRowIds(ActivityShowViewController& page) {
    std::vector<std::int64_t> ids;
    for (const auto& atom : page.atomArray->allObjects()) {
        ids.push_back(atom->id);
    }
    return ids;
}

class ActivityShowTest : public testing::DiscoverListTest {
protected:
    std::string relatedPath() const { return "/activity/" + std::to_string(kActivityID) + "/related/"; }

    // A negative count means the total equals the posts given. Pass a larger one when more pages
    // follow, such as 8 posts with a count of 10, together with the address of the next page; an
    // empty next marks the last page.
    void answerFirstPage(const std::vector<nlohmann::json>& posts, const std::string& next = "",
                         std::int64_t count = -1) {
        server.route("GET", relatedPath(),
                     testing::FakeResponse::json(testing::discoverPageAnswer(
                         posts, next, count < 0 ? static_cast<std::int64_t>(posts.size()) : count)));
    }

    // The answer for the first page must be routed before this is called, because opening the page
    // sends the request and waitForPage then waits for it. The joined state is set before the page
    // gets the activity, and it decides whether the plus button exists.
    std::shared_ptr<ActivityShowViewController> openPage(bool joined = true) {
        auto activity = activityPost(testing::discoverPostJson(kActivityID, QVPublishAtom::kTypeActivity));
        activity->joined.set(joined);
        auto page = std::make_shared<ActivityShowViewController>();
        page->setAtom(activity);
        open(page);
        waitForPage(*page);
        return page;
    }

    std::size_t banners(ActivityShowViewController& page) {
        const auto header = page.getTableView()->tableHeaderView();
        // A table without a header view counts as no banners.
        return header ? header->findViewsOfType<QVPublishFailedNotificationView>().size() : 0;
    }
};

TEST_F(ActivityShowTest, PagesFollowNextUntilTheLastAndNothingIsStored) {
    // The next address is absolute, as the server would send it, while the route for it further
    // down is given by path and query alone.
    const std::string next = server.baseURL() + relatedPath() + "?page_size=8&page=2";
    std::vector<nlohmann::json> first;
    for (std::int64_t id = 1; id <= 8; ++id) {
        first.push_back(activityShowJson(id));
    }
    answerFirstPage(first, next, 10);
    const auto page = openPage();
    const testing::RecordedRequest request = server.requests().back();
    EXPECT_EQ(request.path, relatedPath());
    EXPECT_EQ(request.query, "page_size=8");
    EXPECT_EQ(page->atomArray->count(), 8u);
    EXPECT_TRUE(page->loadMoreView()->isEnabled());
    EXPECT_TRUE(page->plusButton()) << "a member may post into the activity";

    server.route("GET", relatedPath() + "?page_size=8&page=2",
                 testing::FakeResponse::json(testing::discoverPageAnswer({activityShowJson(9), activityShowJson(10)}, "", 10)));
    // The offset lies far beyond the height of eight rows, so the drag reaches the end of the list
    // and sets off loading of the next page.
    page->getTableView()->dragTo(CGPointMake(0, 100000));
    // Waiting for the rows and for the end of the animation means the checks below read a finished
    // load, not one that has added its rows but is still settling.
    ASSERT_TRUE(world.runUntil([&] { return page->atomArray->count() == 10 && !page->loadMoreView()->isAnimating(); }));
    EXPECT_EQ(activityRowIds(*page), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(page->loadMoreView()->isEnabled());

    const std::size_t before = server.requestCount();
    page->sendGetNextPageDataCommand();
    // Pumping the loop gives a request that was wrongly scheduled the chance to go out before the
    // counts are compared.
    world.loop().pump();
    EXPECT_EQ(server.requestCount(), before) << "no next page, no request";
    EXPECT_FALSE(stored(""));
}

TEST_F(ActivityShowTest, TheActivitysPostsInFlightGoOnTopUnlessTheServerListsThemAlready) {
    // Three queued posts cover the three outcomes: one still in flight, one the server already
    // lists, and one that belongs to another activity.
    const auto waiting = queuedShow(1'700'000'001, "uuid-waiting");
    const auto arrived = queuedShow(1'700'000'002, "uuid-arrived");
    const auto elsewhere = queuedShow(1'700'000'003, "uuid-elsewhere", kOtherActivityID);
    nlohmann::json listed = activityShowJson(2);
    // The server's copy has id 2 and the queued one 1'700'000'002, so only the uuid can match
    // them. The row that remains is the server's, which is why the expected ids end in 2.
    listed["uuid"] = "uuid-arrived";
    answerFirstPage({activityShowJson(1), listed});

    const auto page = openPage();
    EXPECT_EQ(page->atomArray->objectAtIndex(0), waiting);
    EXPECT_EQ(activityRowIds(*page), (std::vector<std::int64_t>{1'700'000'001, 1, 2}));
    const auto queue = QVPublishManager::sharedInstance().getPublishArray().allObjects();
    // The other activity's post is absent from the rows yet must stay queued: opening this page
    // may remove only what its own answer shows as arrived.
    EXPECT_EQ(queue, (std::vector<std::shared_ptr<QVPublishAtom>>{waiting, elsewhere}))
        << "the post the server has is no longer in flight";
    EXPECT_EQ(banners(*page), 1u) << "a banner for the activity's post still in flight only";
    EXPECT_TRUE(page->emptyDataSetView()->isHidden());
}

TEST_F(ActivityShowTest, AnEmptyActivityShowsItsPlaceholderUnlessOneOfItsPostsIsInFlight) {
    // The order of the rounds matters: the post queued in the second round stays in the shared
    // queue, so the empty case has to run first.
    for (const bool sending : {false, true}) {
        SCOPED_TRACE(sending ? "a post in flight" : "nothing in flight");
        if (sending) {
            queuedShow(1'700'000'004, "uuid-sending");
        }
        answerFirstPage({}, "", 0);
        const auto page = openPage(false);
        EXPECT_FALSE(page->plusButton()) << "only members post into the activity";
        const EmptyDataSetView* placeholder = page->emptyDataSetView();
        EXPECT_EQ(placeholder->isHidden(), sending);
        EXPECT_EQ(page->atomArray->count(), sending ? 1u : 0u);
        if (!sending) {
            EXPECT_EQ(placeholder->imageView()->image()->name(), "gudie_content_empty_to_add");
            EXPECT_EQ(placeholder->imageView()->image()->size(), CGSizeMake(250, 250));
            EXPECT_EQ(placeholder->titleLabel()->attributedText()->string(), "ACTIVITY_SHOW_EMPTY_NOW");
            EXPECT_EQ(placeholder->descriptionLabel()->attributedText()->string(), "ACTIVITY_SHOW_EMPTY_NOW_TIP");
        }
        // Popping takes this round's page off the stack before the next round opens its own.
        shown.stack->popViewControllerAnimated(false);
        world.loop().pump();
    }
}

TEST_F(ActivityShowTest, NewPostsGoAfterTheLastNoticeNewNoticesFirstAndOtherActivitiesChangeNothing) {
    answerFirstPage({activityShowJson(10), activityShowJson(11, QVPublishAtom::kTypeActivityNotice), activityShowJson(12)});
    const auto page = openPage();
    ASSERT_EQ(activityRowIds(*page), (std::vector<std::int64_t>{10, 11, 12}));
    // The rows are cumulative: each case starts from the list the previous one left, so cases
    // cannot be reordered or removed without working out the later rows again.
    struct Case {
        const char* name;
        const char* broadcast;
        nlohmann::json post;
        std::vector<std::int64_t> rows;
    };
    // The list starts as 10, 11, 12 with 11 as the notice. Show 20 goes right after 11, notice 21
    // goes to the very top, and the update of unlisted post 24 appends it at the end. Posts 22, 23
    // and 25 have another parent or none and leave the rows as they were.
    const Case cases[] = {
        {"a show sent", QVPublishManager::kPostSucceed, activityShowJson(20), {10, 11, 20, 12}},
        {"a notice sent", QVPublishManager::kPostSucceed, activityShowJson(21, QVPublishAtom::kTypeActivityNotice),
         {21, 10, 11, 20, 12}},
        {"another activity's show sent", QVPublishManager::kPostSucceed, activityShowJson(22, 2, kOtherActivityID),
         {21, 10, 11, 20, 12}},
        {"a show of no activity sent", QVPublishManager::kPostSucceed, testing::discoverPostJson(23, 2),
         {21, 10, 11, 20, 12}},
        {"an update of a post not listed", QVPublishAtomManger::kPublishAtomUpdateNotification, activityShowJson(24),
         {21, 10, 11, 20, 12, 24}},
        {"an update of another activity's post", QVPublishAtomManger::kPublishAtomUpdateNotification,
         activityShowJson(25, 2, kOtherActivityID), {21, 10, 11, 20, 12, 24}},
        {"a deletion", QVDiscoversManager::kPublishAtomDeleteNotification, activityShowJson(20), {21, 10, 11, 12, 24}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        NotificationCenter::defaultCenter().post(test.broadcast, activityPost(test.post));
        world.loop().pump();
        EXPECT_EQ(activityRowIds(*page), test.rows);
        // The table's own count is compared as well, so a change to the array that never reached
        // the table would fail here.
        EXPECT_EQ(page->getTableView()->numberOfRowsInSection(0), test.rows.size());
    }
}

TEST_F(ActivityShowTest, NoticesShowInTheRowsOfThisPage) {
    answerFirstPage({activityShowJson(11, QVPublishAtom::kTypeActivityNotice)});
    const auto page = openPage();
    UITableView* table = page->getTableView();
    // This local hides the fixture's member of the same name for the rest of the test.
    const AtomHeightParam shown{static_cast<float>(table->frame().size.width), true, false, false};
    const auto notice = page->atomArray->objectAtIndex(0);
    EXPECT_EQ(page->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)),
              QVCellCard::computePublicAtomHeight(*notice, shown));
    // Only the third flag differs between the two parameters. The notice must come out taller with
    // it false, which proves that the height check above can tell which value the page passes.
    EXPECT_GT(QVCellCard::computePublicAtomHeight(*notice, shown),
              QVCellCard::computePublicAtomHeight(*notice, {shown.width, true, true, false}));
}

// The sheet offers the other state; only the server's yes pulls the list again, a refusal says so.
TEST_F(ActivityShowTest, ThePinSheetOfANoticePinsOrUnpinsItAndPullsTheListAgain) {
    nlohmann::json notice = activityShowJson(11, QVPublishAtom::kTypeActivityNotice);
    // The notice starts out pinned, so the sheet has to offer unpinning.
    notice["to_top"] = true;
    answerFirstPage({notice});
    const auto page = openPage();
    const auto listed = page->atomArray->objectAtIndex(0);
    const auto sheetTitles = [&] {
        std::vector<std::string> names;
        for (const auto& section : page->stickSheet()->sections()) {
            for (const auto& button : section->buttons()) {
                names.push_back(button->titleForState(UIControlStateNormal).value_or(""));
            }
        }
        return names;
    };
    // Counts the requests for the list itself. Opening the page accounts for one, and the pin
    // requests go to another path, so a second one means the list was pulled again.
    const auto pages = [&] {
        std::size_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.path == relatedPath() ? 1 : 0;
        }
        return count;
    };
    const auto toasts = [&] {
        std::vector<std::string> messages;
        for (ToastView* toast : shown.stack->view()->findViewsOfType<ToastView>()) {
            messages.push_back(toast->message());
        }
        return messages;
    };
    // The cell is requested straight from the page, which is expected to have set stickHandle on
    // it; calling that handle stands in for a tap on the cell's pin control.
    auto cell = std::dynamic_pointer_cast<QVCellCard>(
        page->tableViewCellForRowAtIndexPath(page->getTableView(), NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell && cell->stickHandle);

    cell->stickHandle(listed);
    ASSERT_TRUE(page->stickSheet());
    EXPECT_EQ(sheetTitles(), (std::vector<std::string>{"PUBLIC_ATOM_NOTICE_CANCEL_TOP", "GLOBAL_CANCEL"}));
    // Cancel sits in a section of its own, section 1, while the pin action is row 0 of section 0.
    page->stickSheet()->tapButtonAtIndexPath(NSIndexPath{1, 0});
    world.loop().pump();
    EXPECT_FALSE(page->stickSheet());
    EXPECT_EQ(server.requestCount(), 1u) << "cancel only closes the sheet";

    // The refusal is carried by the code inside the body's meta object, so the page has to read
    // the answer and not just receive one.
    server.route("POST", "/publish/top/", testing::FakeResponse::json(R"({"meta": {"code": 500}})"));
    // A tap closes the sheet, so each attempt opens it again through the handle.
    cell->stickHandle(listed);
    page->stickSheet()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"PUBLIC_ATOM_NOTICE_CANCEL_TOP_FAIL"});
    const testing::RecordedRequest refused = server.requests().back();
    // The id travels as a number but the type as a string; "0" is what unpinning sends.
    EXPECT_EQ(nlohmann::json::parse(refused.body), (nlohmann::json{{"publish_id", 11}, {"type", "0"}}));
    EXPECT_EQ(pages(), 1u);

    // Routing the same path again replaces the refusal with an accepting answer for the next
    // attempt.
    server.route("POST", "/publish/top/", testing::FakeResponse::json(R"({"meta": {"code": 200}, "data": "ok"})"));
    cell->stickHandle(listed);
    page->stickSheet()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    ASSERT_TRUE(world.runUntil([&] { return pages() == 2; }));
    // The second request has been seen but its answer may still be on the way, so the test lets
    // the reload finish before it ends.
    waitForPage(*page);
}

TEST_F(ActivityShowTest, TheDetailPagesPostsButtonGoesBackToTheOpenListOfTheActivityElseOpensOne) {
    answerFirstPage({activityShowJson(1)});
    auto activity = activityPost(testing::discoverPostJson(kActivityID, QVPublishAtom::kTypeActivity));
    auto detail = std::make_shared<DiscoverItemViewController>();
    detail->setPublishAtom(activity);
    shown.stack->pushViewController(detail, false);
    detail->activityShowAction();
    world.loop().pump();
    auto* list = dynamic_cast<ActivityShowViewController*>(shown.stack->topViewController());
    ASSERT_TRUE(list);
    // Compares pointers: the list must hold the very activity object the detail page was given,
    // not an equal copy.
    EXPECT_EQ(list->atom(), activity);

    auto again = std::make_shared<DiscoverItemViewController>();
    again->setPublishAtom(activity);
    shown.stack->pushViewController(again, false);
    // The stack now ends in detail, list, again. Going back to the list drops just the last one,
    // giving depth - 1, whereas opening another list would give depth + 1.
    const std::size_t depth = shown.stack->viewControllers().size();
    again->activityShowAction();
    world.loop().pump();
    EXPECT_EQ(shown.stack->topViewController(), list);
    EXPECT_EQ(shown.stack->viewControllers().size(), depth - 1);
}

}  // namespace
}  // namespace quelto
