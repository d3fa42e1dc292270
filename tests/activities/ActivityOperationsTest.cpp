// What the activity page offers by role and state: the operation bar and its floating twins,
// the more menus, deletion, check-in, the screens its rows lead to, the one-time guide and the
// pull that refreshes it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVRedPointBtn.h"
#include "activities/ActivityCheckInViewController.h"
#include "activities/ActivityDetailForAuthorViewController.h"
#include "activities/ActivityPageFixture.h"
#include "activities/MembersInActivityViewController.h"
#include "comments/CommentsViewController.h"
#include "discover/ActivityShowViewController.h"
#include "foundation/LocalizedStringTable.h"
#include "people/FriendsInActivityViewController.h"
#include "profile/FriendsHomePageViewController.h"
#include "settings/QRCodeViewController.h"
#include "ui/ActionSheet.h"
#include "ui/ScreenOutline.h"
#include "ui/UIScreen.h"
#include "ui/UIScrollView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using Section = ActivityDetailViewController::Section;
using Operation = ActivityDetailViewController::Operation;
using MoreAction = ActivityDetailViewController::MoreAction;
using testing::ActivityPageTest;
using testing::FakeResponse;

using ActivityOperationsTest = ActivityPageTest;

// Drives a real page against the fake server and judges it by what comes out: the controller on
// top of the stack, the toasts, the recorded requests and the buttons shown. A test names the
// fields that differ from the fixture's default activity; openActivity then routes the answers,
// pushes the page and returns once its loads have settled. Pages pile up on the fixture's stack,
// so a test that opens several either pops between them or relies on what lies beneath. The tap
// helper takes a view's first recognizer and throws std::bad_cast when that is not a tap.
void tapRecognizer(UIView& view) { dynamic_cast<UITapGestureRecognizer&>(*view.gestureRecognizers().front()).tap(); }

// `activity` holds just the fields laid over activityJson's defaults: another user's activity, not
// joined, status 0, starting in three days. `entries` is the exact menu in display order, and an
// empty list still expects the menu to open.
struct MenuCase {
    const char* name;
    nlohmann::json activity;
    std::vector<MoreAction> entries;
};

// Each case is checked twice: moreActions() gives what the page decides, and the buttons of the
// opened menu give what the user sees. A change to one without the other fails here.
TEST_F(ActivityOperationsTest, TheMoreMenuHoldsWhatTheRoleAndStateAllow) {
    // The times are offsets from now, so the cases keep their meaning whenever the suite runs.
    const auto started = wireTime(-1h);
    const auto ended = wireTime(-10min);
    const nlohmann::json author = person(kMe);
    // For the signed-in author of a started activity, joined_count decides: at 1 the menu offers
    // Delete, at 2 it is empty. For a member, a passed start_time removes CancelEnroll even with
    // status still 0, while status 3 with the start still ahead leaves it.
    const std::vector<MenuCase> cases = {
        {"a visitor", nlohmann::json::object(), {MoreAction::Report}},
        {"a visitor, started", {{"status", 2}}, {MoreAction::Report}},
        {"a member before the start", {{"joined", true}}, {MoreAction::CancelEnroll, MoreAction::Report}},
        {"a member, cancelled before the start", {{"joined", true}, {"status", 3}},
         {MoreAction::CancelEnroll, MoreAction::Report}},
        {"a member once the start time passed", {{"joined", true}, {"start_time", started}}, {MoreAction::Report}},
        {"a member after the end", {{"joined", true}, {"status", 4}, {"start_time", wireTime(-3h)}, {"end_time", ended}},
         {MoreAction::Report}},
        {"the only member, started", {{"joined", true}, {"author", author}, {"joined_count", 1}, {"status", 2}},
         {MoreAction::Delete}},
        {"the author before the start", {{"joined", true}, {"author", author}, {"joined_count", 2}}, {MoreAction::Cancel}},
        {"the author, started", {{"joined", true}, {"author", author}, {"joined_count", 2}, {"start_time", started}}, {}},
        {"the author, ended", {{"joined", true}, {"author", author}, {"joined_count", 2}, {"end_time", ended},
                                {"start_time", wireTime(-2h)}}, {}},
        {"the author, cancelled", {{"joined", true}, {"author", author}, {"joined_count", 2}, {"status", 3}}, {}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = openActivity(activityJson(c.activity));
        EXPECT_EQ(page->moreActions(), c.entries);
        // The menu is opened by its button for the empty cases too, so having no entries must not
        // keep it from appearing.
        page->moreBtn()->tap();
        ASSERT_TRUE(page->moreMenu());
        std::vector<std::string> shown;
        // The first section alone is compared with the expected entries, so buttons in another
        // section would not count here.
        for (const auto& button : page->moreMenu()->sections().at(0)->buttons()) {
            shown.push_back(button->titleForState(UIControlStateNormal).value_or(""));
        }
        std::vector<std::string> keys;
        for (const MoreAction entry : c.entries) {
            keys.emplace_back(ActivityDetailViewController::moreActionKey(entry));
        }
        // The titles are expected to equal the localization keys themselves, in the same order as
        // the entries.
        EXPECT_EQ(shown, keys);
        // Menu and page both go without animation, so the next case starts from the bare root
        // screen.
        page->moreMenu()->dismissAnimated(false);
        screens.stack->popViewControllerAnimated(false);
    }
}

// `xs` and `twins` run in parallel: place n in both belongs to the nth operation shown. Their
// length also tells the cases apart, since four places mean that Review stands in front of the
// other three.
struct BarCase {
    const char* name;
    nlohmann::json activity;
    std::vector<double> xs;     // the bar's buttons, left to right; none for a visitor
    std::vector<double> twins;  // the twins' places
    bool shareable;
};

// On a 320 pt screen the squares stand with equal gaps, and the twins follow the back button.
TEST_F(ActivityOperationsTest, TheBarAndItsTwinsByRole) {
    // The width has to be set before the stack is made. The fixture's own stack already exists by
    // now, hence a second one, with its navigation bar hidden in the same way.
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320, 568));
    testing::ScreenStack narrow{std::make_shared<UIViewController>()};
    narrow.stack->setNavigationBarHidden(true, false);
    // Buttons are 74 wide. Three leave 320 - 222 = 98, split into four gaps of 24.5, so they start
    // at 24.5, 123 and 221.5; four leave 24, split into five gaps of 4.8, so they start at 4.8,
    // 83.6, 162.4 and 241.2. Twins start at 60 and step by 50. With allow_invite false a plain
    // member's sharing is disabled, but the author's is not.
    const std::vector<BarCase> cases = {
        {"a visitor", nlohmann::json::object(), {}, {}, false},
        {"a member", {{"joined", true}}, {24.5, 123, 221.5}, {60, 110, 160}, true},
        {"a member without invitations", {{"joined", true}, {"allow_invite", false}}, {24.5, 123, 221.5},
         {60, 110, 160}, false},
        {"the author approving members",
         {{"joined", true}, {"author", person(kMe)}, {"check_applicant", true}, {"allow_invite", false}},
         {4.8, 83.6, 162.4, 241.2}, {60, 110, 160, 210}, true},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        // These are openActivity's steps written out, because that helper pushes onto the
        // fixture's stack instead of the narrow one. The atom is set before the push, and nothing
        // is measured until the loads have settled.
        routeActivity(activityJson(c.activity));
        auto page = std::make_shared<ActivityDetailViewController>();
        page->setAtom(post(activityJson(c.activity)));
        narrow.stack->pushViewController(page, false);
        ASSERT_TRUE(world.runUntil([&] { return settled(*page); }));
        const bool reviews = c.xs.size() == 4;
        std::vector<Operation> shown = {Operation::Invite, Operation::Share, Operation::CheckIn};
        if (reviews) {
            shown.insert(shown.begin(), Operation::Review);
        }
        // A visitor has no places, so the loop does not run and the case rests on the hidden bar
        // and the hidden twins below.
        for (std::size_t place = 0; place < c.xs.size(); ++place) {
            QVRedPointBtn* button = page->operationButton(shown[place]);
            ASSERT_TRUE(button);
            EXPECT_FALSE(button->isHidden());
            // The comparison allows a tiny error because gaps such as 4.8 have no exact binary
            // form.
            EXPECT_NEAR(button->frame().origin.x, c.xs[place], 1e-9);
            EXPECT_EQ(button->frame().size.width, 74);
            EXPECT_NEAR(page->floatButton(shown[place])->frame().origin.x, c.twins[place], 1e-9);
        }
        EXPECT_EQ(page->isSectionShown(Section::OperationBar), !c.xs.empty());
        // A visitor's bar is not asked for its buttons, since operationButton can return null; the
        // last check in this block relies on that, expecting null for Review unless the author
        // approves members.
        if (!c.xs.empty()) {
            EXPECT_EQ(page->operationButton(Operation::Invite)->isEnabled(), c.shareable);
            EXPECT_EQ(page->operationButton(Operation::Share)->isEnabled(), c.shareable);
            EXPECT_EQ(page->floatButton(Operation::Share)->isEnabled(), c.shareable);
            EXPECT_EQ(page->operationButton(Operation::Review) != nullptr, reviews);
        }
        // Twins exist for all four operations in every role, even those the bar leaves out, and
        // stay hidden while the page is at its top.
        for (const Operation operation : {Operation::Review, Operation::Invite, Operation::Share, Operation::CheckIn}) {
            EXPECT_TRUE(page->floatButton(operation)->isHidden());
        }
        narrow.stack->popViewControllerAnimated(false);
    }
}

// Once the bar has scrolled up under the page's bar, the twins take its place, and back.
TEST_F(ActivityOperationsTest, TheTwinsTakeOverWhenTheBarScrollsAway) {
    const auto page = openActivity(activityJson({{"joined", true}}));
    QVBtn* twin = page->floatButton(Operation::Invite);
    QVRedPointBtn* invite = page->operationButton(Operation::Invite);
    // Setting the offset is enough to swap the buttons at once: the checks follow without running
    // the loop.
    page->scrollView()->setContentOffset(CGPointMake(0, 400));
    EXPECT_FALSE(twin->isHidden());
    EXPECT_FALSE(page->floatButton(Operation::CheckIn)->isHidden());
    EXPECT_TRUE(invite->isHidden());
    // Scrolled, the page still goes by the activity's name and each twin by what it does.
    const ScreenOutline scrolled = ScreenOutline::of(*screens.window);
    EXPECT_EQ(scrolled.title(), "西湖环湖徒步");
    for (const Operation operation : {Operation::Invite, Operation::Share, Operation::CheckIn}) {
        const std::string name = NSLocalizedString(ActivityDetailViewController::operationKey(operation));
        // The pattern includes the indentation and both quotes, so a longer name that merely
        // contains this one does not match. On failure the whole outline is printed.
        EXPECT_NE(scrolled.text().find("  button \"" + name + "\""), std::string::npos) << scrolled.text();
    }
    page->scrollView()->setContentOffset(CGPointMake(0, 0));
    EXPECT_TRUE(twin->isHidden());
    EXPECT_FALSE(invite->isHidden());
}

// Before the start the button still takes the tap, but answers with a toast and leaves the page on
// top.
TEST_F(ActivityOperationsTest, CheckInOpensOnlyOnceTheActivityStarted) {
    const auto before = openActivity(activityJson({{"joined", true}}));
    before->operationButton(Operation::CheckIn)->tap();
    world.loop().pump();
    EXPECT_EQ(toasts(), std::vector<std::string>{"PUBLIC_ACTIVITY_ALERT_CAN_NOT_CHECKIN"});
    EXPECT_EQ(top(), before.get());
    screens.stack->popViewControllerAnimated(false);
    // The start_time here is still three days ahead, so it is the status that opens the screen.
    const auto after = openActivity(activityJson({{"joined", true}, {"status", 4}}));
    after->operationButton(Operation::CheckIn)->tap();
    EXPECT_TRUE(dynamic_cast<ActivityCheckInViewController*>(top()));
}

TEST_F(ActivityOperationsTest, DeletingLeavesThePageOrSaysItCannot) {
    const nlohmann::json alone = {{"joined", true}, {"author", person(kMe)}, {"joined_count", 1}};
    const std::string path = "/activity/" + id() + "/";
    // The refusal carries both an HTTP 403 and a service code in the envelope, and the user must
    // get the toast about remaining members, with the page left open.
    server.route("DELETE", path, FakeResponse::json(envelope(2010004), 403));
    auto page = openActivity(activityJson(alone));
    page->deleteActivityAction();
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"PUBLIC_ACTIVITY_DETAIL_DELETE_FAILE_HAVE_MEMBERS"});
    EXPECT_EQ(top(), page.get());

    server.route("DELETE", path, FakeResponse::json(envelope(200)));
    // The second attempt goes through the menu, where index path 0, 0 is the first entry. The
    // count of two DELETE requests proves that this entry is the deletion, and that leaving the
    // page follows from the server's answer.
    page->moreBtn()->tap();
    page->moreMenu()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    ASSERT_TRUE(world.runUntil([&] { return top() != page.get(); }));
    EXPECT_EQ(requestsTo("DELETE", path).size(), 2u);
}

// The rows lead to their screens; the posts of the activity and the author's page are looked for
// on the stack first.
TEST_F(ActivityOperationsTest, TheRowsLeadToTheirScreens) {
    const auto visitorPage = openActivity(activityJson({{"recommend_friend", true}}));
    tapRecognizer(*visitorPage->sectionView(Section::Shows));
    EXPECT_TRUE(dynamic_cast<ActivityShowViewController*>(top()));
    // The plain pointer is kept for comparing identity: a new list of the same kind would pass a
    // type check, but not this one.
    auto* shows = top();
    // An unrelated screen and a second page lie above the list, so finding it takes a search down
    // the stack and not just a look at the previous screen.
    screens.stack->pushViewController(std::make_shared<UIViewController>(), false);
    const auto again = openActivity(activityJson({{"recommend_friend", true}}));
    tapRecognizer(*again->sectionView(Section::Shows));
    world.loop().pump();
    EXPECT_EQ(top(), shows) << "back to the open list of the activity's posts";

    // The first page is no longer on top, but it is still on the stack beneath the list, so its
    // row can push the author's page above both.
    tapRecognizer(*visitorPage->sectionView(Section::Author));
    EXPECT_TRUE(dynamic_cast<FriendsHomePageViewController*>(top()));
    auto* home = top();
    const auto third = openActivity(activityJson({{"recommend_friend", true}}));
    tapRecognizer(*third->sectionView(Section::Author));
    world.loop().pump();
    EXPECT_EQ(top(), home) << "back to the author's open page";

    const auto withFriends = openActivity(activityJson({{"recommend_friend", true}}));
    tapRecognizer(*withFriends->sectionView(Section::FriendsJoined));
    EXPECT_TRUE(dynamic_cast<FriendsInActivityViewController*>(top()));
    screens.stack->popToRootViewControllerAnimated(false);

    // One member page serves the remaining rows: each pop uncovers it again for the next tap.
    const auto member = openActivity(activityJson({{"joined", true}}));
    tapRecognizer(*member->sectionView(Section::Members));
    EXPECT_TRUE(dynamic_cast<MembersInActivityViewController*>(top()));
    screens.stack->popViewControllerAnimated(false);
    tapRecognizer(*member->sectionView(Section::SeeDetail));
    EXPECT_TRUE(dynamic_cast<ActivityDetailForAuthorViewController*>(top()));
    screens.stack->popViewControllerAnimated(false);
    tapRecognizer(*member->activityCommentLable());
    EXPECT_TRUE(dynamic_cast<CommentsViewController*>(top()));
    screens.stack->popViewControllerAnimated(false);
    member->activityQRBtn()->tap();
    const auto* card = dynamic_cast<QRCodeViewController*>(top());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->qrType(), QRCodeViewController::kActivityType);
}

// The guide comes back at every pass until it is tapped once; then never again for the user.
TEST_F(ActivityOperationsTest, TheGuideShowsUntilTappedOnce) {
    // The fixture marks the guide as already seen, so the flag is cleared before the page opens.
    QVGuideManager::sharedInstance().updateGuide(QVGuideManager::kActivityShow, false);
    const auto page = openActivity(activityJson());
    ASSERT_TRUE(page->guideView());
    page->updateUI();
    // The guide is read again after updateUI, because that pass may have replaced the view fetched
    // earlier.
    QVBaseView* guide = page->guideView();
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->frame(), page->view()->bounds());
    tapRecognizer(*guide);
    EXPECT_FALSE(page->guideView());
    EXPECT_TRUE(QVGuideManager::sharedInstance().isGuide(QVGuideManager::kActivityShow));
    page->updateUI();
    EXPECT_FALSE(page->guideView());
}

// A release further than 90 pt refreshes the page's three loads; a pull while the comments load
// changes nothing.
TEST_F(ActivityOperationsTest, APullOfMoreThanNinetyPointsRefreshes) {
    const auto page = openActivity(activityJson());
    UIScrollView* scroll = page->scrollView();
    // Exactly 90 is not enough: the single request counted here is the one from opening the page.
    // One point more, at -91, starts the refresh.
    scroll->dragTo(CGPointMake(0, -90));
    world.loop().pump();
    EXPECT_EQ(requestsTo("GET", activityPath()).size(), 1u);
    EXPECT_TRUE(page->loadingView()->isHidden());
    EXPECT_FALSE(page->moreBtn()->isHidden());

    scroll->dragTo(CGPointMake(0, -91));
    EXPECT_FALSE(page->loadingView()->isHidden());
    EXPECT_TRUE(page->moreBtn()->isHidden());
    ASSERT_TRUE(world.runUntil([&] { return settled(*page); }));
    EXPECT_EQ(requestsTo("GET", activityPath()).size(), 2u);
    EXPECT_EQ(requestsTo("GET", commentsPath()).size(), 2u);
    EXPECT_EQ(requestsTo("GET", showsPath()).size(), 2u);

    // Holding the comments answer keeps that load in progress for as long as the test needs.
    // Waiting for the third comments request makes sure that it has reached the server before the
    // pull.
    server.route("GET", commentsPath(), held(commentPage(0)));
    page->refreshComment();
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("GET", commentsPath()).size() == 3; }));
    // At 150 points the pull is well past the limit, so the running comments load is what stops
    // it: no new activity request goes out and the indicator stays hidden.
    scroll->dragTo(CGPointMake(0, -150));
    world.loop().pump();
    EXPECT_EQ(requestsTo("GET", activityPath()).size(), 2u);
    EXPECT_TRUE(page->loadingView()->isHidden());
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return settled(*page); }));
}

}  // namespace
}  // namespace quelto
