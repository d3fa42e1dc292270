// The new-likes and new-comments screens against the fake server: opening, load-more, pulls,
// failures and the placeholder, step by step for both; a like announced while the list is
// open; where a tap on a row or an avatar leads; and a screen that goes while its page is on
// its way.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "BaseUI-Kit/ScreenStack.h"
#include "activities/ActivityDetailViewController.h"
#include "chat/QVChatsManager.h"
#include "comments/LikeCommentManager.h"
#include "comments/NewCommentCell.h"
#include "comments/NewCommentViewController.h"
#include "comments/NewLikeCell.h"
#include "comments/NewLikeViewController.h"
#include "comments/QVComment.h"
#include "discover/DiscoverItemViewController.h"
#include "feed/QVPostNavigation.h"
#include "foundation/JsonText.h"
#include "people/QVUser.h"
#include "publishing/QVLike.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "services/Reachability.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"
#include "ui/EmptyDataSetView.h"
#include "ui/LoadMoreView.h"
#include "ui/PullToRefreshView.h"
#include "ui/ToastView.h"
#include "ui/UILabel.h"

namespace quelto {
namespace notice_screens_tests {

using nlohmann::json;
using testing::FakeResponse;

// Also the author of every post in the notices, so they read as reactions to the user's own posts.
constexpr std::int64_t kMe = 10001;

// A notice whose like or comment has `id`; `mark` tells versions of one notice apart.
json notice(const std::string& itemKey, std::int64_t id, const std::string& mark, std::int32_t postType = 2) {
    // The author's id is 30 + id and the post's is 900 + id: notice 1 comes from user 31 about
    // post 901. The navigation test relies on both sums.
    json item = {{"id", id}, {"author", {{"id", 30 + id}, {"nickname", "P" + std::to_string(id)}}},
                 {"create_time", "2026-05-05T09:05:00"}};
    // A like has no text of its own, so its mark travels in target_comment, where LikeScreen reads
    // it back.
    item[itemKey == "like" ? "target_comment" : "text"] = mark;
    return {{"unRead", 1},
            {itemKey, item},
            {"object", {{"id", 900 + id}, {"type", postType}, {"title", "T"}, {"author", {{"id", kMe}}}}}};
}

// `code` is the one in the body's meta. The HTTP status is given separately to FakeResponse::json,
// so a failure in both needs it twice. `count` is the number of notices on this page alone.
std::string pageAnswer(const std::vector<json>& notices, const std::optional<std::string>& next, int code = 200) {
    json answer = {{"meta", {{"code", code}}}, {"count", notices.size()}, {"page", {{"total_page", 2}}}, {"data", notices}};
    if (next) {
        answer["page"]["next"] = *next;
    }
    return answer.dump();
}

// One of the two screens, as the tests drive it.
class NoticeScreen {
public:
    // Screens are handed in as plain UIViewController, so a test can hold either kind without
    // knowing its type; the accessors below cast it back.
    virtual ~NoticeScreen() = default;
    virtual const char* name() const = 0;
    virtual std::string path() const = 0;
    virtual std::string itemKey() const = 0;
    virtual std::shared_ptr<UIViewController> make() const = 0;
    // Returns the manager's own observable by reference, so a test can raise the flag through it
    // as well as read it.
    virtual Observable<std::int64_t>& flag() const = 0;
    virtual const char* emptyTitle() const = 0;
    // "id:mark" per row the table shows, top down.
    virtual std::vector<std::string> rows(UIViewController& screen) const = 0;
    virtual UITableView* table(UIViewController& screen) const = 0;
    virtual PullToRefreshView* pull(UIViewController& screen) const = 0;
    virtual LoadMoreView* loadMore(UIViewController& screen) const = 0;
    virtual EmptyDataSetView* placeholder(UIViewController& screen) const = 0;
};

// Carries what the two screens share. They differ in the screen and cell types, given as
// parameters, and in how a cell turns into text, which the subclass supplies through describe().
template <class Screen, class Cell>
class NoticeScreenOf : public NoticeScreen {
public:
    std::shared_ptr<UIViewController> make() const override { return std::make_shared<Screen>(); }
    std::vector<std::string> rows(UIViewController& screen) const override {
        // `this->` is needed: the local variable takes the name `table` from its own declaration
        // on and would hide the method.
        UITableView& table = *this->table(screen);
        std::vector<std::string> shown;
        for (std::size_t row = 0; row < table.numberOfRowsInSection(0); ++row) {
            // Asks the table for its cells instead of reading the manager's list, so the result is
            // what the screen would show. A missing cell or one of another type becomes "<no
            // cell>", which fails a comparison without a crash.
            auto* cell = dynamic_cast<Cell*>(table.cellForRowAtIndexPath(NSIndexPath{0, row}));
            shown.push_back(cell ? describe(*cell) : "<no cell>");
        }
        return shown;
    }
    UITableView* table(UIViewController& screen) const override { return of(screen).getTableView(); }
    PullToRefreshView* pull(UIViewController& screen) const override { return of(screen).pullToRefreshView(); }
    LoadMoreView* loadMore(UIViewController& screen) const override { return of(screen).loadMoreView(); }
    EmptyDataSetView* placeholder(UIViewController& screen) const override { return of(screen).emptyDataSetView(); }

protected:
    virtual std::string describe(Cell& cell) const = 0;
    // A cast to a reference throws std::bad_cast when the screen is of the other kind, so a mix-up
    // ends there.
    static Screen& of(UIViewController& screen) { return dynamic_cast<Screen&>(screen); }
};

class LikeScreen : public NoticeScreenOf<NewLikeViewController, NewLikeCell> {
public:
    const char* name() const override { return "likes"; }
    std::string path() const override { return "/publish/like/"; }
    std::string itemKey() const override { return "like"; }
    Observable<std::int64_t>& flag() const override { return LikeCommentManager::sharedInstance().unReadLikesCount; }
    const char* emptyTitle() const override { return "CHAT_NO_LIKES"; }

protected:
    // The cell must hold a notice with its like; neither is checked for null.
    std::string describe(NewLikeCell& cell) const override {
        return std::to_string(cell.atom()->like->id) + ":" + cell.atom()->like->target_comment.value_or("");
    }
};

class CommentScreen : public NoticeScreenOf<NewCommentViewController, NewCommentCell> {
public:
    const char* name() const override { return "comments"; }
    std::string path() const override { return "/publish/comment/"; }
    std::string itemKey() const override { return "comment"; }
    Observable<std::int64_t>& flag() const override { return LikeCommentManager::sharedInstance().unReadCommentsCount; }
    const char* emptyTitle() const override { return "CHAT_NO_COMMENTS"; }

protected:
    std::string describe(NewCommentCell& cell) const override {
        return std::to_string(cell.atom()->comment->id) + ":" + cell.atom()->comment->text.value_or("");
    }
};

// They hold no state and live as long as the program, so the tests can take their addresses as
// parameters.
const LikeScreen kLikeScreen;
const CommentScreen kCommentScreen;

// Without this googletest would print the parameter as an address.
void PrintTo(const NoticeScreen* screen, std::ostream* out) { *out << screen->name(); }

class NoticeListScreensTest : public testing::RestTest {
protected:
    // Runs after the members are built, so the stack and its root exist before the sign-in; the
    // screens under test are made later and find a signed-in user.
    NoticeListScreensTest() { testing::signInWithDatabase(kMe); }

    void routeFirstPage(const NoticeScreen& screen, FakeResponse response) {
        server.route("GET", screen.path() + "?page_size=8", std::move(response));
    }
    std::string secondPageURL(const NoticeScreen& screen) const { return server.baseURL() + screen.path() + "?page=2"; }

    // Pushes the screen and waits for its first page.
    std::shared_ptr<UIViewController> open(const NoticeScreen& kind) {
        auto screen = kind.make();
        screens.stack->pushViewController(screen, false);
        // The end of the pull animation stands for a finished first page, whether it succeeded,
        // failed or was refused for lack of a network. EXPECT is used because the function returns
        // the screen.
        EXPECT_TRUE(world.runUntil([&] { return !kind.pull(*screen)->isAnimating(); }));
        return screen;
    }

    bool placeholderShows(const NoticeScreen& kind, UIViewController& screen) {
        // Runs queued work first, so a placeholder about to appear or go is seen in its final
        // state. A screen without one counts as not showing it.
        world.loop().pump();
        EmptyDataSetView* placeholder = kind.placeholder(screen);
        return placeholder && !placeholder->isHidden();
    }

    testing::ScreenStack screens{std::make_shared<UIViewController>()};
};

class NoticePagingTest : public NoticeListScreensTest, public ::testing::WithParamInterface<const NoticeScreen*> {};

INSTANTIATE_TEST_SUITE_P(BothLists, NoticePagingTest, ::testing::Values(&kLikeScreen, &kCommentScreen),
                         [](const auto& info) { return std::string(info.param->name()); });

// Each step answers one request (or none) and leaves the rows, the placeholder and the flag.
TEST_P(NoticePagingTest, OpeningPagingPullingAndFailing) {
    const NoticeScreen& kind = *GetParam();
    const std::string key = kind.itemKey();
    enum class Action { Open, LoadMore, Pull };
    // The steps form one story on one screen. Each expectation builds on the rows, cursor and flag
    // the step before it left, so a step cannot be moved or removed alone.
    const struct {
        const char* what;
        Action action;
        // An empty page leaves the route as it is; a given one replaces the route before the
        // action runs.
        std::optional<FakeResponse> firstPage;
        std::optional<FakeResponse> secondPage;
        bool raiseFlagBefore;
        std::vector<std::string> rows;
        bool placeholder;
        std::int64_t flag;
        std::size_t requests;  // in all, after the step
    } steps[] = {
        {"opening reads the first page and lowers the flag", Action::Open,
         FakeResponse::json(pageAnswer({notice(key, 1, "a"), notice(key, 2, "b")}, secondPageURL(kind))), std::nullopt,
         true, {"1:a", "2:b"}, false, 0, 1},
        {"load-more merges the next page: a known notice keeps its row", Action::LoadMore, std::nullopt,
         FakeResponse::json(pageAnswer({notice(key, 2, "b2"), notice(key, 3, "c")}, std::nullopt)), false,
         {"1:a", "2:b2", "3:c"}, false, 0, 2},
        {"after the last page load-more asks nothing", Action::LoadMore, std::nullopt, std::nullopt, false,
         {"1:a", "2:b2", "3:c"}, false, 0, 2},
        {"a failed pull keeps the rows and the raised flag", Action::Pull,
         FakeResponse::json(pageAnswer({notice(key, 9, "x")}, std::nullopt, 500), 500), std::nullopt, true,
         {"1:a", "2:b2", "3:c"}, false, 1, 3},
        {"a pull replaces the rows", Action::Pull, FakeResponse::json(pageAnswer({notice(key, 4, "d")}, std::nullopt)),
         std::nullopt, true, {"4:d"}, false, 0, 4},
        {"an empty first page shows the placeholder", Action::Pull, FakeResponse::json(pageAnswer({}, std::nullopt)),
         std::nullopt, false, {}, true, 0, 5},
    };
    // Empty until the first step fills it, so that step has to be Open.
    std::shared_ptr<UIViewController> screen;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.firstPage) {
            routeFirstPage(kind, *step.firstPage);
        }
        if (step.secondPage) {
            server.route("GET", kind.path() + "?page=2", *step.secondPage);
        }
        // Raised where the outcome should be visible: a good first page takes the flag from 1 to
        // 0, a failed pull has to leave it at 1. It is raised again for the pull after the
        // failure.
        if (step.raiseFlagBefore) {
            kind.flag().set(1);
        }
        switch (step.action) {
            case Action::Open:
                screen = open(kind);
                break;
            case Action::LoadMore:
                // Far past the end of any list here, which is what sets off load-more.
                kind.table(*screen)->dragTo(CGPointMake(0, 100000));
                // When there is no next page no request goes out and the animation has nothing to
                // wait for, so the third step gets through here as well.
                ASSERT_TRUE(world.runUntil([&] { return !kind.loadMore(*screen)->isAnimating(); }));
                break;
            case Action::Pull:
                // A finger's drag 80 points past the top.
                kind.table(*screen)->dragTo(CGPointMake(0, -80));
                ASSERT_TRUE(world.runUntil([&] { return !kind.pull(*screen)->isAnimating(); }));
                break;
        }
        // The count runs over all steps: 1 after opening, 2 after the next page, still 2 when
        // load-more has no cursor, then one more per pull, the failed one included, up to 5.
        EXPECT_EQ(server.requestCount(), step.requests);
        EXPECT_EQ(kind.rows(*screen), step.rows);
        EXPECT_EQ(placeholderShows(kind, *screen), step.placeholder);
        EXPECT_EQ(kind.flag().get(), step.flag);
        EXPECT_TRUE(kind.loadMore(*screen)->isEnabled()) << "load-more stays on";
    }
    // Checked after the loop because the last step is the one that leaves the placeholder showing.
    EXPECT_EQ(kind.placeholder(*screen)->titleLabel()->text(), kind.emptyTitle());
}

// Until a first request has answered, an empty list shows no placeholder.
TEST_P(NoticePagingTest, NoPlaceholderWhileTheFirstPageIsOnItsWay) {
    const NoticeScreen& kind = *GetParam();
    // An empty page that is held back, so the list is empty both before and after the answer and
    // only the answer itself can make the difference.
    FakeResponse held = FakeResponse::json(pageAnswer({}, std::nullopt));
    held.held = true;
    routeFirstPage(kind, held);
    auto screen = kind.make();
    screens.stack->pushViewController(screen, false);
    // From here the request is under way and cannot finish until release().
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    EXPECT_FALSE(placeholderShows(kind, *screen));
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return !kind.pull(*screen)->isAnimating(); }));
    EXPECT_TRUE(placeholderShows(kind, *screen));
}

// Without a network the manager says so and the rows stay.
TEST_F(NoticeListScreensTest, OpeningWithoutANetworkKeepsTheListAndSaysSo) {
    routeFirstPage(kLikeScreen, FakeResponse::json(pageAnswer({notice("like", 1, "a")}, std::nullopt)));
    // This first visit fills the shared manager's list. The screen is popped, but the notice stays
    // with the manager for the next one.
    const auto screen = open(kLikeScreen);
    ASSERT_EQ(kLikeScreen.rows(*screen).size(), 1u);
    screens.stack->popViewControllerAnimated(false);

    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    // Raised so that the check below can tell an untouched flag from one lowered by a page.
    LikeCommentManager::sharedInstance().updateUnReadLikes(1);
    // A new screen object, so its row can only have come from the manager's list.
    const auto again = open(kLikeScreen);
    EXPECT_EQ(kLikeScreen.rows(*again), std::vector<std::string>{"1:a"});
    // Laid out as a like's row, though no page answered.
    world.loop().pump();
    const UITableViewCell* row = kLikeScreen.table(*again)->cellForRowAtIndexPath(NSIndexPath{0, 0});
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->frame().size.height, NewLikeCell::kRowHeight);
    EXPECT_EQ(LikeCommentManager::sharedInstance().unReadLikesCount.get(), 1);
    // Still the one request of the first visit: the refusal comes before anything is sent.
    EXPECT_EQ(server.requestCount(), 1u);
    // Looked for in the whole window, since the toast need not sit inside the screen's own view.
    ASSERT_TRUE(world.runUntil([&] { return screens.window->findViewOfType<ToastView>() != nullptr; }));
    EXPECT_EQ(screens.window->findViewOfType<ToastView>()->message(), "ALERT_NO_NETWORK");
}

// A like announced while the list is open raises the flag and leaves the rows; the next pull
// shows it and lowers the flag.
TEST_F(NoticeListScreensTest, ALikeArrivingWhileTheListIsOpenShowsAfterThePull) {
    routeFirstPage(kLikeScreen, FakeResponse::json(pageAnswer({notice("like", 1, "a")}, std::nullopt)));
    const auto screen = open(kLikeScreen);
    LikeCommentManager& manager = LikeCommentManager::sharedInstance();
    ASSERT_EQ(manager.unReadLikesCount.get(), 0);

    // A pushed event wraps the notice in `data`, in the same form a page lists it.
    const json event = {{"type", 1}, {"action", 301}, {"data", notice("like", 2, "new")}};
    QVChatsManager::sharedInstance().receiveTask(jsonText(event));
    // The event is handled some time after receiveTask returns, so the flag is waited for.
    ASSERT_TRUE(world.runUntil([&] { return manager.unReadLikesCount.get() == 1; }));
    // Makes the table read the manager's list afresh. Without it the old row could simply be a
    // table that had not been updated, and would not show that the event leaves the list alone.
    kLikeScreen.table(*screen)->reloadData();
    EXPECT_EQ(kLikeScreen.rows(*screen), std::vector<std::string>{"1:a"});

    // The route has to be replaced before the drag, or the pull would get the old page again.
    routeFirstPage(kLikeScreen,
                   FakeResponse::json(pageAnswer({notice("like", 2, "new"), notice("like", 1, "a")}, std::nullopt)));
    kLikeScreen.table(*screen)->dragTo(CGPointMake(0, -80));
    ASSERT_TRUE(world.runUntil([&] { return !kLikeScreen.pull(*screen)->isAnimating(); }));
    // The server's order stands: the new like comes on top because the first page replaces the
    // list.
    EXPECT_EQ(kLikeScreen.rows(*screen), (std::vector<std::string>{"2:new", "1:a"}));
    EXPECT_EQ(manager.unReadLikesCount.get(), 0);
}

// A user's home page, as the stack search sees it.
class FakeHomePage : public UIViewController, public QVPostNavigation::UserHomePage {
public:
    // The user has an id and nothing else, which is enough for the search to match this page to an
    // author.
    explicit FakeHomePage(std::int64_t id) : user_(std::make_shared<QVUser>()) { user_->id = id; }
    std::shared_ptr<QVUser> user() const override { return user_; }

private:
    std::shared_ptr<QVUser> user_;
};

TEST_F(NoticeListScreensTest, RowsLeadToThePostAndAvatarsBackToAnOpenHomePage) {
    // The liked blog is cached: the row opens the shared post, not the notice's copy.
    auto blog = std::make_shared<QVPublishAtom>();
    // The id of the post in notice 1, 900 + 1, so tapping that row can find this cached post.
    blog->id = 901;
    blog->type = QVPublishAtom::kTypeBlog;
    // The object the cache hands out, kept for the comparison of pointers further down.
    const std::shared_ptr<QVPublishAtom> cached = QVPublishAtomManger::sharedInstance().mergeLocalCopy(blog);
    json gone = notice("like", 3, "gone");
    // Leaves the third notice with a like but no post, so its row has nothing to open.
    gone.erase("object");
    routeFirstPage(kLikeScreen,
                   FakeResponse::json(pageAnswer({notice("like", 1, "blog"), notice("like", 2, "activity", 4), gone},
                                                 std::nullopt)));
    // User 31 is the author of notice 1. The page is pushed before the list, so it lies below it
    // in the stack and can be gone back to.
    const auto home = std::make_shared<FakeHomePage>(31);
    screens.stack->pushViewController(home, false);
    const auto screen = open(kLikeScreen);
    auto& likes = dynamic_cast<NewLikeViewController&>(*screen);

    // Tried first, while the list is on top: nothing may be pushed, so the next taps start from
    // the same place.
    likes.getTableView()->tapRowAtIndexPath(NSIndexPath{0, 2});
    world.loop().pump();
    EXPECT_EQ(screens.stack->topViewController(), screen.get()) << "a notice without its post opens nothing";
    // Notice 2 has a post of type 4, which leads to the activity page, while notice 1, with the
    // default type, leads to the blog page.
    likes.getTableView()->tapRowAtIndexPath(NSIndexPath{0, 1});
    world.loop().pump();
    EXPECT_TRUE(dynamic_cast<ActivityDetailViewController*>(screens.stack->topViewController()))
        << "the activity's page opens";
    // Returns to the list so that the next tap starts from it again.
    screens.stack->popToViewController(screen.get(), false);

    likes.getTableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
    world.loop().pump();
    auto* detail = dynamic_cast<DiscoverItemViewController*>(screens.stack->topViewController());
    ASSERT_NE(detail, nullptr);
    // Compares pointers: the page must hold the shared post, not another one with the same id.
    EXPECT_EQ(detail->getPublishAtom(), cached);
    screens.stack->popViewControllerAnimated(false);
    world.loop().pump();

    // The liker of row 0 (user 31) has a page on the stack: back to it.
    auto* row = dynamic_cast<NewLikeCell*>(likes.getTableView()->cellForRowAtIndexPath(NSIndexPath{0, 1}));
    ASSERT_NE(row, nullptr);
    // Row 1 is by user 32, for whom no page is open, so the tap pushes one. This goes before the
    // tap on row 0, which leaves the list for good.
    row->avatarClickAction();
    world.loop().pump();
    EXPECT_NE(screens.stack->topViewController(), screen.get()) << "user 32 had no page open: one is pushed";
    EXPECT_TRUE(world.logContains("user home page asked for user 32"));
    screens.stack->popViewControllerAnimated(false);
    world.loop().pump();

    auto* first = dynamic_cast<NewLikeCell*>(likes.getTableView()->cellForRowAtIndexPath(NSIndexPath{0, 0}));
    ASSERT_NE(first, nullptr);
    // Asks the search directly as well, so a failure can be pinned on the search or on the move
    // that follows it.
    EXPECT_EQ(likes.findPushTarget(first->atom()->like->author), home.get());
    first->avatarClickAction();
    world.loop().pump();
    // The page object pushed at the start is on top again, not a new one for the same user.
    EXPECT_EQ(screens.stack->topViewController(), home.get());
}

// A screen that goes while its first page is on its way is not kept for the answer, which
// still reaches the manager.
TEST_F(NoticeListScreensTest, AScreenGoneBeforeItsAnswerIsNotKeptAlive) {
    FakeResponse held = FakeResponse::json(pageAnswer({notice("comment", 1, "a")}, std::nullopt));
    held.held = true;
    routeFirstPage(kCommentScreen, held);
    // Watches the screen without owning it, so the test itself cannot be what keeps it alive.
    std::weak_ptr<UIViewController> watched;
    {
        // The block ends the test's own reference. The stack's goes with the pop, so whatever
        // still held the screen afterwards would be the pending request.
        auto screen = kCommentScreen.make();
        watched = screen;
        screens.stack->pushViewController(screen, false);
        ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
        screens.stack->popViewControllerAnimated(false);
    }
    // Work queued by the push and the pop may hold the screen for a moment, so it is run before
    // the check.
    world.loop().pump();
    EXPECT_TRUE(watched.expired());
    server.release();
    // The answer is delivered to the manager although the screen that asked is gone.
    ASSERT_TRUE(world.runUntil([] { return LikeCommentManager::sharedInstance().getComments().size() == 1; }));
    // Runs what the answer queued, so a callback that still reached for the gone screen would do
    // so inside this test.
    world.loop().pump();
}

}  // namespace notice_screens_tests
}  // namespace quelto
