// The post detail page against the fake server: opening by id and by share id, the refresh and
// its failures, the delayed close of a post that is gone, the comments (pending ones first,
// pages, replies, sending and deleting, the count and the "no comments" header), the people
// changes, the keyboard, and a page that goes with its work in flight.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "BaseUI-Kit/QVRedPointBtn.h"
#include "chat/QVInputBarView.h"
#include "chat/QVInputView.h"
#include "comments/QVComment.h"
#include "comments/QVCommentManager.h"
#include "core/QVDBManager.h"
#include "discover/PostDetailFixture.h"
#include "BaseUI-Kit/QVBtn.h"
#include "feed/QVAccessoryView.h"
#include "feed/QVActivityCard.h"
#include "feed/QVCellCard.h"
#include "feed/QVReplayAccessoryView.h"
#include "feed/QVUserCard.h"
#include "feed/QVVoteCard.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "people/ChooseContactsViewController.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "profile/FriendsHomePageViewController.h"
#include "publishing/QVVoteOption.h"
#include "services/Reachability.h"
#include "shell/AppDelegate.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "ui/GrowingTextView.h"
#include "ui/TouchScreen.h"
#include "ui/UIKeyboard.h"
#include "ui/UILabel.h"
#include "ui/UITextView.h"

namespace quelto {
namespace detail_page_tests {

using namespace std::chrono_literals;
using testing::FakeResponse;

constexpr int kBlog = QVPublishAtom::kTypeBlog;

// The ids come out in row order, so one comparison with a literal list checks which comments are
// shown, their order and that none is listed twice.
std::vector<std::int64_t> rowIds(const DiscoverItemViewController& page) {
    std::vector<std::int64_t> ids;
    for (const auto& comment : page.atomArray->allObjects()) {
        ids.push_back(comment->id);
    }
    return ids;
}

// Takes the response by value and hands it back marked, so a route can be written in one
// expression. A held answer keeps its request in flight while the test acts; `server.release()`
// lets it go.
FakeResponse held(FakeResponse response) {
    response.held = true;
    return response;
}

// Adds to the shared page fixture a log of the post-update broadcasts, a canned answer to a sent
// comment, and sending through the bar as a user would.
class DetailPageTest : public testing::PostDetailTest {
protected:
    // What "_QV_PUBLISH_ATOM_UPDATE_" told: the post's count, and whether on the main thread.
    struct Update {
        // -1 stands for a notification without a post and for a post whose count is unset, so
        // neither can pass for a real count such as 0.
        std::int32_t count;
        bool onMain;
    };

    // Recording starts with this call, so a test makes it after the steps whose broadcasts it does
    // not want to count. The log also keeps the thread, because the observer runs where the
    // notification is posted.
    void hearUpdates() {
        updatesToken_ = NotificationCenter::defaultCenter().addObserver(
            QVPublishAtomManger::kPublishAtomUpdateNotification, [this](const Notification& notification) {
                // The notification carries a shared pointer to the post, hence the double
                // dereference below. The count is copied at that moment, so later changes to the
                // post do not alter the log.
                const auto* post = notification.objectAs<std::shared_ptr<QVPublishAtom>>();
                updates.push_back({post ? (*post)->comment_count.get().value_or(-1) : -1,
                                   DispatchQueue::main().isCurrent()});
            });
    }

    // The answer carries the fixed text "好" whatever was sent, so tests that use it can tell the
    // server's answer by its id, not by its text.
    void answerCommentsWith(std::int64_t id) {
        server.route("POST", commentsPath(), FakeResponse::json(envelope(200, commentJson(id, kMe, "好"))));
    }

    // Types into the bar and sends, as the user does.
    static void typeAndSend(DiscoverItemViewController& page, const std::string& text) {
        // The text view has to be opened first, since the text goes into it and the send button
        // takes it from there. Tests that are not about the bar call
        // `sendTextCommentCommandToServer` instead.
        QVInputBarView& bar = *page.inputView()->inputBarView();
        bar.textBtnAction();
        bar.inputTextView()->internalTextView()->insertText(text);
        bar.sendBtn()->tap();
    }

    std::vector<Update> updates;

private:
    // Declared after `updates`, so it is destroyed before the vector that its observer writes to.
    ObserverToken updatesToken_;
};

TEST_F(DetailPageTest, APendingCommentHeadsTheListUntilTheFirstPageOfTheSharedPostReplacesTheRows) {
    // Held for the whole test: comment 900 has no answer when the first page arrives, so what
    // happens to its row is the work of the page of comments and not of the send.
    server.route("POST", commentsPath(), held(FakeResponse::json(envelope(200, commentJson(900, kMe, "还在路上")))));
    // The server's counts differ from those of the opened copy (3 comments against 2, and 7
    // likes), so a page still showing the opened copy would be noticed below.
    routePost(postJson(kBlog, kFriend, {{"comment_count", 3}, {"like_count", 7}}), commentPage(1, 3, 3));
    const auto opened = post(postJson(kBlog, kFriend, {{"comment_count", 2}}));
    // Sent before the page exists, so the page has to pick the pending comment up from the comment
    // manager when it opens.
    const auto pending = QVCommentManager::sharedInstance().publishTextComment("还在路上", *opened, nullptr);

    std::shared_ptr<QVComment> firstRow;
    // The condition reads row 0 the first time it is asked and then returns true. That catches the
    // list as it is on opening, before the refresh replaces it.
    const auto page = open(opened, [&](DiscoverItemViewController& shown) {
        firstRow = shown.atomArray->objectAtIndex(0);
        return true;
    });
    EXPECT_EQ(firstRow, pending) << "listed before any answer";
    ASSERT_TRUE(world.runUntil([&] { return refreshed(*page); }));

    // The pending comment is not among the rows: the first page replaces the list instead of being
    // added under it.
    EXPECT_EQ(rowIds(*page), (std::vector<std::int64_t>{1, 2, 3}));
    // The page was opened with a separate object, `opened`. After the refresh both the page and
    // its header card must point at the cached one, or later changes to the shared post would not
    // show here.
    const auto shared = QVPublishAtomManger::sharedInstance().getPublishAtomInMemoryCache(kPostID);
    EXPECT_EQ(page->getPublishAtom(), shared);
    EXPECT_EQ(page->cell()->atom(), shared) << "the header shows the shared post";
    EXPECT_EQ(shared->like_count.get(), 7);
    ASSERT_EQ(requestsTo("GET", commentsPath()).size(), 1u);
    EXPECT_EQ(requestsTo("GET", commentsPath()).front().query, "page_size=8");
    EXPECT_EQ(requestsTo("GET", postPath()).size(), 1u);
}

TEST_F(DetailPageTest, APostOpenedByShareIdIsFetchedByItAndItsCommentsByTheIdTheServerGave) {
    // The path holds 0 and not the provisional -17: a post known by its share id is asked for
    // under id 0, with the share id in the query.
    server.route("GET", "/publish/0/", FakeResponse::json(envelope(200, postJson(kBlog, kFriend))));
    server.route("GET", commentsPath(), FakeResponse::json(commentPage(1, 2, 2)));
    auto opened = std::make_shared<QVPublishAtom>();
    opened->id = -17;  // provisional until the server names the post
    // The space and the "&user_id=1" show that the value is encoded. Sent as it stands, it would
    // end at the "&" and add a second query parameter; encoded, they become %20, %26 and %3D.
    opened->share_uuid = "7f3a b&user_id=1";

    const auto page = open(opened);
    EXPECT_EQ(page->getPublishAtom()->id, kPostID);
    EXPECT_EQ(rowIds(*page), (std::vector<std::int64_t>{1, 2}));
    const auto requests = server.requests();
    // Stops the test before the list is indexed. Exactly two requests also means that no comments
    // were asked for under the provisional id.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/publish/0/");
    EXPECT_EQ(requests[0].query, "share_id=7f3a%20b%26user_id%3D1");
    EXPECT_EQ(requests[1].path, commentsPath()) << "asked once the post had its id";
}

TEST_F(DetailPageTest, ARefusedRefreshTellsWhyByItsCodeAndOnlyAGonePostClosesThePage) {
    struct Case {
        int status;
        int code;
        std::vector<std::string> toasts;
        bool closes;
    };
    // The code is read from the body and not from the HTTP status: the second case arrives with
    // status 200 and is still a failure, though one without a toast. A plain 500 gets a toast but
    // leaves the page open.
    const Case cases[] = {
        {404, 404, {"PUBLIC_NO_EXIST"}, true},
        {200, DiscoverItemViewController::kSilentFetchCode, {}, false},
        {500, 500, {"PUBLIC_GET_DETAIL_FAIL"}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.code);
        server.route("GET", postPath(), FakeResponse::json(envelope(test.code, {{"detail", "no"}}), test.status));
        server.route("GET", commentsPath(), FakeResponse::json(commentPage(1, 1, 1)));
        // The cases share one path, so failures logged by earlier rounds are counted first;
        // `waitForFailure` then waits for one beyond that number.
        const std::size_t before = loggedFailures(postPath());
        const auto page = open(post(postJson(kBlog, kFriend)), [](auto&) { return true; });
        waitForFailure(postPath(), before);
        EXPECT_EQ(toasts(), test.toasts);
        EXPECT_EQ(screens.stack->topViewController(), page.get()) << "the page stays at first";

        // Just past the 2 s delay on the test clock. Advancing it makes the delayed close due, and
        // the pump lets it run.
        world.clock().advance(2100ms);
        world.loop().pump();
        EXPECT_EQ(screens.stack->topViewController() != page.get(), test.closes);
        // A page that was not closed is still on the stack here, so it is taken off before the
        // next case pushes its own.
        screens.stack->popToRootViewControllerAnimated(false);
        world.loop().pump();
    }
}

// The close comes 2 s after the answer: by then the user may have opened another screen over
// the page, or left it.
TEST_F(DetailPageTest, TheCloseOfAGonePostTakesOnlyThePageAndOnlyWhileItIsOnTheStack) {
    server.route("GET", postPath(), FakeResponse::json(envelope(404, {{"detail", "gone"}}), 404));
    server.route("GET", commentsPath(), FakeResponse::json(commentPage(1, 0, 0)));
    const auto root = screens.stack->topViewController();
    // Returns as soon as the refused refresh is logged, with the delayed close still waiting. Each
    // block below then changes the stack inside that gap.
    const auto openGone = [&] {
        const std::size_t before = loggedFailures(postPath());
        auto page = open(post(postJson(kBlog, kFriend)), [](auto&) { return true; });
        waitForFailure(postPath(), before);
        return page;
    };

    {
        const auto page = openGone();
        // Lies over the page when the close comes due. A close that simply popped the top screen
        // would remove this one and leave the dead page.
        const auto above = std::make_shared<UIViewController>();
        screens.stack->pushViewController(above, true);
        world.clock().advance(2100ms);
        world.loop().pump();
        const auto stack = screens.stack->viewControllers();
        // Three screens were stacked (root, page, above) and two remain, so the page was removed
        // from the middle.
        ASSERT_EQ(stack.size(), 2u) << "the page left the stack";
        EXPECT_EQ(stack[0].get(), root);
        EXPECT_EQ(stack[1], above) << "the screen the user opened stays";
        screens.stack->popToRootViewControllerAnimated(false);
    }
    {
        // The weak pointer is made from a temporary, so the test holds no reference of its own. If
        // the waiting close captured the page strongly, the page would outlive the pop.
        std::weak_ptr<DiscoverItemViewController> left = openGone();
        screens.stack->popViewControllerAnimated(true);
        world.loop().pump();
        EXPECT_TRUE(left.expired()) << "the waiting close does not keep the page";
        // The close now comes due with its page destroyed. It must find nothing to do and leave
        // the root where it is.
        world.clock().advance(2100ms);
        world.loop().pump();
        EXPECT_EQ(screens.stack->viewControllers().size(), 1u);
    }
}

TEST_F(DetailPageTest, LoadMoreFollowsNextUntilTheLastPageAndARepeatedCommentTakesItsRow) {
    // The address of the next page is a full URL in the answer, so the page has to follow it as
    // given and not build one from a page number.
    const std::string next = server.baseURL() + commentsPath() + "?page=2";
    routePost(postJson(kBlog, kFriend, {{"comment_count", 10}}), commentPage(1, 8, 10, next));
    const auto page = open(post(postJson(kBlog, kFriend, {{"comment_count", 10}})));
    EXPECT_EQ(page->atomArray->count(), 8u);
    // Loading more is offered because the first page named a next one; the second page below names
    // none, which switches it off.
    EXPECT_TRUE(page->loadMoreView()->isEnabled());
    EXPECT_FALSE(page->needShowNoCommentText());

    // This page starts at 8, which the first page already brought: 8 + 3 comments make 11, but the
    // list must end at 10 because the repeated one takes its existing row.
    server.route("GET", commentsPath() + "?page=2", FakeResponse::json(commentPage(8, 3, 10)));
    // A distance far beyond the content, so the drag reaches the end of the list whatever the row
    // heights are.
    page->getTableView()->dragTo(CGPointMake(0, 100000));
    // The count alone could be right while the load is still being finished; waiting for the
    // spinner too lets the button's state be read afterwards.
    ASSERT_TRUE(world.runUntil([&] { return page->atomArray->count() == 10 && !page->loadMoreView()->isAnimating(); }));
    EXPECT_EQ(rowIds(*page), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(page->loadMoreView()->isEnabled()) << "the last page has no next";
    EXPECT_EQ(page->totoalCourseNum, 10);
}

// The count, the rows and the broadcast change on the main thread, where the table reads them;
// a deletion takes the count down again.
TEST_F(DetailPageTest, ASentCommentTopsTheListAndHidesTheHeaderAndItsDeletionTakesTheCountBack) {
    // Above 2^32, since the id goes into the path of the deletion. Its low 32 bits alone would
    // name comment 2705032705, for which no route is set.
    constexpr std::int64_t kSentID = 7'000'000'001;
    routePost(postJson(kBlog, kFriend, {{"comment_count", 0}}), commentPage(1, 0, 0));
    const auto page = open(post(postJson(kBlog, kFriend, {{"comment_count", 0}})));
    UITableView* table = page->getTableView();
    EXPECT_EQ(page->tableViewHeightForHeaderInSection(table, 0), DiscoverItemViewController::kNoCommentHeaderHeight);
    const auto header = page->tableViewViewForHeaderInSection(table, 0);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->findViewsOfType<UILabel>().front()->text(), "PUBLIC_ATOM_COMMENT_NO_COMMENT");

    // Called after the page has opened and refreshed, so the log holds just the two changes that
    // follow: the send, then the deletion.
    hearUpdates();
    answerCommentsWith(kSentID);
    typeAndSend(*page, "我也去");
    // The loop has not been turned since the tap, so the row, the raised count and the broadcast
    // must all come from the tap itself and not from the server's answer.
    ASSERT_EQ(page->atomArray->count(), 1u) << "shown at once";
    const auto sent = page->atomArray->objectAtIndex(0);
    EXPECT_EQ(sent->text, "我也去");
    EXPECT_EQ(sent->commentState.get(), QVComment::kStateSending);
    EXPECT_EQ(page->tableViewHeightForHeaderInSection(table, 0), 0.0);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].count, 1);
    EXPECT_TRUE(updates[0].onMain);

    // The local comment object takes over the server's id, so the wait watches `sent` and not a
    // new row. Until then it has no id that the server would know in a deletion.
    ASSERT_TRUE(world.runUntil([&] { return sent->id == kSentID; }));
    // Lets the work that follows the answer on the main thread run before the row is compared.
    world.loop().pump();
    EXPECT_EQ(page->atomArray->objectAtIndex(0), sent) << "the sent comment keeps its row";
    EXPECT_FALSE(sent->localID);

    // Already gone on the server: deleted all the same.
    server.route("DELETE", commentsPath() + "7000000001/", FakeResponse::json(envelope(404, {{"detail", "gone"}}), 404));
    // Tapping an own comment opens the sheet. In its section 0, row 0 is OK and row 1 is Cancel,
    // which the index paths in these tests rely on.
    table->tapRowAtIndexPath(NSIndexPath{0, 0});
    ASSERT_TRUE(page->deleteCommentSheet());
    EXPECT_EQ(titles(*page->deleteCommentSheet(), 0), (std::vector<std::string>{"GLOBAL_OK", "GLOBAL_CANCEL"}));
    page->deleteCommentSheet()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    ASSERT_TRUE(world.runUntil([&] { return page->atomArray->count() == 0; }));
    EXPECT_EQ(page->getPublishAtom()->comment_count.get(), 0);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1].count, 0);
    EXPECT_EQ(page->tableViewHeightForHeaderInSection(table, 0), 0.0) << "the header does not come back";
    EXPECT_TRUE(toasts().empty());
}

// A comment sent while the page's refresh is on its way: whether the service counted it before
// answering or not, the count keeps it, once; no screen that shows the post hears of another
// count, and the post's row keeps it too.
TEST_F(DetailPageTest, ACommentSentDuringTheRefreshStaysCountedWhateverTheRefreshAnswers) {
    // The two answers stand for a refresh made before (2) and after (3) the service counted the
    // comment. Opened at 2, the post shows 3 once the comment is sent: taking the first answer as
    // it is would fall back to 2, and adding one to the second would give 4.
    for (const int answeredCount : {2, 3}) {
        SCOPED_TRACE(answeredCount);
        // The text "刷新后" differs from the opened post's and serves as the mark that this answer
        // was merged; the count cannot serve, as it should stay 3.
        server.route("GET", postPath(),
                     held(FakeResponse::json(envelope(
                         200, postJson(kBlog, kFriend, {{"comment_count", answeredCount}, {"text_content", "刷新后"}})))));
        server.route("GET", commentsPath(), FakeResponse::json(commentPage(1, 2, 2)));
        // A different id for each round, 7000000102 and then 7000000103, so the second round's
        // comment is not taken for the first one's.
        answerCommentsWith(7'000'000'100 + answeredCount);
        // Requests add up over the rounds, so the second round must wait for one more than this
        // and not for the first it finds.
        const std::size_t refreshesBefore = requestsTo("GET", postPath()).size();
        const auto page = open(post(postJson(kBlog, kFriend, {{"comment_count", 2}})),
                               [&](auto&) { return requestsTo("GET", postPath()).size() > refreshesBefore; });
        typeAndSend(*page, "我也去");
        ASSERT_EQ(page->getPublishAtom()->comment_count.get(), 3);
        // Starts after the send, whose own broadcast is not of interest here; what is heard from
        // now on comes while the refresh is answered.
        hearUpdates();

        server.release();
        ASSERT_TRUE(world.runUntil([&] { return refreshed(*page); }));
        // The refresh's answer came: the comments' pull ends before it only when it is held.
        ASSERT_TRUE(world.runUntil([&] { return page->getPublishAtom()->text_content == "刷新后"; }));
        EXPECT_EQ(page->getPublishAtom()->comment_count.get(), 3);
        // No broadcast at all is accepted too. What must not happen is that a screen hears 2 or 4,
        // even for a moment.
        for (const Update& update : updates) {
            EXPECT_EQ(update.count, 3) << "a word the lists heard";
        }
        world.loop().pump();
        const auto stored = QVDBManager::sharedInstance().getPublish(kPostID);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->comment_count.get(), 3) << "the post's row";
        // Empties the log and closes the page, so the second round starts with nothing left over
        // from the first.
        updates.clear();
        screens.stack->popViewControllerAnimated(false);
        world.loop().pump();
    }
}

TEST_F(DetailPageTest, TappingSomeoneElsesCommentRepliesToItUntilTheStripIsClosed) {
    // Rows get consecutive ids from here, so row 1 is comment 6000000002, again above 2^32 to show
    // that the parent id is not cut.
    constexpr std::int64_t kFirst = 6'000'000'001;
    routePost(postJson(kBlog, kFriend, {{"comment_count", 2}}), commentPage(kFirst, 2, 2));
    const auto page = open(post(postJson(kBlog, kFriend, {{"comment_count", 2}})));
    answerCommentsWith(8001);

    // The second row is tapped and not the first, so a reply that went to the top comment by
    // mistake would be seen.
    page->getTableView()->tapRowAtIndexPath(NSIndexPath{0, 1});
    ASSERT_TRUE(page->inputView()->accessoryView());
    auto strip = std::dynamic_pointer_cast<QVReplayAccessoryView>(page->inputView()->accessoryView()->getAccessoryView());
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->textLable()->text(), "PUBLIC_ATOM_COMMENT_REPLY 陈杰");
    EXPECT_EQ(page->curReplyComment(), page->atomArray->objectAtIndex(1));

    // Two sends in a row: the reply target outlives a send and is dropped by closing the strip, so
    // the first two carry a parent and the third does not.
    page->sendTextCommentCommandToServer("一");
    page->sendTextCommentCommandToServer("二");
    strip->closeAction();
    EXPECT_FALSE(page->curReplyComment());
    page->sendTextCommentCommandToServer("三");
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("POST", commentsPath()).size() == 3; }));

    std::vector<std::string> parents;
    for (const auto& request : requestsTo("POST", commentsPath())) {
        const auto body = nlohmann::json::parse(request.body);
        // The parent has to be a JSON string; a number would make `get<std::string>()` throw and
        // fail the test.
        parents.push_back(body.contains("parent") ? body["parent"].get<std::string>() : "none");
    }
    // The three sends are in flight together, so their order of arrival is not fixed. Sorting
    // makes the comparison independent of it; "none" sorts after the digits.
    std::sort(parents.begin(), parents.end());
    EXPECT_EQ(parents, (std::vector<std::string>{"6000000002", "6000000002", "none"}));
}

// Deletion is offered for the user's own comments only, and the sender decides what can go:
// one still being sent cannot, since its send would store it afterwards.
TEST_F(DetailPageTest, OwnCommentsAskToBeDeletedAndOneStillBeingSentIsKept) {
    routePost(postJson(kBlog, kFriend, {{"comment_count", 1}}), commentPage(1, 1, 1));
    const auto page = open(post(postJson(kBlog, kFriend, {{"comment_count", 1}})));
    UITableView* table = page->getTableView();
    // Held so that the comment is still being sent when its deletion is asked for further down.
    server.route("POST", commentsPath(), held(FakeResponse::json(envelope(200, commentJson(901, kMe, "慢")))));
    page->sendTextCommentCommandToServer("慢");
    // Row 0 is now the own comment on its way and row 1 the friend's; the taps below depend on
    // this order.
    ASSERT_EQ(rowIds(*page).size(), 2u);

    // With the keyboard up a tap only lowers it.
    page->inputView()->inputBarView()->textBtnAction();
    ASSERT_TRUE(UIKeyboard::current().isVisible());
    table->tapRowAtIndexPath(NSIndexPath{0, 0});
    EXPECT_FALSE(UIKeyboard::current().isVisible());
    EXPECT_FALSE(page->deleteCommentSheet());
    world.clock().advance(300ms);

    // Someone else's comment is no deletion; the own one asks, and Cancel keeps it.
    table->tapRowAtIndexPath(NSIndexPath{0, 1});
    EXPECT_FALSE(page->deleteCommentSheet());
    table->tapRowAtIndexPath(NSIndexPath{0, 0});
    ASSERT_TRUE(page->deleteCommentSheet());
    page->deleteCommentSheet()->tapButtonAtIndexPath(NSIndexPath{0, 1});
    EXPECT_FALSE(page->deleteCommentSheet());

    // The same comment again, this time confirmed with OK. The refusal shows as a toast, the row
    // stays and no DELETE goes out.
    table->tapRowAtIndexPath(NSIndexPath{0, 0});
    page->deleteCommentSheet()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    world.loop().pump();
    EXPECT_EQ(toasts(), std::vector<std::string>{"PUBLIC_DELETE_COMMENT_FAILED"});
    EXPECT_EQ(rowIds(*page).size(), 2u);
    // The held send reaches the server on its own time; nothing else follows it.
    EXPECT_TRUE(world.runUntil([&] { return server.requestCount() >= 3; }));
    EXPECT_TRUE(requestsTo("DELETE", commentsPath() + std::to_string(page->atomArray->objectAtIndex(0)->id) + "/").empty());
    EXPECT_EQ(server.requestCount(), 3u) << "the post, its comments and the held send only";
}

TEST_F(DetailPageTest, APeopleChangeHeardOnAnotherThreadReachesTheAuthorsOnTheMainThread) {
    // The contact record is for the same person who wrote the comment, which is how a change to
    // the record can reach the comment's author.
    auto record = fromJson<QVFriend>(nlohmann::json{{"id", 55}, {"friend", author(kFriend)}});
    ASSERT_TRUE(record);
    QVContactsManager::sharedInstance().insertFriend(record);
    routePost(postJson(kBlog, kFriend, {{"comment_count", 1}}), commentPage(1, 1, 1));
    const auto page = open(post(postJson(kBlog, kFriend, {{"comment_count", 1}})));
    const auto author = page->atomArray->objectAtIndex(0)->author;
    ASSERT_EQ(author->nickname, "陈杰");

    // Changing the record tells nobody; the page learns of it from the message posted on the next
    // line.
    record->friend_info->nickname = "陈小杰";
    // Observers run on the posting thread, and `join()` waits until they are through. If the page
    // changed the author right there, the check after it would already see the new name.
    std::thread([] { NotificationCenter::defaultCenter().post(QVContactsManager::kFriendInfoUpdateMessage); }).join();
    EXPECT_EQ(author->nickname, "陈杰") << "not changed off the main thread";
    world.loop().pump();
    EXPECT_EQ(author->nickname, "陈小杰");
}

// The table ends where the bar begins, above the keyboard; a touch on the post closes the
// keyboard and still reaches the post's buttons.
TEST_F(DetailPageTest, TheListEndsAboveTheBarAndATouchOnThePostClosesTheKeyboard) {
    routePost(postJson(kBlog, kMe));
    const auto page = open(post(postJson(kBlog, kMe)));
    // Reads the frame anew at every call, since the table's end is compared with the keyboard
    // down, up and down again.
    const auto tableEnd = [&] { return CGRectGetMaxY(page->getTableView()->frame()); };
    const double height = page->view()->frame().size.height;
    EXPECT_EQ(tableEnd(), height - QVInputView::kInputBarHeight);

    page->inputView()->inputBarView()->textBtnAction();
    const double keyboard = UIKeyboard::current().frame().size.height;
    EXPECT_EQ(CGRectGetMaxY(page->inputView()->frame()), height - keyboard);
    EXPECT_EQ(tableEnd(), page->inputView()->frame().origin.y);

    UIButton& share = *page->cell()->userCard()->shareBtn();
    // The touch is given in window coordinates, which converting to a null view yields. It is a
    // real touch and not `tap()` on the button, so it passes through whatever closes the keyboard
    // on its way.
    const CGRect shareFrame = share.convertRectToView(share.bounds(), nullptr);
    server.route("GET", postPath() + "shareurl/", FakeResponse::json(envelope(200, {{"id", 1}, {"share_url", "https://q.cn/s/1"}})));
    TouchScreen::current().tap(CGPointMake(CGRectGetMidX(shareFrame), CGRectGetMidY(shareFrame)));
    EXPECT_FALSE(UIKeyboard::current().isVisible());
    ASSERT_TRUE(world.runUntil([&] { return !requestsTo("GET", postPath() + "shareurl/").empty(); }));
    // The keyboard counts as hidden straight after the touch, but the resting layout is checked
    // after 300 ms of test time.
    world.clock().advance(300ms);
    EXPECT_EQ(tableEnd(), height - QVInputView::kInputBarHeight);
}

TEST_F(DetailPageTest, AVoteOnThePageRebuildsTheHeaderAndTellsTheOpenerWithTheTicksKeptOverTheRefresh) {
    const nlohmann::json vote = postJson(QVPublishAtom::kTypeVote, kFriend,
                                         {{"vote_type", 0},
                                          {"end_time", wireTime(24h)},
                                          {"options", {{{"id", 1}, {"name", "爬山"}, {"count", 2}},
                                                       {{"id", 2}, {"name", "看展"}, {"count", 1}}}}});
    routePost(vote);
    server.route("POST", "/vote/5000000001/vote/", FakeResponse::json(envelope(200, "ok")));
    const auto opened = post(vote);
    // The tick is set on the opened copy alone; the server's answer says nothing of it. A refresh
    // that took the answer as it is would lose the user's choice.
    opened->getVoteOption(2)->choosed.set(1);
    std::vector<bool> told;
    // Built by hand and not with `open()`, so that the vote handle is set before the page appears.
    auto page = std::make_shared<DiscoverItemViewController>();
    page->setPublishAtom(opened);
    // The handler is given the post as well as the flag; an entry is true only when the flag is
    // set and the post is the very object the page shows.
    page->setVoteHandle([&](const std::shared_ptr<QVPublishAtom>& voted, bool flag) {
        told.push_back(flag && voted == page->getPublishAtom());
    });
    screens.stack->pushViewController(page, true);
    ASSERT_TRUE(world.runUntil([&] { return refreshed(*page); }));
    EXPECT_EQ(page->getPublishAtom()->getVoteOption(2)->choosed.get(), 1) << "the tick survived the refresh";

    // Kept for comparing addresses and not used to reach the card, which the vote replaces.
    const QVCellCard* before = page->cell();
    page->cell()->voteCard()->voteBtn()->tap();
    ASSERT_TRUE(world.runUntil([&] { return !told.empty(); }));
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_NE(page->cell(), before) << "the header was made again with the results";
    EXPECT_EQ(page->getPublishAtom()->voted.get(), true);
    // The handler refers to locals of this test, and the page is still on the stack, so it is
    // taken out before they go.
    page->setVoteHandle(nullptr);
}

TEST_F(DetailPageTest, APageLeftWithItsRequestsInFlightGoesAndTheirAnswersDoNothing) {
    server.route("GET", postPath(), held(FakeResponse::json(envelope(200, postJson(kBlog, kFriend)))));
    server.route("GET", commentsPath(), held(FakeResponse::json(commentPage(1, 2, 2))));
    // No strong reference is kept here. Waiting for both requests makes sure that they are in
    // flight when the page is left.
    std::weak_ptr<DiscoverItemViewController> weak =
        open(post(postJson(kBlog, kFriend)), [&](auto&) { return server.requestCount() == 2; });
    screens.stack->popViewControllerAnimated(true);
    world.loop().pump();
    EXPECT_TRUE(weak.expired());
    server.release();
    // The answer still reaches the shared cache without the page, which makes the cache the sign
    // that it has been handled.
    ASSERT_TRUE(world.runUntil([&] { return QVPublishAtomManger::sharedInstance().getPublishAtomInMemoryCache(kPostID) != nullptr; }));
    world.loop().pump();
    EXPECT_EQ(screens.stack->viewControllers().size(), 1u);
}

// The main screen on its "me" tab shows the signed-in user: the own avatar goes back to it.
// Opened offline, the page says only that there is no network: the refresh that could not be
// sent at all adds no failure toast over it.
TEST_F(DetailPageTest, OpenedOfflineThePageShowsOnlyTheNoNetworkAlert) {
    {
        // The server's port is known and closed by the end of the block, so the connection is
        // refused and does not have to wait for a timeout.
        testing::FakeServer closed;  // nobody listens on its port once it is gone
        testing::useApiServer(closed);
    }
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    const std::size_t before = loggedFailures(postPath());
    open(post(postJson(kBlog, kFriend)), [](auto&) { return true; });
    waitForFailure(postPath(), before);
    // A refresh that the server answers with 500 shows PUBLIC_GET_DETAIL_FAIL; here that toast
    // must stay away although the fetch fails too.
    EXPECT_EQ(toasts(), std::vector<std::string>{"ALERT_NO_NETWORK"});
}

// The invite button of an activity the user made and joined opens the contact picker inviting
// to it, with the header that lets groups be invited too.
TEST_F(DetailPageTest, InviteOnTheActivityOpensThePickerWithItsHeader) {
    const nlohmann::json activity = postJson(QVPublishAtom::kTypeActivity, kMe, {{"joined", true}});
    routePost(activity);
    const auto page = open(post(activity));
    QVBtn* invite = page->cell()->activityCard()->operationBtn();
    ASSERT_EQ(invite->currentTitle(), "PUBLIC_ATOM_INVITE");
    const CGSize size = invite->bounds().size;
    // The middle of the button in its own bounds, converted to window coordinates, so the touch
    // has to find its way through the header to the button.
    TouchScreen::current().tap(invite->convertPointToView(CGPointMake(size.width / 2, size.height / 2), nullptr));
    ASSERT_TRUE(world.runUntil([&] { return dynamic_cast<ChooseContactsViewController*>(screens.stack->topViewController()); }));
    // The wait above ended on a successful `dynamic_cast` of this same top screen, which is what
    // the plain cast rests on.
    auto* picker = static_cast<ChooseContactsViewController*>(screens.stack->topViewController());
    EXPECT_EQ(picker->contactMode, ChooseContactsViewController::kModeInvite);
    EXPECT_EQ(picker->inviteActivity, page->getPublishAtom());
    EXPECT_NE(picker->chooseGroupRow(), nullptr) << "groups can be invited from here";
}

// Needs the whole app, since what the avatar does depends on the main screen's current tab. It
// therefore runs on its own harness and not on the page fixture.
TEST(DetailPageOverTheMainScreenTest, TheOwnAvatarGoesBackToTheMainScreenOnlyWhileItsMeTabShows) {
    constexpr std::int64_t kUser = 42;
    testing::AppHarness harness;
    harness.saveSignIn(kUser, "token-1");
    harness.launch();
    ASSERT_TRUE(harness.runUntilStarted());
    ViewController& main = harness.mainScreen();
    UINavigationController& stack = *harness.app().nav();
    auto mine = std::make_shared<QVPublishAtom>();
    mine->id = 9001;
    mine->type = kBlog;
    mine->text_content = "我的";
    mine->author = std::make_shared<QVUser>();
    // The same id as the signed-in user's, which is what makes this the own avatar.
    mine->author->id = kUser;
    // Pushes a new detail page and acts on its avatar at once; the tests below differ just in the
    // tab that the main screen shows underneath.
    const auto openMine = [&] {
        auto page = std::make_shared<DiscoverItemViewController>();
        page->setPublishAtom(mine);
        stack.pushViewController(page, false);
        harness.world().loop().pump();
        page->cell()->userAvatarAction();
        harness.world().loop().pump();
        return page;
    };

    // The main screen shows the home tab: the own home page opens over the detail page.
    const auto onHomeTab = openMine();
    const auto* ownPage = dynamic_cast<const FriendsHomePageViewController*>(stack.topViewController());
    ASSERT_TRUE(ownPage);
    EXPECT_EQ(ownPage->user()->id, kUser);
    // The main screen, the detail page and the home page: the last was pushed on top and nothing
    // was taken off.
    EXPECT_EQ(stack.viewControllers().size(), 3u);
    stack.popToRootViewControllerAnimated(false);

    // The stack is back at its root, so the tap reaches the main screen's tab bar. From here the
    // same avatar pops back instead of pushing a third screen.
    main.tabItem(ViewController::kSetTabTag)->tap();
    openMine();
    EXPECT_EQ(stack.topViewController(), &main);
}

}  // namespace detail_page_tests
}  // namespace quelto
