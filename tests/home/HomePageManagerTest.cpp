// The home tab's data: the one request for the five areas, the merge into the post cache, the
// stored copy and the life of the data across sign-ins.

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
#include "home/HomePageManager.h"
#include "home/QVHomePageAdvertise.h"
#include "home/QVHomePageData.h"
#include "home/QVHomePageHotActivity.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"

namespace quelto {
namespace {

using testing::FakeResponse;

// Drives the manager through its two ways in, a refresh answered by the fake server and
// importAreaData(), and reads the result back by area flag. The fixture signs a user in with a
// database and has each area's handle write its bit into one list, so the order of handles and
// completions can be compared directly. Posts are followed through the shared cache by pointer,
// and the stored row is read straight from the table. Several tests hold an answer, or hand data
// over from another thread, so that a like or a logout falls in between.
constexpr std::uint32_t kAreas[] = {1, 2, 4, 8, 16};

// Post 7 is in the banner and among the friends' activities; its last copy carries 5 joined.
const nlohmann::json kAreasJson = {
    {"advertise_activity",
     {{{"activity", {{"id", 7}, {"type", 4}, {"title", "hot"}}}},
      {{"advertise", {{"id", 3}, {"title", "ad"}, {"url", "https://img.example/ad.png"}}}}}},
    {"start_activity", {{{"id", 8}, {"type", 4}}}},
    {"activity_show", {{{"id", 9}, {"type", 2}}}},
    {"friend_joined_activity", {{{"id", 7}, {"type", 4}, {"joined_count", 5}}}},
    {"activity_you_like", {{{"id", 10}, {"type", 4}}, {{"id", 11}, {"type", 4}}}},
};

// The code is the service's own, inside the body, and is separate from the HTTP status that
// answerWith() sets. Null data leaves the key out altogether, which is the success without data.
std::string envelope(const nlohmann::json& data, int code = 200) {
    nlohmann::json answer = {{"meta", {{"code", code}}}};
    if (!data.is_null()) {
        answer["data"] = data;
    }
    return answer.dump();
}

class HomePageManagerTest : public testing::RestTest {
protected:
    HomePageManager& home = HomePageManager::sharedInstance();
    QVPublishAtomManger& cache = QVPublishAtomManger::sharedInstance();
    QVDBManager& db = QVDBManager::sharedInstance();
    // The areas whose handle ran and 0 for a completion, in order.
    std::vector<std::uint32_t> events;

    HomePageManagerTest() {
        signIn(100);
        home.setRefreshHotViewHandle([this] { events.push_back(1); });
        home.setRefreshAboutToHandle([this] { events.push_back(2); });
        home.setRefreshActivityShowHandle([this] { events.push_back(4); });
        home.setRefreshFriendJoinedHandle([this] { events.push_back(8); });
        home.setRefreshGuessYouLikeHandle([this] { events.push_back(16); });
    }

    static void signIn(std::int64_t userID) { testing::signInWithDatabase(userID); }

    // As the main screen logs out.
    void logout() {
        db.releaseCurrentUserDB();
        home.clean();
        cache.clean();
        // The flag goes last, after the database is released and both the areas and the post cache
        // are emptied.
        GlobalData::sharedInstance().logined.set(false);
    }

    void answerWith(const std::string& body, int status = 200) {
        server.route("GET", "/activity/main/", FakeResponse::json(body, status));
    }

    // Turns the loop until the completion has run, so a caller sees the handles' entries followed
    // by the 0. A failed refresh and one that never ends both return false, but the second also
    // fails the expectation.
    bool refresh() {
        std::optional<bool> result;
        home.refreshHomePage([&](bool success) {
            result = success;
            events.push_back(0);
        });
        EXPECT_TRUE(world.runUntil([&] { return result.has_value(); }));
        return result.value_or(false);
    }

    // Post ids of an area; an advertisement as minus its id.
    std::vector<std::int64_t> ids(std::uint32_t flag) const {
        std::vector<std::int64_t> found;
        // Kept in a local because getAreaData() returns an optional: looping directly over the
        // value of a temporary could outlive the list.
        const auto items = home.getAreaData(flag).value();
        for (const auto& item : items) {
            // An item is either a plain post or a banner item, which in turn holds an activity or
            // an advertisement.
            if (const auto* atom = std::get_if<std::shared_ptr<QVPublishAtom>>(&item)) {
                found.push_back((*atom)->id);
            } else {
                const auto& hot = std::get<std::shared_ptr<QVHomePageHotActivity>>(item);
                found.push_back(hot->activity ? hot->activity->id : -hot->advertise->id);
            }
        }
        return found;
    }

    // For areas of plain posts only: on the banner's items std::get throws, as at() does for an
    // index past the end.
    std::shared_ptr<QVPublishAtom> postAt(std::uint32_t flag, std::size_t index) const {
        return std::get<std::shared_ptr<QVPublishAtom>>(home.getAreaData(flag).value().at(index));
    }

    std::optional<std::string> storedRow(
        const std::string& id = HomePageManager::kActivityDataKey) const {
        return db.dbStore()->getStringById(id, QVDBManager::kHomePageTable);
    }

    // A known area without posts is an empty list and not a missing one, so value() is expected to
    // succeed for each flag.
    void expectEmptyAreas() const {
        for (std::uint32_t flag : kAreas) {
            EXPECT_TRUE(home.getAreaData(flag).value().empty()) << flag;
        }
    }
};

TEST_F(HomePageManagerTest, TheAnswerFillsTheFiveAreasWithThePostCacheInstances) {
    // Shown before in another feed.
    auto shown = cache.mergeLocalCopy(
        fromJsonText<QVPublishAtom>(R"({"id":7,"type":4,"joined_count":1})"));
    answerWith(envelope(kAreasJson));

    EXPECT_TRUE(refresh());
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/activity/main/");
    // 31 is 1 + 2 + 4 + 8 + 16, all five areas in one request.
    EXPECT_EQ(server.requests()[0].query, "flag=31");
    // Every handle, in area order, then the completion.
    EXPECT_EQ(events, (std::vector<std::uint32_t>{1, 2, 4, 8, 16, 0}));

    EXPECT_EQ(ids(1), (std::vector<std::int64_t>{7, -3}));
    EXPECT_EQ(ids(2), std::vector<std::int64_t>{8});
    EXPECT_EQ(ids(4), std::vector<std::int64_t>{9});
    EXPECT_EQ(ids(8), std::vector<std::int64_t>{7});
    EXPECT_EQ(ids(16), (std::vector<std::int64_t>{10, 11}));
    // The lowest bit wins; no area bit, no area.
    EXPECT_EQ(ids(3), ids(1));
    // 24 is 8 + 16, so the friends' area is the one returned.
    EXPECT_EQ(ids(24), ids(8));
    EXPECT_FALSE(home.getAreaData(0));
    EXPECT_FALSE(home.getAreaData(32 | 64));

    // One object per post, carrying the answer's fields.
    const auto banner = home.getAreaData(1).value();
    const auto hot = std::get<std::shared_ptr<QVHomePageHotActivity>>(banner.at(0));
    // Pointers are compared here: the banner and the friends' area both have to hold the very
    // object that was shown before.
    EXPECT_EQ(hot->activity, shown);
    EXPECT_EQ(postAt(8, 0), shown);
    // Only the banner's copy of post 7 has a title. The friends' copy, merged later, leaves it
    // out, and a field left out does not wipe the one already there.
    EXPECT_EQ(shown->title, "hot");
    // The object started with 1 joined; the friends' copy brings the 5.
    EXPECT_EQ(shown->joined_count.get(), 5);
    // The first posts of these areas are 8, 9 and 10, seen for the first time in this answer, and
    // they too are the cache's own objects.
    for (std::uint32_t flag : {2u, 4u, 16u}) {
        EXPECT_EQ(postAt(flag, 0), cache.getPublishAtomInMemoryCache(postAt(flag, 0)->id)) << flag;
    }
    const auto ad = std::get<std::shared_ptr<QVHomePageHotActivity>>(banner.at(1));
    EXPECT_EQ(ad->advertise->title, "ad");
    EXPECT_EQ(ad->advertise->url, "https://img.example/ad.png");
    // The merge reaches the user's database as well as memory.
    EXPECT_TRUE(db.isPublishAtomExist(11));

    // The stored copy holds the merged posts.
    const std::optional<std::string> stored = storedRow();
    ASSERT_TRUE(stored);
    auto copy = fromStoredJsonText<QVHomePageData>(*stored);
    ASSERT_TRUE(copy);
    // The banner's copy of post 7 came without a joined count. Finding 5 in it shows that the row
    // was written from the merged posts and not from the answer's text.
    EXPECT_EQ(copy->advertise_activity.at(0)->activity->joined_count.get(), 5);
    EXPECT_EQ(copy->advertise_activity.at(1)->advertise->id, 3);
}

// A post the user liked here: an answer asked for after the like brings others' likes and the
// service's text; one asked for before it, answering after it, brings the text and leaves the
// like as the user made it.
TEST_F(HomePageManagerTest, TheAnswersPostsKeepALikeMadeAfterItWasAskedForAndTakeEverythingElse) {
    struct Case {
        const char* name;
        bool likedWhileAsked;
        // 9 is the service's count, 4 the 3 that were there plus the user's own like.
        int likesShown;
    };
    const Case cases[] = {
        {"asked for after the like", false, 9},
        {"asked for before the like", true, 4},
    };
    std::int64_t id = 500;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new post for each case, so the like stamped in the first cannot influence the second.
        ++id;
        const auto shown = cache.mergeLocalCopy(fromJsonText<QVPublishAtom>(
            nlohmann::json{{"id", id}, {"type", 2}, {"has_me", false}, {"like_count", 3}}.dump()));
        // As the discover manager makes a like.
        const auto like = [&] {
            // The stamp marks the like as the user's own change; without it a merge would have
            // nothing to weigh an older answer against. The values then go from false and 3 to
            // true and 4.
            cache.stampOwnChange(*shown, QVPublishAtom::OwnChange::Like);
            shown->has_me.set(true);
            shown->like_count.set(4);
        };
        // In the held case the answer still says has_me is false, as the service saw the post
        // before the like.
        FakeResponse answer = FakeResponse::json(envelope(
            {{"activity_show",
              {{{"id", id}, {"type", 2}, {"has_me", test.likedWhileAsked ? false : true}, {"like_count", 9},
                {"text_content", "山顶见"}}}}}));
        // A held answer stays at the server until release(), which leaves room for the like
        // between question and answer.
        answer.held = test.likedWhileAsked;
        server.route("GET", "/activity/main/", std::move(answer));
        if (!test.likedWhileAsked) {
            like();
        }
        const std::size_t askedBefore = server.requestCount();
        std::optional<bool> result;
        home.refreshHomePage([&](bool success) { result = success; });
        if (test.likedWhileAsked) {
            // Let go only once it is held: a request that reaches the server later waits for the
            // next release.
            ASSERT_TRUE(world.runUntil([&] { return server.requestCount() > askedBefore; }));
            like();
            server.release();
        }
        ASSERT_TRUE(world.runUntil([&] { return result.has_value(); }));
        EXPECT_TRUE(*result);
        // Still the object shown before the refresh, so views holding it see the new values.
        EXPECT_EQ(postAt(4, 0), shown);
        EXPECT_EQ(shown->has_me.get(), true);
        EXPECT_EQ(shown->like_count.get(), test.likesShown);
        EXPECT_EQ(shown->text_content, "山顶见");
    }
}

TEST_F(HomePageManagerTest, AFailedRefreshChangesNothingAndAnAnswerWithoutDataEmptiesTheAreasOnly) {
    answerWith(envelope(kAreasJson));
    ASSERT_TRUE(refresh());
    // Taken after one good refresh, so each failure below is compared with areas and a row that
    // really hold something.
    const std::optional<std::string> stored = storedRow();
    // The body's code and the HTTP status fail separately: "declined" is an HTTP 200 with code 500
    // inside. One item without its id is enough to refuse the whole answer.
    const struct {
        const char* name;
        std::string body;
        int status;
    } failures[] = {
        {"declined", envelope(kAreasJson, 500), 200},
        {"not JSON", "<html>", 200},
        {"no meta", nlohmann::json{{"data", kAreasJson}}.dump(), 200},
        {"a post without its id", envelope({{"start_activity", {{{"type", 4}}}}}), 200},
        {"an advertisement without its id",
         envelope({{"advertise_activity", {{{"advertise", {{"title", "x"}}}}}}}), 200},
        {"HTTP failure", envelope(nullptr, 503), 503},
    };
    for (const auto& failure : failures) {
        answerWith(failure.body, failure.status);
        events.clear();
        EXPECT_FALSE(refresh()) << failure.name;
        // A lone 0 means that the completion ran and no area's handle did.
        EXPECT_EQ(events, std::vector<std::uint32_t>{0}) << failure.name;
        EXPECT_EQ(ids(16), (std::vector<std::int64_t>{10, 11})) << failure.name;
        EXPECT_EQ(storedRow(), stored) << failure.name;
    }

    // Success without data: the areas empty, the stored copy stays for the next opening.
    answerWith(envelope(nullptr));
    events.clear();
    EXPECT_TRUE(refresh());
    EXPECT_EQ(events, (std::vector<std::uint32_t>{1, 2, 4, 8, 16, 0}));
    expectEmptyAreas();
    EXPECT_EQ(storedRow(), stored);
}

TEST_F(HomePageManagerTest, AnAreaFromOutsideIsCutToItsBound) {
    nlohmann::json many = nlohmann::json::array();
    // Sends 20 posts more than the bound, numbered from 1, so a post's id is also its place in the
    // list.
    for (std::size_t id = 1; id <= HomePageManager::kMaxAreaItems + 20; ++id) {
        many.push_back({{"id", id}, {"type", 4}});
    }
    answerWith(envelope({{"activity_you_like", many}}));
    EXPECT_TRUE(refresh());
    EXPECT_EQ(home.getAreaData(16)->size(), HomePageManager::kMaxAreaItems);
    // The last id equals the bound, so the front of the list is kept and the tail is cut.
    EXPECT_EQ(ids(16).back(), static_cast<std::int64_t>(HomePageManager::kMaxAreaItems));
    // The first post past the bound is unknown to the cache: the cut comes before the merge.
    EXPECT_FALSE(cache.isPublishAtomExist(HomePageManager::kMaxAreaItems + 1));
}

TEST_F(HomePageManagerTest, TheStoredCopyShowsAgainWhenTheDatabaseOpensAndUnreadableRowsStay) {
    answerWith(envelope(kAreasJson));
    ASSERT_TRUE(refresh());
    // Valid JSON whose id has the wrong type, so the row fails in the mapping and not in the
    // parsing. The next row holds a number where a text is expected.
    db.dbStore()->putString(R"({"start_activity":[{"id":"not a number"}]})", "broken",
                            QVDBManager::kHomePageTable);
    db.dbStore()->putNumber(4, "number", QVDBManager::kHomePageTable);
    logout();
    expectEmptyAreas();

    // The next sign-in opens the database off the main thread, as the main screen does.
    events.clear();
    GlobalData::sharedInstance().logined.set(true);
    std::atomic<bool> opened{false};
    std::thread opening([&] {
        db.initWithCurrentUserDB();
        opened = true;
    });
    // Waits for both the flag and the area: the opening runs on its own thread, while the areas
    // are filled as the loop turns here.
    EXPECT_TRUE(world.runUntil([&] { return opened && !home.getAreaData(16)->empty(); }));
    opening.join();

    // No 0 at the end, since nobody asked for a refresh; the stored copy alone ran the handles.
    EXPECT_EQ(events, (std::vector<std::uint32_t>{1, 2, 4, 8, 16}));
    EXPECT_EQ(ids(1), (std::vector<std::int64_t>{7, -3}));
    EXPECT_EQ(ids(16), (std::vector<std::int64_t>{10, 11}));
    // Logout emptied the cache, so the restored posts were merged into it again and are shared as
    // after an answer.
    EXPECT_EQ(postAt(8, 0), cache.getPublishAtomInMemoryCache(7));
    EXPECT_EQ(postAt(8, 0)->joined_count.get(), 5);
    EXPECT_TRUE(world.logContains("row broken of home_page_table does not read; left as it is"));
    EXPECT_TRUE(world.logContains("row number of home_page_table does not read; left as it is"));
    // Both unreadable rows are still in the table after the opening, so reading it deletes
    // nothing.
    EXPECT_TRUE(storedRow("broken"));
    EXPECT_TRUE(db.dbStore()->getNumberById("number", QVDBManager::kHomePageTable));
}

TEST_F(HomePageManagerTest, CleanEmptiesTheAreasAndRunsTheHandlesButKeepsTheRow) {
    answerWith(envelope(kAreasJson));
    ASSERT_TRUE(refresh());
    events.clear();
    home.clean();
    EXPECT_EQ(events, (std::vector<std::uint32_t>{1, 2, 4, 8, 16}));
    expectEmptyAreas();
    // Asked without a flag, the manager has no area to give after clean().
    EXPECT_FALSE(home.getAreaData());
    EXPECT_TRUE(storedRow());
}

TEST_F(HomePageManagerTest, AnAnswerArrivingAfterLogoutReachesNeitherTheNextUserNorHisDatabase) {
    FakeResponse held = FakeResponse::json(envelope(kAreasJson));
    held.held = true;
    server.route("GET", "/activity/main/", held);
    std::vector<bool> completions;
    home.refreshHomePage([&](bool success) { completions.push_back(success); });
    // The request has to reach the server before the logout, or there would be no held answer to
    // arrive late.
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));

    logout();
    // Its caller is free at once: the refresh ended, without data.
    ASSERT_TRUE(world.runUntil([&] { return !completions.empty(); }));
    signIn(200);
    events.clear();
    server.release();
    // The log entry is the sign that the late answer was handled. Checking earlier would pass
    // merely because nothing had arrived yet.
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("dropped"); }));
    world.loop().pump();
    // Exactly one entry: the logout ended the refresh with false, and the late answer does not
    // call the completion again.
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_TRUE(events.empty());
    expectEmptyAreas();
    // This reads the second user's database, which must not receive the first user's areas.
    EXPECT_FALSE(storedRow());
    EXPECT_FALSE(cache.isPublishAtomExist(7));
}

TEST_F(HomePageManagerTest, AnyThreadReadsWholeAreasWhileNewDataIsPublished) {
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            // Each read sees one published data object: the area whole, or none yet.
            const std::size_t size = home.getAreaData(16)->size();
            // The JSON holds two posts for this area, so 0 and 2 are the only whole sizes; a size
            // of 1 would be a half-published list.
            torn += size != 0 && size != 2 ? 1 : 0;
        }
    });
    // Publishing and emptying take turns, so the reader meets both states and the changes between
    // them many times.
    for (int round = 0; round < 200; ++round) {
        home.importAreaData(fromJson<QVHomePageData>(kAreasJson));
        home.clean();
    }
    done = true;
    // The reader is joined before the count is checked, so no read is still under way.
    reader.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(HomePageManagerTest, DataHandedOverBeforeLogoutIsDroppedWhenItArrivesAfter) {
    // The thread is joined at once but the loop has not turned, so the data is handed over and
    // still waiting when the logout comes.
    std::thread([&] { home.importAreaData(fromJson<QVHomePageData>(kAreasJson)); }).join();
    logout();
    events.clear();
    // The waiting data is delivered on this turn, after the logout, and has to be dropped.
    world.loop().pump();
    EXPECT_TRUE(events.empty());
    expectEmptyAreas();
    EXPECT_FALSE(cache.getPublishAtomInMemoryCache(7));
    EXPECT_TRUE(world.logContains("home data dropped"));
}

}  // namespace
}  // namespace quelto
