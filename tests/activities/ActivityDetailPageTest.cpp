// The activity page's column by role and state, its skeleton, cover and texts, the refresh and
// its failures, the broadcasts it follows and its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVViewController.h"
#include "activities/ActivityPageFixture.h"
#include "activities/ActivityPicturesView.h"
#include "comments/QVComment.h"
#include "comments/QVCommentManager.h"
#include "discover/QVDiscoversManager.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishManager.h"
#include "services/Reachability.h"
#include "ui/ScreenOutline.h"
#include "ui/StretchyHeaderView.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using Section = ActivityDetailViewController::Section;
using testing::ActivityPageTest;
using testing::FakeResponse;

using ActivityDetailPageTest = ActivityPageTest;

// column() puts these four before the sections that depend on the role. An activity known only by
// its id has just the first two of them.
const std::vector<Section> kTop = {Section::StatusBar, Section::Cover, Section::Title, Section::Status};
const std::vector<Section> kComments = {Section::CommentHeader, Section::CommentPreview};

// Returns kTop, then middle, then kComments. The result is compared with shownSections() as a
// whole, so a missing, extra or misplaced section fails the case.
std::vector<Section> column(std::vector<Section> middle) {
    std::vector<Section> all = kTop;
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), kComments.begin(), kComments.end());
    return all;
}

// activity holds only the fields that differ from what activityJson() gives by default. The "full"
// case, for instance, sets joined_count to 30 and relies on the default limit of 30.
struct ColumnCase {
    const char* name;
    nlohmann::json activity;
    std::vector<Section> sections;
    bool enrolBar;
};

TEST_F(ActivityDetailPageTest, TheColumnFollowsTheRoleAndTheEnrolBarTheState) {
    // An hour ago, used as a deadline that has already passed.
    const auto past = wireTime(-1h);
    const std::vector<Section> visitor = column({Section::Description, Section::Shows, Section::FriendsJoined,
                                                 Section::Address, Section::Author});
    // A member gets the operation bar and the detail link where a visitor reads the description,
    // and the members with the QR code where a visitor sees friends. The case sets
    // recommend_friend as well, which shows that membership decides and not that flag.
    const std::vector<Section> member = column({Section::OperationBar, Section::SeeDetail, Section::Shows,
                                                Section::Members, Section::QRCode, Section::Address, Section::Author});
    // The author's column is the member's without the Author section.
    const std::vector<Section> author = column({Section::OperationBar, Section::SeeDetail, Section::Shows,
                                                Section::Members, Section::QRCode, Section::Address});
    // The enrol bar needs a visitor, a free place, an open deadline and an open status. A
    // max_count of 0 means no limit, so 12 joined against 0 still leaves the bar, while 30 joined
    // of 30 removes it. The four cases that close enrolment expect the same visitor column, since
    // only the bar reacts to them. Of two pictures the cover takes the first, and the second is
    // enough to bring the Pictures section.
    const std::vector<ColumnCase> cases = {
        {"a visitor, open", {{"recommend_friend", true}}, visitor, true},
        {"without friends shown", {{"recommend_friend", false}},
         column({Section::Description, Section::Shows, Section::Address, Section::Author}), true},
        {"without a limit", {{"recommend_friend", true}, {"max_count", 0}}, visitor, true},
        {"full", {{"recommend_friend", true}, {"joined_count", 30}}, visitor, false},
        {"enrolment over", {{"recommend_friend", true}, {"deadline", past}}, visitor, false},
        {"enrolment closed", {{"recommend_friend", true}, {"status", 1}}, visitor, false},
        {"cancelled", {{"recommend_friend", true}, {"status", 3}}, visitor, false},
        {"two pictures", {{"recommend_friend", true},
                          {"media_files", {{{"id", 1}, {"type", "0"}, {"url", server.baseURL() + "/1.jpg"}},
                                           {{"id", 2}, {"type", "0"}, {"url", server.baseURL() + "/2.jpg"}}}}},
         column({Section::Description, Section::Pictures, Section::Shows, Section::FriendsJoined, Section::Address,
                 Section::Author}),
         true},
        {"a member", {{"joined", true}, {"recommend_friend", true}}, member, false},
        {"the author", {{"joined", true}, {"author", person(kMe)}}, author, false},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = openActivity(activityJson(c.activity));
        EXPECT_EQ(page->shownSections(), c.sections);
        EXPECT_EQ(page->bottomOperationView() != nullptr, c.enrolBar);
        const CGSize content = page->scrollView()->contentSize();
        const UIView* lastSection = page->sectionView(Section::CommentPreview);
        // The content ends at the lower edge of the comment preview, with 54 pt more when the
        // enrol bar is there, so that the last section can scroll clear of it. A preview ending at
        // 900 gives 954 with the bar and 900 without.
        EXPECT_DOUBLE_EQ(content.height, CGRectGetMaxY(lastSection->frame()) + (c.enrolBar ? 54 : 0));
        // Each case takes its page off the shared stack, so the next one does not open on top of
        // it.
        screens.stack->popViewControllerAnimated(false);
    }
}

// Joining swaps the sides; the sections of the other side leave the screen.
TEST_F(ActivityDetailPageTest, AChangeOfMembershipSwapsTheSidesAtTheNextPass) {
    const auto page = openActivity(activityJson({{"recommend_friend", true}}));
    ASSERT_TRUE(page->sectionView(Section::Description));
    // The test keeps its own reference to the view. Once the side changes, sectionView() returns
    // null for it, and only this pointer can still tell whether the view has left its superview.
    const std::shared_ptr<UIView> description = page->sectionView(Section::Description)->shared_from_this();
    ASSERT_TRUE(description->superview());
    // Setting the flag stands in for an enrolment: no request is made, and updateUI() has to
    // derive the new column from the atom alone.
    page->atom()->joined.set(true);
    page->updateUI();
    world.loop().pump();
    EXPECT_FALSE(description->superview());
    EXPECT_FALSE(page->sectionView(Section::Description));
    EXPECT_TRUE(page->isSectionShown(Section::OperationBar));
    EXPECT_FALSE(page->bottomOperationView());
    // The way back must undo everything: the member's section and its Invite button are gone, not
    // just hidden, and the description and the enrol bar are there again.
    page->atom()->joined.set(false);
    page->updateUI();
    EXPECT_FALSE(page->sectionView(Section::OperationBar));
    EXPECT_FALSE(page->operationButton(ActivityDetailViewController::Operation::Invite));
    EXPECT_TRUE(page->isSectionShown(Section::Description));
    EXPECT_TRUE(page->bottomOperationView());
}

// Known by its id alone and without a network, the page shows the white strip and the default
// cover, and each of its three loads says there is no network.
TEST_F(ActivityDetailPageTest, AnIncompleteActivityShowsOnlyTheCoverUntilItsAnswer) {
    // The status is set before the page exists, because the page starts its loads as soon as it is
    // shown.
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    auto page = std::make_shared<ActivityDetailViewController>();
    page->setAtom(knownByID());
    screens.stack->pushViewController(page, false);
    world.loop().pump();
    EXPECT_EQ(page->shownSections(), (std::vector<Section>{Section::StatusBar, Section::Cover}));
    // One point more than the frame keeps the view scrollable although nothing stands below the
    // cover.
    EXPECT_EQ(page->scrollView()->contentSize().height, page->scrollView()->frame().size.height + 1);
    // A count the atom does not have reads as 0, and without a known limit no "/limit" follows it.
    EXPECT_EQ(page->activityJoinedLable()->text(), "PUBLIC_ATOM_ACTIVITY_MEMBERS_JOINED0");
    EXPECT_EQ(page->expandHeaderView()->backgroundView()->image()->name(),
              GlobalData::sharedInstance().getActivityDefaultImg(kActivityID));
    EXPECT_EQ(toasts(), std::vector<std::string>(3, "ALERT_NO_NETWORK"));
    // The loads are refused before anything is sent, so the server has seen no request at all.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(page->loadingView()->isHidden());

    // The network returns and the answer is routed before the refresh is called, so that this one
    // call has all it needs to succeed.
    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    routeActivity(activityJson());
    page->updatePubishAtom();
    // Author is not in the incomplete column, so its appearance shows that the answer has reached
    // the atom and the layout.
    ASSERT_TRUE(world.runUntil([&] { return page->isSectionShown(Section::Author); }));
    EXPECT_EQ(page->activityTitleLable()->text(), "西湖环湖徒步");
}

// listed is the number of image views in the Pictures section. Three pictures leave two for the
// list, and a single one leaves none because the cover already shows it.
struct CoverCase {
    int pictures;
    bool coverTaps;
    std::size_t listed;
};

TEST_F(ActivityDetailPageTest, TheCoverShowsTheFirstPictureAndTheListTheOthers) {
    // The three counts are the edges: no picture gives the default cover, which ignores taps, one
    // fills the cover alone, and three fill the cover and the list.
    for (const CoverCase& c : {CoverCase{0, false, 0}, CoverCase{1, true, 0}, CoverCase{3, true, 2}}) {
        SCOPED_TRACE(c.pictures);
        nlohmann::json pictures = nlohmann::json::array();
        for (int n = 0; n < c.pictures; ++n) {
            // Picture n gets the id 90 + n, so the ids collected below tell which picture was
            // opened.
            pictures.push_back({{"id", 90 + n}, {"type", "0"}, {"url", server.baseURL() + "/p" + std::to_string(n) + ".jpg"}});
        }
        const auto page = openActivity(activityJson({{"media_files", pictures}}));
        StretchyHeaderView* cover = page->expandHeaderView();
        EXPECT_EQ(cover->isUserInteractionEnabled(), c.coverTaps);
        UIView* list = page->sectionView(Section::Pictures);
        // Without further pictures there is no section, and a null list counts as 0 image views.
        EXPECT_EQ(list ? list->findViewsOfType<UIImageView>().size() : 0u, c.listed);
        if (c.pictures == 0) {
            EXPECT_EQ(cover->backgroundView()->image()->name(),
                      GlobalData::sharedInstance().getActivityDefaultImg(kActivityID));
        } else {
            EXPECT_EQ(cover->backgroundView()->imageURL(), pictures[0]["url"].get<std::string>());
        }
        // A tap opens the browser at the picture its tag names: the cover the first.
        std::vector<std::int64_t> browsed;
        // The browser is opened by a broadcast, so the test listens for it instead of looking for
        // a new screen. The handler writes to browsed by reference, and browsed is declared before
        // the token and therefore outlives it.
        const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
            QVViewController::kImageBrowerAction, [&](const Notification& note) {
                if (const auto* shown = note.objectAs<QVViewController::PostPictureObject>()) {
                    // A picture without an id is recorded as -1, which matches no expected id and
                    // so fails the comparison.
                    browsed.push_back(shown->first->id.value_or(-1));
                }
            });
        if (c.pictures > 0) {
            // The cast is to a reference: if the first recognizer were of another kind, it would
            // throw and fail the test here.
            dynamic_cast<UITapGestureRecognizer&>(*cover->gestureRecognizers().front()).tap();
        }
        if (list) {
            // Tags count over all pictures from kFirstTag, including the one on the cover.
            // kFirstTag + 2 is therefore the third picture, with the id 92, although it stands
            // second in the list.
            UIView* second = list->viewWithTag(ActivityPicturesView::kFirstTag + 2);
            ASSERT_TRUE(second);
            dynamic_cast<UITapGestureRecognizer&>(*second->gestureRecognizers().front()).tap();
        }
        // With three pictures the valid tags run from kFirstTag to kFirstTag + 2, so kFirstTag + 3
        // must open nothing. With none, kFirstTag itself is already too far.
        ActivityPicturesView::browse(page->atom(), ActivityPicturesView::kFirstTag + c.pictures);  // beyond the last
        // Three pictures give 90 and 92, one gives 90, and none gives an empty list. The call with
        // the tag beyond the last must add nothing to it.
        std::vector<std::int64_t> expected;
        if (c.pictures > 0) {
            expected.push_back(90);
        }
        if (list) {
            expected.push_back(92);
        }
        EXPECT_EQ(browsed, expected);
        screens.stack->popViewControllerAnimated(false);
    }
}

// The spaces are part of what is compared. The row puts one between the key and the count, the
// status label does not, and a limit is followed by two. Without a limit the status label ends
// right after the count, while the row keeps its two trailing spaces.
TEST_F(ActivityDetailPageTest, TheCountsReadAgainstTheLimitOrWithoutOne) {
    const auto limited = openActivity(activityJson({{"joined", true}}));
    EXPECT_EQ(limited->activityJoinedLable()->text(), "PUBLIC_ATOM_ACTIVITY_MEMBERS_JOINED12/30  ");
    EXPECT_EQ(limited->peopleRowLable(Section::Members)->text(), "PUBLIC_ATOM_ACTIVITY_MEMBERS_JOINED 12/30  ");
    screens.stack->popViewControllerAnimated(false);
    const auto open = openActivity(activityJson({{"joined", true}, {"max_count", 0}}));
    EXPECT_EQ(open->activityJoinedLable()->text(), "PUBLIC_ATOM_ACTIVITY_MEMBERS_JOINED12");
    EXPECT_EQ(open->peopleRowLable(Section::Members)->text(), "PUBLIC_ATOM_ACTIVITY_MEMBERS_JOINED 12  ");
}

// The friends' avatars stand right-aligned, 8 pt apart, the first friend leftmost; of a long
// list only the first friends, as many as the row holds, get an avatar.
TEST_F(ActivityDetailPageTest, TheFriendsWhoJoinedStandRightAligned) {
    // Three friends are fewer than the row holds, and 2000 are far more, so the second run checks
    // that the row is cut to its width.
    for (const int listed : {3, 2000}) {
        SCOPED_TRACE(listed);
        nlohmann::json friends = nlohmann::json::array();
        for (int n = 0; n < listed; ++n) {
            nlohmann::json user = person(20000 + n);
            if (n == 0) {
                user["role"] = 1;  // an official account: its avatar wears the badge
            }
            friends.push_back({{"id", 500 + n}, {"friend", user}});
        }
        const auto page = openActivity(
            activityJson({{"recommend_friend", true}, {"friends_joined_count", listed}, {"friends_joined", friends}}));
        EXPECT_EQ(page->peopleRowLable(Section::FriendsJoined)->text(), "PUBLIC_ATOM_ACTIVITY_FRIEND_JOINED");
        QVBaseView* container = page->peopleRowContainer(Section::FriendsJoined);
        const double width = container->frame().size.width;
        // Each avatar takes 44 pt, 36 for itself and 8 for the gap, and the cast drops a part that
        // does not fit. In a row 300 pt wide, 300 / 44 gives 6 avatars, the first at 300 - 6 * 44
        // = 36 and the last at 256.
        const std::size_t shown = std::min(static_cast<std::size_t>(listed), static_cast<std::size_t>(width / 44));
        // This must stop the test on a mismatch, because the loop below indexes the subviews up to
        // shown.
        ASSERT_EQ(container->subviews().size(), shown);
        for (std::size_t k = 0; k < shown; ++k) {
            EXPECT_DOUBLE_EQ(container->subviews()[k]->frame().origin.x, width - static_cast<double>(shown - k) * 44);
            EXPECT_DOUBLE_EQ(container->subviews()[k]->frame().origin.y, 12);
        }
        const auto* first = dynamic_cast<QVAvatarView*>(container->subviews()[0].get());
        ASSERT_NE(first, nullptr);
        // Only friend 0 was given the official role, so a badge on subview 0 proves that the order
        // was kept and that the cut drops the end of the list, not its start.
        EXPECT_NE(first->authenticateImageView, nullptr) << "the first friend listed stands leftmost";
        screens.stack->popViewControllerAnimated(false);
    }
}

TEST_F(ActivityDetailPageTest, TheTimesAndTheMapButtonMoveWithTheAddress) {
    auto activity = activityJson({{"loc_longitude", 120.15}, {"loc_latitude", 30.25}});
    const auto page = openActivity(activity);
    // Both positions are noted with the short address, to be compared after the long one has
    // pushed the views down.
    const double shortStart = page->activityStartTimeLable()->frame().origin.y;
    const double shortButton = page->activityLocationBtn()->frame().origin.y;
    EXPECT_TRUE(page->activityLocationBtn()->isEnabled());
    // The text is long enough to wrap. It mixes an unbroken run of 60 letters with Chinese, so
    // both kinds of text have to be measured.
    page->atom()->address = std::string(60, 'x') + " 杭州市西湖区断桥边的一条很长很长很长的小路上";
    // Only the latitude is taken away. One missing coordinate is enough to disable the map button.
    page->atom()->loc_latitude.reset();
    page->updateUI();
    const double lines = page->activityAddressLable()->frame().size.height;
    EXPECT_GT(lines, 30.0);
    // The start time follows the measured height of the address with 13 pt added: a label 54 pt
    // high puts it at 67.
    EXPECT_DOUBLE_EQ(page->activityStartTimeLable()->frame().origin.y, lines + 13);
    EXPECT_GT(page->activityStartTimeLable()->frame().origin.y, shortStart);
    EXPECT_GT(page->activityLocationBtn()->frame().origin.y, shortButton);
    EXPECT_FALSE(page->activityLocationBtn()->isEnabled());
}

// Builds an answer that is not JSON, for the case in which the page cannot read an envelope at
// all.
FakeResponse plainAnswer(int status, std::string body) {
    FakeResponse answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.contentType = "text/plain";
    return answer;
}

// An empty toasts means that the failure must stay silent. leaves says whether the page is off the
// top of the stack a little over two seconds later.
struct RefreshFailure {
    FakeResponse answer;
    std::vector<std::string> toasts;
    bool leaves;
};

TEST_F(ActivityDetailPageTest, ARefusedRefreshSaysWhyAndAGoneActivityLeaves) {
    // Only the 404 makes the page leave. Code 1000003 arrives with status 200 and shows nothing,
    // while a 500 and an unreadable 502 share the general message.
    const std::vector<RefreshFailure> cases = {
        {FakeResponse::json(envelope(404), 404), {"PUBLIC_NO_EXIST"}, true},
        {FakeResponse::json(envelope(1000003), 200), {}, false},
        {FakeResponse::json(envelope(500), 500), {"PUBLIC_GET_DETAIL_FAIL"}, false},
        // No readable answer at all still ends the refresh.
        {plainAnswer(502, "bad gateway"), {"PUBLIC_GET_DETAIL_FAIL"}, false},
    };
    for (const RefreshFailure& c : cases) {
        SCOPED_TRACE(c.answer.body);
        routeActivity(activityJson());
        auto page = open(post(activityJson()));
        // The failing route replaces the good one only after the page is open, so the failure
        // meets a page that already has its whole activity.
        server.route("GET", activityPath(), c.answer);
        page->updatePubishAtom();
        // The loading view must be up at once. Otherwise the wait on the next line could end
        // before the refresh had begun.
        EXPECT_FALSE(page->loadingView()->isHidden());
        ASSERT_TRUE(world.runUntil([&] { return page->loadingView()->isHidden(); }));
        world.loop().pump();
        EXPECT_EQ(toasts(), c.toasts);
        // The page leaves two seconds after the 404, and 2100 ms steps just past that. The clock
        // is moved by hand, so no real time goes by.
        world.clock().advance(2100ms);
        world.loop().pump();
        EXPECT_EQ(top() != page.get(), c.leaves);
        // After the 404 the page has already gone, and another pop would aim at the screen below
        // it.
        if (top() == page.get()) {
            screens.stack->popViewControllerAnimated(false);
        }
        world.clock().advance(3s);  // the toasts go
        world.loop().pump();
    }
}

// Two seconds after a 404 only this page leaves: a screen pushed over it meanwhile stays, and a
// page the user already left takes nothing with it.
TEST_F(ActivityDetailPageTest, TheLeaveAfterAGoneActivityTakesOnlyThisPage) {
    routeActivity(activityJson());
    auto page = open(post(activityJson()));
    server.route("GET", activityPath(), FakeResponse::json(envelope(404), 404));
    page->updatePubishAtom();
    ASSERT_TRUE(world.runUntil([&] { return page->loadingView()->isHidden(); }));
    auto over = std::make_shared<UIViewController>();
    screens.stack->pushViewController(over, false);
    world.clock().advance(2100ms);
    world.loop().pump();
    // Two screens remain, the one below the page and the one pushed over it: the page has been
    // taken out from the middle of the stack.
    ASSERT_EQ(screens.stack->viewControllers().size(), 2u);
    EXPECT_EQ(top(), over.get());

    auto other = open(post(activityJson()));
    server.route("GET", activityPath(), FakeResponse::json(envelope(404), 404));
    other->updatePubishAtom();
    ASSERT_TRUE(world.runUntil([&] { return other->loadingView()->isHidden(); }));
    // The user leaves before the two seconds are over. other still holds the page, so it is alive
    // when the delay ends, and it must notice by itself that it is no longer on the stack instead
    // of popping the screen now on top.
    screens.stack->popViewControllerAnimated(false);
    world.clock().advance(2100ms);
    world.loop().pump();
    EXPECT_EQ(top(), over.get());
}

// Ids past 32 bits reach the paths whole.
TEST_F(ActivityDetailPageTest, EveryRequestNamesTheWholeId) {
    // Opening sends each of the three loads exactly once, and the two lists ask for a first page
    // of 8 with no other parameter.
    openActivity(activityJson());
    EXPECT_EQ(requestsTo("GET", activityPath()).size(), 1u);
    ASSERT_EQ(requestsTo("GET", commentsPath()).size(), 1u);
    EXPECT_EQ(requestsTo("GET", commentsPath()).front().query, "page_size=8");
    ASSERT_EQ(requestsTo("GET", showsPath()).size(), 1u);
    EXPECT_EQ(requestsTo("GET", showsPath()).front().query, "page_size=8");
}

TEST_F(ActivityDetailPageTest, OnlyCommentsAndShowsOfThisActivityReloadThem) {
    const auto page = openActivity(activityJson());
    const auto comment = [](std::int64_t postID) {
        auto made = std::make_shared<QVComment>();
        made->object_id = postID;
        return made;
    };
    // A show belongs to an activity through its parent. The parent's type is right in every show
    // made here, so only the id can make the page ignore one.
    const auto show = [](std::int64_t parentID) {
        auto made = std::make_shared<QVPublishAtom>();
        made->parent = std::make_shared<QVPublishAtom>();
        made->parent->id = parentID;
        made->parent->type = QVPublishAtom::kTypeActivity;
        return made;
    };
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(QVCommentManager::kCommentSucceedMessage, comment(kActivityID + 1));
    // Taking away 2^32 leaves the lower 32 bits of the id unchanged. A comparison cut to 32 bits
    // would take this parent for the page's activity and reload.
    center.post(QVPublishManager::kPostSucceed, show(kActivityID - (std::int64_t{1} << 32)));
    center.post(QVDiscoversManager::kPublishAtomDeleteNotification, show(7));
    world.loop().pump();
    // The single request to each path is the one made on opening, so none of the three broadcasts
    // has caused a reload.
    EXPECT_EQ(requestsTo("GET", commentsPath()).size(), 1u);
    EXPECT_EQ(requestsTo("GET", showsPath()).size(), 1u);

    center.post(QVCommentManager::kCommentSucceedMessage, comment(kActivityID));
    center.post(QVPublishManager::kPostSucceed, show(kActivityID));
    // settled() alone could already hold before the reloads start, so the wait also asks for the
    // second request for the shows.
    ASSERT_TRUE(world.runUntil([&] { return settled(*page) && requestsTo("GET", showsPath()).size() == 2; }));
    EXPECT_EQ(requestsTo("GET", commentsPath()).size(), 2u);
}

// The like count heard on another thread redraws the status row on the main thread.
TEST_F(ActivityDetailPageTest, TheLikeCountRedrawsTheStatusRow) {
    const auto page = openActivity(activityJson());
    const std::string before = page->activityLikeLable()->text();
    // The thread is joined at once, so the count is already set when the wait begins. What remains
    // is the redraw, which needs the main loop to run.
    std::thread([atom = page->atom()] { atom->like_count.set(9); }).join();
    ASSERT_TRUE(world.runUntil([&] { return page->activityLikeLable()->text() != before; }));
    EXPECT_NE(page->activityLikeLable()->text().find("9"), std::string::npos);
}

// The status row's like reads as the feed's like button: what it counts, and whether you liked it.
TEST_F(ActivityDetailPageTest, TheLikeSaysWhatItCountsAndWhetherYouLikedIt) {
    const auto page = openActivity(activityJson());
    // Cuts the like button's line out of the screen's outline. If there is no such button, it
    // returns the whole outline, so that a failed comparison prints what was on the screen.
    const auto likeLine = [&] {
        const std::string outline = ScreenOutline::of(*screens.window).text();
        const std::size_t at = outline.find("button \"" + NSLocalizedString("ACCESSIBILITY_LIKE") + " ");
        return at == std::string::npos ? outline : outline.substr(at, outline.find('\n', at) - at);
    };
    const std::string like = "button \"" + NSLocalizedString("ACCESSIBILITY_LIKE") + " ";
    EXPECT_EQ(likeLine(), like + std::to_string(page->atom()->like_count.get().value_or(0)) + "\" not ticked");
    // Both values change before the wait, which ends only when the line shows the new count and
    // the tick together.
    page->atom()->has_me.set(true);
    page->atom()->like_count.set(9);
    ASSERT_TRUE(world.runUntil([&] { return likeLine() == like + "9\" ticked"; })) << likeLine();
}

// Leaving by the edge swipe or by the stack ends the page with its timer and observations:
// nothing it scheduled runs afterwards.
TEST_F(ActivityDetailPageTest, ThePageGoesWithItsTimerAndObservations) {
    routeActivity(activityJson(), commentPage(0), showsPage(nlohmann::json::array({{{"id", 1}, {"type", 2}, {"text_content", "秀"}}})));
    // The weak pointer tells whether the page is gone without keeping it alive. The activity is
    // held separately and outlives the page, so that it can still be changed afterwards.
    std::weak_ptr<ActivityDetailViewController> weak;
    std::shared_ptr<QVPublishAtom> activity = post(activityJson());
    {
        auto page = open(activity);
        weak = page;
        // The test needs a running timer, since without one the end of the page would say nothing
        // about stopping it.
        ASSERT_TRUE(page->showTimer());
        screens.stack->popViewControllerAnimated(false);
    }
    // The strong pointer of the inner block is gone by now. The loop runs twice before the check,
    // so that work queued by the pop can finish and let go of the page.
    world.loop().pump();
    world.loop().pump();
    EXPECT_TRUE(weak.expired());
    // The count, the broadcast and ten seconds on the clock each give a leftover observer or timer
    // a chance to run after the page has ended.
    activity->like_count.set(40);
    NotificationCenter::defaultCenter().post(QVCommentManager::kCommentSucceedMessage, std::make_shared<QVComment>());
    world.clock().advance(10s);
    world.loop().pump();
    EXPECT_EQ(requestsTo("GET", commentsPath()).size(), 1u);
}

}  // namespace
}  // namespace quelto
