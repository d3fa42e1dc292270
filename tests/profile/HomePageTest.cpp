// The home page of each kind of person: what its header, bar, footer and entries show, the
// profile request and the counts it brings, following an official account, and the page's
// record changing on the main thread only.

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "discover/FindPersonalActivityViewController.h"
#include "discover/FindPersonalShowViewController.h"
#include "discover/FindPersonalVoteViewController.h"
#include "foundation/NotificationCenter.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "profile/HomePageFixture.h"
#include "services/Reachability.h"
#include "services/UsageAnalytics.h"
#include "ui/EmptyDataSetView.h"
#include "ui/StretchyHeaderView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

using Cell = FriendsHomePageCell;
using Kind = HomePageRelation::Kind;

// Opens home pages on canned profile answers and reads back their views, their relation and the
// requests the fake server saw. Friends, answers and the screen stack carry over from one round of
// a loop to the next, so a test that opens a page per round pops to the root and pumps the main
// loop before it goes on. What arrives by request or from another thread is checked only after the
// loop has run, because the page takes it there.
class FriendsHomePageTest : public testing::HomePageTest {
protected:
    // Taps the footer as a finger would.
    static void tapFooter(FriendsHomePageViewController& page) {
        // A failed ASSERT returns from this helper only; the calling test runs on to its own
        // checks.
        ASSERT_TRUE(page.footerView());
        ASSERT_FALSE(page.footerView()->gestureRecognizers().empty());
        static_cast<UITapGestureRecognizer&>(*page.footerView()->gestureRecognizers().front()).tap();
    }

    // Matches a part anywhere in the text, so a check says nothing of the rest of the line.
    static bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// One case: the profile answer and the friendship go in, the rest is what the page must show.
// Friendship stands apart from the profile because it comes from the contacts, not from the
// server's answer.
struct WhosePage {
    const char* name;
    std::int64_t id;
    nlohmann::json profile;
    bool isFriend;
    Kind relation;
    bool cityLine;
    bool officialLine;
    bool settings;
    bool more;
    const char* footer;  // the footer's text key, none without a footer
    std::vector<int> entries;
};

// Friendship outranks the role: 202 is an official account, yet as a friend it gets the Friend
// relation and the message footer, and keeps its official line as well. Without friendship, role 1
// splits on followed, role 0 is a stranger and role 2 is Other. The ids differ because a friend
// made in one round is still a friend in the next.
TEST_F(FriendsHomePageTest, EachKindOfPersonGetsItsLinesButtonsFooterAndEntries) {
    const std::vector<int> own{Cell::kFriends, Cell::kGroups,  Cell::kFollows, Cell::kShows,
                               Cell::kActivities, Cell::kVotes, Cell::kDrafts,  Cell::kQRCode};
    const std::vector<int> posts{Cell::kShows, Cell::kActivities, Cell::kVotes};
    const WhosePage cases[] = {
        {"own page from a feed", testing::kMyID, {{"id", testing::kMyID}, {"nickname", "林"}}, false, Kind::Own, true,
         false, true, false, nullptr, own},
        {"friend", 201, {{"id", 201}, {"nickname", "陈杰"}}, true, Kind::Friend, true, false, false, true,
         "FRIEND_HOME_PAGE_MESSAGE", posts},
        {"friend who is an official account", 202, {{"id", 202}, {"role", 1}, {"follower_count", 7}}, true,
         Kind::Friend, true, true, false, true, "FRIEND_HOME_PAGE_MESSAGE", posts},
        {"followed official account", 203, {{"id", 203}, {"role", 1}, {"followed", true}}, false,
         Kind::FollowedOfficialAccount, false, true, false, true, nullptr, posts},
        {"official account not followed", 204, {{"id", 204}, {"role", 1}, {"followed", false}}, false,
         Kind::UnfollowedOfficialAccount, false, true, false, false, "FRIEND_OFFICIAL_FOLLOW", posts},
        {"stranger", 205, {{"id", 205}, {"role", 0}}, false, Kind::Stranger, false, false, false, false,
         "FRIEND_ADD_NEW_FRIEND", {}},
        {"another role", 206, {{"id", 206}, {"role", 2}}, false, Kind::Other, false, false, false, false, nullptr, {}},
    };
    for (const WhosePage& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.isFriend) {
            makeFriend(test.id);
        }
        answerProfile(test.profile);
        // The page gets a fresh record with nothing but an id, so the own page has to be
        // recognised by its id and not by being the signed-in user's object.
        const auto page = open(testing::person(test.id));
        // Holds only while the profile request is the last one sent; a page that sent another
        // after it would fail here.
        EXPECT_EQ(server.requests().back().query, "user_id=" + std::to_string(test.id));
        EXPECT_EQ(page->relation(), test.relation);
        EXPECT_TRUE(page->backButton()) << "every pushed page goes back";
        EXPECT_EQ(page->cityNameLable() != nullptr, test.cityLine);
        EXPECT_EQ(page->officialAccountLable() != nullptr, test.officialLine);
        EXPECT_EQ(page->selfConfigureBtn() != nullptr, test.settings);
        EXPECT_EQ(page->moreButton() != nullptr, test.more);
        // An ASSERT, since the lines below read the footer whenever the case names one.
        ASSERT_EQ(page->footerView() != nullptr, test.footer != nullptr);
        const double height = page->view()->frame().size.height;
        if (test.footer) {
            EXPECT_TRUE(contains(page->footerView()->text(), test.footer));
            EXPECT_EQ(page->footerView()->frame().origin.y, height - 46);
        }
        // The grid ends where the 46 high footer begins, and takes the whole height when there is
        // no footer.
        EXPECT_EQ(CGRectGetMaxY(page->tableView()->frame()), test.footer ? height - 46 : height);
        EXPECT_EQ(testing::HomePageTest::entries(*page), test.entries);
        // Three entries share a row and a started row counts: 8 entries give (8 + 2) / 3 = 3 rows,
        // 3 give 1 and none give 0.
        EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), (test.entries.size() + 2) / 3);
        // A page without entries shows the placeholder under its header.
        EXPECT_EQ(page->emptyDataSetView()->isHidden(), !test.entries.empty());
        if (test.entries.empty()) {
            EXPECT_EQ(page->emptyDataSetView()->titleLabel()->text(), "PERSONAL_EMPTY_PROFILE");
            EXPECT_GE(page->emptyDataSetView()->frame().origin.y, FriendsHomePageViewController::kHeaderHeight);
            // The empty grid has to stay scrollable, with the placeholder lying below the header.
            EXPECT_TRUE(page->tableView()->isScrollEnabled());
        }
        screens.stack->popToRootViewControllerAnimated(false);
        world.loop().pump();
    }
}

// The three profiles go to the same friend, because a friend's page has a city line even without a
// city; it then shows the text for no location. An empty location counts as none, as the third
// case shows.
TEST_F(FriendsHomePageTest, TheHeaderShowsNameGenderCitySignatureAndAnOfficialAccountsFans) {
    struct HeaderCase {
        const char* name;
        nlohmann::json profile;
        const char* genderIcon;  // none: no icon
        const char* city;        // none: no city line
    };
    // Gender arrives as text: "1" gives the women's icon, "2" gives no icon, and a missing gender
    // gives the men's icon, not none.
    const HeaderCase cases[] = {
        {"female friend in a city", {{"nickname", "王芳"}, {"gender", "1"}, {"location", "杭州"}, {"description", "爱摄影"}},
         "women_icon", "杭州"},
        {"undisclosed gender, no city", {{"nickname", "张伟"}, {"gender", "2"}}, nullptr, "SETTING_NO_LOCATION_INFO"},
        {"no gender at all", {{"nickname", "阿杰"}, {"location", ""}}, "men_icon", "SETTING_NO_LOCATION_INFO"},
    };
    makeFriend(301);
    for (const HeaderCase& test : cases) {
        SCOPED_TRACE(test.name);
        nlohmann::json profile = test.profile;
        // The cases leave the id out, so it is added to a copy; it has to match the friend made
        // above.
        profile["id"] = 301;
        answerProfile(profile);
        const auto page = open(testing::person(301));
        const NSAttributedString& nickname = *page->nicknameLable()->attributedText();
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for a prefix. The icon follows the name, so the whole string need not equal it.
        EXPECT_EQ(nickname.string().rfind(profile["nickname"].get<std::string>(), 0), 0u);
        const auto& runs = nickname.runs();
        // The icon is an attachment in the last run of the text. Without one the last run is plain
        // text and its attachment is null, so the ASSERT below must come before the image is read.
        const bool hasIcon = runs.back().second.attachment != nullptr;
        ASSERT_EQ(hasIcon, test.genderIcon != nullptr);
        if (test.genderIcon) {
            EXPECT_EQ(runs.back().second.attachment->image->name(), test.genderIcon);
        }
        ASSERT_TRUE(page->cityNameLable());
        EXPECT_TRUE(contains(page->cityNameLable()->text(), test.city));
        EXPECT_EQ(page->descriptionLable()->text(), profile.value("description", ""));
        // The column holds its lines in order and sits in the middle of the header.
        const CGRect column = page->headerView()->frame();
        // A centred column has its top at (header - column) / 2, so twice the top plus the
        // column's height gives the header's height. The tolerance covers rounding in the halves.
        EXPECT_NEAR(column.origin.y * 2 + column.size.height, FriendsHomePageViewController::kHeaderHeight, 1e-9);
        EXPECT_EQ(page->avatarView()->frame().origin.y, 80);
        EXPECT_EQ(page->nicknameLable()->frame().origin.y, 168);
        // The signature starts 6 below the name, whose height is measured from the label, so a
        // change of font does not break the check.
        EXPECT_EQ(page->descriptionLable()->frame().origin.y, 168 + page->nicknameLable()->frame().size.height + 6);
        screens.stack->popToRootViewControllerAnimated(false);
        world.loop().pump();
    }
}

// Fans come from the wire: any number the field takes, shown within 0 and the largest count.
TEST_F(FriendsHomePageTest, TheProfileRequestBringsTheFanCountKeptWithinItsRange) {
    struct CountCase {
        const char* name;
        nlohmann::json count;
        bool readable;
        const char* shown;
    };
    const CountCase cases[] = {
        {"a count", 128000, true, "128000"},
        {"a count sent as text", "56", true, "56"},
        {"below zero", -3, true, "0"},
        {"the largest", std::numeric_limits<std::int64_t>::max(), true, "9223372036854775807"},
        {"past the largest", 1e30, false, "0"},
        {"not a number", "many", false, "0"},
    };
    for (const CountCase& test : cases) {
        SCOPED_TRACE(test.name);
        answerProfile({{"id", 401}, {"role", 1}, {"followed", true}, {"follower_count", test.count}});
        // An answer that does not read leaves the record as the opener gave it.
        auto account = testing::person(401);
        // Set beforehand because a refused answer brings no role, and without role 1 the page
        // would have no official line to read.
        account->role = 1;
        const auto page = open(account);
        ASSERT_TRUE(page->officialAccountLable());
        const std::string line = page->officialAccountLable()->text();
        EXPECT_TRUE(contains(line, std::string("FRIEND_OFFICIAL_FANS_STRING ") + test.shown)) << line;
        EXPECT_EQ(toasts().empty(), test.readable);
        if (!test.readable) {
            EXPECT_EQ(toasts().back(), "PERSONAL_GET_PROFILE_FAILED");
        }
        screens.stack->popToRootViewControllerAnimated(false);
        // Time moves on so that the toast goes. One left over from the 1e30 case would end the
        // wait in open at once and could pass for the toast of the next case.
        world.clock().advance(std::chrono::seconds(3));
        world.loop().pump();
    }
}

TEST_F(FriendsHomePageTest, FollowingAddsAFanAndTurnsThePageIntoAFollowedAccountsPage) {
    // At the largest count one more fan would overflow the signed number, which is undefined
    // behaviour, so the count has to stay where it is; 9 becomes 10 as usual.
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    const std::pair<std::int64_t, std::int64_t> counts[] = {{9, 10}, {kMost, kMost}};
    // Declared before the observer's token, so the counter outlives it; the callback writes to it
    // by reference.
    int refreshes = 0;
    const ObserverToken refresh = NotificationCenter::defaultCenter().addObserver(
        FriendsHomePageViewController::kPublicAccountRefreshMessage, [&](const Notification&) { ++refreshes; });
    server.route("POST", "/account/user/501/follow/", testing::FakeResponse::json(R"({"meta": {"code": 200}})"));
    for (const auto& [before, after] : counts) {
        SCOPED_TRACE(before);
        answerProfile({{"id", 501}, {"role", 1}, {"followed", false}, {"follower_count", before}});
        const auto page = open(testing::person(501));
        EXPECT_TRUE(contains(page->officialAccountLable()->text(), "FRIEND_OFFICIAL_STATE_UNFOLLOWED"));
        // The counter runs on through both rounds, so each round waits for one more than it
        // started with.
        const int refreshesBefore = refreshes;
        tapFooter(*page);
        // The refresh message marks the end of the request. Waiting for it keeps the checks below
        // from reading the record while the answer is still under way.
        ASSERT_TRUE(world.runUntil([&] { return refreshes == refreshesBefore + 1; }));
        EXPECT_EQ(server.requests().back().method, "POST");
        EXPECT_EQ(page->user()->follower_count, after);
        // An unset value reads as false here, so the check passes only if the follow really set
        // it.
        EXPECT_TRUE(page->user()->followed.value_or(false));
        EXPECT_EQ(page->relation(), Kind::FollowedOfficialAccount);
        EXPECT_FALSE(page->footerView());
        EXPECT_TRUE(page->moreButton());
        // This key is not contained in the one for the unfollowed state, which has UN before
        // FOLLOWED, so the substring check does tell the two apart.
        EXPECT_TRUE(contains(page->officialAccountLable()->text(), "FRIEND_OFFICIAL_STATE_FOLLOWED"));
        EXPECT_TRUE(contains(page->officialAccountLable()->text(),
                             "FRIEND_OFFICIAL_FANS_STRING " + std::to_string(after)));
        EXPECT_FALSE(page->progressView());
        screens.stack->popToRootViewControllerAnimated(false);
        world.loop().pump();
    }
}

// The refusal comes in the envelope's code. The refresh message is posted all the same, which
// makes it usable as the end signal here too, but the count, the relation and the footer must not
// have moved.
TEST_F(FriendsHomePageTest, AFailedFollowStillAsksForARefreshAndLeavesThePageAsItWas) {
    answerProfile({{"id", 502}, {"role", 1}, {"followed", false}, {"follower_count", 9}});
    server.route("POST", "/account/user/502/follow/", testing::FakeResponse::json(R"({"meta": {"code": 500}})"));
    int refreshes = 0;
    const ObserverToken refresh = NotificationCenter::defaultCenter().addObserver(
        FriendsHomePageViewController::kPublicAccountRefreshMessage, [&](const Notification&) { ++refreshes; });
    const auto page = open(testing::person(502));
    tapFooter(*page);
    ASSERT_TRUE(world.runUntil([&] { return refreshes == 1; }));
    EXPECT_EQ(page->user()->follower_count, 9);
    EXPECT_EQ(page->relation(), Kind::UnfollowedOfficialAccount);
    ASSERT_TRUE(page->footerView());
    EXPECT_TRUE(contains(page->footerView()->text(), "FRIEND_OFFICIAL_FOLLOW"));
    EXPECT_FALSE(page->progressView());
    // A failed follow is silent, unlike a failed profile request.
    EXPECT_TRUE(toasts().empty());
}

// An unfollow of an account the server counts at 0 fans stays at 0.
TEST_F(FriendsHomePageTest, UnfollowingTakesAFanAwayButNeverBelowZero) {
    makeFriend(503);
    answerProfile({{"id", 503}, {"role", 1}, {"followed", true}, {"follower_count", 0}});
    server.route("DELETE", "/account/user/503/follow/", testing::FakeResponse::json(R"({"meta": {"code": 200}})"));
    const auto page = open(testing::person(503));
    const std::size_t before = server.requestCount();
    page->followAction();
    // The progress view going away marks the end. The request count below is needed as well, since
    // the wait would also succeed had nothing been started.
    ASSERT_TRUE(world.runUntil([&] { return !page->progressView(); }));
    EXPECT_EQ(server.requestCount(), before + 1);
    EXPECT_EQ(server.requests().back().method, "DELETE");
    EXPECT_EQ(page->user()->follower_count, 0);
    // An unset value reads as true here, so it would fail; the record must say false outright.
    EXPECT_FALSE(page->user()->followed.value_or(true));
}

// A page without a profile differs from one whose profile gives no entries. Here the entries are
// not worked out at all, so the optional is empty and the placeholder stays hidden; a stranger's
// page has an empty list and shows it.
TEST_F(FriendsHomePageTest, AFailedProfileShowsItsToastAndNoEntriesWhileNoNetworkFetchesNothing) {
    answerProfile({{"id", 601}}, 500);
    auto page = open(testing::person(601));
    // Open returns on this toast, as a refused answer never fills the entries its wait would
    // otherwise end on.
    EXPECT_EQ(toasts(), std::vector<std::string>{"PERSONAL_GET_PROFILE_FAILED"});
    EXPECT_FALSE(page->profileArray());
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 0u);
    EXPECT_TRUE(page->emptyDataSetView()->isHidden());

    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    const std::size_t before = server.requestCount();
    // Pushed by hand because open waits for a request to reach the server, and without a network
    // none is sent.
    page = std::make_shared<FriendsHomePageViewController>(testing::person(602));
    screens.stack->pushViewController(page, false);
    page->setupView();
    world.loop().pump();
    EXPECT_EQ(server.requestCount(), before);
    // Only the latest toast is compared, since the one from the first page may still be showing.
    EXPECT_EQ(toasts().back(), "ALERT_NO_NETWORK");
    EXPECT_FALSE(page->profileArray());
    EXPECT_TRUE(page->emptyDataSetView()->isHidden());
}

TEST_F(FriendsHomePageTest, AFriendsEntriesOpenThatPersonsListsWithoutUsageEvents) {
    makeFriend(701);
    answerProfile({{"id", 701}, {"nickname", "陈杰"}});
    const auto page = open(testing::person(701));
    FriendsHomePageCell* cell = row(*page, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->itemButton(Cell::kShows)->titleLabel()->text(), "TA_PAGE_SHOW");
    EXPECT_EQ(cell->itemButton(Cell::kActivities)->titleLabel()->text(), "TA_PAGE_ACTIVITY");
    EXPECT_EQ(cell->itemButton(Cell::kVotes)->titleLabel()->text(), "TA_PAGE_VOTE");
    // Taken once the page is open, so that only records made by the taps below are counted.
    const std::size_t events = UsageAnalytics::sharedInstance().records().size();
    struct Opens {
        int type;
        std::function<std::shared_ptr<QVUser>(UIViewController*)> listedUser;
    };
    // The casts are to references, so a wrong screen throws std::bad_cast and fails the test; each
    // function checks the kind of screen as well as fetching its user.
    const Opens opens[] = {
        {Cell::kShows, [](UIViewController* top) { return dynamic_cast<FindPersonalShowViewController&>(*top).user(); }},
        {Cell::kActivities,
         [](UIViewController* top) { return dynamic_cast<FindPersonalActivityViewController&>(*top).user(); }},
        {Cell::kVotes, [](UIViewController* top) { return dynamic_cast<FindPersonalVoteViewController&>(*top).user(); }},
    };
    for (const Opens& test : opens) {
        SCOPED_TRACE(test.type);
        row(*page, 0)->itemButton(test.type)->tap();
        // Compares pointers: the list must get the page's own record, not another one with the
        // same id.
        EXPECT_EQ(test.listedUser(screens.stack->topViewController()), page->user());
        // Back to the home page, whose entries the next round taps.
        screens.stack->popViewControllerAnimated(false);
        world.loop().pump();
    }
    std::size_t pageEvents = 0;
    const auto records = UsageAnalytics::sharedInstance().records();
    for (std::size_t i = events; i < records.size(); ++i) {
        // Other kinds of record may come with opening a screen; only events count against the
        // test.
        pageEvents += records[i].kind == UsageAnalytics::Record::Kind::Event ? 1 : 0;
    }
    EXPECT_EQ(pageEvents, 0u);
}

TEST_F(FriendsHomePageTest, TheAvatarOpensItsPictureOnlyWhenThereIsOne) {
    std::vector<std::string> opened;
    const ObserverToken browse = NotificationCenter::defaultCenter().addObserver(
        QVViewController::kImageBrowerFromAvatar, [&](const Notification& note) {
            // A notice that carries no string is recorded as "?", so it fails the comparison below
            // instead of going unnoticed.
            opened.push_back(note.objectAs<std::string>() ? *note.objectAs<std::string>() : "?");
        });
    answerProfile({{"id", 801}});
    auto page = open(testing::person(801));
    auto tapAvatar = [](FriendsHomePageViewController& shown) {
        // The avatar has its recognizer even without a picture, so the tap does arrive and it is
        // the page that ignores it.
        static_cast<UITapGestureRecognizer&>(*shown.avatarView()->gestureRecognizers().front()).tap();
    };
    tapAvatar(*page);
    EXPECT_TRUE(opened.empty());
    answerProfile({{"id", 802}, {"icon_url", "https://pictures.example/802.jpg"}});
    page = open(testing::person(802));
    tapAvatar(*page);
    EXPECT_EQ(opened, std::vector<std::string>{"https://pictures.example/802.jpg"});
}

// Each rebuild has to take the earlier views away, or they would pile up unseen under the new
// ones. The page was already built while opening, so the three calls make at least four builds.
TEST_F(FriendsHomePageTest, RebuildingLeavesOneBarOneFooterAndOneStretchyHeader) {
    makeFriend(901);
    answerProfile({{"id", 901}});
    const auto page = open(testing::person(901));
    for (int rebuild = 0; rebuild < 3; ++rebuild) {
        page->updateUI();
    }
    std::size_t bars = 0;
    std::size_t footers = 0;
    for (const auto& subview : page->view()->subviews()) {
        bars += subview.get() == page->navBarView() ? 1 : 0;
        // Any label lying directly on the page's view counts as a footer, so one left from an
        // earlier build is found although footerView no longer points to it.
        footers += dynamic_cast<UILabel*>(subview.get()) ? 1 : 0;
        // The bar is 64 high. Another view of that height would be a bar left behind, which the
        // comparison by pointer above cannot find.
        EXPECT_TRUE(subview->frame().size.height != 64 || subview.get() == page->navBarView());
    }
    EXPECT_EQ(bars, 1u);
    EXPECT_EQ(footers, 1u);
    // The last subview is drawn on top, so the bar has to come after the grid and the footer on
    // every rebuild.
    EXPECT_EQ(page->view()->subviews().back().get(), page->navBarView());
    EXPECT_EQ(page->view()->findViewsOfType<StretchyHeaderView>().size(), 1u);
    EXPECT_EQ(page->tableView()->tableHeaderView().get(), page->expandHeaderView());

    // Pulling the grid down stretches the header's picture over the gap.
    page->tableView()->setContentOffset(CGPointMake(0, -40));
    // The top moves up by 40 and the height grows by 40, so the lower edge stays at the header's
    // height.
    EXPECT_EQ(page->expandHeaderView()->backgroundView()->frame(),
              CGRectMake(0, -40, page->view()->frame().size.width, FriendsHomePageViewController::kHeaderHeight + 40));
}

// A person's record is shared (a list's row, a post's author): it changes where the screens
// read it, the main thread, whatever thread announced the change.
TEST_F(FriendsHomePageTest, APageHearsItsPersonChangeOnTheMainThreadOnlyAndNotAfterItWent) {
    makeFriend(1001);
    answerProfile({{"id", 1001}, {"nickname", "旧名字"}});
    auto page = open(testing::person(1001));
    const std::shared_ptr<QVUser> record = page->user();
    record->nickname = "新名字";
    // The record is written before the thread starts and the thread is joined at once, so the two
    // threads never touch it at the same time.
    std::thread([&] { record->profileChanged.notify(); }).join();
    EXPECT_EQ(page->nicknameLable()->text().rfind("旧名字", 0), 0u);
    world.loop().pump();
    EXPECT_EQ(page->nicknameLable()->text().rfind("新名字", 0), 0u);

    // A change heard just before the page went reaches nothing.
    screens.stack->popToRootViewControllerAnimated(false);
    // Lets the stack finish with the page, so that the local pointer is the last owner when it is
    // reset below.
    world.loop().pump();
    const std::weak_ptr<FriendsHomePageViewController> gone = page;
    record->profileChanged.notify();
    page.reset();
    // Fails if the pending notice owns the page; it may hold no more than a weak reference. The
    // pump after it then runs that notice with the page gone.
    ASSERT_TRUE(gone.expired());
    world.loop().pump();
}

// A friend's page shows the friend's shared record: a refresh of the friend list that brings a
// new signature, city or birthday redraws it, as a new name does.
TEST_F(FriendsHomePageTest, AFriendListRefreshRedrawsThePageWithTheNewSignatureAndCity) {
    makeFriend(1001);
    answerProfile({{"id", 1001}, {"nickname", "阿杰"}, {"description", "旧签名"}, {"location", "上海"}});
    const std::shared_ptr<QVFriend> record = QVContactsManager::sharedInstance().getFriendByID(1001);
    ASSERT_TRUE(record);
    // Opened on the contacts' own record and not a fresh person, so the page and the friend list
    // share one object.
    auto page = open(record->friend_info);
    ASSERT_EQ(page->descriptionLable()->text(), "旧签名");

    auto refreshed = std::make_shared<QVFriend>(*record);
    // Copying the friend copies only the pointer to its person. Without a new one, the lines below
    // would write straight into the record the page shows, and the refresh would have nothing to
    // prove.
    refreshed->friend_info = testing::person(1001);
    refreshed->friend_info->nickname = "阿杰";
    refreshed->friend_info->userdescription = "新签名";
    refreshed->friend_info->location = "杭州";
    // The copy keeps the record's id and the person's id, so it arrives as an update of the same
    // friend.
    QVContactsManager::sharedInstance().addFriendsAtom({refreshed});
    world.loop().pump();
    EXPECT_EQ(page->descriptionLable()->text(), "新签名");
    ASSERT_TRUE(page->cityNameLable());
    EXPECT_TRUE(contains(page->cityNameLable()->text(), "杭州"));
}

}  // namespace
}  // namespace quelto
