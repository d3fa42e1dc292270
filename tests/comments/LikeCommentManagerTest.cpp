// The like and comment notices against the fake server: first and next pages, the merge of a
// page, the failures that leave everything as it was, the unread flags, the author refreshes
// and the clean at logout.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "comments/LikeCommentManager.h"
#include "comments/QVComment.h"
#include "comments/QVCommentPushMsgResponse.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/NetWorkCore.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVLike.h"
#include "publishing/QVLikePushMsgResponse.h"
#include "publishing/QVPublishAtom.h"
#include "services/Reachability.h"
#include "support/RestTest.h"

namespace quelto {
namespace {

using testing::FakeResponse;
using Completion = LikeCommentManager::Completion;

// Also the default author of the posts in the notices, under the outdated nickname "old" that the
// author refreshes replace.
constexpr std::int64_t kMe = 7;
// Ids past 32 bits, so a truncation shows.
constexpr std::int64_t kFriend = (std::int64_t{1} << 32) + 3;
// Cut to 32 bits this would be 1 and kFriend would be 3, neither of them a user these tests know.
constexpr std::int64_t kStranger = (std::int64_t{1} << 33) + 1;

nlohmann::json person(std::int64_t id, const char* nickname) { return {{"id", id}, {"nickname", nickname}}; }

// A notice of `itemKey` ("like" or "comment"): its item's id and a mark that tells copies apart
// (a like's time, a comment's text); no id leaves the item out.
nlohmann::json notice(const std::string& itemKey, std::optional<std::int64_t> id, const std::string& mark,
                      std::int64_t authorID = kStranger, std::int64_t postAuthorID = kMe) {
    // Every person in a notice is called "old", so a refreshed author can be told from one left
    // alone.
    nlohmann::json answer = {{"unRead", 1},
                             {"object", {{"id", 900}, {"type", 2}, {"author", person(postAuthorID, "old")}}}};
    // Without an id the key itself is missing, which leaves the parsed notice with a null item.
    if (id) {
        answer[itemKey] = {{"id", *id}, {"author", person(authorID, "old")}};
        answer[itemKey][itemKey == "like" ? "create_time" : "text"] = mark;
    }
    return answer;
}

// `code` goes into the body's meta and not into the HTTP status. An empty `next` leaves the cursor
// out and an empty `count` leaves the count out; passing std::nullopt is not the same as omitting
// the argument, which gives 20.
std::string pageAnswer(const std::vector<nlohmann::json>& notices, const std::optional<std::string>& next,
                       std::optional<std::int64_t> count = 20, int code = 200) {
    nlohmann::json answer = {{"meta", {{"code", code}}}, {"page", {{"total_page", 3}}}, {"data", notices}};
    if (next) {
        answer["page"]["next"] = *next;
    }
    if (count) {
        answer["count"] = *count;
    }
    return answer.dump();
}

// "id:mark" per listed notice ("-:mark" without an item).
template <class Item>
std::string describe(const std::shared_ptr<Item>& item, const std::string& mark) {
    // The callers pass an empty mark for a null item, so a notice made as "-:a" is listed as "-:".
    return (item ? std::to_string(item->id) : "-") + ":" + mark;
}
// Reads the list through the manager's getter, in list order, so an expected vector checks the
// positions as well as the content.
std::vector<std::string> listedLikes(const LikeCommentManager& manager) {
    std::vector<std::string> listed;
    for (const auto& entry : manager.getLikes()) {
        listed.push_back(describe(entry->like, entry->like ? entry->like->create_time.value_or("") : ""));
    }
    return listed;
}
std::vector<std::string> listedComments(const LikeCommentManager& manager) {
    std::vector<std::string> listed;
    for (const auto& entry : manager.getComments()) {
        listed.push_back(describe(entry->comment, entry->comment ? entry->comment->text.value_or("") : ""));
    }
    return listed;
}

// Per notice: the liker or commenter, then the post's author.
std::vector<std::shared_ptr<QVUser>> likePeople(const LikeCommentManager& manager) {
    // Notice i puts its liker at 2i and its post's author at 2i + 1. Nothing is checked for null,
    // so every listed notice needs both its like and its post.
    std::vector<std::shared_ptr<QVUser>> people;
    for (const auto& entry : manager.getLikes()) {
        people.insert(people.end(), {entry->like->author, entry->object->author});
    }
    return people;
}
// Same layout and same precondition as likePeople, with the commenter in the liker's place.
std::vector<std::shared_ptr<QVUser>> commentPeople(const LikeCommentManager& manager) {
    std::vector<std::shared_ptr<QVUser>> people;
    for (const auto& entry : manager.getComments()) {
        people.insert(people.end(), {entry->comment->author, entry->object->author});
    }
    return people;
}

// One of the two lists, as the tests drive it.
struct NoticeListCase {
    const char* name;
    std::string path;
    std::string itemKey;
    // Pointers to members, so one test body can drive either list through
    // `(manager.*operation)(...)`.
    void (LikeCommentManager::*firstPage)(Completion);
    void (LikeCommentManager::*nextPage)(Completion);
    void (LikeCommentManager::*refreshAuthors)();
    // The server's count for the whole list, as opposed to `count`, which is how many notices are
    // held now.
    std::int32_t (LikeCommentManager::*total)() const;
    Observable<std::int64_t> LikeCommentManager::*count;
    Observable<std::int64_t> LikeCommentManager::*flag;
    // The other list's flag, for checking that reading this list leaves it alone.
    Observable<std::int64_t> LikeCommentManager::*otherFlag;
    std::vector<std::string> (*listed)(const LikeCommentManager&);
    std::vector<std::shared_ptr<QVUser>> (*people)(const LikeCommentManager&);
};

// googletest finds this by argument-dependent lookup and prints the name for a failing parameter
// instead of the raw bytes of the struct.
void PrintTo(const NoticeListCase& list, std::ostream* out) { *out << list.name; }

// The two cases must mirror each other: `flag` here is `otherFlag` in kComments and the reverse. A
// mix-up would have the tests watch the wrong list.
const NoticeListCase kLikes{"likes",
                            "/publish/like/",
                            "like",
                            &LikeCommentManager::requestLikesFromServer,
                            &LikeCommentManager::getNextPageLikes,
                            &LikeCommentManager::updateLikeAtomsAuthorAsyncWithContacts,
                            &LikeCommentManager::getTotalLikes,
                            &LikeCommentManager::likesCount,
                            &LikeCommentManager::unReadLikesCount,
                            &LikeCommentManager::unReadCommentsCount,
                            listedLikes,
                            likePeople};
const NoticeListCase kComments{"comments",
                               "/publish/comment/",
                               "comment",
                               &LikeCommentManager::requestCommentsFromServer,
                               &LikeCommentManager::getNextPageComments,
                               &LikeCommentManager::updateCommentAtomsAuthorAsyncWithContacts,
                               &LikeCommentManager::getTotalComments,
                               &LikeCommentManager::commentsCount,
                               &LikeCommentManager::unReadCommentsCount,
                               &LikeCommentManager::unReadLikesCount,
                               listedComments,
                               commentPeople};

// What a handler was told.
struct Answer {
    // Told apart from `success`, since a handler that heard false and one that never ran both
    // leave `success` false.
    bool called = false;
    bool success = false;
    bool onMain = false;
    std::vector<std::string> listedThen;  // the list when the handler ran
};

class LikeCommentManagerTest : public testing::RestTest {
protected:
    // The shared instance, not one made for the test. The first test expects a total of -1 at its
    // start, so it needs a manager that no page has reached.
    LikeCommentManager& manager = LikeCommentManager::sharedInstance();

    // The user is set before `logined` is raised, so whoever hears the sign-in finds a user there.
    // The nickname "me-new" differs from the "old" in the answers, which makes a refresh visible.
    LikeCommentManagerTest() {
        auto me = std::make_shared<QVUser>();
        me->id = kMe;
        me->nickname = "me-new";
        GlobalData::sharedInstance().setUser(me);
        GlobalData::sharedInstance().logined.set(true);
    }

    // Starts `operation`; the answer fills in when its handler runs.
    std::shared_ptr<Answer> start(const NoticeListCase& list, void (LikeCommentManager::*operation)(Completion)) {
        // Shared with the handler, because the handler may run after start() has returned. `list`
        // is captured by reference and must outlive the handler too, which holds for the constants
        // and for a test's parameter.
        auto answer = std::make_shared<Answer>();
        (manager.*operation)([this, answer, &list](bool success) {
            *answer = {true, success, DispatchQueue::main().isCurrent(), list.listed(manager)};
        });
        return answer;
    }

    // Runs `operation` to its handler.
    Answer run(const NoticeListCase& list, void (LikeCommentManager::*operation)(Completion)) {
        const auto answer = start(list, operation);
        // EXPECT rather than ASSERT, since a function returning a value cannot use ASSERT. If the
        // handler does not run in time, the caller gets an Answer with every flag false.
        EXPECT_TRUE(world.runUntil([&] { return answer->called; }));
        return *answer;
    }

    // An absolute URL on the fake server's own origin, the form in which a page names its next
    // one. The test with a second server shows that the origin matters.
    std::string pageURL(const NoticeListCase& list, int page) const {
        return server.baseURL() + list.path + "?page=" + std::to_string(page);
    }

    // The page size is part of the route, so a first page asked for with another size would not
    // match it.
    void routeFirstPage(const NoticeListCase& list, FakeResponse response) {
        server.route("GET", list.path + "?page_size=8", std::move(response));
    }
};

class NoticeListTest : public LikeCommentManagerTest, public ::testing::WithParamInterface<NoticeListCase> {};

// The names become suffixes of the test names, so they must differ from each other and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothLists, NoticeListTest, ::testing::Values(kLikes, kComments),
                         [](const auto& info) { return std::string(info.param.name); });

// Walks one list through its life: nothing read, a first page, a merged second page, the end of
// the list, and a first page again. Each part starts from the state the one before it left.
TEST_P(NoticeListTest, FirstPageReplacesNextPageMergesAndTheCursorEndsTheList) {
    const NoticeListCase& list = GetParam();
    const std::string& key = list.itemKey;
    (manager.*list.flag).set(1);
    (manager.*list.otherFlag).set(1);

    // No page read yet: no cursor, no request.
    EXPECT_EQ((manager.*list.total)(), -1);
    // start() does not run the loop, so `called` being true straight afterwards means the handler
    // was answered inside the call itself.
    const auto early = start(list, list.nextPage);
    EXPECT_TRUE(early->called);
    EXPECT_FALSE(early->success);

    // The two pages overlap in notice 2. Page one lists 1:a and 2:b; page two brings 2:b2 and 3:c,
    // and the merge must give 1:a, 2:b2, 3:c rather than a second row for 2.
    routeFirstPage(list, FakeResponse::json(pageAnswer({notice(key, 1, "a"), notice(key, 2, "b")}, pageURL(list, 2), 12)));
    server.route("GET", list.path + "?page=2",
                 FakeResponse::json(pageAnswer({notice(key, 2, "b2"), notice(key, 3, "c")}, std::nullopt, 13)));

    Answer first = run(list, list.firstPage);
    EXPECT_TRUE(first.success);
    EXPECT_TRUE(first.onMain);
    // Taken inside the handler, so the list is already updated when the caller is told.
    EXPECT_EQ(first.listedThen, (std::vector<std::string>{"1:a", "2:b"}));
    // 12 is the server's count and 2 the number of notices held; a mix-up of the two would show
    // here.
    EXPECT_EQ((manager.*list.total)(), 12);
    EXPECT_EQ((manager.*list.count).get(), 2);
    // A first page counts as having seen the notices, so it lowers the flag of its own list and
    // leaves the other one up.
    EXPECT_EQ((manager.*list.flag).get(), 0);
    EXPECT_EQ((manager.*list.otherFlag).get(), 1);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].path, list.path);
    EXPECT_EQ(server.requests()[0].query, "page_size=8");

    // An event meanwhile: a next page leaves the flag up.
    (manager.*list.flag).set(1);
    Answer next = run(list, list.nextPage);
    EXPECT_TRUE(next.success);
    // Notice 2 changes its text but keeps its row; notice 3 is new and goes to the end.
    EXPECT_EQ(next.listedThen, (std::vector<std::string>{"1:a", "2:b2", "3:c"}));
    EXPECT_EQ((manager.*list.total)(), 13);
    EXPECT_EQ((manager.*list.count).get(), 3);
    EXPECT_EQ((manager.*list.flag).get(), 1);

    // The last page had no next.
    const auto past = start(list, list.nextPage);
    EXPECT_TRUE(past->called);
    EXPECT_FALSE(past->success);
    // Still the two requests made above: without a cursor the next page fails before anything is
    // sent.
    EXPECT_EQ(server.requestCount(), 2u);

    routeFirstPage(list, FakeResponse::json(pageAnswer({notice(key, 4, "d")}, std::nullopt, 1)));
    // Three notices shrink to one, because a first page replaces the list and merges nothing.
    EXPECT_EQ(run(list, list.firstPage).listedThen, (std::vector<std::string>{"4:d"}));
    EXPECT_EQ((manager.*list.count).get(), 1);
    EXPECT_EQ((manager.*list.flag).get(), 0);
}

// Starts from one good page, so there is a list, a total of 12, a cursor and a raised flag for a
// failure to damage.
TEST_P(NoticeListTest, FailedPagesLeaveListTotalCursorAndFlag) {
    const NoticeListCase& list = GetParam();
    const std::string& key = list.itemKey;
    routeFirstPage(list, FakeResponse::json(pageAnswer({notice(key, 1, "a")}, pageURL(list, 2), 12)));
    ASSERT_TRUE(run(list, list.firstPage).success);
    (manager.*list.flag).set(1);

    // The ways a page can fail: a refusal in the body under a good HTTP status, a refusal in both,
    // a body that cannot be parsed, and one item without an id. The first carries a valid notice
    // 9, a count of 1 and no next page, so using any part of it would change the list, the total
    // or the cursor.
    const struct {
        const char* name;
        FakeResponse response;
    } failures[] = {
        {"meta.code 500", FakeResponse::json(pageAnswer({notice(key, 9, "x")}, std::nullopt, 1, 500))},
        {"HTTP 500", FakeResponse::json(R"({"meta":{"code":500}})", 500)},
        {"not JSON", FakeResponse::json("<html>busy</html>")},
        {"a notice whose item has no id",
         FakeResponse::json(R"({"meta":{"code":200},"data":[{")" + key + R"(":{"text":"x"}}]})")},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        routeFirstPage(list, failure.response);
        server.route("GET", list.path + "?page=2", failure.response);
        // Each failure is tried as a first page and as a next page, since the two treat list and
        // flag differently when they succeed. Four failures make eight requests, and the expected
        // state is the same after each of them.
        for (auto operation : {list.firstPage, list.nextPage}) {
            const Answer answer = run(list, operation);
            EXPECT_FALSE(answer.success);
            EXPECT_TRUE(answer.onMain);
            EXPECT_EQ(list.listed(manager), (std::vector<std::string>{"1:a"}));
            EXPECT_EQ((manager.*list.total)(), 12);
            EXPECT_EQ((manager.*list.flag).get(), 1);
        }
    }
    // The cursor is still the first page's.
    server.route("GET", list.path + "?page=2", FakeResponse::json(pageAnswer({notice(key, 2, "b")}, std::nullopt)));
    // This can only succeed if the cursor to page 2 outlived the failures above; a lost one would
    // be answered with false and no request.
    EXPECT_EQ(run(list, list.nextPage).listedThen, (std::vector<std::string>{"1:a", "2:b"}));
}

TEST_P(NoticeListTest, NextPageOnAnotherOriginIsNotRequested) {
    const NoticeListCase& list = GetParam();
    // A second server has another base URL, so the cursor it appears in points away from the one
    // the manager talks to.
    testing::FakeServer elsewhere;
    routeFirstPage(list, FakeResponse::json(pageAnswer({notice(list.itemKey, 1, "a")},
                                                       elsewhere.baseURL() + list.path + "?page=2")));
    ASSERT_TRUE(run(list, list.firstPage).success);

    const auto next = start(list, list.nextPage);
    EXPECT_TRUE(next->called);
    EXPECT_FALSE(next->success);
    // Runs whatever is already queued, so a request that was started after all has a chance to go
    // out before the counts are read.
    world.loop().pump();
    EXPECT_EQ(elsewhere.requestCount(), 0u);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(list.listed(manager), (std::vector<std::string>{"1:a"}));
}

TEST_P(NoticeListTest, AuthorRefreshMergesSignedInUserAndFriendsInPlace) {
    const NoticeListCase& list = GetParam();
    // The friend record has id 55 while the user inside it has kFriend. The notices name kFriend,
    // so the refresh must match by the user's id and not by the record's.
    auto record = std::make_shared<QVFriend>();
    record->id = 55;
    record->friend_info = std::make_shared<QVUser>();
    record->friend_info->id = kFriend;
    record->friend_info->nickname = "friend-new";
    QVContactsManager::sharedInstance().importFriendsFromDB({record});
    routeFirstPage(list, FakeResponse::json(pageAnswer(
                             {notice(list.itemKey, 1, "a", kMe, kFriend), notice(list.itemKey, 2, "b", kStranger, kMe)},
                             std::nullopt)));
    ASSERT_TRUE(run(list, list.firstPage).success);
    // Keeps the user objects from before the refresh. Comparing the shared pointers afterwards
    // compares identity, so authors that were replaced by new objects would fail even with the
    // right names.
    const std::vector<std::shared_ptr<QVUser>> before = list.people(manager);

    (manager.*list.refreshAuthors)();

    EXPECT_EQ(list.people(manager), before) << "the same user objects, changed in place";
    std::vector<std::string> names;
    for (const auto& user : before) {
        names.push_back(user->nickname.value_or(""));
    }
    // Traced by notice: the first is by the signed-in user on the friend's post, giving "me-new"
    // and "friend-new"; the second is by a stranger on the user's own post, giving "old" and
    // "me-new". Someone who is neither the user nor a friend keeps the name from the server.
    EXPECT_EQ(names, (std::vector<std::string>{"me-new", "friend-new", "old", "me-new"}));
    EXPECT_EQ(list.listed(manager), (std::vector<std::string>{"1:a", "2:b"}));
}

TEST_P(NoticeListTest, AuthorRefreshAskedOffTheMainThreadChangesAuthorsOnIt) {
    const NoticeListCase& list = GetParam();
    routeFirstPage(list, FakeResponse::json(pageAnswer({notice(list.itemKey, 1, "a", kMe)}, std::nullopt)));
    ASSERT_TRUE(run(list, list.firstPage).success);
    // The author of the one notice, who is the signed-in user here, so the refresh has something
    // to change.
    const std::shared_ptr<QVUser> author = list.people(manager).front();
    bool changedOnMain = false;
    const ObserverToken heard =
        author->profileChanged.observe([&] { changedOnMain = DispatchQueue::main().isCurrent(); });

    // Joined before anything is read, so the worker is done when the nickname is checked. That it
    // still reads "old" shows the change was left to the main queue, which runs at the pump below.
    std::thread([target = &manager, refresh = list.refreshAuthors] { (target->*refresh)(); }).join();
    EXPECT_EQ(author->nickname, "old");
    world.loop().pump();
    EXPECT_EQ(author->nickname, "me-new");
    EXPECT_TRUE(changedOnMain);
}

// "id:mark" texts into like notices ("-" for a notice without its like).
LikeCommentManager::Likes likesFrom(const std::vector<std::string>& texts) {
    LikeCommentManager::Likes likes;
    for (const std::string& text : texts) {
        // Every text needs its colon. Without one, npos + 1 wraps to 0 and the whole text would be
        // taken as the mark as well as the id.
        const std::size_t colon = text.find(':');
        const std::string id = text.substr(0, colon);
        // Built by parsing the same JSON a page carries, so the merge gets notices of the shape
        // the server's answers give.
        likes.push_back(fromJson<QVLikePushMsgResponse>(
            notice("like", id == "-" ? std::nullopt : std::optional(std::stoll(id)), text.substr(colon + 1))));
    }
    return likes;
}

// Calls the merge directly with made-up notices, which reaches cases that are awkward to stage
// through pages, such as duplicates within one page.
TEST_F(LikeCommentManagerTest, MergeOfAPage) {
    // 2^32 + 1, which is 4294967297. Its low 32 bits are 1, so a comparison on truncated ids would
    // take it for notice 1 and replace that one.
    const std::string high = std::to_string((std::int64_t{1} << 32) + 1);
    const struct {
        const char* name;
        std::vector<std::string> listed;
        std::vector<std::string> page;
        bool isNew;
        std::vector<std::string> expected;
    } cases[] = {
        {"a first page is the list, duplicates and all", {"1:a", "2:b"}, {"3:c", "3:d"}, true, {"3:c", "3:d"}},
        {"a listed id is replaced where it stands", {"1:a", "2:b", "3:c"}, {"2:x"}, false, {"1:a", "2:x", "3:c"}},
        {"new ids are appended in order", {"1:a"}, {"4:d", "5:e"}, false, {"1:a", "4:d", "5:e"}},
        {"a notice appended by the same page is found", {}, {"6:a", "6:b"}, false, {"6:b"}},
        {"the first of two listed copies is replaced", {"7:a", "7:b"}, {"7:c"}, false, {"7:c", "7:b"}},
        {"ids alike in their low 32 bits differ", {"1:a"}, {high + ":b"}, false, {"1:a", high + ":b"}},
        {"notices without a like match nothing", {"-:a"}, {"-:b"}, false, {"-:", "-:"}},
    };
    for (const auto& merge : cases) {
        SCOPED_TRACE(merge.name);
        // Filling the list as a first page also clears what the previous case left. In the case
        // with 6:a and 6:b the list is empty, 6:a is appended, 6:b then finds it and replaces it,
        // and one notice remains.
        manager.addLikesAtom(likesFrom(merge.listed), true);
        manager.addLikesAtom(likesFrom(merge.page), merge.isNew);
        EXPECT_EQ(listedLikes(manager), merge.expected);
        // The count follows the length of the list, so duplicates and notices without a like are
        // counted too.
        EXPECT_EQ(manager.likesCount.get(), static_cast<std::int64_t>(merge.expected.size()));
    }
}

TEST_F(LikeCommentManagerTest, AListKeepsAtMostItsBound) {
    std::vector<std::string> texts;
    // Three more than the bound, with ids starting at 1, so notice n stands at index n - 1.
    for (std::size_t id = 1; id <= LikeCommentManager::kMaxNotices + 3; ++id) {
        texts.push_back(std::to_string(id) + ":a");
    }
    manager.addLikesAtom(likesFrom(texts), true);
    ASSERT_EQ(manager.getLikes().size(), LikeCommentManager::kMaxNotices);

    // Full: a listed notice is still replaced, a new one is not taken.
    manager.addLikesAtom(likesFrom({"5:x", "999999:y"}), false);
    const std::vector<std::string> listed = listedLikes(manager);
    ASSERT_EQ(listed.size(), LikeCommentManager::kMaxNotices);
    // The bound applies to growth and not to replacement: notice 5 changes at index 4. The unknown
    // 999999 is dropped, and the last row is still the one numbered like the bound, so no older
    // notice made room for it.
    EXPECT_EQ(listed[4], "5:x");
    EXPECT_EQ(listed.back(), std::to_string(LikeCommentManager::kMaxNotices) + ":a");
}

TEST_F(LikeCommentManagerTest, TotalIsTheCountInTheRangeOf32Bits) {
    // A missing count reads as 0. 2^40 is held at 2147483647; its low 32 bits are all zero, so
    // plain truncation would have given 0 and looked like an empty list.
    const struct {
        std::optional<std::int64_t> count;
        std::int32_t total;
    } cases[] = {
        {std::nullopt, 0},
        {8, 8},
        {std::int64_t{1} << 40, std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.total);
        routeFirstPage(kLikes, FakeResponse::json(pageAnswer({}, std::nullopt, row.count)));
        ASSERT_TRUE(run(kLikes, kLikes.firstPage).success);
        EXPECT_EQ(manager.getTotalLikes(), row.total);
    }
}

// The first page is read while the network is up, since the next page needs its cursor. The flag
// is then raised to show that a first page refused for lack of a network does not lower it.
TEST_F(LikeCommentManagerTest, OnlyTheFirstPageChecksTheNetwork) {
    routeFirstPage(kLikes, FakeResponse::json(pageAnswer({notice("like", 1, "a")}, pageURL(kLikes, 2))));
    ASSERT_TRUE(run(kLikes, kLikes.firstPage).success);
    manager.unReadLikesCount.set(1);
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);

    const auto first = start(kLikes, kLikes.firstPage);
    EXPECT_TRUE(first->called);
    EXPECT_FALSE(first->success);
    EXPECT_EQ(manager.unReadLikesCount.get(), 1);

    server.route("GET", "/publish/like/?page=2", FakeResponse::json(pageAnswer({notice("like", 2, "b")}, std::nullopt)));
    EXPECT_TRUE(run(kLikes, kLikes.nextPage).success);
    // The first page and its successor; the attempt refused in between sent nothing.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(LikeCommentManagerTest, ExpiredTokenAnswersTheHandlerBeforeTheBroadcast) {
    std::vector<std::string> events;
    // Both events go into one vector, so their order can be compared and not just the fact that
    // they happened.
    const ObserverToken expiry = NotificationCenter::defaultCenter().addObserver(
        NetWorkCore::kTokenExpireMessage, [&](const Notification&) { events.push_back("token expired"); });
    routeFirstPage(kComments, FakeResponse::json(R"({"meta":{"code":401}})", 401));

    manager.requestCommentsFromServer([&](bool success) { events.push_back(success ? "true" : "false"); });
    // Waits for both events, since stopping at the first would miss the broadcast that follows it.
    ASSERT_TRUE(world.runUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"false", "token expired"}));
}

// Signing out while a page is on its way fails the waiting caller at once, and the answer that
// comes later must neither fill the list nor call the handler again.
TEST_F(LikeCommentManagerTest, PageAnsweredAfterLogoutIsDropped) {
    FakeResponse held = FakeResponse::json(pageAnswer({notice("like", 1, "a")}, std::nullopt));
    // The server takes the request but keeps the answer back until release(), which leaves room to
    // sign out in between.
    held.held = true;
    routeFirstPage(kLikes, held);
    manager.unReadLikesCount.set(1);
    const auto answer = start(kLikes, kLikes.firstPage);
    // The request must have reached the server first, so that the sign-out meets one that is
    // really under way.
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));

    GlobalData::sharedInstance().logined.set(false);
    // Its caller hears at once that it failed, on the main thread, with nothing listed.
    ASSERT_TRUE(world.runUntil([&] { return answer->called; }));
    EXPECT_FALSE(answer->success);
    EXPECT_TRUE(answer->onMain);
    EXPECT_TRUE(answer->listedThen.empty());
    *answer = {};
    server.release();
    // The dropped answer changes nothing the test could wait on, so the log line marks its
    // arrival. The pump after it gives a second, unwanted call of the handler the chance to show.
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("answered after the sign-in it was made in ended"); }));
    world.loop().pump();
    EXPECT_FALSE(answer->called) << "heard once";
    EXPECT_TRUE(manager.getLikes().empty());
    // The total is still -1 and the flag still up, as if no page had been asked for.
    EXPECT_EQ(manager.getTotalLikes(), -1);
    EXPECT_EQ(manager.unReadLikesCount.get(), 1);
}

TEST_F(LikeCommentManagerTest, FlagsNotifyAtEverySetAndCleanEmptiesBothLists) {
    std::vector<std::int64_t> likeFlags;
    std::vector<std::int64_t> commentFlags;
    // The observers write to vectors the test owns, so those are declared first and outlive the
    // tokens.
    const ObserverToken likes = manager.unReadLikesCount.observe([&](std::int64_t flag) { likeFlags.push_back(flag); });
    const ObserverToken comments =
        manager.unReadCommentsCount.observe([&](std::int64_t flag) { commentFlags.push_back(flag); });

    // Two like events from the push queue; one flag, told twice.
    std::thread([&] {
        manager.updateUnReadLikes(1);
        manager.updateUnReadLikes(1);
    }).join();
    // The loop has not run since the join, so observers hear a flag without waiting for the main
    // queue. Setting 1 over 1 is told again, which lets a listener react to every event.
    EXPECT_EQ(likeFlags, (std::vector<std::int64_t>{1, 1}));
    EXPECT_TRUE(commentFlags.empty());

    routeFirstPage(kLikes, FakeResponse::json(pageAnswer({notice("like", 1, "a")}, pageURL(kLikes, 2), 12)));
    routeFirstPage(kComments, FakeResponse::json(pageAnswer({notice("comment", 2, "b")}, std::nullopt, 5)));
    ASSERT_TRUE(run(kLikes, kLikes.firstPage).success);
    ASSERT_TRUE(run(kComments, kComments.firstPage).success);
    // Raised again after the pages, which had lowered both, so clean() has something to lower.
    manager.updateUnReadLikes(1);
    manager.updateUnReadComments(1);
    // Forgets what was heard so far. The size observers are added after the pages for the same
    // reason: from here on the vectors hold what clean() causes.
    likeFlags.clear();
    commentFlags.clear();
    std::vector<std::int64_t> sizes;
    const ObserverToken likeSizes = manager.likesCount.observe([&](std::int64_t size) { sizes.push_back(size); });
    const ObserverToken commentSizes =
        manager.commentsCount.observe([&](std::int64_t size) { sizes.push_back(size); });

    manager.clean();

    EXPECT_TRUE(manager.getLikes().empty());
    EXPECT_TRUE(manager.getComments().empty());
    // Both sizes are told once as 0, and so is each flag below. A second round of notices from
    // clean() would lengthen these vectors.
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{0, 0}));
    EXPECT_EQ(likeFlags, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(commentFlags, (std::vector<std::int64_t>{0}));
    // clean() empties the lists and lowers the flags but leaves the totals of the last pages, here
    // 12 and 5.
    EXPECT_EQ(manager.getTotalLikes(), 12);
    EXPECT_EQ(manager.getTotalComments(), 5);
}

}  // namespace
}  // namespace quelto
