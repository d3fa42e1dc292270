// The members of an activity page by page, their rows and where they lead; the page of the whole
// description; and the popup's texts by kind.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVLinkActions.h"
#include "activities/ActivityAuthorView.h"
#include "activities/ActivityDescriptionView.h"
#include "activities/ActivityDetailForAuthorViewController.h"
#include "activities/ActivityPageFixture.h"
#include "activities/ActivityPicturesView.h"
#include "activities/ActivityShareGuideViewController.h"
#include "activities/MembersCell.h"
#include "activities/MembersInActivityViewController.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "profile/FriendsHomePageViewController.h"
#include "ui/AttributedLabel.h"
#include "ui/LoadMoreView.h"
#include "ui/PullToRefreshView.h"
#include "ui/ScreenOutline.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIMenuController.h"
#include "ui/UIPasteboard.h"
#include "ui/UIScreen.h"
#include "ui/UIScrollView.h"
#include "ui/UITableView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::ActivityPageTest;
using testing::FakeResponse;

// Drives the member list, the whole-description page and the success popup against a fake server
// and a stepped run loop. The member tests build their replies with memberPage, route them before
// openMembers pushes the page and waits for its first load, and then read the visible cells
// through row. The description tests push a page for an activity made from JSON and check frames,
// the outline, the copy menu and the way to the author. The last test presents the popup once for
// each kind. Routes and friend records have to stand before a page is pushed, as the first load
// takes them up.
class MembersAndDescriptionTest : public ActivityPageTest {
protected:
    static std::string membersPath() { return "/activity/" + id() + "/member/"; }

    // Members `first` on, `count` of them, with `next` when given.
    static std::string memberPage(int first, int count, const std::string& next = "") {
        // Row n gets membership id n, user id 30000 + n and telephone "1390000" followed by 1000 +
        // n, so n = 2 is user 30002 with 13900001002. Tests work back from these numbers to tell
        // which row they touched.
        nlohmann::json data = nlohmann::json::array();
        for (int n = first; n < first + count; ++n) {
            nlohmann::json user = person(30000 + n);
            user["phone_account"] = "1390000" + std::to_string(1000 + n);
            data.push_back({{"id", n}, {"status", 1}, {"activity", kActivityID}, {"member", user},
                            {"create_time", wireTime(-std::chrono::hours(1))}});
        }
        // The totals stay at 2 pages and 20 members whatever `count` is; only `next` changes with
        // the page asked for. Without it the key is absent rather than empty, which is how a last
        // page looks.
        nlohmann::json page = {{"total_page", 2}};
        if (!next.empty()) {
            page["next"] = next;
        }
        return nlohmann::json{{"meta", {{"code", 200}}}, {"count", 20}, {"page", page}, {"data", data}}.dump();
    }

    // Goes through the page's own push, then takes the page back from the end of the stack. It
    // returns once the first load has set the update time and the refresh view has come to rest,
    // so callers can read rows at once.
    std::shared_ptr<MembersInActivityViewController> openMembers(const std::shared_ptr<QVPublishAtom>& activity) {
        MembersInActivityViewController::push(screens.stack.get(), activity);
        auto page = std::dynamic_pointer_cast<MembersInActivityViewController>(screens.stack->viewControllers().back());
        EXPECT_TRUE(world.runUntil([&] { return page->lastestUpdateTime && !page->pullToRefreshView()->isAnimating(); }));
        return page;
    }

    // Null when the table gives no cell for the index or the cell is of another type. The pointer
    // belongs to the table, so it is good only while the page and its cell live.
    static MembersCell* row(MembersInActivityViewController& page, std::size_t index) {
        return dynamic_cast<MembersCell*>(page.getTableView()->cellForRowAtIndexPath(NSIndexPath{0, index}));
    }
};

// Sixteen at a time: load-more follows `next` and stops on the last page; a pull replaces the rows.
TEST_F(MembersAndDescriptionTest, MembersComePageByPage) {
    // The link has to be on the server's own base URL to be followed; the test after this one
    // gives a link to another host.
    const std::string next = server.baseURL() + membersPath() + "?page_size=16&page=2";
    server.route("GET", membersPath() + "?page_size=16", FakeResponse::json(memberPage(1, 16, next)));
    server.route("GET", membersPath() + "?page_size=16&page=2", FakeResponse::json(memberPage(17, 4)));
    const auto page = openMembers(post(activityJson()));
    EXPECT_EQ(page->atomArray->count(), 16u);
    // Sixteen rows came with a `next`, so there is more to load.
    EXPECT_TRUE(page->loadMoreView()->isEnabled());
    EXPECT_EQ(page->getTableView()->backgroundColor(), std::optional(UIColor::whiteColor()));
    page->sendGetNextPageDataCommand();
    // 16 rows of the first page and 4 of the second, appended, make 20.
    ASSERT_TRUE(world.runUntil([&] { return page->atomArray->count() == 20; }));
    EXPECT_FALSE(page->loadMoreView()->isEnabled());
    page->pullToRefreshView()->triggerRefresh();
    // The count has to fall from 20 back to 16: rows added to the old ones would give 36. The wait
    // also covers the refresh view, as the pull is over only when it rests.
    ASSERT_TRUE(world.runUntil([&] { return page->atomArray->count() == 16 && !page->pullToRefreshView()->isAnimating(); }));
    // The first row is membership 1 again, the start of page one.
    EXPECT_EQ(page->atomArray->objectAtIndex(0)->id, 1);
}

// A next page off the API's origin ends the list: the token does not go there.
TEST_F(MembersAndDescriptionTest, ANextPageElsewhereEndsTheList) {
    server.route("GET", membersPath(), FakeResponse::json(memberPage(1, 16, "https://elsewhere.example/page2")));
    const auto page = openMembers(post(activityJson()));
    // The reply does carry a `next`, so it is the link's host and not its absence that turns
    // load-more off.
    EXPECT_FALSE(page->loadMoreView()->isEnabled());
    page->sendGetNextPageDataCommand();
    // Asks for the next page all the same and lets queued work run, so that a request to this
    // server would show in the count.
    world.loop().pump();
    EXPECT_EQ(server.requestCount(), 1u);
}

// With no rows the table keeps the 242 grey; the paging test sees it white once rows have come.
TEST_F(MembersAndDescriptionTest, AnEmptyListStaysGrey) {
    server.route("GET", membersPath(), FakeResponse::json(memberPage(1, 0)));
    const auto page = openMembers(post(activityJson()));
    EXPECT_EQ(page->getTableView()->numberOfRowsInSection(0), 0u);
    EXPECT_EQ(page->getTableView()->backgroundColor(), std::optional(UIColor::fromRGB(242, 242, 242)));
}

// The author may call every member, themselves included; nobody else sees the button.
TEST_F(MembersAndDescriptionTest, TheAuthorCallsMembersFromTheirRows) {
    server.route("GET", membersPath(), FakeResponse::json(memberPage(1, 3)));
    std::vector<std::string> calls;
    // The observer writes to `calls` by reference, so the vector is declared before the token and
    // outlives it.
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        QVLinkActions::kMakeCallMessage, [&](const Notification& note) { calls.push_back(*note.objectAs<std::string>()); });
    // The signed-in user is made the author here; the page opened further down keeps the fixture's
    // own author and shows no call button.
    const auto mine = openMembers(post(activityJson({{"author", person(kMe)}})));
    for (std::size_t index = 0; index < 3; ++index) {
        ASSERT_TRUE(row(*mine, index)->callBtn());
    }
    row(*mine, 1)->callBtn()->tap();
    // Index 1 holds n = 2, so the number is 1390000 followed by 1002. Comparing the whole vector
    // also proves that one tap posts one message.
    EXPECT_EQ(calls, std::vector<std::string>{"13900001002"});
    EXPECT_EQ(row(*mine, 1)->nicknameLable()->text(), "陈杰");
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // time after it open.
    EXPECT_EQ(row(*mine, 1)->timeLable()->text().rfind("MEMBERS_IN_ACTIVITY_JOINT_TIME ", 0), 0u);
    screens.stack->popViewControllerAnimated(false);
    const auto theirs = openMembers(post(activityJson()));
    EXPECT_FALSE(row(*theirs, 0)->callBtn());

    theirs->getTableView()->tapRowAtIndexPath(NSIndexPath{0, 2});
    auto* home = dynamic_cast<FriendsHomePageViewController*>(top());
    ASSERT_TRUE(home);
    // Index 2 is n = 3, hence user 30003. The row leads to that member's home page also for
    // someone who is not the author.
    EXPECT_EQ(home->user()->id, 30003);
    EXPECT_TRUE(home->canOperation());
}

// A friend's alias stands for the name, and a new alias heard on another thread reaches the row.
TEST_F(MembersAndDescriptionTest, ARowFollowsTheFriendsAlias) {
    server.route("GET", membersPath(), FakeResponse::json(memberPage(1, 1)));
    auto record = std::make_shared<QVFriend>();
    record->friend_info = std::make_shared<QVUser>();
    // The same id as the list's only member, 30000 + 1; that is what ties the friend record to the
    // row.
    record->friend_info->id = 30001;
    record->alias = "老陈";
    // The record goes in before the page opens, so the alias is there when the row is first
    // filled.
    QVContactsManager::sharedInstance().insertFriend(record);
    const auto page = openMembers(post(activityJson()));
    MembersCell* cell = row(*page, 0);
    EXPECT_EQ(cell->nicknameLable()->text(), "老陈");
    auto renamed = std::make_shared<QVFriend>();
    // Shares the user of the first record, so the copy changes the alias and leaves the person the
    // same.
    renamed->friend_info = record->friend_info;
    renamed->alias = "陈哥";
    // Joined at once, so the captured references stay valid and the copy is complete before the
    // wait begins. The label is then awaited by running the loop, on the same cell and without a
    // reload from the test.
    std::thread([&] { record->copyFriend(*renamed); }).join();
    ASSERT_TRUE(world.runUntil([&] { return cell->nicknameLable()->text() == "陈哥"; }));
}

// Three pictures on a 320 pt screen: 304 by 171 each, at 8, 195 and 382 in a section 561 high;
// without pictures the author section stands 12 pt under the text.
TEST_F(MembersAndDescriptionTest, TheDescriptionPageStacksTextPicturesAndAuthor) {
    // The screen is narrowed before a stack of its own is built; the fixture's `screens` was made
    // earlier, at the former size.
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320, 568));
    testing::ScreenStack narrow{std::make_shared<UIViewController>()};
    nlohmann::json pictures = nlohmann::json::array();
    for (int n = 0; n < 3; ++n) {
        pictures.push_back({{"id", 60 + n}, {"type", "0"}, {"url", server.baseURL() + "/d" + std::to_string(n) + ".jpg"}});
    }
    const auto activity = post(activityJson({{"media_files", pictures}, {"phone_no", ""}}));
    ActivityDetailForAuthorViewController::push(narrow.stack.get(), activity);
    auto* page = dynamic_cast<ActivityDetailForAuthorViewController*>(narrow.stack->topViewController());
    ASSERT_TRUE(page);
    ActivityPicturesView* list = page->imageDescriptionView();
    ASSERT_TRUE(list);
    // 304 is 320 less 8 at each side, and 171 is 304 × 9 / 16. Pictures stand 16 apart, so the
    // tops go up by 187, and the height is 8 + 3 × 171 + 2 × 16 + 8 = 561.
    EXPECT_DOUBLE_EQ(list->frame().size.height, 561);
    const double tops[] = {8, 195, 382};
    for (int n = 0; n < 3; ++n) {
        // Pictures are found by tag, counted up from kFirstTag in the order of the activity's
        // media files.
        UIView* picture = list->viewWithTag(ActivityPicturesView::kFirstTag + n);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->frame(), CGRectMake(8, tops[n], 304, 171));
    }
    EXPECT_DOUBLE_EQ(page->authorView()->frame().origin.y, CGRectGetMaxY(list->frame()) + 12);
    // An empty `phone_no` hides the call button; the second activity has a number and shows it.
    EXPECT_TRUE(page->authorView()->callBtn()->isHidden());

    auto bare = post(activityJson({{"phone_no", "13900001111"}}));
    ActivityDetailForAuthorViewController::push(narrow.stack.get(), bare);
    auto* plain = dynamic_cast<ActivityDetailForAuthorViewController*>(narrow.stack->topViewController());
    // Without pictures there is no picture section at all, not one of zero height, so the author
    // section is measured from the text instead.
    EXPECT_FALSE(plain->imageDescriptionView());
    EXPECT_DOUBLE_EQ(plain->authorView()->frame().origin.y, CGRectGetMaxY(plain->descriptionView()->frame()) + 12);
    EXPECT_FALSE(plain->authorView()->callBtn()->isHidden());
    EXPECT_EQ(plain->authorView()->nameLable()->text(), "陈杰");
    // The telephone goes by what it does, not by the organiser's name beside it.
    const std::string listed = ScreenOutline::of(*narrow.window).text();
    EXPECT_NE(listed.find("  button \"" + NSLocalizedString("GLOBAL_CALL") + "陈杰\""), std::string::npos) << listed;
    // The opening quote is part of the pattern: a button labelled with the name alone would match,
    // while one that has the call text before the name does not.
    EXPECT_EQ(listed.find("  button \"陈杰\""), std::string::npos) << listed;
}

// A long press offers to copy the text; scrolling puts the menu away.
TEST_F(MembersAndDescriptionTest, TheDescriptionOffersToCopyItsText) {
    ActivityDetailForAuthorViewController::push(screens.stack.get(), post(activityJson()));
    auto* page = dynamic_cast<ActivityDetailForAuthorViewController*>(top());
    AttributedLabel* text = page->descriptionView()->descriptionLable();
    // Calls the label's delegate method directly, so no press has to be timed.
    page->descriptionView()->attributedLabelDidLongPressAtPoint(text, CGPointMake(4, 4));
    UIMenuController& menu = UIMenuController::sharedMenuController();
    ASSERT_TRUE(menu.isMenuVisible());
    EXPECT_TRUE(menu.pressItem("CHAT_POP_MENU_COPY"));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "沿湖走一圈，约 12 公里。");
    page->descriptionView()->attributedLabelDidLongPressAtPoint(text, CGPointMake(4, 4));
    // Moves the content by 10 pt while the menu of the second press is up.
    page->scrollView()->setContentOffset(CGPointMake(0, 10));
    EXPECT_FALSE(menu.isMenuVisible());
}

// The author's page: back to the open one, or to the "me" tab for one's own activity.
TEST_F(MembersAndDescriptionTest, TheAuthorIsLookedForOnTheStackFirst) {
    auto organiser = std::make_shared<QVUser>();
    // Only the id is set, so finding the open page by this user needs nothing but the id.
    organiser->id = kOrganiser;
    auto home = std::make_shared<FriendsHomePageViewController>(organiser);
    screens.stack->pushViewController(home, false);
    ActivityDetailForAuthorViewController::push(screens.stack.get(), post(activityJson()));
    auto* page = dynamic_cast<ActivityDetailForAuthorViewController*>(top());
    // The reference cast throws if the first recognizer is not a tap, so a change in their order
    // fails here and not silently.
    dynamic_cast<UITapGestureRecognizer&>(*page->authorView()->gestureRecognizers().front()).tap();
    world.loop().pump();
    // The very page pushed at the start is on top again; a second page for the same user would be
    // another object.
    EXPECT_EQ(top(), home.get());
    EXPECT_EQ(ActivityDetailForAuthorViewController::findAuthorPushTarget(screens.stack.get(), *organiser), home.get());

    auto stranger = std::make_shared<QVUser>();
    stranger->id = 40404;
    // An author with no page on the stack gives null, not some other page.
    EXPECT_EQ(ActivityDetailForAuthorViewController::findAuthorPushTarget(screens.stack.get(), *stranger), nullptr);
}

// One kind of popup with the string keys expected for its heading and its detail line.
struct GuideKindCase {
    std::uint64_t kind;
    std::string tip;
    std::string detail;
};

// Kind 0 speaks of a published activity and kind 1 of a joined one. Kind 5 has no texts of its
// own, so its labels are expected empty, and its activity is given an empty title as well.
TEST_F(MembersAndDescriptionTest, ThePopupSaysWhatHappenedByKind) {
    for (const GuideKindCase& c : {GuideKindCase{0, "PUBLISH_ACTIVITY_SUCCEED_TIP", "PUBLISH_ACTIVITY_SUCCEED_DETAIL_TIP"},
                                   GuideKindCase{1, "ENROLL_ACTIVITY_SUCCEED_TIP", "ENROLL_ACTIVITY_SUCCEED_DETAIL_TIP"},
                                   GuideKindCase{5, "", ""}}) {
        SCOPED_TRACE(c.kind);
        auto popup = std::make_shared<ActivityShareGuideViewController>();
        popup->setAtom(post(activityJson({{"title", c.kind == 5 ? "" : "西湖环湖徒步"}})));
        popup->setActivityShareGuideType(c.kind);
        int invited = 0;
        popup->setInviteHandle([&] { ++invited; });
        popup->modalPresentationStyle = UIModalPresentationStyle::OverCurrentContext;
        // Activity, kind, handle and presentation style are all set before the popup is shown, and
        // the labels are read only afterwards.
        top()->presentViewController(popup, false);
        EXPECT_EQ(popup->activitySucceedTipLabel()->text(), c.tip);
        EXPECT_EQ(popup->activityTipLabel()->text(), c.detail);
        EXPECT_EQ(popup->activityTitleLabel()->text(), c.kind == 5 ? "" : "西湖环湖徒步");
        // Kind 5 has no heading to look for in the outline, so the two checks apply to kinds 0 and
        // 1 only.
        if (!c.tip.empty()) {
            // An alert over the page, which keeps its own title.
            const std::string listed = ScreenOutline::of(*screens.window).text();
            EXPECT_NE(listed.find("[alert] \"" + c.tip + "\"\n"), std::string::npos) << listed;
            EXPECT_EQ(listed.find("[screen] " + c.tip), std::string::npos) << listed;
        }
        EXPECT_EQ(popup->inviteBtn()->titleForState(UIControlStateNormal), "PUBLISH_ACTIVITY_SUCCEED_INVITE");
        EXPECT_EQ(popup->shareBtn()->titleForState(UIControlStateNormal), "PUBLISH_ACTIVITY_SUCCEED_SHARE");
        const CGRect panel = popup->containView()->frame();
        const CGSize screen = UIScreen::mainScreen().bounds().size;
        // The middles are compared and not the origin, so the panel may change its size with its
        // texts and still pass.
        EXPECT_DOUBLE_EQ(CGRectGetMidX(panel), screen.width / 2);
        EXPECT_DOUBLE_EQ(CGRectGetMidY(panel), screen.height / 2);
        popup->shareBtn()->tap();  // no handle: nothing
        popup->closeBtn()->tap();
        popup->inviteBtn()->tap();
        // All three buttons are tapped before this, so a count of 1 shows that neither share nor
        // close runs the invite handle.
        EXPECT_EQ(invited, 1);
        // Taken down before the next kind, so that top() gives the page beneath and not the old
        // popup.
        popup->dismissViewControllerAnimated(false);
    }
}

}  // namespace
}  // namespace quelto
