// A check-in round's page: its counts and members, what each viewer sees, the author's stop and
// the member's own check-in.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVImageView.h"
#include "activities/ActivityCheckInMemberCell.h"
#include "activities/CheckInFixture.h"
#include "profile/FriendsHomePageViewController.h"
#include "settings/QRCodeViewController.h"
#include "ui/LoadMoreView.h"
#include "ui/SpringAnimation.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"

namespace quelto::testing {
namespace {

// Opens a round's page on the screen stack over canned answers and compares what it shows with
// what the service said. A test routes the member list through openRound, which returns once the
// first load is over, then taps a button, refreshes or moves between screens and reads the labels,
// rows and stamp back. A later route for the same method and path replaces the earlier one, so an
// answer has to be routed before the tap or refresh that asks for it. Tests that keep the round
// they passed in check that the page changes that same object.
class CheckInRoundPageTest : public CheckInTest {
protected:
    // Base of the other members' ids: row n holds user kMember + n for n from 1 to 11, row 0 being
    // the signed-in user.
    static constexpr std::int64_t kMember = 10009;

    // Twelve members, three of them checked in, and the signed-in user first, who is a fourth
    // when `meToo`.
    static std::string twelveMembers(bool meToo = false) {
        nlohmann::json members = nlohmann::json::array();
        members.push_back(memberJson(kMe, meToo));
        for (std::int64_t n = 1; n < 12; ++n) {
            members.push_back(memberJson(kMember + n, n <= 3));
        }
        // signed_count is not derived from the rows and must be kept in step with them by hand.
        // With a count of 12 the page then shows 3 and 9, or 4 and 8 when `meToo`.
        return listPage(members, 12, "", {{"signed_count", meToo ? 4 : 3}});
    }

    // The keypad of the page's check-in button, the code typed on it.
    void checkInByCode(ActivityCheckInDetailViewController& page) {
        page.checkInBtn()->tap();
        auto* keypad = dynamic_cast<CheckInViewController*>(top());
        // A failed ASSERT returns from this helper alone, not from the test that called it.
        ASSERT_TRUE(keypad);
        // No key is pressed after the digits: typing the whole code is what sends the POST the
        // callers wait for.
        type(*keypad, "0427");
    }

    static std::string countsOf(const ActivityCheckInDetailViewController& page) {
        return page.checkNumTitle()->attributedText()->string();
    }
    // The header's text after its first icon. U+FFFC is the character an attachment takes up in
    // attributed text; the second icon's is in here, the first one's is put in front by the
    // callers.
    static std::string counts(int checkedIn, int notYet) {
        return " ACTIVITY_CHECK_IN_CHECKED: " + std::to_string(checkedIn) + "    \uFFFC ACTIVITY_CHECK_IN_UNCHECKED: " +
               std::to_string(notYet) + "    ";
    }

    // An empty name means the page has no stamp view at all, which is how a round without a stamp
    // is expected to look.
    static std::string stampOf(const ActivityCheckInDetailViewController& page) {
        return page.stampImageView() ? page.stampImageView()->image()->name() : "";
    }

    // All members are in section 0, so `index` is the member's place in the service's answer.
    static ActivityCheckInMemberCell* row(ActivityCheckInDetailViewController& page, int index) {
        return dynamic_cast<ActivityCheckInMemberCell*>(page.getTableView()->cellForRowAtIndexPath(NSIndexPath{0, static_cast<std::size_t>(index)}));
    }
};

TEST_F(CheckInRoundPageTest, TheCountsComeFromTheListAnswerAndAbsentOnesAreNought) {
    const auto page = openRound(round(roundJson(kRoundID, kOrganiser, true)), twelveMembers());
    EXPECT_EQ(countsOf(*page), "\uFFFC" + counts(3, 9));
    EXPECT_EQ(row(*page, 1)->statusLable()->text(), "ACTIVITY_CHECK_IN_CHECKED");
    EXPECT_EQ(row(*page, 0)->statusLable()->text(), "ACTIVITY_CHECK_IN_UNCHECKED");
    EXPECT_FALSE(page->loadMoreView()->isEnabled());

    // This answer has neither count nor signed_count, so the 3 and 9 shown before must fall to 0
    // and 0 rather than stay.
    server.route("GET", recordPath(), FakeResponse::json(R"({"meta": {"code": 200}, "data": []})"));
    page->pullToRefreshView()->triggerRefresh();
    // Waits for the rows to go, since twelve are still there until the new answer is taken in.
    ASSERT_TRUE(world.runUntil([&] { return page->atomArray->count() == 0; }));
    world.loop().pump();
    EXPECT_EQ(countsOf(*page), "\uFFFC" + counts(0, 0));
}

// What each viewer sees, by the round's state, each time the page comes into view.
TEST_F(CheckInRoundPageTest, EachViewerSeesTheHeaderAndStampOfTheRoundsState) {
    struct Case {
        const char* name;
        nlohmann::json round;
        bool codeAndQR;
        bool stop;
        bool checkInButton;
        const char* stamp;
    };
    // Being checked in outranks being closed for a member, while the author of a closed round gets
    // the closing stamp even when signed is true.
    const std::vector<Case> cases = {
        {"author, open", roundJson(kRoundID, kMe, true), true, true, false, ""},
        {"author, closed", roundJson(kRoundID, kMe, false, {{"signed", true}}), false, false, false,
         "ACTIVITY_CLOSE_STAMP_NAME"},
        {"member, open", roundJson(kRoundID, kOrganiser, true), false, false, true, ""},
        {"member, checked in", roundJson(kRoundID, kOrganiser, true, {{"signed", true}}), false, false, false,
         "ACTIVITY_CHECK_STAMP_NAME"},
        {"member, checked in, closed", roundJson(kRoundID, kOrganiser, false, {{"signed", true}}), false, false,
         false, "ACTIVITY_CHECK_STAMP_NAME"},
        {"member, closed", roundJson(kRoundID, kOrganiser, false), false, false, false, "ACTIVITY_CLOSE_STAMP_NAME"},
        {"no author", [] {
             // The key has to be erased, as roundJson puts an author in and its extra keys can add
             // or replace but not remove. Without an author the round counts as someone else's, so
             // the user gets the member's button.
             nlohmann::json anonymous = roundJson(kRoundID, kMe, true);
             anonymous.erase("author");
             return anonymous;
         }(), false, false, true, ""},
    };
    for (const Case& c : cases) {
        const auto page = openRound(round(c.round), twelveMembers());
        // A view may be missing or merely hidden; both count as not shown.
        EXPECT_EQ(page->qrBtn() && !page->qrBtn()->isHidden(), c.codeAndQR) << c.name;
        EXPECT_EQ(page->checkInCodeTitle() && !page->checkInCodeTitle()->isHidden(), c.codeAndQR) << c.name;
        if (page->checkInCodeTitle()) {
            EXPECT_EQ(page->checkInCodeTitle()->text(), "0427") << c.name;
        }
        EXPECT_EQ(page->stopCheckInBtn() && !page->stopCheckInBtn()->isHidden(), c.stop) << c.name;
        EXPECT_EQ(page->checkInBtn() && !page->checkInBtn()->isHidden(), c.checkInButton) << c.name;
        EXPECT_EQ(stampOf(*page), c.stamp) << c.name;
        // Back to the root, so that the next case's page is not stacked on this one.
        screens.stack->popToRootViewControllerAnimated(false);
        world.loop().pump();
    }
}

// The stamp falls to half the page's size, centred; it goes when the page goes out of view and
// falls again when the page comes back.
TEST_F(CheckInRoundPageTest, TheStampFallsEachTimeThePageComesIntoView) {
    const auto page = openRound(round(roundJson(kRoundID, kMe, false)), twelveMembers());
    ASSERT_TRUE(page->stampImageView());
    const CGSize size = page->view()->frame().size;
    const CGRect settled = page->stampImageView()->frame();
    // Half the width, centred, leaves a quarter on either side: a page 320 wide puts the stamp at
    // x = 80.
    EXPECT_EQ(settled.origin.x, size.width / 4);
    EXPECT_EQ(settled.size.height, size.height / 2);
    screens.stack->pushViewController(std::make_shared<UIViewController>(), false);
    world.loop().pump();
    // The stamp view is removed, not hidden, so a stamp seen after the return is a new one.
    EXPECT_FALSE(page->stampImageView());
    screens.stack->popViewControllerAnimated(false);
    world.loop().pump();
    EXPECT_EQ(stampOf(*page), "ACTIVITY_CLOSE_STAMP_NAME");
}

// The author's stop asks first; a refusal leaves the round open and the button usable.
TEST_F(CheckInRoundPageTest, TheAuthorStopsTheRoundAfterAConfirmation) {
    const auto shown = round(roundJson(kRoundID, kMe, true));
    const auto page = openRound(shown, twelveMembers());
    page->stopCheckInBtn()->tap();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), "ACTIVITY_CHECK_IN_MAKE_END_ALERT");
    // Button 1 declines and button 0 confirms; declining must send nothing.
    alert()->tapButtonAtIndex(1);
    EXPECT_EQ(requestCount("PUT", roundPath()), 0u);

    // The refusal is the code inside the envelope, not a failed response.
    server.route("PUT", roundPath(), FakeResponse::json(envelope(2010001)));
    page->stopCheckInBtn()->tap();
    alert()->tapButtonAtIndex(0);
    settle(*page);
    EXPECT_EQ(toasts(), std::vector<std::string>{"ACTIVITY_CHECK_IN_MAKE_END_FAILED"});
    // The fallback is the opposite of what is expected, here and after the accepted stop, so a
    // status that was lost fails the test too.
    EXPECT_TRUE(shown->status.get().value_or(false));
    EXPECT_FALSE(page->stopCheckInBtn()->isHidden());

    server.route("PUT", roundPath(), FakeResponse::json(envelope(200, roundJson(kRoundID, kMe, false))));
    page->stopCheckInBtn()->tap();
    alert()->tapButtonAtIndex(0);
    settle(*page);
    EXPECT_FALSE(shown->status.get().value_or(true));
    EXPECT_TRUE(page->stopCheckInBtn()->isHidden());
    EXPECT_TRUE(page->qrBtn()->isHidden());
    EXPECT_TRUE(page->checkInCodeTitle()->isHidden());
    // The page stays in view throughout, so the stamp must come from the stop itself, not from the
    // page appearing again.
    EXPECT_EQ(stampOf(*page), "ACTIVITY_CLOSE_STAMP_NAME");
}

TEST_F(CheckInRoundPageTest, TheQRButtonShowsTheRoundsCard) {
    const auto shown = round(roundJson(kRoundID, kMe, true));
    const auto page = openRound(shown, twelveMembers());
    page->qrBtn()->tap();
    const auto* card = dynamic_cast<QRCodeViewController*>(top());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->qrType(), QRCodeViewController::kCheckInType);
}

// A check-in by code counts the user once and marks their row. "Already checked in" reads the
// round again, so the page agrees with its stamp without counting the user twice; a closed
// round only changes the stamp.
TEST_F(CheckInRoundPageTest, TheMembersOwnCheckInShowsOnThePage) {
    struct Case {
        const char* name;
        int answer;
        std::string counts;
        bool rowCheckedIn;
        const char* stamp;
        // Further reads of the member list expected after the check-in.
        std::size_t readsAgain;
    };
    const std::vector<Case> cases = {
        {"checked in", 200, counts(4, 8), true, "ACTIVITY_CHECK_STAMP_NAME", 0},
        {"checked in before", 2010011, counts(4, 8), true, "ACTIVITY_CHECK_STAMP_NAME", 1},
        {"closed", 2010009, counts(3, 9), false, "ACTIVITY_CLOSE_STAMP_NAME", 0},
    };
    for (const Case& c : cases) {
        server.route("POST", recordPath(), FakeResponse::json(envelope(c.answer)));
        const auto page = openRound(round(roundJson(kRoundID, kOrganiser, true)), twelveMembers());
        // Requests add up over the cases, so the reads are counted from here.
        const std::size_t readBefore = requestCount("GET", recordPath());
        // Routed after the page has loaded, so a second read finds the user already among the
        // four. If the page also added one itself, it would show 5 and 7.
        server.route("GET", recordPath(), FakeResponse::json(twelveMembers(true)));
        checkInByCode(*page);
        ASSERT_TRUE(world.runUntil([&] { return top() == page.get(); })) << c.name;
        // The keypad may close before the second read is answered, so the counts are waited for
        // separately. In the closed case they already match.
        ASSERT_TRUE(world.runUntil([&] { return countsOf(*page) == "\uFFFC" + c.counts; })) << c.name;
        world.loop().pump();
        EXPECT_EQ(requestCount("GET", recordPath()) - readBefore, c.readsAgain) << c.name;
        EXPECT_EQ(row(*page, 0)->statusLable()->text() == "ACTIVITY_CHECK_IN_CHECKED", c.rowCheckedIn) << c.name;
        EXPECT_TRUE(page->checkInBtn()->isHidden()) << c.name;
        EXPECT_EQ(stampOf(*page), c.stamp) << c.name;
        screens.stack->popToRootViewControllerAnimated(false);
        world.loop().pump();
    }
}

// The keypad left by an edge swipe under its waiting indicator: the answer that comes after
// still counts the user on the round's page.
TEST_F(CheckInRoundPageTest, ACheckInAnsweredAfterTheKeypadWasLeftStillCounts) {
    server.route("POST", recordPath(), held(envelope(200)));
    const auto page = openRound(round(roundJson(kRoundID, kOrganiser, true)), twelveMembers());
    checkInByCode(*page);
    auto* keypad = dynamic_cast<CheckInViewController*>(top());
    ASSERT_TRUE(keypad);
    // The request must have reached the server before the keypad is left, or the swipe would not
    // test a late answer.
    ASSERT_TRUE(world.runUntil([&] { return requestCount("POST", recordPath()) == 1; }));
    // Looked at before the swipe, as the keypad may not outlive it.
    EXPECT_NE(keypad->progressView(), nullptr);
    swipeInFromTheLeftEdge();
    ASSERT_EQ(top(), page.get());
    server.release();
    // The member list is still routed with three checked in, so the fourth can come from nowhere
    // but the late answer to the POST.
    ASSERT_TRUE(world.runUntil([&] { return countsOf(*page) == "\uFFFC" + counts(4, 8); }));
    EXPECT_EQ(row(*page, 0)->statusLable()->text(), "ACTIVITY_CHECK_IN_CHECKED");
}

TEST_F(CheckInRoundPageTest, AMembersRowLeadsToTheirPage) {
    const auto page = openRound(round(roundJson(kRoundID, kOrganiser, true)), twelveMembers());
    page->getTableView()->tapRowAtIndexPath(NSIndexPath{0, 2});
    const auto* home = dynamic_cast<FriendsHomePageViewController*>(top());
    ASSERT_TRUE(home);
    // Row 2 is user 10011. The row's own record id is ten times that, 100110, so opening the page
    // by the wrong id would show here.
    EXPECT_EQ(home->user()->id, kMember + 2);
    EXPECT_TRUE(home->canOperation());
}

}  // namespace
}  // namespace quelto::testing
