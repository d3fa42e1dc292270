/*
 * Drives a small list screen, built on the base table view controller, against a fake server to
 * check refreshing, paging, the empty placeholder, the navigation bar and leaving the screen. A
 * refresh or a drag makes the base class call one of the screen's two send commands; the answer
 * comes back on the main loop and is handed to the base class as a first or a next page. Tests set
 * a route first, trigger the load, then wait on the screen's running count of answers before they
 * look at the list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseTableViewController.h"
#include "ScreenStack.h"
#include "core/NetWorkCore.h"
#include "core/QVListResponse.h"
#include "core/RestCall.h"
#include "services/Reachability.h"
#include "services/URLQuery.h"
#include "support/RestTest.h"
#include "ui/TouchScreen.h"
#include "ui/UIButton.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;
using testing::ScreenStack;

// The smallest row model a page can carry. The field table is built on the first call and shared
// afterwards.
struct Item {
    std::int64_t id = 0;
    static const JsonFields<Item>& jsonFields() {
        static const auto fields = JsonFields<Item>().required("id", &Item::id);
        return fields;
    }
};
using ItemListResponse = QVListResponse<Item>;

// A list screen as the feeds build theirs: the first page from "/items/", the next from `next`.
class ItemListScreen : public QVBaseTableViewController<Item> {
public:
    // The base class runs first, then the bar and the list are set up on the loaded view.
    void viewDidLoad() override {
        QVBaseTableViewController::viewDidLoad();
        setupNav("LIST_TITLE");
        setupUI();
    }

    // Counted before sending, so the tally shows that a refresh was asked for even when the
    // network is unreachable.
    void sendGetFirstPageDataCommand() override {
        ++firstPageRequests;
        send(NetWorkCore::urlWithPath("/items/?" + URLQuery{{"page_size", 20}}.text()), true);
    }
    // The tally goes up before the check for an address, so it counts how often the next page was
    // asked for, not how many requests went out. Tests that care about the latter read the
    // server's own count.
    void sendGetNextPageDataCommand() override {
        ++nextPageRequests;
        if (std::optional<std::string> next = nextPageURL()) {
            send(*next, false);
        }
    }

    // Counts a broadcast for as long as the screen listens.
    void listen(const std::string& name) {
        observeBroadcast(name, [this](const Notification&) { ++broadcastsHeard; });
    }

    int firstPageRequests = 0;
    int nextPageRequests = 0;
    int broadcastsHeard = 0;
    // Answers that reached the main thread, also after the screen went.
    std::shared_ptr<int> answers = std::make_shared<int>(0);

private:
    // The completion holds the screen weakly, so a pending request does not keep it alive. The
    // weak pointer is to the base controller type, hence the cast back after locking.
    void send(std::string url, bool first) {
        std::weak_ptr<UIViewController> weak = weak_from_this();
        RestCall<ItemListResponse>{
            .request = {.url = std::move(url)},
            .completion =
                [weak, first, answers = answers](const RestCall<ItemListResponse>::Result& result) {
                    // Counting comes before the checks below, so failed answers and answers for a
                    // screen that is gone are counted as well, and tests can wait for them.
                    ++*answers;
                    auto self = std::dynamic_pointer_cast<ItemListScreen>(weak.lock());
                    // On failure the base class is not told of any page, which leaves its rows and
                    // its next address untouched.
                    if (!self || !result.success || !result.response) {
                        return;
                    }
                    if (first) {
                        self->didReceiveFirstPage(result.response->data, result.response->page, result.response->count);
                    } else {
                        self->didReceiveNextPage(result.response->data, result.response->page);
                    }
                },
        }.send();
    }
};

// Builds the JSON of one page with consecutive ids. For example page(21, 5, "", 25) holds ids 21
// to 25 with a count of 25 and leaves the next field out, which marks the last page. The count is
// independent of the number of rows in the page.
std::string page(std::int64_t firstId, int count, const std::string& next, std::int64_t total) {
    std::string items;
    for (int i = 0; i < count; ++i) {
        items += (i ? "," : "") + std::string("{\"id\":") + std::to_string(firstId + i) + "}";
    }
    const std::string nextField = next.empty() ? "" : ",\"next\":\"" + next + "\"";
    return R"({"meta":{"code":200},"count":)" + std::to_string(total) + R"(,"page":{"total_page":2)" + nextField +
           R"(},"data":[)" + items + "]}";
}

class QVBaseTableViewControllerTest : public testing::RestTest {
protected:
    // The screen must be declared before the stack that shows it, because members are initialised
    // in declaration order and the stack is built from the screen.
    QVBaseTableViewControllerTest() : screen(std::make_shared<ItemListScreen>()), shown(screen) {}

    // The count is a running total since the screen was made, not the number of new answers: after
    // a first page has arrived, the wait for the second one is for 2.
    void waitForAnswers(int count) {
        ASSERT_TRUE(world.runUntil([&] { return *screen->answers >= count; }));
    }
    // Works as the first load of a test: a screen that was never refreshed starts a refresh here,
    // and the wait is for answer number 1. The twenty rows match the page size the screen asks
    // for.
    void fillFirstPage(const std::string& next) {
        server.route("GET", "/items/", FakeResponse::json(page(1, 20, next, 25)));
        screen->autoPullToRefresh();
        waitForAnswers(1);
    }
    // The target lies far beyond the content of these lists, so the drag reaches the end however
    // tall the rows are.
    void scrollToEnd() { screen->getTableView()->dragTo(CGPointMake(0, 100000)); }

    std::shared_ptr<ItemListScreen> screen;
    ScreenStack shown;
};

TEST_F(QVBaseTableViewControllerTest, AListRefreshesOnAppearWhenNeverRefreshedTooLongAgoOrEmpty) {
    struct Case {
        const char* name;
        std::optional<std::chrono::seconds> refreshedAgo;
        bool empty;
        bool refreshes;
    };
    // The limit is 21 minutes, inclusive: 20 min 59 s is still fresh, 21 min is not. An empty list
    // refreshes whatever its age. The first row has an object in its list, so the missing time is
    // the sole reason for its refresh.
    const Case cases[] = {
        {"never refreshed", std::nullopt, false, true},
        {"20 min 59 s ago", 20min + 59s, false, false},
        {"21 min ago", 21min, false, true},
        {"just now but empty", 0s, true, true},
    };
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);  // counts requests only
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto list = std::make_shared<ItemListScreen>();
        // Asking for the view loads it, which runs viewDidLoad before the list is filled and
        // refreshed.
        list->view();
        if (!test.empty) {
            list->atomArray->addObject(std::make_shared<Item>());
        }
        if (test.refreshedAgo) {
            list->lastestUpdateTime = world.clock().now() - *test.refreshedAgo;
        }
        const std::optional<Date> before = list->lastestUpdateTime;
        list->autoPullToRefresh();
        EXPECT_EQ(list->firstPageRequests, test.refreshes ? 1 : 0);
        // The loop has not been pumped since the refresh began, so the time is stamped when a
        // refresh starts and not when its answer arrives. A skipped refresh must leave the old
        // time in place.
        EXPECT_EQ(list->lastestUpdateTime, test.refreshes ? std::optional<Date>(world.clock().now()) : before);
        EXPECT_EQ(list->pullToRefreshView()->isAnimating(), test.refreshes);
    }
}

TEST_F(QVBaseTableViewControllerTest, LoadMoreIsOnExactlyWhileTheLastPageHasANextAddress) {
    EXPECT_FALSE(screen->loadMoreView()->isEnabled());  // no page read yet
    // The next address has to lie under the server's own base address, since the list does not
    // follow one that points elsewhere.
    const std::string second = server.baseURL() + "/items/?page=2";
    fillFirstPage(second);
    EXPECT_EQ(screen->atomArray->count(), 20u);
    EXPECT_EQ(screen->totoalCourseNum, 25);
    EXPECT_FALSE(screen->pullToRefreshView()->isAnimating());
    EXPECT_TRUE(screen->loadMoreView()->isEnabled());

    server.route("GET", "/items/?page=2", FakeResponse::json(page(21, 5, "", 25)));
    scrollToEnd();
    waitForAnswers(2);
    EXPECT_EQ(server.requests().back().query, "page=2");
    EXPECT_EQ(screen->atomArray->count(), 25u);
    // Index 24 holding id 25 shows that the second page was appended after the first twenty rows,
    // in order.
    EXPECT_EQ(screen->atomArray->objectAtIndex(24)->id, 25);
    EXPECT_FALSE(screen->loadMoreView()->isEnabled());
    EXPECT_FALSE(screen->loadMoreView()->isAnimating());

    // Back to the top first, so that the second drag really reaches the end again. With load more
    // off it must not ask for a page.
    screen->getTableView()->setContentOffset(CGPointMake(0, 0));
    scrollToEnd();
    EXPECT_EQ(screen->nextPageRequests, 1);
    screen->sendGetNextPageDataCommand();  // even asked directly, nothing goes without `next`
    // Pumping gives a request that was sent by mistake the chance to show up before the counts are
    // read.
    world.loop().pump();
    EXPECT_EQ(*screen->answers, 2);
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(QVBaseTableViewControllerTest, ADragUpOnAListShorterThanItsTableLoadsTheNextPage) {
    // Eight short rows are a whole first page.
    server.route("GET", "/items/", FakeResponse::json(page(1, 8, server.baseURL() + "/items/?page=2", 20)));
    screen->autoPullToRefresh();
    waitForAnswers(1);
    UITableView* table = screen->getTableView();
    // Guards the premise of the test: the rows must not fill the table, so there is nothing to
    // scroll and the drag can only overshoot.
    ASSERT_LT(table->contentSize().height, table->frame().size.height);

    // This page names a further one, so load more stays on. The checks at the end therefore depend
    // on the kind of movement and not on a list that has run out.
    server.route("GET", "/items/?page=2", FakeResponse::json(page(9, 2, server.baseURL() + "/items/?page=3", 20)));
    table->dragTo(CGPointMake(0, 40));
    EXPECT_EQ(table->contentOffset(), CGPointMake(0, 0));  // sprang back
    waitForAnswers(2);
    EXPECT_EQ(screen->nextPageRequests, 1);
    EXPECT_EQ(screen->atomArray->count(), 10u);
    ASSERT_LT(table->contentSize().height, table->frame().size.height);

    table->setContentOffset(CGPointMake(0, 40));  // moved in code, not by a finger: no load
    table->setContentOffset(CGPointMake(0, 0));
    table->dragTo(CGPointMake(0, -40));  // a pull down is no load either
    EXPECT_EQ(screen->nextPageRequests, 1);
}

TEST_F(QVBaseTableViewControllerTest, AFailedPageLeavesTheListAndTheCursorAsTheyWere) {
    const std::string second = server.baseURL() + "/items/?page=2";
    fillFirstPage(second);
    // The answer arrives but carries code 500 and no data, so the wait sees it while the screen
    // passes nothing on.
    server.route("GET", "/items/?page=2", FakeResponse::json(R"({"meta":{"code":500}})"));
    scrollToEnd();
    waitForAnswers(2);
    EXPECT_EQ(screen->atomArray->count(), 20u);
    // With the address kept and load more still on, another drag can ask for the same page again.
    EXPECT_EQ(screen->curPage->next, second);
    EXPECT_TRUE(screen->loadMoreView()->isEnabled());
}

TEST_F(QVBaseTableViewControllerTest, ANextPageElsewhereThanTheApiEndsTheList) {
    // The rows of the page are accepted although its next address is refused; only the paging
    // ends. The request count staying at 1 shows that nothing went to the other host.
    fillFirstPage("https://elsewhere.example/items/?page=2");
    EXPECT_EQ(screen->atomArray->count(), 20u);
    EXPECT_FALSE(screen->loadMoreView()->isEnabled());
    screen->sendGetNextPageDataCommand();
    world.loop().pump();
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(QVBaseTableViewControllerTest, AnEmptyListShowsThePlaceholderAndCanStillBePulled) {
    server.route("GET", "/items/", FakeResponse::json(page(1, 0, "", 0)));
    screen->autoPullToRefresh();
    waitForAnswers(1);
    EXPECT_TRUE(screen->needShowEmptyView);
    EmptyDataSetView* placeholder = screen->emptyDataSetView();
    ASSERT_FALSE(placeholder->isHidden());
    ASSERT_TRUE(placeholder->imageView()->image());
    EXPECT_EQ(placeholder->imageView()->image()->size(), CGSizeMake(80, 80));
    EXPECT_EQ(placeholder->imageView()->image()->name(), "nocontain_img");
    ASSERT_TRUE(placeholder->titleLabel()->attributedText());
    EXPECT_EQ(placeholder->titleLabel()->attributedText()->string(), "");
    EXPECT_EQ(placeholder->backgroundColor(), UIColor::fromRGB(242, 242, 242));

    // A finger pulls the empty list down past the trigger distance and lets go.
    PullToRefreshView* pull = screen->pullToRefreshView();
    const UITableView& table = *screen->getTableView();
    // The drag is given in screen positions, so the table's bounds are converted out of its own
    // coordinates, which move as it scrolls.
    const CGRect shown = table.convertRectToView(table.bounds(), nullptr);
    TouchScreen::current().drag(CGPointMake(CGRectGetMidX(shown), CGRectGetMinY(shown) + 20),
                                CGPointMake(CGRectGetMidX(shown), CGRectGetMinY(shown) + 120));
    // Read before the loop runs on, while the refresh is still waiting for its answer; the title
    // changes once answer number 2 is in.
    EXPECT_EQ(pull->currentTitle(), "PULL_REFRESH_ING");
    waitForAnswers(2);
    EXPECT_EQ(pull->currentTitle(), "PULL_REFRESH_STOP");
}

TEST_F(QVBaseTableViewControllerTest, TheBarHasItsTitleAndBackButtonAndATapScrollsTheListToTheTop) {
    UINavigationBar* bar = screen->navigationBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, screen->view()->frame().size.width, 64));
    EXPECT_FALSE(bar->isTranslucent());
    auto* title = bar->findViewOfType<UILabel>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "LIST_TITLE");
    // The title fills the bar below the top 24 points: 24 + 40 = 64, which is also where the table
    // begins.
    EXPECT_EQ(title->frame(), CGRectMake(0, 24, bar->frame().size.width, 40));
    EXPECT_EQ(screen->getTableView()->frame().origin.y, 64);

    // The list needs enough rows to scroll, or the tap on the bar would have nothing to undo.
    fillFirstPage("");
    scrollToEnd();
    ASSERT_GT(screen->getTableView()->contentOffset().y, 0);
    // The bar's first recogniser has to be the tap; another type in front would make the cast null
    // and stop the test.
    auto* tap = dynamic_cast<UITapGestureRecognizer*>(bar->gestureRecognizers().front().get());
    ASSERT_NE(tap, nullptr);
    tap->tap();
    EXPECT_EQ(screen->getTableView()->contentOffset(), CGPointMake(0, 0));
}

TEST_F(QVBaseTableViewControllerTest, BackAndEdgeSwipeLeaveEveryBroadcastBeforeTheScreenGoes) {
    auto root = screen;
    auto pushed = std::make_shared<ItemListScreen>();
    shown.stack->pushViewController(pushed, false);
    // The local pointer keeps the popped screen alive, so its silence after the second post comes
    // from having stopped listening and not from being destroyed. It hears the post before the tap
    // on back and misses the one after: 1 in all.
    pushed->listen("_TEST_MESSAGE_");
    auto* back = dynamic_cast<UIButton*>(pushed->navigationBar()->findView([](UIView& view) {
        return dynamic_cast<UIButton*>(&view) != nullptr;
    }));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->currentBackgroundImage()->name(), "nav_icon_back_default");
    NotificationCenter::defaultCenter().post("_TEST_MESSAGE_");
    back->tap();
    EXPECT_EQ(shown.stack->topViewController(), root.get());
    NotificationCenter::defaultCenter().post("_TEST_MESSAGE_");
    EXPECT_EQ(pushed->broadcastsHeard, 1);

    auto swiped = std::make_shared<ItemListScreen>();
    shown.stack->pushViewController(swiped, false);
    swiped->listen("_TEST_MESSAGE_");
    // Each recogniser on the view is started, so the test need not know which one is the edge
    // swipe.
    for (const auto& recognizer : swiped->view()->gestureRecognizers()) {
        recognizer->perform(UIGestureRecognizerState::Began);
    }
    EXPECT_EQ(shown.stack->topViewController(), root.get());
    NotificationCenter::defaultCenter().post("_TEST_MESSAGE_");
    EXPECT_EQ(swiped->broadcastsHeard, 0);
}

TEST_F(QVBaseTableViewControllerTest, AnAnswerForAScreenThatWentIsDropped) {
    // Holding the answer back keeps the request open while the screen is taken down.
    FakeResponse held = FakeResponse::json(page(1, 3, "", 3));
    held.held = true;
    server.route("GET", "/items/", held);
    screen->autoPullToRefresh();
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    // Both pointers are taken before the screen is released: one to see it go, the other to count
    // the answer that comes later.
    std::weak_ptr<ItemListScreen> weak = screen;
    std::shared_ptr<int> answers = screen->answers;
    // The window's root, the stack and the fixture each let go of the screen. If the open request
    // also held it strongly, the weak pointer would not expire below.
    shown.window->setRootViewController(nullptr);
    shown.stack.reset();
    screen.reset();
    world.loop().pump();
    EXPECT_TRUE(weak.expired());
    server.release();
    EXPECT_TRUE(world.runUntil([&] { return *answers == 1; }));
}

}  // namespace
}  // namespace quelto
