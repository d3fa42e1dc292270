// The detail page's "more" menus by the viewer's role, the post's kind and an activity's state,
// and what their entries do: pinning (a refusal leaves the mark as it was), deleting, the
// check-in before the start, and sharing.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "activities/ReasonViewController.h"
#include "discover/PostDetailFixture.h"
#include "feed/SharePublishView.h"
#include "foundation/NotificationCenter.h"
#include "services/Reachability.h"
#include "ui/UITextView.h"

namespace quelto {
namespace detail_menu_tests {

using namespace std::chrono_literals;
using testing::FakeResponse;

constexpr int kBlog = QVPublishAtom::kTypeBlog;
constexpr int kVote = QVPublishAtom::kTypeVote;
constexpr int kActivity = QVPublishAtom::kTypeActivity;
constexpr int kNotice = QVPublishAtom::kTypeActivityNotice;

// A test serves a post, opens its page and menu with openMenu, then compares entries or picks one
// with choose. Titles are compared as string table keys, so the tests don't depend on a language.
class DetailMenusTest : public testing::PostDetailTest {
protected:
    // Opens the page of `json` (served as it is) and presses its "more" button.
    std::shared_ptr<DiscoverItemViewController> openMenu(const nlohmann::json& json) {
        // The answers are routed before the page opens because opening it refreshes the post. open
        // returns once that refresh is done, so the menu is built from settled data.
        routePost(json);
        auto page = open(post(json));
        page->navRightBtn()->tap();
        return page;
    }

    static std::vector<std::string> entries(const DiscoverItemViewController& page) {
        return page.moreMenu() ? titles(*page.moreMenu(), 0) : std::vector<std::string>{"no menu"};
    }

    // Chooses the menu entry with that key.
    static void choose(DiscoverItemViewController& page, const std::string& key) {
        const std::vector<std::string> shown = entries(page);
        // Entries are found by key because their place varies: reporting is first for someone's
        // blog but fourth for a joined activity that starts tomorrow.
        const auto entry = std::find(shown.begin(), shown.end(), key);
        ASSERT_NE(entry, shown.end()) << key;
        page.moreMenu()->tapButtonAtIndexPath(NSIndexPath{0, static_cast<std::size_t>(entry - shown.begin())});
    }

    void leave() {
        screens.stack->popToRootViewControllerAnimated(false);
        world.loop().pump();
    }
};

TEST_F(DetailMenusTest, TheMenuFollowsTheViewersRoleThePostsKindAndTheActivitysState) {
    const nlohmann::json tomorrow = {{"start_time", wireTime(24h)}, {"end_time", wireTime(28h)}};
    const nlohmann::json underWay = {{"start_time", wireTime(-1h)}, {"end_time", wireTime(3h)}};
    // Adds the times to a case's own fields. update overwrites fields of the same name, while
    // emplace sets "allow_invite" only where the case didn't.
    const auto activity = [](const nlohmann::json& times, nlohmann::json state) {
        state.update(times);
        state.emplace("allow_invite", true);
        return state;
    };
    struct Case {
        const char* name;
        int type;
        std::int64_t author;
        nlohmann::json fields;
        std::vector<std::string> entries;
    };
    // Together the activity rows fix these rules: a member can quit only before the start; the
    // owner may cancel an activity ahead with other members, or delete it when alone; under way
    // with three members neither is offered. Status 3 removes check-in and QR code, and leaves
    // deleting only to an owner who is alone.
    const Case cases[] = {
        {"someone's blog", kBlog, kFriend, {}, {"REPORT_ACTION_LABLE"}},
        {"someone's vote", kVote, kFriend, {}, {"REPORT_ACTION_LABLE"}},
        {"someone's activity I joined, tomorrow", kActivity, kFriend, activity(tomorrow, {{"joined", true}}),
         {"PUBLIC_ACTIVITY_CANCEL_ENROLL", "PUBLIC_ACTIVITY_DETAIL_CHECKIN", "PUBLIC_ACTIVITY_DETAIL_QRCODE",
          "REPORT_ACTION_LABLE"}},
        {"someone's activity I joined, under way", kActivity, kFriend, activity(underWay, {{"joined", true}}),
         {"PUBLIC_ACTIVITY_DETAIL_CHECKIN", "PUBLIC_ACTIVITY_DETAIL_QRCODE", "REPORT_ACTION_LABLE"}},
        {"my pinned notice", kNotice, kMe, {{"to_top", true}},
         {"PUBLIC_ATOM_NOTICE_CANCEL_TOP", "PUBLIC_DELETE_BLOG"}},
        {"my notice", kNotice, kMe, {{"to_top", false}}, {"PUBLIC_ATOM_NOTICE_MAKE_TOP", "PUBLIC_DELETE_BLOG"}},
        {"my blog", kBlog, kMe, {}, {"PUBLIC_DELETE_BLOG"}},
        {"my vote", kVote, kMe, {}, {"PUBLIC_DELETE_BLOG"}},
        {"my activity, tomorrow, three members", kActivity, kMe, activity(tomorrow, {{"joined_count", 3}}),
         {"PUBLIC_ACTIVITY_DETAIL_CHECKIN", "PUBLIC_ACTIVITY_DETAIL_ENROLL_REQUEST_LIST",
          "PUBLIC_ACTIVITY_DETAIL_QRCODE", "PUBLIC_ACTIVITY_DETAIL_CANCEL"}},
        {"my activity, tomorrow, only me", kActivity, kMe, activity(tomorrow, {{"joined_count", 1}}),
         {"PUBLIC_ACTIVITY_DETAIL_CHECKIN", "PUBLIC_ACTIVITY_DETAIL_ENROLL_REQUEST_LIST",
          "PUBLIC_ACTIVITY_DETAIL_QRCODE", "PUBLIC_ACTIVITY_DETAIL_DELETE"}},
        {"my activity under way, three members", kActivity, kMe, activity(underWay, {{"joined_count", 3}}),
         {"PUBLIC_ACTIVITY_DETAIL_CHECKIN", "PUBLIC_ACTIVITY_DETAIL_ENROLL_REQUEST_LIST",
          "PUBLIC_ACTIVITY_DETAIL_QRCODE"}},
        {"my cancelled activity, only me", kActivity, kMe, activity(underWay, {{"status", 3}, {"joined_count", 1}}),
         {"PUBLIC_ACTIVITY_DETAIL_ENROLL_REQUEST_LIST", "PUBLIC_ACTIVITY_DETAIL_DELETE"}},
        {"my cancelled activity, tomorrow, three members", kActivity, kMe,
         activity(tomorrow, {{"status", 3}, {"joined_count", 3}}), {"PUBLIC_ACTIVITY_DETAIL_ENROLL_REQUEST_LIST"}},
    };
    std::int64_t id = kPostID;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The copy is needed because the cases are const. For a case given as {} it is a JSON
        // null, which turns into an object when the id is set; postJson's update would throw on a
        // null.
        nlohmann::json fields = test.fields;
        fields["id"] = ++id;  // a post of its own, not merged into an earlier case's
        const auto page = openMenu(postJson(test.type, test.author, fields));
        EXPECT_EQ(entries(*page), test.entries);
        // This stops the test before the lines below, which use the menu without checking it.
        ASSERT_TRUE(page->moreMenu());
        const ActionSheetSection& close = *page->moreMenu()->sections().at(1);
        EXPECT_EQ(titles(*page->moreMenu(), 1), std::vector<std::string>{"GLOBAL_CANCEL"});
        EXPECT_EQ(close.buttonStyle(0), ActionSheetButtonStyle::Destructive);
        // Closing makes the page let go of its menu, so the reference taken above must not be used
        // after this tap.
        page->moreMenu()->tapButtonAtIndexPath(NSIndexPath{1, 0});
        EXPECT_FALSE(page->moreMenu());
        leave();
    }
}

TEST_F(DetailMenusTest, CheckingInBeforeTheStartOnlyExplainsWhy) {
    const auto page = openMenu(postJson(kActivity, kFriend,
                                        {{"joined", true}, {"start_time", wireTime(24h)}, {"end_time", wireTime(26h)}}));
    choose(*page, "PUBLIC_ACTIVITY_DETAIL_CHECKIN");
    // The entry is offered before the start and turned down when chosen. Comparing the whole list
    // also shows that there is exactly one toast.
    EXPECT_EQ(toasts(), std::vector<std::string>{"PUBLIC_ACTIVITY_ALERT_CAN_NOT_CHECKIN"});
    EXPECT_EQ(screens.stack->topViewController(), page.get());
}

// The mark changes only once the server agreed: after a refusal the next menu offers the same
// entry again.
TEST_F(DetailMenusTest, ARefusedPinLeavesTheMarkAndAnAcceptedOneRefreshesThePageAndTellsTheOthers) {
    // Declared before the token so that it outlives the observer that writes to it.
    std::vector<std::int64_t> stuck;
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        DiscoverItemViewController::kStickUpdateNotification, [&](const Notification& notification) {
            const auto* pinned = notification.objectAs<std::shared_ptr<QVPublishAtom>>();
            // A notification that carries something other than a post is recorded as 0, so it
            // fails the comparison below instead of being missed.
            stuck.push_back(pinned ? (*pinned)->id : 0);
        });
    // The refusal is the code inside the envelope; no HTTP error status is given, unlike in the
    // share test further down.
    server.route("POST", "/publish/top/", FakeResponse::json(envelope(500)));
    const auto page = openMenu(postJson(kNotice, kMe, {{"to_top", false}}));
    choose(*page, "PUBLIC_ATOM_NOTICE_MAKE_TOP");
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"PUBLIC_ATOM_NOTICE_MAKE_TOP_FAIL"});
    EXPECT_EQ(page->getPublishAtom()->to_top, false);
    const auto body = nlohmann::json::parse(requestsTo("POST", "/publish/top/").at(0).body);
    // The id travels as a number, 5000000001, and the type as a string.
    EXPECT_EQ(body, (nlohmann::json{{"publish_id", kPostID}, {"type", "1"}}));
    // Choosing an entry used up the first menu, so it is opened again to see what the unchanged
    // mark offers.
    page->navRightBtn()->tap();
    EXPECT_EQ(entries(*page), (std::vector<std::string>{"PUBLIC_ATOM_NOTICE_MAKE_TOP", "PUBLIC_DELETE_BLOG"}));

    server.route("POST", "/publish/top/", FakeResponse::json(envelope(200, "ok")));
    // The post is served as pinned from here on. With the old answer still in place, the refresh
    // after the change would bring back "to_top" as false.
    routePost(postJson(kNotice, kMe, {{"to_top", true}}));
    choose(*page, "PUBLIC_ATOM_NOTICE_MAKE_TOP");
    // The notification is the signal to wait for, since the toast of the refusal may still be on
    // screen.
    ASSERT_TRUE(world.runUntil([&] { return !stuck.empty(); }));
    EXPECT_EQ(stuck, std::vector<std::int64_t>{kPostID});
    EXPECT_EQ(page->getPublishAtom()->to_top, true);
    // The first GET came from opening the page and the second from the refresh. refreshed then
    // makes sure that the second answer has reached the page as well.
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("GET", postPath()).size() == 2 && refreshed(*page); }))
        << "the page refreshes after the change";
    page->navRightBtn()->tap();
    EXPECT_EQ(entries(*page), (std::vector<std::string>{"PUBLIC_ATOM_NOTICE_CANCEL_TOP", "PUBLIC_DELETE_BLOG"}));
}

TEST_F(DetailMenusTest, ADeletedPostLeavesThePageAndARefusalOrNoNetworkKeepsIt) {
    // An activity is deleted under its own path and not under "/publish/". The 403 with this code
    // and detail leads to a toast of its own about members.
    server.route("DELETE", "/activity/5000000001/", FakeResponse::json(envelope(2010003, {{"detail", "members"}}), 403));
    // With one member the page offers deletion, and it is the server that objects. The page's own
    // count doesn't have the last word.
    const auto activity = openMenu(postJson(kActivity, kMe, {{"joined_count", 1}, {"start_time", wireTime(24h)}}));
    choose(*activity, "PUBLIC_ACTIVITY_DETAIL_DELETE");
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"PUBLIC_ACTIVITY_DETAIL_DELETE_FAILE_HAVE_MEMBERS"});
    EXPECT_EQ(screens.stack->topViewController(), activity.get());
    leave();
    world.clock().advance(3s);  // the toast goes

    nlohmann::json blog = postJson(kBlog, kMe);
    // A different id keeps the blog apart from the activity opened above, which has the fixture's
    // default id.
    blog["id"] = kPostID + 1;
    const auto page = openMenu(blog);
    // The network goes only after the page has opened, because opening waits for answers from the
    // server.
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    choose(*page, "PUBLIC_DELETE_BLOG");
    // No answer can be waited for here, so pumping the loop once is enough for the toast to
    // appear.
    world.loop().pump();
    EXPECT_EQ(toasts(), std::vector<std::string>{"ALERT_NO_NETWORK"});
    EXPECT_TRUE(requestsTo("DELETE", postPath(kPostID + 1)).empty());

    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    server.route("DELETE", postPath(kPostID + 1), FakeResponse::json(envelope(200)));
    page->navRightBtn()->tap();
    choose(*page, "PUBLIC_DELETE_BLOG");
    ASSERT_TRUE(world.runUntil([&] { return screens.stack->topViewController() != page.get(); }));
    // Exactly one request shows that the attempt made offline wasn't kept and sent later.
    EXPECT_EQ(requestsTo("DELETE", postPath(kPostID + 1)).size(), 1u);
}

TEST_F(DetailMenusTest, TheShareSheetShowsOnlyOnceThePostsLinkCame) {
    routePost(postJson(kBlog, kFriend));
    const auto page = open(post(postJson(kBlog, kFriend)));
    const auto sheets = [&] { return page->view()->findViewsOfType<SharePublishView>().size(); };

    server.route("GET", postPath() + "shareurl/", FakeResponse::json(envelope(500), 500));
    page->shareAction();
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("GET", postPath() + "shareurl/").size() == 1; }));
    // To show that no sheet appears, the test must wait until the failure has been handled. Seeing
    // the request arrive is too early, so this waits for the log line, then drains the callback
    // queue and the main loop.
    waitForFailure(postPath() + "shareurl/", 0);
    EXPECT_EQ(sheets(), 0u);

    server.route("GET", postPath() + "shareurl/",
                 FakeResponse::json(envelope(200, {{"id", 3}, {"share_url", "https://q.cn/s/3"}})));
    page->shareAction();
    ASSERT_TRUE(world.runUntil([&] { return sheets() == 1; }));
    EXPECT_EQ(page->view()->findViewsOfType<SharePublishView>().front()->getShareLinkURL(), "https://q.cn/s/3");
}

// Quitting from the menu asks for the reason over the page, and the sheet leaves once it closed.
TEST_F(DetailMenusTest, QuittingAsksForTheReasonOverThePage) {
    const std::string quit = "/activity/" + std::to_string(kPostID) + "/quit/";
    server.route("POST", quit, FakeResponse::json(envelope(200, "ok")));
    // Quitting is offered because the viewer has joined and the start is a day ahead. The count of
    // 5 is the base for the check below.
    const auto page = openMenu(postJson(kActivity, kFriend,
                                        {{"joined", true}, {"joined_count", 5}, {"start_time", wireTime(24h)}}));
    choose(*page, "PUBLIC_ACTIVITY_CANCEL_ENROLL");
    // The reason sheet is found among the page's own views: it lies over the page and isn't pushed
    // on the stack.
    auto* sheet = page->view()->findViewOfType<ReasonViewController>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->resonType(), ReasonViewController::kQuit);
    sheet->descriptionView()->becomeFirstResponder();
    ASSERT_TRUE(sheet->descriptionView()->insertText("有事"));
    sheet->OKBtn()->tap();
    // The server has the request before the page has the answer, so the test also waits for the
    // text field to hide before it reads the post.
    ASSERT_TRUE(world.runUntil([&] { return !requestsTo("POST", quit).empty() && sheet->descriptionView()->isHidden(); }));
    // An unset mark counts as true here, so the test passes only if the page really set it to
    // false.
    EXPECT_FALSE(page->getPublishAtom()->joined.get().value_or(true));
    // The fake server still describes a joined activity with 5 members, so the 4 comes from the
    // page's own change and not from a refresh.
    EXPECT_EQ(page->getPublishAtom()->joined_count.get(), 4);
    // The sheet stays for a while after the answer. Moving the clock 3 seconds on lets it leave
    // without a real wait.
    world.clock().advance(3s);
    ASSERT_TRUE(world.runUntil([&] { return !page->view()->findViewOfType<ReasonViewController>(); }));
}

}  // namespace detail_menu_tests
}  // namespace quelto
