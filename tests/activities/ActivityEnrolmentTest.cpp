// Enrolling from the activity page with every answer the service may give, the application path,
// the invite-and-share popup after enrolling, and the like of the status row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVRedPointBtn.h"
#include "activities/ActivityPageFixture.h"
#include "activities/ActivityShareGuideViewController.h"
#include "core/NetWorkCore.h"
#include "foundation/NotificationCenter.h"
#include "people/AddFriendRequestViewController.h"
#include "publishing/QVPublishAtomManger.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

using Section = ActivityDetailViewController::Section;
using testing::ActivityPageTest;
using testing::FakeResponse;

// Adds the enrolment path and the tap-and-wait step to the page fixture. A test routes its answer
// to enrolPath() first and then calls enrol().
class ActivityEnrolmentTest : public ActivityPageTest {
protected:
    std::string enrolPath() const { return "/activity/" + id() + "/apply/"; }

    // Taps the enrol button and waits for the answer to come back to the page.
    void enrol(ActivityDetailViewController& page) {
        // The button is hidden while the request runs. A refusal brings it back, and a success
        // removes it with its bar, so the wait accepts either and asks the page for the button
        // anew each time. ASSERT_TRUE returns only from this helper, so after a timeout the
        // calling test still runs on to its own checks.
        page.applyActivityBtn()->tap();
        EXPECT_TRUE(page.applyActivityBtn()->isHidden()) << "the overlay stands in for the button";
        ASSERT_TRUE(world.runUntil([&] { return !page.applyActivityBtn() || !page.applyActivityBtn()->isHidden(); }));
        world.loop().pump();
    }
};

// toast is the only message expected. It is compared with the whole list of toasts, so a second
// message would fail the case too.
struct EnrolRefusal {
    FakeResponse answer;
    std::string toast;
};

// Every refusal shows exactly its message and leaves the activity as it was.
TEST_F(ActivityEnrolmentTest, EachRefusalSaysWhyAndChangesNothing) {
    // Most refusals are told by the code in the body and have their own message. An unknown code
    // such as 2999999, a body that is not JSON and a 500 all fall back to the general one, while a
    // 404 says that the activity no longer exists.
    std::vector<EnrolRefusal> cases = {
        {FakeResponse::json(envelope(1000004)), "PUBLIC_ATOM_ENROLL_TERMINAL_FAILED"},
        {FakeResponse::json(envelope(2010001)), "PUBLIC_ATOM_ACTIVITY_ALREADY_APPLIED"},
        {FakeResponse::json(envelope(2010002)), "PUBLIC_ATOM_ACTIVITY_ALREADY_FULL"},
        {FakeResponse::json(envelope(2010003)), "PUBLIC_ATOM_NOT_ACTIVITY_MEMBER"},
        {FakeResponse::json(envelope(2010004)), "PUBLIC_ATOM_ACTIVITY_CANNOT_DELETE"},
        {FakeResponse::json(envelope(2010005)), "PUBLIC_ATOM_ACTIVITY_DEADLINE"},
        {FakeResponse::json(envelope(2010006)), "PUBLIC_ATOM_ACTIVITY_ALREADY_CANCELED"},
        {FakeResponse::json(envelope(2999999)), "PUBLIC_ATOM_ENROLL_FAILED"},
        {FakeResponse::json("{not json"), "PUBLIC_ATOM_ENROLL_FAILED"},
        {FakeResponse::json(envelope(404), 404), "PUBLIC_ATOM_ENROLL_FAILED_NOT_EXIST"},
        {FakeResponse::json(envelope(500), 500), "PUBLIC_ATOM_ENROLL_FAILED"},
    };
    for (const EnrolRefusal& c : cases) {
        SCOPED_TRACE(c.answer.body + " " + std::to_string(c.answer.status));
        // Each case opens a new page on the same default activity, so no refusal can affect the
        // next one.
        server.route("POST", enrolPath(), c.answer);
        const auto page = openActivity(activityJson());
        enrol(*page);
        EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
        EXPECT_FALSE(page->atom()->joined.get().value_or(false));
        // 12 is the count the activity came with, so a refused enrolment must not leave one more
        // counted.
        EXPECT_EQ(page->atom()->joined_count.get(), 12);
        EXPECT_TRUE(page->bottomOperationView());
        // The bar must still be there, but without the progress overlay that covered the button
        // during the request.
        EXPECT_FALSE(page->bottomOperationView()->progressView());
        screens.stack->popViewControllerAnimated(false);
        // The toasts need time to go, because the next case compares the whole list again.
        world.clock().advance(std::chrono::seconds(3));
        world.loop().pump();
    }
}

// An expired sign-in fails the enrolment, then asks the main screen to sign out.
TEST_F(ActivityEnrolmentTest, AnExpiredSignInFailsThenBroadcasts) {
    server.route("POST", enrolPath(), FakeResponse::json(envelope(401), 401));
    std::vector<std::string> order;
    // The handler notes which toasts stand at the moment of the broadcast. Had the broadcast come
    // before the failure message, or not at all, order would be empty.
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        NetWorkCore::kTokenExpireMessage, [&](const Notification&) { order = toasts(); });
    const auto page = openActivity(activityJson());
    enrol(*page);
    EXPECT_EQ(order, std::vector<std::string>{"PUBLIC_ATOM_ENROLL_FAILED"});
}

// The user becomes a member at once, one more counted, and the popup offers to invite and share.
TEST_F(ActivityEnrolmentTest, ASuccessMakesAMemberAndOffersThePopup) {
    server.route("POST", enrolPath(), FakeResponse::json(envelope(201, "ok")));
    const auto page = openActivity(activityJson());
    // Enrolling is followed by a refresh, so the route must already tell of the new member. The
    // earlier answer, not joined and with 12 counted, would turn the page back to the visitor's
    // side.
    routeActivity(activityJson({{"joined", true}, {"joined_count", 13}}));
    enrol(*page);
    EXPECT_TRUE(page->atom()->joined.get().value_or(false));
    EXPECT_EQ(page->atom()->joined_count.get(), 13);
    EXPECT_TRUE(toasts().empty());
    EXPECT_FALSE(page->bottomOperationView());
    EXPECT_TRUE(page->isSectionShown(Section::OperationBar));
    EXPECT_EQ(page->activityJoinedLable()->text(), "PUBLIC_ATOM_ACTIVITY_MEMBERS_JOINED13/30  ");
    auto* popup = dynamic_cast<ActivityShareGuideViewController*>(page->presentedViewController());
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup, page->activityCreateSucceedViewController());
    // With this style the page stays visible behind the popup.
    EXPECT_EQ(popup->modalPresentationStyle, UIModalPresentationStyle::OverCurrentContext);
    EXPECT_EQ(popup->activityShareGuideType(), ActivityShareGuideViewController::kAfterEnrolling);
    // The first of the two requests came from opening the page and the second from the refresh
    // after enrolling. The test waits for both, so that no load is under way when the popup is
    // used.
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("GET", activityPath()).size() == 2 && settled(*page); }));

    // Sharing from the popup asks for the link and closes the popup.
    popup->shareBtn()->tap();
    world.loop().pump();
    // The page has let go of the popup in both places. popup is a plain pointer and must not be
    // used from here on.
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_FALSE(page->activityCreateSucceedViewController());
    ASSERT_TRUE(world.runUntil([&] { return !requestsTo("GET", "/publish/" + id() + "/shareurl/").empty(); }));
}

// Enrolling while scrolled down: the bar the enrolment makes, and every layout pass after it,
// stay hidden under the twins that float at the top, so the two never show at once.
TEST_F(ActivityEnrolmentTest, EnrollingWhileScrolledShowsTheTwinsAlone) {
    server.route("POST", enrolPath(), FakeResponse::json(envelope(201, "ok")));
    const auto page = openActivity(activityJson());
    // The page is scrolled before the enrolment, so the operation bar is first made while its
    // twins already float at the top.
    page->scrollView()->setContentOffset(CGPointMake(0, 400));
    routeActivity(activityJson({{"joined", true}, {"joined_count", 13}}));
    enrol(*page);
    // The refresh brings another layout pass, and the buttons are checked only after it, since a
    // pass could show the bar again.
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("GET", activityPath()).size() == 2 && settled(*page); }));
    auto* popup = dynamic_cast<ActivityShareGuideViewController*>(page->presentedViewController());
    ASSERT_TRUE(popup);
    popup->closeBtn()->tap();
    world.loop().pump();
    ASSERT_FALSE(page->presentedViewController());
    // The offset has to have survived the enrolment, the refresh and the popup. Back at the top,
    // the check of the twins below would mean nothing.
    ASSERT_EQ(page->scrollView()->contentOffset().y, 400);
    using Operation = ActivityDetailViewController::Operation;
    // Each operation has two buttons, one in the column and one floating, and exactly the floating
    // one may be visible here.
    for (const auto operation : {Operation::Invite, Operation::Share, Operation::CheckIn}) {
        EXPECT_FALSE(page->floatButton(operation)->isHidden());
        EXPECT_TRUE(page->operationButton(operation)->isHidden());
    }
}

// Code 200 counts as a success just like the 201 used above. The user becomes a member, but with
// allow_invite off there is nothing to offer and no popup is presented.
TEST_F(ActivityEnrolmentTest, WithoutInvitationsNoPopupFollows) {
    server.route("POST", enrolPath(), FakeResponse::json(envelope(200)));
    const auto page = openActivity(activityJson({{"allow_invite", false}}));
    // The refresh after enrolling hears what the service now says.
    routeActivity(activityJson({{"allow_invite", false}, {"joined", true}, {"joined_count", 13}}));
    enrol(*page);
    EXPECT_TRUE(page->atom()->joined.get().value_or(false));
    EXPECT_FALSE(page->presentedViewController());
}

// With the author's approval the button leads to the application with a message; the page
// sends nothing itself.
TEST_F(ActivityEnrolmentTest, AnActivityWithApprovalSendsNoEnrolment) {
    const auto page = openActivity(activityJson({{"check_applicant", true}}));
    page->applyActivityBtn()->tap();
    world.loop().pump();
    EXPECT_TRUE(requestsTo("POST", enrolPath()).empty());
    // The application screen is pushed on the page's own stack, and it is given the same activity
    // object, not a copy.
    auto* request = dynamic_cast<AddFriendRequestViewController*>(page->navigationController()->topViewController());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->atom, page->atom());
}

TEST_F(ActivityEnrolmentTest, TheLikeControlLikesOrTakesTheLikeBack) {
    const std::string path = "/publish/" + id() + "/like/";
    // The held answer stays back until server.release(), which lets the test look at the label
    // while the like is still on its way.
    server.route("POST", path, held(envelope(200)));
    server.route("DELETE", path, FakeResponse::json(envelope(200)));
    std::size_t updates = 0;
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        QVPublishAtomManger::kPublishAtomUpdateNotification, [&](const Notification&) { ++updates; });
    const auto page = openActivity(activityJson());
    UILabel* like = page->activityLikeLable();
    // One and the same tap serves all three steps. Whether it likes or takes the like back depends
    // on has_me at that moment.
    const auto tapLike = [&] { dynamic_cast<UITapGestureRecognizer&>(*like->gestureRecognizers().front()).tap(); };
    tapLike();
    EXPECT_FALSE(like->isUserInteractionEnabled()) << "no second like while the first is on its way";
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("POST", path).size() == 1; }));
    server.release();
    // The label takes taps again only after the answer, so this also marks the point from which
    // the flag, the count and the broadcast can be checked.
    ASSERT_TRUE(world.runUntil([&] { return like->isUserInteractionEnabled(); }));
    EXPECT_TRUE(page->atom()->has_me.get().value_or(false));
    EXPECT_EQ(page->atom()->like_count.get(), 9);
    EXPECT_NE(like->text().find("9"), std::string::npos);
    EXPECT_EQ(updates, 1u);

    tapLike();
    // A missing flag is read as still liked, so the wait ends only when has_me is explicitly
    // false. The count then goes from 9 back to 8.
    ASSERT_TRUE(world.runUntil([&] { return !page->atom()->has_me.get().value_or(true); }));
    EXPECT_EQ(requestsTo("DELETE", path).size(), 1u);
    EXPECT_EQ(page->atom()->like_count.get(), 8);

    // The like is now refused by a code in the body. It must show its message and leave has_me
    // false.
    server.route("POST", path, FakeResponse::json(envelope(1000004)));
    tapLike();
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"PUBLIC_ATOM_TERMINAL_LIKED_FAILED"});
    EXPECT_FALSE(page->atom()->has_me.get().value_or(false));
}

}  // namespace
}  // namespace quelto
