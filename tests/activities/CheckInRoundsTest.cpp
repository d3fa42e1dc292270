// The rounds list of an activity and the author's new round, with the one-open-round rule.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "activities/ActivityCheckInCell.h"
#include "activities/ActivityDetailStyle.h"
#include "activities/CheckInFixture.h"
#include "activities/NewActivityCheckInViewController.h"
#include "ui/CAShapeLayer.h"
#include "ui/EmptyDataSetView.h"
#include "ui/LoadMoreView.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto::testing {
namespace {

using namespace std::chrono_literals;

class CheckInRoundsTest : public CheckInTest {
protected:
    // An activity under way, organised by the signed-in user unless `authorID` says otherwise.
    static nlohmann::json startedActivity(std::int64_t authorID = kMe) {
        return activityJson({{"author", person(authorID)},
                             {"joined", true},
                             {"status", 2},
                             {"start_time", wireTime(-1h)},
                             {"end_time", wireTime(3h)}});
    }

    static ActivityCheckInCell& card(ActivityCheckInViewController& list, std::size_t section) {
        auto* cell = dynamic_cast<ActivityCheckInCell*>(
            list.getTableView()->cellForRowAtIndexPath(NSIndexPath{section, 0}));
        EXPECT_TRUE(cell);
        return *cell;
    }

    void typeInto(UITextField* field, const std::string& text) {
        field->becomeFirstResponder();
        field->insertText(text);
    }
};

// Only the author of an activity that has not ended has the new-round button, and it works only
// once a first page has come.
TEST_F(CheckInRoundsTest, OnlyTheAuthorOfAnActivityNotEndedMayStartARound) {
    struct Case {
        const char* name;
        nlohmann::json activity;
        FakeResponse firstPage;
        bool hasButton;
        bool enabled;
    };
    const std::string none = listPage(nlohmann::json::array(), 0);
    const std::vector<Case> cases = {
        {"author", startedActivity(), FakeResponse::json(none), true, true},
        {"first page failed", startedActivity(), FakeResponse::json(envelope(500), 500), true, false},
        {"member", startedActivity(kOrganiser), FakeResponse::json(none), false, false},
        {"ended", activityJson({{"author", person(kMe)}, {"status", 4}, {"start_time", wireTime(-5h)},
                                {"end_time", wireTime(-1h)}}),
         FakeResponse::json(none), false, false},
    };
    for (const Case& c : cases) {
        server.route("GET", roundsPath(), c.firstPage);
        auto list = std::make_shared<ActivityCheckInViewController>();
        list->setAtom(post(c.activity));
        screens.stack->pushViewController(list, false);
        ASSERT_EQ(list->lanuchCheckBtn() != nullptr, c.hasButton) << c.name;
        if (c.hasButton) {
            EXPECT_FALSE(list->lanuchCheckBtn()->isEnabled()) << c.name << ": before the first page";
        }
        ASSERT_TRUE(world.runUntil([&] { return !list->pullToRefreshView()->isAnimating(); })) << c.name;
        if (c.hasButton) {
            EXPECT_EQ(list->lanuchCheckBtn()->isEnabled(), c.enabled) << c.name;
        }
        screens.stack->popToRootViewControllerAnimated(false);
    }
}

// A card per round: its title (or the default), its badge and the user's own state, redrawn when
// the round page changes the shared round. Each card is a section of its own.
TEST_F(CheckInRoundsTest, TheCardsShowEachRoundAndFollowItsChanges) {
    const nlohmann::json rounds = nlohmann::json::array(
        {roundJson(kRoundID, kMe, true, {{"reason", ""}}), roundJson(kRoundID - 1, kMe, false, {{"signed", true}})});
    const auto list = openRounds(startedActivity(), listPage(rounds, 2));
    ASSERT_EQ(list->getTableView()->numberOfSections(), 2u);
    ActivityCheckInCell& open = card(*list, 0);
    EXPECT_EQ(open.checkinLable()->text(), "ACTIVITY_NEW_CHECK_IN_LABLE_TITLE_DEFAULT");
    EXPECT_EQ(open.checkinStatusTextField()->text(), "ACTIVITY_CHECK_IN_IN_PROGRESS");
    EXPECT_EQ(open.badgeShape()->fillColor, ActivityDetailStyle::kOrange);
    EXPECT_NE(open.memberCheckinStatusLable()->attributedText()->string().find("ACTIVITY_CHECK_IN_UNCHECKED"),
              std::string::npos);
    ActivityCheckInCell& closed = card(*list, 1);
    EXPECT_EQ(closed.checkinLable()->text(), "集合签到");
    EXPECT_EQ(closed.checkinStatusTextField()->text(), "ACTIVITY_CHECK_IN_FINISH");
    EXPECT_NE(closed.memberCheckinStatusLable()->attributedText()->string().find("ACTIVITY_CHECK_IN_CHECKED"),
              std::string::npos);
    EXPECT_EQ(list->atomArray->objectAtIndex(0)->activityID, kActivityID);

    const std::shared_ptr<QVActivityCheckIn> shared = list->atomArray->objectAtIndex(0);
    shared->isCheckedIn.set(true);
    shared->status.set(false);
    world.loop().pump();
    EXPECT_EQ(open.checkinStatusTextField()->text(), "ACTIVITY_CHECK_IN_FINISH");
    EXPECT_NE(open.memberCheckinStatusLable()->attributedText()->string().find("ACTIVITY_CHECK_IN_CHECKED"),
              std::string::npos);
}

TEST_F(CheckInRoundsTest, AListWithoutRoundsSaysSoAndPullsAgain) {
    const auto list = openRounds(startedActivity(), listPage(nlohmann::json::array(), 0));
    EXPECT_FALSE(list->emptyDataSetView()->isHidden());
    EXPECT_EQ(list->emptyDataSetView()->titleLabel()->attributedText()->string(), "ACTIVITY_CHECK_IN_NO_CHECK");
    server.route("GET", roundsPath(), FakeResponse::json(listPage(nlohmann::json::array({roundJson(kRoundID, kMe, true)}), 1)));
    list->pullToRefreshView()->triggerRefresh();
    ASSERT_TRUE(world.runUntil([&] { return list->atomArray->count() == 1; }));
    world.loop().pump();
    EXPECT_TRUE(list->emptyDataSetView()->isHidden());
}

// While the first page loads, the list says nothing of having no rounds; an empty first page
// then says so.
TEST_F(CheckInRoundsTest, TheNoRoundsTextWaitsForTheFirstPage) {
    FakeResponse held = FakeResponse::json(listPage(nlohmann::json::array(), 0));
    held.held = true;
    server.route("GET", roundsPath(), held);
    auto list = std::make_shared<ActivityCheckInViewController>();
    list->setAtom(post(startedActivity()));
    screens.stack->pushViewController(list, false);
    ASSERT_TRUE(world.runUntil([&] { return requestCount("GET", roundsPath()) == 1; }));
    world.loop().pump();
    EXPECT_TRUE(list->pullToRefreshView()->isAnimating());
    EXPECT_TRUE(!list->emptyDataSetView() || list->emptyDataSetView()->isHidden());
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return !list->pullToRefreshView()->isAnimating(); }));
    world.loop().pump();
    ASSERT_TRUE(list->emptyDataSetView());
    EXPECT_FALSE(list->emptyDataSetView()->isHidden());
}

// Load-more is on while a page has a next one; the next page is appended.
TEST_F(CheckInRoundsTest, PagesFollowTheServersNextAddress) {
    nlohmann::json first = nlohmann::json::array();
    for (int n = 0; n < ActivityCheckInViewController::kPageSize; ++n) {
        first.push_back(roundJson(kRoundID + 100 - n, kMe, false));
    }
    const std::string next = server.baseURL() + roundsPath() + "?page=2";
    const auto list = openRounds(startedActivity(), listPage(first, 17, next));
    EXPECT_TRUE(list->loadMoreView()->isEnabled());
    server.route("GET", roundsPath() + "?page=2", FakeResponse::json(listPage(nlohmann::json::array({roundJson(kRoundID, kMe, false)}), 17)));
    list->sendGetNextPageCheckInAtomsCommand();
    ASSERT_TRUE(world.runUntil([&] { return list->atomArray->count() == 17; }));
    EXPECT_FALSE(list->loadMoreView()->isEnabled());
    EXPECT_EQ(list->atomArray->objectAtIndex(16)->id, kRoundID);
    EXPECT_EQ(list->atomArray->objectAtIndex(16)->activityID, kActivityID);
}

// With no open round the new-round screen opens at once; with one, the author is asked, and only
// a closing the server accepted leads on. Of two open rounds only the first is closed.
TEST_F(CheckInRoundsTest, ANewRoundClosesTheOpenOneFirst) {
    const auto list = openRounds(startedActivity(), listPage(nlohmann::json::array({roundJson(kRoundID, kMe, false)}), 1));
    list->lanuchCheckBtn()->tap();
    EXPECT_TRUE(dynamic_cast<NewActivityCheckInViewController*>(top()));
    EXPECT_EQ(server.requestCount(), 1u) << "only the list's first page";
    screens.stack->popToViewController(list.get(), false);

    const std::int64_t second = kRoundID + 1;
    const auto twice = openRounds(startedActivity(), listPage(nlohmann::json::array({roundJson(second, kMe, true),
                                                                                     roundJson(kRoundID, kMe, true)}),
                                                             2));
    twice->lanuchCheckBtn()->tap();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), "ACTIVITY_CHECK_IN_MAKE_NEW_ALERT");
    EXPECT_EQ(alert()->buttonTitleAtIndex(0), "GLOBAL_OK");
    alert()->tapButtonAtIndex(1);
    EXPECT_EQ(requestCount("PUT", roundPath(second)), 0u);

    server.route("PUT", roundPath(second), FakeResponse::json(envelope(500), 500));
    twice->lanuchCheckBtn()->tap();
    alert()->tapButtonAtIndex(0);
    settle(*twice);
    EXPECT_EQ(toasts(), std::vector<std::string>{"ACTIVITY_CHECK_IN_MAKE_END_FAILED"});
    EXPECT_TRUE(twice->atomArray->objectAtIndex(0)->status.get().value_or(false));
    EXPECT_EQ(top(), twice.get());

    server.route("PUT", roundPath(second), FakeResponse::json(envelope(200, roundJson(second, kMe, false))));
    twice->lanuchCheckBtn()->tap();
    alert()->tapButtonAtIndex(0);
    settle(*twice);
    EXPECT_EQ(nlohmann::json::parse(requestsTo("PUT", roundPath(second)).back().body), (nlohmann::json{{"status", false}}));
    EXPECT_FALSE(twice->atomArray->objectAtIndex(0)->status.get().value_or(true));
    EXPECT_EQ(card(*twice, 0).checkinStatusTextField()->text(), "ACTIVITY_CHECK_IN_FINISH");
    ASSERT_TRUE(alert()) << "the second open round is asked about in turn";
    EXPECT_EQ(requestCount("PUT", roundPath(kRoundID)), 0u);
    EXPECT_EQ(top(), twice.get());
}

// The title is held to 12 characters and the code to 4; the button follows the code alone.
TEST_F(CheckInRoundsTest, TheNewRoundsFieldsKeepTheirLimits) {
    auto screen = std::make_shared<NewActivityCheckInViewController>();
    screen->setAtom(post(startedActivity()));
    screens.stack->pushViewController(screen, false);
    typeInto(screen->numEditField(), "123");
    EXPECT_FALSE(screen->saveBtn()->isEnabled());
    typeInto(screen->titleEditField(), "一二三四五六七八九十一二三");
    EXPECT_EQ(screen->titleEditField()->text(), "一二三四五六七八九十一二");
    EXPECT_FALSE(screen->saveBtn()->isEnabled());
    typeInto(screen->numEditField(), "45");
    EXPECT_EQ(screen->numEditField()->text(), "1234");
    EXPECT_TRUE(screen->saveBtn()->isEnabled());
}

// A launched round goes to the top of the list, marked checked in for its author, and its page
// opens; that page's back button returns to the list. The body has a title only when one was
// typed (spaces alone are none); Return in the code field launches whatever it holds.
TEST_F(CheckInRoundsTest, ALaunchedRoundJoinsTheListAndItsPageLeadsBackToIt) {
    const auto list = openRounds(startedActivity(), listPage(nlohmann::json::array(), 0));
    list->lanuchCheckBtn()->tap();
    auto* screen = dynamic_cast<NewActivityCheckInViewController*>(top());
    ASSERT_TRUE(screen);
    server.route("POST", roundsPath(), FakeResponse::json(envelope(2010012)));
    typeInto(screen->titleEditField(), "   ");
    typeInto(screen->numEditField(), "902");
    screen->numEditField()->pressReturnKey();
    settle(*screen);
    EXPECT_EQ(nlohmann::json::parse(requestsTo("POST", roundsPath()).back().body), (nlohmann::json{{"code", "902"}}));
    EXPECT_EQ(toasts(), std::vector<std::string>{"ACTIVITY_NEW_CHECK_IN_FAILED"});
    EXPECT_EQ(screen->numEditField()->text(), "902");

    server.route("POST", roundsPath(), FakeResponse::json(envelope(200, roundJson(kRoundID, kMe, true))));
    server.route("GET", recordPath(), FakeResponse::json(listPage(nlohmann::json::array(), 0)));
    typeInto(screen->titleEditField(), " 出发 ");
    typeInto(screen->numEditField(), "1");
    screen->saveBtn()->tap();
    ASSERT_TRUE(world.runUntil([&] { return dynamic_cast<ActivityCheckInDetailViewController*>(top()) != nullptr; }));
    EXPECT_EQ(nlohmann::json::parse(requestsTo("POST", roundsPath()).back().body),
              (nlohmann::json{{"code", "9021"}, {"reason", "出发"}}));
    ASSERT_EQ(list->atomArray->count(), 1u);
    EXPECT_TRUE(list->atomArray->objectAtIndex(0)->isCheckedIn.get().value_or(false));
    auto* page = dynamic_cast<ActivityCheckInDetailViewController*>(top());
    EXPECT_EQ(page->atom(), list->atomArray->objectAtIndex(0));
    page->cancelAction();
    world.loop().pump();
    EXPECT_EQ(top(), list.get());
}

// The new-round screen left by an edge swipe under its waiting indicator: the round the service
// started still joins the list, without a pull.
TEST_F(CheckInRoundsTest, ARoundStartedAfterItsScreenWasLeftStillJoinsTheList) {
    const auto list = openRounds(startedActivity(), listPage(nlohmann::json::array(), 0));
    list->lanuchCheckBtn()->tap();
    auto* screen = dynamic_cast<NewActivityCheckInViewController*>(top());
    ASSERT_TRUE(screen);
    server.route("POST", roundsPath(), held(envelope(200, roundJson(kRoundID, kMe, true))));
    typeInto(screen->numEditField(), "9021");
    screen->saveBtn()->tap();
    ASSERT_TRUE(world.runUntil([&] { return requestCount("POST", roundsPath()) == 1; }));
    EXPECT_NE(screen->progressView(), nullptr);
    swipeInFromTheLeftEdge();
    ASSERT_EQ(top(), list.get());
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return list->atomArray->count() == 1; }));
    EXPECT_EQ(list->atomArray->objectAtIndex(0)->id, kRoundID);
    EXPECT_TRUE(list->atomArray->objectAtIndex(0)->isCheckedIn.get().value_or(false));
    EXPECT_EQ(top(), list.get()) << "the round's page opens only from its screen";
}

}  // namespace
}  // namespace quelto::testing
