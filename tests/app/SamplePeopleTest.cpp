// The people of the sample service as the home pages ask for them, and the own and a friend's
// home page drawn with them (written when QUELTO_SCREENSHOTS names a folder).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/ScreenStack.h"
#include "app/SampleServiceFixture.h"
#include "core/GlobalData.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVSelfManager.h"
#include "people/QVUser.h"
#include "profile/FriendsHomePageViewController.h"
#include "services/WebImageManager.h"
#include "support/Screenshots.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

// Reads profiles, follows, searches and friend lists from a running sample service through the
// client's models, then draws two home pages from the same data. The fixture signs in as the
// sample user before each test, and profile() fetches a fresh copy on each call, so a change is
// seen as the service holds it. The drawing test also goes through the app's shared contact and
// image managers, whose requests finish on the event loop. It therefore waits for each result
// before it lays out and captures a page.
class SamplePeopleTest : public testing::SampleServiceTest {
protected:
    SamplePeopleTest() { signInAsSampleUser(); }

    // Takes the query with its question mark, and an empty one asks for the signed-in user's own
    // profile. Gives null when no answer came, so a caller that may meet that has to check first.
    std::shared_ptr<QVUser> profile(const std::string& query) {
        const auto answer = get<QVUserResponse>("/account/user/profile/" + query);
        return answer ? answer->data : nullptr;
    }
};

TEST_F(SamplePeopleTest, ProfilesCarryTheirCityAvatarAndAnOfficialAccountsFans) {
    struct ProfileCase {
        const char* query;
        const char* nickname;
        const char* location;  // none: no location
        bool avatar;
    };
    // The first two rows must agree: no user_id and the user's own id name the same person. The
    // others cover a missing location and a missing picture separately, as 10004 has a picture but
    // no location.
    const ProfileCase cases[] = {
        {"", "林小雨", "上海", true},
        {"?user_id=10001", "林小雨", "上海", true},
        {"?user_id=10002", "陈杰", "杭州", true},
        {"?user_id=10004", "张伟", nullptr, true},
        {"?user_id=10006", "刘洋", nullptr, false},
        {"?user_id=20003", "城市读书会", nullptr, false},
    };
    for (const ProfileCase& test : cases) {
        SCOPED_TRACE(test.query);
        const auto user = profile(test.query);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->nickname, test.nickname);
        // A null in the table stands for an absent field, so a location sent as empty text would
        // fail.
        EXPECT_EQ(user->location, test.location ? std::optional<std::string>(test.location) : std::nullopt);
        EXPECT_EQ(user->icon_url.has_value(), test.avatar);
        if (test.avatar) {
            EXPECT_EQ(user->icon_url->rfind(service.baseURL() + "/media/", 0), 0u) << *user->icon_url;
        }
    }
    // Goes through call, whose answer keeps the success flag and the HTTP status, because this
    // request is meant to fail.
    const auto unknown = call<QVUserResponse>({.url = NetWorkCore::urlWithPath("/account/user/profile/?user_id=99999")});
    EXPECT_FALSE(unknown.success);
    EXPECT_EQ(unknown.httpStatus, 404);
}

TEST_F(SamplePeopleTest, FollowingAnOfficialAccountCountsOneFanMoreWhileTheServiceRuns) {
    const auto follow = [&](HTTPMethod method, const std::string& id) {
        return call<QVUserFollowResponse>(
                   {.method = method, .url = NetWorkCore::urlWithPath("/account/user/" + id + "/follow/")})
            .success;
    };
    // The fan count runs 3200, 3201, 3200: two follows in a row both succeed but add one, and a
    // single unfollow takes it back.
    EXPECT_EQ(profile("?user_id=20003")->follower_count, 3200);
    EXPECT_TRUE(follow(HTTPMethod::POST, "20003"));
    EXPECT_TRUE(follow(HTTPMethod::POST, "20003")) << "following twice counts once";
    auto account = profile("?user_id=20003");
    EXPECT_EQ(account->follower_count, 3201);
    // The fallback is the opposite of what is expected, here and in the check after the unfollow,
    // so an answer that leaves the field out fails both times.
    EXPECT_TRUE(account->followed.value_or(false));
    EXPECT_TRUE(follow(HTTPMethod::DELETE, "20003"));
    account = profile("?user_id=20003");
    EXPECT_EQ(account->follower_count, 3200);
    EXPECT_FALSE(account->followed.value_or(true));
    EXPECT_FALSE(follow(HTTPMethod::POST, "10002")) << "only official accounts are followed";
}

// The accounts each user follows, the recommended accounts in pages, the search, the sample
// user's followers and the friends who joined an activity.
TEST_F(SamplePeopleTest, FollowsAreEachUsersOwnAndTheListsPageOnTheService) {
    // The page size of 10000 brings the whole list in one request. Ids are kept in the order
    // served, and the comparisons below are of vectors, so order counts: a newly followed account
    // is expected last.
    const auto followedIDs = [&] {
        std::vector<std::int64_t> ids;
        const auto followed = get<QVOfficialAccountsResponse>("/account/user/followed/?page_size=10000");
        for (const auto& account : followed->data) {
            ids.push_back(account->id);
        }
        return ids;
    };
    EXPECT_EQ(followedIDs(), (std::vector<std::int64_t>{20001, 20002}));
    std::size_t pages = 0;
    // Twenty accounts at 16 a page come as 16 and 4, hence two pages.
    const auto recommended = everyItem<QVOfficialAccountsResponse>(
        NetWorkCore::urlWithPath("/account/public/recommend/?page_size=16"), 16, &pages);
    ASSERT_EQ(recommended.size(), 20u);
    EXPECT_EQ(pages, 2u);
    EXPECT_TRUE(recommended[0]->followed.value_or(false));
    EXPECT_FALSE(recommended[2]->followed.value_or(true));
    EXPECT_EQ(recommended[3]->icon_url->rfind(service.baseURL() + "/media/", 0), 0u);

    // The keyword is in capitals and the nickname is not, so the search has to ignore case. The
    // size is asserted before the first entry is used.
    const auto found = get<QVFriendSearchListResponse>("/account/public/search/?keyword=CYCLING&page_size=10000");
    ASSERT_EQ(found->data.size(), 1u);
    EXPECT_EQ(found->data[0]->nickname, "City Cycling");
    EXPECT_TRUE(call<QVUserFollowResponse>({.method = HTTPMethod::POST,
                                            .url = NetWorkCore::urlWithPath("/account/user/" +
                                                                            std::to_string(found->data[0]->id) +
                                                                            "/follow/")})
                    .success);
    EXPECT_EQ(followedIDs(), (std::vector<std::int64_t>{20001, 20002, found->data[0]->id}));
    // A percent-encoded keyword that matches nobody must still answer with a list, an empty one,
    // and not with an error.
    EXPECT_TRUE(get<QVFriendSearchListResponse>("/account/public/search/?keyword=%E6%B2%A1%E6%9C%89&page_size=10000")
                    ->data.empty());

    EXPECT_EQ(everyItem<QVOfficialAccountsResponse>(NetWorkCore::urlWithPath("/account/user/follower/?page_size=16"), 16)
                  .size(),
              20u);
    const auto friends = get<QVFriendListResponse>("/activity/7001/friendjoined/?page_size=16");
    ASSERT_EQ(friends->data.size(), 1u);
    EXPECT_EQ(friends->data[0]->friend_info->nickname, "王芳");

}

TEST_F(SamplePeopleTest, TheMeTabAndAFriendsPage) {
    // Makes the pages draw real wording instead of string keys, as the screenshots are meant to be
    // looked at.
    LocalizedStringTable::current().setShowsKeys(false);
    // The image downloader needs the fixture's certificate to accept the service's pictures. It is
    // set before any page asks for an avatar, because the waits below end only once one has been
    // downloaded.
    WebImageManager::sharedInstance().imageDownloader().setExtraCAFile(certificate.certificateFile());
    bool friendsCame = false;
    // The friends are loaded before any page is built, as the second page is expected to recognise
    // its user as a friend. The pending requests are merely started here and are waited for
    // further down.
    QVContactsManager::sharedInstance().requestFriendsFromServer([&](bool) { friendsCame = true; });
    QVContactsManager::sharedInstance().requestFriendsPendingFromServer();
    ASSERT_TRUE(world.runUntil([&] { return friendsCame; }));
    // The avatar's downloaded picture replaced the named placeholder.
    const auto avatarShown = [&](const FriendsHomePageViewController& page) {
        // Runs whatever is due on the loop before looking. A placeholder image carries a name
        // while one decoded from downloaded bytes has none, so an empty name marks the real
        // picture. A page without an avatar view yet counts as not shown.
        world.loop().pump();
        const QVImageView* picture = page.avatarView() ? page.avatarView()->getAvatarImageView() : nullptr;
        return picture && picture->image() && picture->image()->name().empty();
    };

    // The Me tab: the main screen's page above its tab bar.
    testing::ScreenStack screens{std::make_shared<UIViewController>()};
    screens.stack->setNavigationBarHidden(true, false);
    UIViewController& main = *screens.stack->topViewController();
    const CGSize size = main.view()->bounds().size;
    auto me = std::make_shared<FriendsHomePageViewController>(GlobalData::sharedInstance().user(),
                                                              screens.stack->viewControllers().front());
    // The bottom 52 points are left to the tab bar: on a screen 667 points high the page gets 615.
    me->view()->setFrame(CGRectMake(0, 0, size.width, size.height - 52));
    main.view()->addSubview(me->viewHolder());
    me->setupView();
    // Location and avatar come from separate requests in no fixed order, so both are awaited
    // together.
    ASSERT_TRUE(world.runUntil([&] { return me->user()->location == "上海" && avatarShown(*me); }));
    ASSERT_TRUE(world.runUntil([&] { return QVContactsManager::sharedInstance().pendingFriendCount.get() == 1; }));
    // One more turn of the loop lets the page react to the pending count before its rows are
    // counted.
    world.loop().pump();
    ASSERT_EQ(me->tableView()->numberOfRowsInSection(0), 3u);
    // Layout is forced before the capture, since views changed since the last pass could otherwise
    // be drawn at old frames. The friend's page below needs the same.
    screens.window->layoutIfNeeded();
    const auto meTab = testing::saveScreenshot(*screens.window, "me-tab");
    EXPECT_TRUE(meTab.shows(*me->nicknameLable()));
    EXPECT_TRUE(meTab.showsText("上海"));
    EXPECT_TRUE(meTab.shows(*me->avatarView()->getAvatarImageView()));

    // A friend's page, opened from an avatar.
    auto friendUser = std::make_shared<QVUser>();
    // Only the id is set, as when a page is opened from an avatar, so the name, picture and
    // relation have to be found by the page itself.
    friendUser->id = 10002;
    auto page = std::make_shared<FriendsHomePageViewController>(friendUser);
    // Pushed without animation, so the page is in place at once and the capture can't catch it
    // halfway.
    screens.stack->pushViewController(page, false);
    page->setupView();
    ASSERT_TRUE(world.runUntil([&] { return page->profileArray().has_value() && avatarShown(*page); }));
    EXPECT_EQ(page->relation(), HomePageRelation::Kind::Friend);
    EXPECT_TRUE(page->footerView());
    screens.window->layoutIfNeeded();
    const auto friendPage = testing::saveScreenshot(*screens.window, "friend");
    EXPECT_TRUE(friendPage.shows(*page->nicknameLable()));
    EXPECT_TRUE(friendPage.shows(*page->avatarView()->getAvatarImageView()));
}

}  // namespace
}  // namespace quelto
