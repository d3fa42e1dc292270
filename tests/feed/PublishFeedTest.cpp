// The base of the post feeds: the stored list shown before any answer, the 20-minute rule, the
// paging protocol against a fake server (the first page replaces, later pages merge, `next`
// followed only on the API's own origin), the merge rules, the broadcasts of sent, failed and
// deleted posts, the banners of posts in flight and the row tap.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "BaseUI-Kit/ScreenStack.h"
#include "activities/ActivityDetailViewController.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/QVPage.h"
#include "discover/DiscoverItemViewController.h"
#include "discover/QVDiscoversManager.h"
#include "feed/QVBasePublishTableViewController.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVPublishAtomRelation.h"
#include "publishing/QVPublishFailedNotificationView.h"
#include "publishing/QVPublishManager.h"
#include "publishing/QVPublishingQueue.h"
#include "services/Reachability.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"
#include "ui/ToastView.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;

constexpr std::int64_t kUserID = 100;
constexpr const char* kFeedKey = "TEST_FEED_KEY";

// A feed as the lists build theirs: its first page from "/feed/", stored under kFeedKey, a
// plain row per post, and the banners of its kind's posts in flight as header.
class TestFeed : public QVBasePublishTableViewController {
public:
    explicit TestFeed(std::int32_t type) : type_(type) {}

    void viewDidLoad() override {
        QVBasePublishTableViewController::viewDidLoad();
        setupNav("TEST_FEED");
        contentElementType = static_cast<std::uint32_t>(type_);
        loadStoredList();
    }

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table,
                                                                    NSIndexPath) override {
        auto cell = table->dequeueReusableCellWithIdentifier("post");
        return cell ? cell
                    : std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "post");
    }

    std::shared_ptr<UIView> getHeaderView() override {
        std::vector<std::shared_ptr<QVPublishAtom>> inFlight;
        for (const auto& atom : QVPublishManager::sharedInstance().getPublishArray().allObjects()) {
            if (atom->type == type_) {
                inFlight.push_back(atom);
            }
        }
        return inFlight.empty() ? nullptr : getPublishingAtomView(inFlight);
    }

    std::vector<std::int64_t> ids() const {
        std::vector<std::int64_t> shown;
        for (const auto& atom : atomArray->allObjects()) {
            shown.push_back(atom->id);
        }
        return shown;
    }

protected:
    std::string firstPageURL() const override {
        return NetWorkCore::urlWithPath("/feed/?page_size=8");
    }
    std::string relationKey() const override { return kFeedKey; }

private:
    std::int32_t type_;
};

nlohmann::json postJson(std::int64_t id, std::int32_t type = QVPublishAtom::kTypeVote) {
    return {{"id", id},
            {"type", type},
            {"title", "post " + std::to_string(id)},
            {"author", {{"id", 7}}}};
}

std::vector<nlohmann::json> postsFrom(std::int64_t first, std::int64_t last) {
    std::vector<nlohmann::json> posts;
    for (std::int64_t id = first; id <= last; ++id) {
        posts.push_back(postJson(id));
    }
    return posts;
}

std::string pageAnswer(const std::vector<nlohmann::json>& posts, const std::string& next,
                       std::int64_t count, int code = 200) {
    nlohmann::json page = {{"total_page", 2}};
    if (!next.empty()) {
        page["next"] = next;
    }
    return nlohmann::json{
        {"meta", {{"code", code}}}, {"count", count}, {"page", page}, {"data", posts}}
        .dump();
}

std::shared_ptr<QVPublishAtom> post(std::int64_t id, std::optional<std::string> uuid,
                                    std::int32_t type = QVPublishAtom::kTypeVote) {
    auto atom = std::make_shared<QVPublishAtom>();
    atom->id = id;
    atom->uuid = std::move(uuid);
    atom->type = type;
    return atom;
}

std::vector<std::int64_t> idsOf(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms) {
    std::vector<std::int64_t> ids;
    for (const auto& atom : atoms) {
        ids.push_back(atom->id);
    }
    return ids;
}

// The merge as scanning the list for each post does it: the first entry of the same post is
// replaced in place, a new post goes to the front (before those put there before it) or the end.
void mergeByScanning(std::vector<std::shared_ptr<QVPublishAtom>>& list,
                     const std::vector<std::shared_ptr<QVPublishAtom>>& posts, bool front) {
    for (const auto& atom : posts) {
        if (!atom) {
            continue;
        }
        const auto found = std::ranges::find_if(list, [&](const auto& entry) {
            return QVBasePublishTableViewController::isSamePost(*entry, *atom);
        });
        if (found != list.end()) {
            *found = atom;
        } else {
            list.insert(front ? list.begin() : list.end(), atom);
        }
    }
}

// What a list shows for the posts: the post cache's instance of each, or the post itself while
// it has no id.
std::vector<std::shared_ptr<QVPublishAtom>> sharedInstancesOf(const std::vector<std::shared_ptr<QVPublishAtom>>& posts) {
    std::vector<std::shared_ptr<QVPublishAtom>> shared;
    for (const auto& atom : posts) {
        shared.push_back(atom && atom->id != 0
                             ? QVPublishAtomManger::sharedInstance().getPublishAtomInMemoryCache(atom->id)
                             : atom);
    }
    return shared;
}

// The signed-in user's database file, read and changed through a connection of the test's own.
class DatabaseLook {
public:
    DatabaseLook() {
        const auto file = QVDBManager::getUserDBPath(*GlobalData::sharedInstance().user());
        EXPECT_TRUE(file && sqlite3_open_v2(file->c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK);
    }
    ~DatabaseLook() { sqlite3_close(db_); }

    void execute(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }
    std::int64_t count(const std::string& sql) {
        std::int64_t found = -1;
        sqlite3_exec(
            db_, sql.c_str(),
            [](void* into, int, char** values, char**) {
                *static_cast<std::int64_t*>(into) = values[0] ? std::stoll(values[0]) : 0;
                return 0;
            },
            &found, nullptr);
        return found;
    }

private:
    sqlite3* db_ = nullptr;
};

// A page longer than a few turns of the post cache and of the list's store.
constexpr std::int64_t kLongPage = 2 * static_cast<std::int64_t>(kPostsPerPublishingTurn) + 7;

class PublishFeedTest : public testing::RestTest {
protected:
    PublishFeedTest() : shown(std::make_shared<UIViewController>()) {
        testing::signInWithDatabase(kUserID);
    }

    ~PublishFeedTest() override { QVPublishManager::sharedInstance().clean(); }

    // Pushes a feed and waits for its table, built once the stored list was read.
    std::shared_ptr<TestFeed> openFeed(std::int32_t type = QVPublishAtom::kTypeVote) {
        auto feed = std::make_shared<TestFeed>(type);
        shown.stack->pushViewController(feed, false);
        EXPECT_TRUE(world.runUntil([&] { return feed->getTableView() != nullptr; }));
        return feed;
    }

    void waitForRequests(std::size_t count) {
        ASSERT_TRUE(world.runUntil([&] { return server.requestCount() >= count; }));
    }
    // Waits until the feed's running page request has been answered.
    void waitForPage(TestFeed& feed) {
        ASSERT_TRUE(world.runUntil([&] {
            return !feed.pullToRefreshView()->isAnimating() && !feed.loadMoreView()->isAnimating();
        }));
    }

    void store(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms,
               std::chrono::seconds refreshedAgo) {
        auto relation = std::make_shared<QVPublishAtomRelation>();
        relation->data = atoms;
        relation->count = static_cast<std::int64_t>(atoms.size());
        relation->setLastRefreshDate(world.clock().now() - refreshedAgo);
        QVDBManager::sharedInstance().updateReleation(kFeedKey, relation);
    }

    std::shared_ptr<QVPublishAtomRelation> stored() {
        std::shared_ptr<QVPublishAtomRelation> relation;
        bool read = false;
        QVDBManager::sharedInstance().getReleation(kFeedKey, [&](auto answer) {
            relation = std::move(answer);
            read = true;
        });
        EXPECT_TRUE(world.runUntil([&] { return read; }));
        return relation;
    }

    std::size_t toasts(const std::string& message) const {
        std::size_t count = 0;
        for (auto* toast : shown.window->findViewsOfType<ToastView>()) {
            count += toast->message() == message ? 1 : 0;
        }
        return count;
    }

    testing::ScreenStack shown;
};

TEST_F(PublishFeedTest, PagesFollowNextUntilItEndsAndTheStoredListHoldsThemAllWithTheLastCursor) {
    const std::string second = server.baseURL() + "/feed/?page=2";
    server.route("GET", "/feed/", FakeResponse::json(pageAnswer(postsFrom(1, 8), second, 13)));
    server.route("GET", "/feed/?page=2", FakeResponse::json(pageAnswer(postsFrom(9, 13), "", 13)));
    auto feed = openFeed();  // nothing stored: the empty list pulls at once
    waitForRequests(1);
    waitForPage(*feed);
    EXPECT_EQ(server.requests()[0].query, "page_size=8");
    EXPECT_EQ(feed->ids(), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(feed->totoalCourseNum, 13);
    EXPECT_TRUE(feed->loadMoreView()->isEnabled());

    feed->getTableView()->dragTo(CGPointMake(0, 100000));
    waitForRequests(2);
    waitForPage(*feed);
    EXPECT_EQ(server.requests()[1].query, "page=2");
    EXPECT_EQ(feed->atomArray->count(), 13u);
    EXPECT_FALSE(feed->loadMoreView()->isEnabled());
    feed->sendGetNextPageDataCommand();  // asked directly, nothing goes without `next`
    world.loop().pump();
    EXPECT_EQ(server.requestCount(), 2u);

    const auto relation = stored();
    ASSERT_TRUE(relation && relation->data);
    EXPECT_EQ(idsOf(*relation->data), feed->ids());
    EXPECT_EQ(relation->count, 13);
    ASSERT_TRUE(relation->page);
    EXPECT_FALSE(relation->page->next);
    EXPECT_EQ(relation->getLastRefreshDate(), feed->lastestUpdateTime);
}

TEST_F(PublishFeedTest, ANextPageOnAnotherOriginEndsTheListAndIsNeverRequested) {
    server.route("GET", "/feed/",
                 FakeResponse::json(
                     pageAnswer(postsFrom(1, 8), "https://elsewhere.example/feed/?page=2", 20)));
    auto feed = openFeed();
    waitForPage(*feed);
    ASSERT_EQ(feed->atomArray->count(), 8u);
    EXPECT_FALSE(feed->loadMoreView()->isEnabled());

    feed->sendGetNextPageDataCommand();
    world.loop().pump();
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_FALSE(feed->loadMoreView()->isAnimating());
}

TEST_F(PublishFeedTest, TheStoredListShowsBeforeTheAnswerWhichReplacesItAndIsStoredInItsPlace) {
    store({post(41, "A"), post(42, "B")}, 30min);
    FakeResponse held = FakeResponse::json(pageAnswer(postsFrom(1, 3), "", 3));
    held.held = true;
    server.route("GET", "/feed/", held);
    auto feed = openFeed();
    waitForRequests(1);  // stored 30 minutes ago: pulled at once
    EXPECT_EQ(feed->ids(), (std::vector<std::int64_t>{41, 42}));
    EXPECT_EQ(feed->getTableView()->numberOfRowsInSection(0), 2u);
    EXPECT_EQ(feed->totoalCourseNum, 2);

    server.release();
    waitForPage(*feed);
    EXPECT_EQ(feed->ids(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(idsOf(*stored()->data), (std::vector<std::int64_t>{1, 2, 3}));

    // A pull replaces the whole list with the new first page.
    server.route("GET", "/feed/",
                 FakeResponse::json(pageAnswer({postJson(9), postJson(2)}, "", 2)));
    feed->pullToRefreshView()->triggerRefresh();
    waitForPage(*feed);
    EXPECT_EQ(feed->ids(), (std::vector<std::int64_t>{9, 2}));
}

TEST_F(PublishFeedTest, AStoredListIsPulledAfterTwentyWholeMinutesOrWhenEmpty) {
    struct Case {
        const char* name;
        std::chrono::seconds refreshedAgo;
        bool empty;
        bool pulls;
    };
    const Case cases[] = {
        {"10 minutes ago", 10min, false, false},
        {"20 min 59 s ago", 20min + 59s, false, false},
        {"21 minutes ago", 21min, false, true},
        {"a minute ago but empty", 1min, true, true},
    };
    // Held, so the pull's spinner is seen before its answer can stop it.
    FakeResponse page = FakeResponse::json(pageAnswer(postsFrom(1, 2), "", 2));
    page.held = true;
    server.route("GET", "/feed/", page);
    std::size_t requests = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        store(
            test.empty ? std::vector<std::shared_ptr<QVPublishAtom>>{} : std::vector{post(41, "A")},
            test.refreshedAgo);
        auto feed = openFeed();
        // A pull takes now as its refresh time; a list not pulled keeps the stored one.
        EXPECT_EQ(feed->lastestUpdateTime == world.clock().now(), test.pulls);
        EXPECT_EQ(feed->pullToRefreshView()->state() != PullToRefreshView::State::Stopped,
                  test.pulls);
        requests += test.pulls ? 1 : 0;
        if (test.pulls) {
            waitForRequests(requests);
            server.release();
            waitForPage(*feed);
        }
        EXPECT_EQ(server.requestCount(), requests);
        shown.stack->popViewControllerAnimated(false);
        world.loop().pump();
    }
}

TEST_F(PublishFeedTest, AnAnswerChangesTheListWithItsCursorAndCountOnTheMainThreadOnly) {
    server.route(
        "GET", "/feed/",
        FakeResponse::json(pageAnswer(postsFrom(1, 8), server.baseURL() + "/feed/?p=2", 13)));
    auto feed = std::make_shared<TestFeed>(QVPublishAtom::kTypeVote);
    shown.stack->pushViewController(feed, false);
    // Turn by turn, after each answer the callback queue could have judged: the cursor and
    // the count never change before the rows they belong to.
    DispatchQueue& callbacks = NetWorkCore::sharedInstance().getCallBackQueue();
    bool together = true;
    ASSERT_TRUE(world.runUntil([&] {
        callbacks.sync([] {});
        const bool rows = feed->atomArray && feed->atomArray->count() > 0;
        together =
            together && rows == (feed->curPage != nullptr) && rows == (feed->totoalCourseNum != 0);
        return rows;
    }));
    EXPECT_TRUE(together);
}

TEST_F(PublishFeedTest, PostsMergeByTheirIdOrByAUuidBothHaveAndOthersJoinTheList) {
    struct Case {
        const char* name;
        std::shared_ptr<QVPublishAtom> listed;
        std::shared_ptr<QVPublishAtom> incoming;
        bool replaces;
        bool findable;  // the incoming post can be found again by its id or uuid
    };
    const Case cases[] = {
        {"same id", post(5, "A"), post(5, "B"), true, true},
        {"same uuid, one not sent yet", post(1700000001, "A"), post(5, "A"), true, true},
        {"different id and uuid", post(5, "A"), post(6, "B"), false, true},
        {"two not sent, neither with an id", post(0, "A"), post(0, "B"), false, true},
        {"two without id or uuid", post(0, std::nullopt), post(0, std::nullopt), false, false},
        {"empty uuids", post(0, ""), post(0, ""), false, false},
        {"one uuid missing", post(0, std::nullopt), post(0, "B"), false, true},
    };
    auto feed = openFeed();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The incoming post becomes the post cache's instance of its id, which the list shows.
        QVPublishAtomManger::sharedInstance().clean();
        feed->clearAtoms();
        feed->atomArray->addObject(post(1, "first"));
        feed->atomArray->addObject(test.listed);
        feed->addAtoms({test.incoming});
        auto listed = feed->atomArray->allObjects();
        ASSERT_EQ(listed.size(), test.replaces ? 2u : 3u);
        EXPECT_EQ(listed[1],
                  test.replaces ? test.incoming : test.listed);  // a replacement keeps the row
        EXPECT_EQ(listed.back(), test.incoming);

        // Deletion takes the first entry of the same post by the same rule: the entry it just
        // merged, and never the other post.
        feed->deleteAtom(test.incoming);
        listed = feed->atomArray->allObjects();
        EXPECT_EQ(std::ranges::find(listed, test.incoming) != listed.end(), !test.findable);
        EXPECT_EQ(std::ranges::find(listed, test.listed) != listed.end(), !test.replaces);
        EXPECT_EQ(listed.front()->id, 1);
    }

    // New posts at the front go in reverse, each before the one handed in before it.
    feed->clearAtoms();
    feed->atomArray->addObject(post(1, "first"));
    feed->addAtomsAtFront({post(2, "two"), post(3, "three"), post(1, "again")});
    EXPECT_EQ(feed->ids(), (std::vector<std::int64_t>{3, 2, 1}));
    EXPECT_EQ(*feed->atomArray->objectAtIndex(2)->uuid, "again");
}

TEST_F(PublishFeedTest, APostShiftedOntoTheNextPageStaysInItsRowAndTheCacheLearnsTheFreshCopy) {
    const std::string second = server.baseURL() + "/feed/?page=2";
    server.route("GET", "/feed/", FakeResponse::json(pageAnswer(postsFrom(1, 3), second, 5)));
    nlohmann::json fresher = postJson(3);
    fresher["title"] = "edited";
    server.route("GET", "/feed/?page=2",
                 FakeResponse::json(pageAnswer({fresher, postJson(4)}, "", 5)));
    auto feed = openFeed();
    waitForPage(*feed);
    feed->getTableView()->dragTo(CGPointMake(0, 100000));
    waitForRequests(2);
    waitForPage(*feed);
    EXPECT_EQ(feed->ids(), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(feed->atomArray->objectAtIndex(2)->title, "edited");
    std::shared_ptr<QVPublishAtom> cached;
    ASSERT_TRUE(world.runUntil([&] {
        cached = QVPublishAtomManger::sharedInstance().getPublishAtomInMemoryCache(3);
        return cached && cached->title == "edited";
    }));
}

TEST_F(PublishFeedTest, BroadcastsOfSentAndDeletedPostsChangeAnOpenListWithoutARequest) {
    server.route("GET", "/feed/", FakeResponse::json(pageAnswer(postsFrom(1, 2), "", 2)));
    auto feed = openFeed(QVPublishAtom::kTypeVote);
    waitForPage(*feed);
    NotificationCenter& centre = NotificationCenter::defaultCenter();

    centre.post(QVPublishManager::kPostSucceed, post(50, "blog", QVPublishAtom::kTypeBlog));
    EXPECT_EQ(feed->ids(), (std::vector<std::int64_t>{1, 2}));
    centre.post(QVPublishManager::kPostSucceed, post(51, "vote"));
    EXPECT_EQ(feed->ids(), (std::vector<std::int64_t>{51, 1, 2}));
    EXPECT_EQ(feed->getTableView()->numberOfRowsInSection(0), 3u);

    centre.post(QVDiscoversManager::kPublishAtomDeleteNotification, post(1, "other uuid"));
    EXPECT_EQ(feed->ids(), (std::vector<std::int64_t>{51, 2}));
    EXPECT_EQ(feed->getTableView()->numberOfRowsInSection(0), 2u);
    world.loop().pump();
    EXPECT_EQ(server.requestCount(), 1u);

    // After the back button the list hears nothing more.
    feed->cancelAction();
    centre.post(QVPublishManager::kPostSucceed, post(52, "vote"));
    EXPECT_EQ(feed->ids(), (std::vector<std::int64_t>{51, 2}));
}

// A post sent while the first page is on its way stays on top of the page that comes back
// without it; one the page holds is not listed twice, and the next pull shows the page alone.
TEST_F(PublishFeedTest, APostSentWhileTheFirstPageIsOnItsWayStaysOnTopOfIt) {
    FakeResponse held = FakeResponse::json(pageAnswer(postsFrom(1, 2), "", 2));
    held.held = true;
    server.route("GET", "/feed/", held);
    auto feed = openFeed(QVPublishAtom::kTypeVote);
    waitForRequests(1);
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    centre.post(QVPublishManager::kPostSucceed, post(51, "vote"));
    centre.post(QVPublishManager::kPostSucceed, post(2, "listed"));
    server.release();
    waitForPage(*feed);
    EXPECT_EQ(feed->ids(), (std::vector<std::int64_t>{51, 1, 2}));
    EXPECT_EQ(feed->getTableView()->numberOfRowsInSection(0), 3u);
    EXPECT_EQ(idsOf(*stored()->data), (std::vector<std::int64_t>{51, 1, 2}));

    server.route("GET", "/feed/", FakeResponse::json(pageAnswer(postsFrom(1, 2), "", 2)));
    feed->pullToRefreshView()->triggerRefresh();
    waitForPage(*feed);
    EXPECT_EQ(feed->ids(), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(PublishFeedTest, BannersOfThePostsInFlightHeadTheTableAndFollowTheirSend) {
    server.route("GET", "/feed/", FakeResponse::json(pageAnswer(postsFrom(1, 2), "", 2)));
    auto feed = openFeed(QVPublishAtom::kTypeVote);
    waitForPage(*feed);
    EXPECT_FALSE(feed->getTableView()->tableHeaderView());

    auto first = post(1700000001, "F");
    auto second = post(1700000002, "S");
    auto blog = post(1700000003, "B", QVPublishAtom::kTypeBlog);
    for (const auto& atom : {first, second, blog}) {
        atom->publishState.set(1);
        QVPublishManager::sharedInstance().getPublishArray().addObject(atom);
    }
    second->publishState.set(2);
    NotificationCenter::defaultCenter().post(QVPublishManager::kPostFailed, second);
    const auto banners = [&] {
        std::vector<std::pair<QVPublishAtom*, double>> shown;
        if (const auto& header = feed->getTableView()->tableHeaderView()) {
            for (auto* banner : header->findViewsOfType<QVPublishFailedNotificationView>()) {
                shown.emplace_back(banner->atom().get(), banner->frame().origin.y);
            }
        }
        return shown;
    };
    ASSERT_TRUE(feed->getTableView()->tableHeaderView());
    EXPECT_EQ(feed->getTableView()->tableHeaderView()->frame().size.height, 120);
    EXPECT_EQ(banners(), (std::vector<std::pair<QVPublishAtom*, double>>{{first.get(), 0},
                                                                         {second.get(), 60}}));

    // The first is sent: its banner asks for the header again, which has no gap where it was.
    first->publishState.set(0);
    world.loop().pump();
    EXPECT_EQ(banners(), (std::vector<std::pair<QVPublishAtom*, double>>{{second.get(), 0}}));
    EXPECT_EQ(feed->getTableView()->tableHeaderView()->frame().size.height, 60);

    // The back button ends the banners' observations before they go.
    QVPublishFailedNotificationView* banner =
        feed->getTableView()
            ->tableHeaderView()
            ->findViewsOfType<QVPublishFailedNotificationView>()
            .front();
    std::weak_ptr<UIView> gone = banner->weak_from_this();
    feed->cancelAction();
    world.loop().pump();
    EXPECT_TRUE(gone.expired());
}

TEST_F(PublishFeedTest, ARowOfAPostInFlightOnlySaysSoAndOtherRowsOpenTheirPostsPage) {
    enum class Opens { Toast, PostDetail, ActivityPage };
    struct Case {
        const char* name;
        std::int32_t feedType;
        std::optional<std::int32_t> state;
        Opens opens;
    };
    const Case cases[] = {
        {"sending", QVPublishAtom::kTypeVote, 1, Opens::Toast},
        {"failed", QVPublishAtom::kTypeActivity, 2, Opens::Toast},
        {"sent vote", QVPublishAtom::kTypeVote, 0, Opens::PostDetail},
        {"vote never sent here", QVPublishAtom::kTypeVote, std::nullopt, Opens::PostDetail},
        {"sent activity", QVPublishAtom::kTypeActivity, 0, Opens::ActivityPage},
    };
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto feed = openFeed(test.feedType);
        auto atom = post(9, "N", test.feedType);
        atom->publishState.set(test.state);
        feed->atomArray->addObject(atom);
        feed->reloadTableView();
        const std::size_t toastsBefore = toasts("PUBLIC_ALERT_PUBLISHING");
        ASSERT_TRUE(feed->getTableView()->tapRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
        EXPECT_EQ(toasts("PUBLIC_ALERT_PUBLISHING"), toastsBefore + (test.opens == Opens::Toast ? 1 : 0));
        const auto* activityPage = dynamic_cast<ActivityDetailViewController*>(shown.stack->topViewController());
        EXPECT_EQ(activityPage != nullptr, test.opens == Opens::ActivityPage);
        const auto* detail = dynamic_cast<DiscoverItemViewController*>(shown.stack->topViewController());
        if (activityPage) {
            EXPECT_EQ(activityPage->atom(), atom);
            shown.stack->popToViewController(feed.get(), false);
        } else if (test.opens == Opens::PostDetail) {
            ASSERT_TRUE(detail);
            EXPECT_EQ(detail->getPublishAtom(), atom);
            shown.stack->popToViewController(feed.get(), false);
        } else {
            EXPECT_EQ(shown.stack->topViewController(), feed.get());
        }
        shown.stack->popViewControllerAnimated(false);
        world.loop().pump();
    }
}

TEST_F(PublishFeedTest, AnAnswerForAFeedThatWentIsDroppedWithoutHarm) {
    // A refusal whose token-expiry broadcast tells when the answer has been handled.
    FakeResponse held = FakeResponse::json(R"({"meta":{"code":401}})", 401);
    held.held = true;
    server.route("GET", "/feed/", held);
    int expiries = 0;
    ObserverToken expiry = NotificationCenter::defaultCenter().addObserver(
        NetWorkCore::kTokenExpireMessage, [&](const Notification&) { ++expiries; });
    std::weak_ptr<TestFeed> weak;
    {
        auto feed = openFeed();
        weak = feed;
        waitForRequests(1);
        shown.stack->popViewControllerAnimated(false);
    }
    world.loop().pump();
    ASSERT_TRUE(weak.expired());
    server.release();
    EXPECT_TRUE(world.runUntil([&] { return expiries == 1; }));
}

TEST_F(PublishFeedTest, MergingFindsTheFirstEntryOfEachPostAsScanningTheListWould) {
    std::mt19937 random(20260);
    std::uniform_int_distribution<int> idOf(0, 6);
    std::uniform_int_distribution<int> uuidOf(0, 7);
    std::uniform_int_distribution<int> sizeOf(0, 6);
    // Few ids and uuids, none or empty ones among them, so posts often match by one or both.
    const auto somePost = [&]() -> std::shared_ptr<QVPublishAtom> {
        const int uuid = uuidOf(random);
        if (uuid == 7) {
            return nullptr;
        }
        return post(idOf(random), uuid == 0   ? std::nullopt
                                  : uuid == 1 ? std::optional<std::string>("")
                                              : std::optional(std::string(1, static_cast<char>('A' + uuid))));
    };
    auto feed = openFeed();
    waitForPage(*feed);
    std::vector<std::shared_ptr<QVPublishAtom>> expected;
    for (int round = 0; round < 600; ++round) {
        if (round % 60 == 0) {
            feed->clearAtoms();
            expected.clear();
        }
        std::vector<std::shared_ptr<QVPublishAtom>> posts(static_cast<std::size_t>(sizeOf(random)));
        std::ranges::generate(posts, somePost);
        if (!expected.empty() && round % 4 == 0) {
            posts.push_back(expected[static_cast<std::size_t>(round) % expected.size()]);  // one listed already
        }
        const bool front = round % 3 == 0;
        front ? feed->addAtomsAtFront(posts) : feed->addAtoms(posts);
        mergeByScanning(expected, sharedInstancesOf(posts), front);
        ASSERT_EQ(feed->atomArray->allObjects(), expected) << "round " << round;
    }
}

TEST_F(PublishFeedTest, ALongPageIsListedAndStoredWholeAndEachOfItsPostsRowIsWrittenOnce) {
    DatabaseLook database;
    database.execute(
        "CREATE TABLE row_writes (id TEXT);"
        "CREATE TRIGGER row_written AFTER INSERT ON publish_table BEGIN INSERT INTO row_writes VALUES (NEW.id); END;");
    server.route("GET", "/feed/", FakeResponse::json(pageAnswer(postsFrom(1, kLongPage), "", kLongPage)));
    auto feed = openFeed();
    waitForPage(*feed);
    EXPECT_EQ(feed->atomArray->count(), static_cast<std::size_t>(kLongPage));
    EXPECT_EQ(feed->getTableView()->numberOfRowsInSection(0), static_cast<std::size_t>(kLongPage));
    ASSERT_TRUE(world.runUntil([&] { return database.count("SELECT count(*) FROM publish_table") == kLongPage; }));

    const auto relation = stored();
    ASSERT_TRUE(relation && relation->data);
    EXPECT_EQ(idsOf(*relation->data), feed->ids());
    EXPECT_EQ(relation->count, kLongPage);
    EXPECT_EQ(database.count("SELECT count(*) FROM row_writes"), kLongPage);
    EXPECT_EQ(database.count("SELECT count(DISTINCT id) FROM row_writes"), kLongPage);
    EXPECT_EQ(QVPublishAtomManger::sharedInstance().getPublishAtomInMemoryCache(kLongPage),
              feed->atomArray->objectAtIndex(static_cast<std::size_t>(kLongPage - 1)));
}

// The database refuses the page's last row and rolls back the transaction it is in: no row of
// the page is stored, so they were all in that one.
TEST_F(PublishFeedTest, ALongPagesRowsAreWrittenInOneTransaction) {
    // The stored copy of the post before the last fills in its text in the page's last turn.
    const std::int64_t signal = kLongPage - 1;
    QVDBManager::sharedInstance().insertPublish(*fromJson<QVPublishAtom>({{"id", signal}, {"text_content", "stored"}}));
    DatabaseLook database;
    database.execute("CREATE TRIGGER last_row_refused BEFORE INSERT ON publish_table WHEN NEW.id = '" +
                     std::to_string(kLongPage) + "' BEGIN SELECT RAISE(ROLLBACK, 'refused'); END;");
    server.route("GET", "/feed/", FakeResponse::json(pageAnswer(postsFrom(1, kLongPage), "", kLongPage)));
    auto feed = openFeed();
    waitForPage(*feed);
    const auto signalPost = QVPublishAtomManger::sharedInstance().getPublishAtomInMemoryCache(signal);
    ASSERT_TRUE(signalPost);
    ASSERT_TRUE(world.runUntil([&] { return signalPost->text_content == "stored"; }));
    stored();  // behind the page's rows on the database's queue
    EXPECT_EQ(database.count("SELECT count(*) FROM publish_table"), 1);
    EXPECT_EQ(database.count("SELECT count(*) FROM publish_table WHERE instr(json, 'post ') > 0"), 0);
}

// A post sent while a long list is being stored, a few posts a turn, is in what is stored.
TEST_F(PublishFeedTest, APostSentWhileALongListIsBeingStoredIsStoredOnTopOfIt) {
    FakeResponse held = FakeResponse::json(pageAnswer(postsFrom(1, kLongPage), "", kLongPage));
    held.held = true;
    server.route("GET", "/feed/", held);
    auto feed = openFeed();
    waitForRequests(1);
    server.release();
    // Right behind the list's taking of the answer, which the answer's handling posts, before the
    // list's store has had its turns.
    ASSERT_TRUE(world.loop().waitForPostedTask());
    DispatchQueue::main().async([&] {
        DispatchQueue::main().async([&] {
            EXPECT_EQ(feed->atomArray->count(), static_cast<std::size_t>(kLongPage));
            NotificationCenter::defaultCenter().post(QVPublishManager::kPostSucceed, post(9999, "sent"));
        });
    });
    waitForPage(*feed);
    ASSERT_EQ(feed->ids().front(), 9999);
    const auto relation = stored();
    ASSERT_TRUE(relation && relation->data);
    EXPECT_EQ(idsOf(*relation->data), feed->ids());
}

}  // namespace
}  // namespace quelto
