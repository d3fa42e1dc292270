// New friends: the requests fetched on opening, incoming first, approved from their row, and
// the list following the manager's request count.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "people/AddFriendViewController.h"
#include "people/ContactsViewController.h"
#include "people/FriendPendingStatusCell.h"
#include "people/FriendScreensFixture.h"
#include "people/NewFriendViewController.h"
#include "profile/FriendsHomePageViewController.h"
#include "ui/EmptyDataSetView.h"
#include "ui/PullToRefreshView.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

using testing::FakeResponse;

using nlohmann::json;

// Works on one screen through the stack and the fake server. A test sets the routes first, since
// pushing the screen is what sends the requests, then calls open() and reads the rows.
class NewFriendsTest : public testing::FriendScreensTest {
protected:
    // Outgoing requests are those of status 2, incoming those of status 1. A second call replaces
    // the answers of the first, which lets a test change what the next fetch brings.
    void answerRequests(const std::vector<json>& outgoing, const std::vector<json>& incoming) {
        server.route("GET", "/friend/?status=2&page_size=100000", FakeResponse::json(listEnvelope(outgoing)));
        server.route("GET", "/friend/?status=1&page_size=100000", FakeResponse::json(listEnvelope(incoming)));
    }

    // Opened, with both lists fetched and `rows` requests listed.
    NewFriendViewController& open(std::size_t rows) {
        screens.stack->pushViewController(screen, false);
        // With `rows` 0 the array has the right size from the start, so the two requests and the
        // resting pull view are what make this wait. A held answer still counts, as its request
        // has reached the server.
        waitFor([&] {
            return requestsTo("GET", "/friend/").size() == 2 && screen->newFriendsArray().size() == rows &&
                   !screen->pullToRefreshView()->isAnimating();
        });
        return *screen;
    }

    // Null when the table gives no cell for the row or one of another type.
    FriendPendingStatusCell* row(std::size_t index) const {
        return dynamic_cast<FriendPendingStatusCell*>(screen->tableView()->cellForRowAtIndexPath({0, index}));
    }

    // Reads the labels of the cells rather than the controller's array, so a list that changed
    // without a redraw is noticed. A row without a cell keeps its place in the result as "(not
    // shown)".
    std::vector<std::string> shownNames() const {
        std::vector<std::string> names;
        for (std::size_t index = 0; index < screen->tableView()->numberOfRowsInSection(0); ++index) {
            names.push_back(row(index) ? row(index)->nicknameLable()->text() : "(not shown)");
        }
        return names;
    }

    // Shared with the stack once pushed. The test keeps its own hold, so it can still ask the
    // screen after other pages went on top.
    std::shared_ptr<NewFriendViewController> screen = std::make_shared<NewFriendViewController>();
};

TEST_F(NewFriendsTest, OpeningFetchesBothListsAndShowsIncomingRequestsFirst) {
    answerRequests({recordJson(kBig + 6, "孙丽", 2)},
                   {recordJson(kBig + 7, "赵敏", 1), recordJson(kBig + 8, "钱七", 1)});
    open(3);
    // Both lists go out at once; they may arrive in either order.
    std::set<std::string> queries;
    for (const auto& request : requestsTo("GET", "/friend/")) {
        queries.insert(request.query);
    }
    EXPECT_EQ(queries, (std::set<std::string>{"status=1&page_size=100000", "status=2&page_size=100000"}));
    // The outgoing 孙丽 stands last although her list is named first in answerRequests(). The two
    // incoming requests keep the order of their answer.
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"赵敏", "钱七", "孙丽"}));
    EXPECT_TRUE(row(0)->statusBtn()->isEnabled());
    EXPECT_TRUE(row(1)->statusBtn()->isEnabled());
    // An outgoing request waits for the other person, so its button shows the state and can't be
    // pressed.
    EXPECT_FALSE(row(2)->statusBtn()->isEnabled());
    EXPECT_EQ(row(2)->statusBtn()->titleForState(UIControlStateNormal), "FRIEND_STATUS_INVITING");
    EXPECT_EQ(screen->tableView()->backgroundColor(), UIColor::whiteColor());
}

TEST_F(NewFriendsTest, WithoutRequestsThePlaceholderShowsAndAPullFetchesAgain) {
    answerRequests({}, {});
    open(0);
    // Looked up once and asked again after the pull, which works because the table hides this view
    // and keeps it.
    auto* placeholder = screen->tableView()->findViewOfType<EmptyDataSetView>();
    EXPECT_FALSE(placeholder->isHidden());
    EXPECT_EQ(placeholder->titleLabel()->text(), "FRIEND_NO_FRIEND_PENDING");

    answerRequests({}, {recordJson(kBig + 7, "赵敏", 1)});
    pullDown(*screen->tableView());
    // Two requests from opening and two from the pull make four. They are counted when sent, so
    // the list itself needs the second wait.
    waitFor([&] { return requestsTo("GET", "/friend/").size() == 4; });
    waitFor([&] { return !screen->newFriendsArray().empty(); });
    EXPECT_EQ(shownNames(), std::vector<std::string>{"赵敏"});
    EXPECT_TRUE(placeholder->isHidden());
}

// Approved, the request leaves the list and the person joins the friends; the friend list's
// red point goes out with the last incoming request.
TEST_F(NewFriendsTest, ApprovingARequestMakesAFriendAndTakesItsRowAway) {
    answerRequests({}, {recordJson(kBig + 7, "赵敏", 1)});
    auto list = std::make_shared<ContactsViewController>();
    // The friend list goes on the stack first and its views are set up before the request screen
    // covers it, so the red point can be read at both ends of the approval.
    screens.stack->pushViewController(list, false);
    list->setupUI();
    open(1);
    EXPECT_FALSE(list->newFriendsRedPointLable()->isHidden());

    // The approval answers with the same person at status 0, where the request had status 1.
    server.route("POST", "/friend/approve/", FakeResponse::json(envelope(recordJson(kBig + 7, "赵敏", 0))));
    row(0)->statusBtn()->tap();
    waitFor([&] { return screen->newFriendsArray().empty(); });
    // The alias sent is the person's nickname, as none was typed.
    EXPECT_EQ(json::parse(requestsTo("POST", "/friend/approve/").front().body),
              (json{{"friend", kBig + 7}, {"alias", "赵敏"}}));
    EXPECT_TRUE(contacts.checkUserIsMyFriend(*user(kBig + 7, "赵敏")));
    EXPECT_TRUE(list->newFriendsRedPointLable()->isHidden());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0u);
}

TEST_F(NewFriendsTest, AFailedApprovalLeavesTheRow) {
    answerRequests({}, {recordJson(kBig + 7, "赵敏", 1)});
    open(1);
    server.route("POST", "/friend/approve/", FakeResponse::json(envelope(nullptr, 500), 500));
    row(0)->statusBtn()->tap();
    // A failure changes nothing in the list, so the log line is the sign that the answer was
    // handled. Without this wait the checks below would hold before the server had replied.
    waitFor([&] { return world.logContains("REST POST /friend/approve/ failed"); });
    EXPECT_EQ(shownNames(), std::vector<std::string>{"赵敏"});
    EXPECT_TRUE(toasts().empty());
}

// A request pushed while the screen fetches the lists shows at once, and stays once the list
// of incoming requests, asked for before it came, arrives.
TEST_F(NewFriendsTest, ARequestThatArrivesWhileOpenShowsWithoutAPull) {
    answerRequests({}, {});
    FakeResponse incoming = FakeResponse::json(listEnvelope({recordJson(kBig + 7, "赵敏", 1)}));
    incoming.held = true;
    // Routed after answerRequests() to replace its empty incoming list. The outgoing list still
    // answers at once, while this one stays back until release().
    server.route("GET", "/friend/?status=1&page_size=100000", incoming);
    open(0);
    addRequests({record(kBig + 9, "周九", 1)});
    // The list redraws on the main queue once it hears of the new count.
    waitFor([&] { return shownNames() == std::vector<std::string>{"周九"}; });

    server.release();
    waitFor([&] { return shownNames().size() == 2; });
    const auto shown = shownNames();
    // Compared as a set, for the order of the pushed request and the fetched one is not part of
    // the rule. What counts is that the late answer adds 赵敏 without dropping 周九.
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()), (std::set<std::string>{"周九", "赵敏"}));
}

TEST_F(NewFriendsTest, TheAvatarOpensThePersonAndThePlusButtonAddingAFriend) {
    answerRequests({}, {recordJson(kBig + 7, "赵敏", 1)});
    open(1);
    // The tap goes straight to the avatar's first recognizer, apart from the row's own selection,
    // which is tried further down.
    auto* tap = dynamic_cast<UITapGestureRecognizer*>(row(0)->avatarImageView()->gestureRecognizers().front().get());
    ASSERT_NE(tap, nullptr);
    tap->tap();
    auto* page = dynamic_cast<FriendsHomePageViewController*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->user()->id, kBig + 7);
    // Back to the request screen, so that top() below tells whether the row tap pushed anything.
    screens.stack->popToViewController(screen.get(), false);

    screen->tableView()->tapRowAtIndexPath({0, 0});
    EXPECT_EQ(top(), screen.get()) << "a tap beside the avatar only deselects";
    screen->plusBtn()->tap();
    EXPECT_NE(dynamic_cast<AddFriendViewController*>(top()), nullptr);
}

}  // namespace
}  // namespace quelto
