// The bulk follow after a sign-up: the first three ticked, the three-tick rule, the follows
// started from the run's serial queue, and the screen closing only when every follow has
// answered, failures too; the merge of pages and the placeholder with its ignore button.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "people/FriendScreensFixture.h"
#include "people/RecommandOfficeAccountCell.h"
#include "people/RecommandOfficeAccountViewController.h"
#include "services/HTTPSession.h"
#include "ui/EmptyDataSetView.h"
#include "ui/LoadMoreView.h"
#include "ui/ScreenOutline.h"
#include "ui/TerminalScreen.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UITableView.h"

namespace quelto {
namespace {

using testing::FakeResponse;

// Above 32 bits, so an id cut short on its way would no longer match. Its last three digits are
// 692, which gives the first four accounts the names 号692 to 号695.
constexpr std::int64_t kFirstAccount = (std::int64_t{1} << 33) + 100;

nlohmann::json bulkAccountJson(std::int64_t id, const std::string& info = "") {
    nlohmann::json made = {{"id", id}, {"nickname", "号" + std::to_string(id % 1000)}, {"role", 1}};
    // An account without a reason leaves the field out altogether, so the cell also meets accounts
    // that lack it.
    if (!info.empty()) {
        made["account_info"] = info;
    }
    return made;
}

// Builds a list answer of `count` accounts with consecutive ids. `total` is the size of the whole
// list and may be larger than the page; the link to the next page is present only if one is given.
std::string pageOf(std::int64_t first, int count, int total, const std::string& next = "") {
    std::vector<nlohmann::json> accounts;
    for (int index = 0; index < count; ++index) {
        accounts.push_back(bulkAccountJson(first + index));
    }
    nlohmann::json paging = {{"total_page", 2}};
    if (!next.empty()) {
        paging["next"] = next;
    }
    return nlohmann::json{{"meta", {{"code", 200}}}, {"count", total}, {"page", paging}, {"data", accounts}}.dump();
}

class BulkFollowTest : public testing::FriendScreensTest {
protected:
    // Presented as the main screen presents it, with its first page of `listed` accounts shown.
    void present(int listed) {
        // The route has no query and so answers the list request whatever page size it asks for.
        // It must stand before the screen is presented, because presenting starts the load.
        server.route("GET", "/account/public/recommend/", FakeResponse::json(pageOf(kFirstAccount, listed, listed)));
        presentAndWait([&] { return bulk->atomArray->count() == static_cast<std::size_t>(listed); });
    }

    void presentAndWait(const std::function<bool()>& loaded) {
        screens.stack->presentViewController(std::make_shared<UINavigationController>(bulk), false);
        waitFor(loaded);
    }

    bool presented() const { return screens.stack->presentedViewController() != nullptr; }

    void tapTick(std::size_t row) {
        auto* cell = dynamic_cast<RecommandOfficeAccountCell*>(bulk->getTableView()->cellForRowAtIndexPath({0, row}));
        // The assertion leaves this helper only; the test goes on after it.
        ASSERT_NE(cell, nullptr);
        cell->chooseBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }

    std::vector<std::int64_t> chosenIDs() const {
        std::vector<std::int64_t> ids;
        // The ids keep the order in which the accounts were chosen, which the refresh test relies
        // on.
        for (const auto& account : bulk->selectArray()) {
            ids.push_back(account->id);
        }
        return ids;
    }

    std::string followPath(std::size_t row) const {
        return "/account/user/" + std::to_string(kFirstAccount + static_cast<std::int64_t>(row)) + "/follow/";
    }

    std::shared_ptr<RecommandOfficeAccountViewController> bulk =
        std::make_shared<RecommandOfficeAccountViewController>();
};

TEST_F(BulkFollowTest, TheThreeTickRuleAndTheCloseAfterEveryAnswer) {
    struct Case {
        const char* name;
        int listed;
        std::vector<std::size_t> taps;    // rows whose tick is tapped, in order
        std::set<std::size_t> failing;    // rows whose follow the server refuses
        bool refused;                     // the done tap only shows the alert
        std::vector<std::size_t> follows;  // rows followed, in the order sent
    };
    // The first three rows start out ticked, so a tap on one of them unticks it: tapping row 1 of
    // ten leaves two ticks and is refused. With two listed, both taps untick and nothing is
    // chosen, yet the screen closes, as three ticks cannot be asked of two accounts. In the last
    // case rows 5 and 3 join the first three in the order tapped.
    const std::vector<Case> cases = {
        {"two of ten ticked", 10, {1}, {}, true, {}},
        {"the first three", 10, {}, {}, false, {0, 1, 2}},
        {"two listed, none ticked", 2, {0, 1}, {}, false, {}},
        {"five ticked, one failing", 6, {5, 3}, {2}, false, {0, 1, 2, 5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bulk = std::make_shared<RecommandOfficeAccountViewController>();
        // The cases share one world, so the official accounts are cleared and the requests so far
        // are counted. Without this the final counts would include the follows of earlier cases.
        contacts.importOfficialAccountsFromDB({});
        const std::size_t before = server.requestCount();
        for (int row = 0; row < c.listed; ++row) {
            FakeResponse answer = c.failing.contains(static_cast<std::size_t>(row))
                                      ? FakeResponse::json(envelope(nullptr, 500), 500)
                                      : FakeResponse::json(R"({"meta":{"code":200},"data":"ok"})");
            // A held answer stays with the server until it is released, which lets the test look
            // at the screen while the follows are still open.
            answer.held = true;
            server.route("POST", followPath(static_cast<std::size_t>(row)), answer);
        }
        present(c.listed);
        for (const std::size_t row : c.taps) {
            tapTick(row);
        }
        // If the screen has no done button, the follow is started directly, so the same steps
        // serve each case.
        bulk->doneBtn() ? bulk->doneBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside)
                        : bulk->followAction();
        if (c.refused) {
            settle();
            EXPECT_EQ(toasts(), std::vector<std::string>{"RECOMMAND_OFFICE_ACCOUNT_ALERT"});
            EXPECT_TRUE(presented());
            // The one request beyond the earlier ones is the list itself.
            EXPECT_EQ(server.requestCount(), before + 1) << "nothing followed";
            // The refused screen is still up and has to go before the next case can present its
            // own.
            screens.stack->dismissViewControllerAnimated(false);
            settle();
            continue;
        }
        // Started in the order chosen, they run side by side, as many at once as the session's
        // connections to the server allow, and reach the server in any order.
        const std::size_t atOnce = std::min(c.follows.size(), HTTPSession::kMaxConnectionsPerHost);
        waitFor([&] { return server.requestCount() == before + 1 + atOnce; });
        if (!c.follows.empty()) {
            // The screen waits, under its indicator, until every follow has answered.
            world.clock().advance(std::chrono::seconds(10));
            settle();
            EXPECT_TRUE(presented());
            EXPECT_NE(bulk->progressView(), nullptr);
        }
        // Each answer let go lets a waiting follow through.
        waitFor([&] {
            server.release();
            return server.requestCount() == before + 1 + c.follows.size();
        });
        // The count is checked after each release, so the follow that completed it may still be
        // held. This last release answers it, and the screen can close.
        server.release();
        std::vector<std::string> sent;
        // Skips the earlier requests and the list request of this case, leaving the follows.
        for (std::size_t index = before + 1; index < server.requests().size(); ++index) {
            sent.push_back(server.requests()[index].path);
        }
        std::vector<std::string> expected;
        for (const std::size_t row : c.follows) {
            expected.push_back(followPath(row));
        }
        std::sort(sent.begin(), sent.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sent, expected);
        waitFor([&] { return !presented(); });
        EXPECT_TRUE(toasts().empty()) << "failures are silent";
        // A refused follow adds no account: five follows with one failure leave four.
        EXPECT_EQ(contacts.getOfficialAccounts().size(), c.follows.size() - c.failing.size());
    }
}

TEST_F(BulkFollowTest, TheFirstThreeOfTheFirstPageAreTickedAndARefreshTopsTheChoiceUp) {
    const std::string next = server.baseURL() + "/account/public/recommend/?page_size=16&page=2";
    server.route("GET", "/account/public/recommend/?page_size=16",
                 FakeResponse::json(pageOf(kFirstAccount, 16, 20, next)));
    // The second page begins at the sixteenth account again, so one account comes twice: 16 + 5 is
    // 21, but the merged list has to hold 20.
    server.route("GET", "/account/public/recommend/?page_size=16&page=2",
                 FakeResponse::json(pageOf(kFirstAccount + 15, 5, 20)));
    presentAndWait([&] { return bulk->atomArray->count() == 16; });
    EXPECT_EQ(chosenIDs(), (std::vector<std::int64_t>{kFirstAccount, kFirstAccount + 1, kFirstAccount + 2}));
    ASSERT_NE(bulk->footerView(), nullptr);
    EXPECT_TRUE(bulk->loadMoreView()->isEnabled());

    bulk->sendGetNextPageDataCommand();
    waitFor([&] { return bulk->atomArray->count() == 20; });
    EXPECT_EQ(chosenIDs().size(), 3u) << "later pages tick nothing";
    EXPECT_FALSE(bulk->loadMoreView()->isEnabled());

    UIView* footer = bulk->footerView();
    const double tableHeight = bulk->getTableView()->frame().size.height;
    // The three taps untick the first choice and the fourth ticks row 4, which leaves a choice of
    // one. The refresh keeps it and fills up to three from the top of the list, so the order
    // becomes 4, 0, 1.
    for (const std::size_t row : {0, 1, 2}) {
        tapTick(row);
    }
    tapTick(4);
    bulk->pullToRefreshView()->triggerRefresh();
    // Both conditions are needed: the list has to be back to its first page and the choice has to
    // be filled up again.
    waitFor([&] { return bulk->atomArray->count() == 16 && chosenIDs().size() == 3; });
    EXPECT_EQ(chosenIDs(), (std::vector<std::int64_t>{kFirstAccount + 4, kFirstAccount, kFirstAccount + 1}));
    EXPECT_EQ(bulk->footerView(), footer) << "one done bar";
    // The footer and the height were noted before the refresh. A second layout for the done bar
    // would show as another footer or a table of a different height.
    EXPECT_EQ(bulk->getTableView()->frame().size.height, tableHeight);
}

// Each tick goes by its account's name, not by the reason written beside it, so a typed tap on
// the name ticks that account.
TEST_F(BulkFollowTest, EachTickGoesByItsAccountsName) {
    nlohmann::json accounts = nlohmann::json::array();
    for (int index = 0; index < 4; ++index) {
        // Each account gets a reason, the text that the tick must not be named after.
        accounts.push_back(bulkAccountJson(kFirstAccount + index, "户外达人" + std::to_string(index)));
    }
    const nlohmann::json page = {{"meta", {{"code", 200}}}, {"count", 4}, {"page", {{"total_page", 1}}}, {"data", accounts}};
    server.route("GET", "/account/public/recommend/", FakeResponse::json(page.dump()));
    presentAndWait([&] { return bulk->atomArray->count() == 4; });
    std::ostringstream said;
    TerminalScreen terminal{*screens.window, said, [] {}};
    // Reads the outline afresh on each call and cuts out the rest of the line from the button of
    // 号695, the fourth account and so the first one not ticked. If the button is not there the
    // result is empty and the checks fail.
    const auto tickLine = [&] {
        const std::string listed = ScreenOutline::of(*screens.window).text();
        const std::size_t at = listed.find("button \"号695\"");
        return at == std::string::npos ? std::string() : listed.substr(at, listed.find('\n', at) - at);
    };
    EXPECT_TRUE(tickLine().ends_with(" not ticked")) << ScreenOutline::of(*screens.window).text();
    EXPECT_EQ(ScreenOutline::of(*screens.window).text().find("button \"户外达人"), std::string::npos);
    terminal.perform("tap 号695");
    world.loop().pump();
    // The three ticks from the start and the typed one. What the terminal answered is printed if
    // the count is wrong.
    EXPECT_EQ(chosenIDs().size(), 4u) << said.str();
    // The words "not ticked" also end in "ticked", so the second half is needed to tell the two
    // states apart.
    EXPECT_TRUE(tickLine().ends_with(" ticked") && !tickLine().ends_with("not ticked")) << tickLine();
}

TEST_F(BulkFollowTest, RowsGrowWithTheirTexts) {
    const double width = 320;
    QVUser plain;
    plain.nickname = "短";
    EXPECT_EQ(RecommandOfficeAccountCell::getUserCellHeight(plain, width), RecommandOfficeAccountCell::kMinHeight);
    QVUser wordy = plain;
    // The reason is long enough to wrap, while the name stays the same, so the extra height comes
    // from the reason alone.
    wordy.account_info = std::string(40, 'x') + "认证说明认证说明认证说明认证说明认证说明认证说明认证说明";
    EXPECT_GT(RecommandOfficeAccountCell::getUserCellHeight(wordy, width), RecommandOfficeAccountCell::kMinHeight);
}

TEST_F(BulkFollowTest, AnEmptyListOffersOnlyTheIgnoreButton) {
    present(0);
    // With no accounts the wait inside present can already hold before the answer has come, as the
    // list is empty then too. The flag is what tells that the empty answer was handled.
    waitFor([&] { return bulk->needShowEmptyView; });
    EXPECT_EQ(bulk->footerView(), nullptr);
    EmptyDataSetView* placeholder = bulk->emptyDataSetView();
    ASSERT_FALSE(placeholder->isHidden());
    EXPECT_EQ(placeholder->titleLabel()->text(), "RECOMMAND_OFFICE_ACCOUNT_REFRESH_FAIL");
    ASSERT_FALSE(placeholder->button()->isHidden());
    placeholder->button()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    EXPECT_FALSE(presented());
    // The list request is the only one: the button closes the screen without following anybody or
    // loading again.
    EXPECT_EQ(server.requestCount(), 1u);
}

}  // namespace
}  // namespace quelto
