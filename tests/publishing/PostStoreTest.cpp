// The post cache, the draft store and the post tables of the user's database.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/LRSKeyValueItem.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "people/QVUser.h"
#include "publishing/QVDraftManager.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVPublishAtomRelation.h"
#include "publishing/QVPublishManager.h"
#include "publishing/QVPublishingQueue.h"
#include "support/DatabaseQueueHold.h"
#include "support/ProcessorTime.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

class PostStoreTest : public testing::WorldTest {
protected:
    QVDBManager& db = QVDBManager::sharedInstance();
    QVPublishAtomManger& cache = QVPublishAtomManger::sharedInstance();
    QVDraftManager& drafts = QVDraftManager::sharedInstance();

    void SetUp() override { signInAs(42); }

    void signInAs(std::int64_t userID) {
        auto user = std::make_shared<QVUser>();
        user->id = userID;
        GlobalData::sharedInstance().setUser(user);
        db.initWithCurrentUserDB();
    }

    // Logout and the same user's next sign-in.
    void reopen() {
        cache.clean();
        drafts.clean();
        QVPublishManager::sharedInstance().clean();
        db.releaseCurrentUserDB();
        signInAs(42);
    }

    static std::shared_ptr<QVPublishAtom> post(const std::string& text) {
        auto atom = fromStoredJsonText<QVPublishAtom>(text);
        EXPECT_TRUE(atom) << text;
        return atom;
    }

    // The page under `key` once the relation work asked before has run.
    std::shared_ptr<QVPublishAtomRelation> page(const std::string& key) {
        bool answered = false;
        std::shared_ptr<QVPublishAtomRelation> found;
        db.getReleation(key, [&](std::shared_ptr<QVPublishAtomRelation> relation) {
            found = std::move(relation);
            answered = true;
        });
        EXPECT_TRUE(world.runUntil([&] { return answered; }));
        return found;
    }

    void storePage(const std::string& key, const std::string& text) {
        db.updateReleation(key, fromStoredJsonText<QVPublishAtomRelation>(text));
    }

    // The outbox, each row's key to the uuid of the post it holds; a post kept under a key
    // other than its id fails.
    std::map<std::string, std::string> outboxRows() const {
        std::map<std::string, std::string> rows;
        for (const LRSKeyValueItem& item : db.dbStore()->getAllItemsFromTable(QVDBManager::kPublishTaskTable)) {
            const auto atom = fromStoredJsonText<QVPublishAtom>(item.itemObject.at(0).get<std::string>());
            EXPECT_EQ(std::to_string(atom->id), item.itemId);
            rows[item.itemId] = atom->uuid.value_or("");
        }
        return rows;
    }

    // The posts the send queue lists, by id, each with its uuid; two posts with one id fail.
    static std::map<std::string, std::string> listedPosts() {
        std::map<std::string, std::string> listed;
        for (const auto& atom : QVPublishManager::sharedInstance().getPublishArray().allObjects()) {
            EXPECT_TRUE(listed.emplace(std::to_string(atom->id), atom->uuid.value_or("")).second) << atom->id;
        }
        return listed;
    }

    // A page of posts `first` to `last`, each liked `likes` times.
    static std::vector<std::shared_ptr<QVPublishAtom>> pageOfPosts(int first, int last, int likes) {
        std::vector<std::shared_ptr<QVPublishAtom>> posts;
        for (int id = first; id <= last; ++id) {
            posts.push_back(post(R"({"id":)" + std::to_string(id) + R"(,"type":2,"like_count":)" +
                                 std::to_string(likes) + "}"));
        }
        return posts;
    }

    using QueueHold = testing::DatabaseQueueHold;

    // Waits until the work queued on the database's queue before now has run.
    void waitForTheDatabaseQueue() { page(QueueHold::kKey); }

    static std::vector<std::string> ids(const QVPublishAtomRelation& relation) {
        std::vector<std::string> found;
        for (const auto& atom : relation.data.value()) {
            found.push_back(std::to_string(atom->id) + ":" + atom->text_content.value_or(""));
        }
        return found;
    }
};

TEST_F(PostStoreTest, OneIdHasOneInstanceWhateverTheThreadsDo) {
    constexpr int kThreads = 8;
    constexpr int kIds = 20;
    std::latch start(kThreads);
    std::atomic<int> finished{0};
    std::vector<std::vector<std::shared_ptr<QVPublishAtom>>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int id = 1; id <= kIds; ++id) {
                auto fresh = post(R"({"id":)" + std::to_string(id) + R"(,"like_count":)" + std::to_string(t) + "}");
                seen[t].push_back(t % 2 ? cache.mergeLocalCopy(fresh) : cache.getPublishAtom(fresh));
            }
            ++finished;
        });
    }
    EXPECT_TRUE(world.runUntil([&] { return finished == kThreads; }));
    for (auto& thread : threads) {
        thread.join();
    }
    for (int id = 1; id <= kIds; ++id) {
        std::set<QVPublishAtom*> instances;
        for (int t = 1; t < kThreads; t += 2) {  // every update hands out the shared instance
            instances.insert(seen[t][id - 1].get());
        }
        EXPECT_EQ(instances.size(), 1u) << id;
        EXPECT_EQ(cache.getPublishAtomInMemoryCache(id).get(), *instances.begin()) << id;
    }
}

TEST_F(PostStoreTest, AMissIsNotCachedAndAnUpdateMergesIntoTheFirstInstance) {
    auto unknown = post(R"({"id":5,"like_count":1})");
    EXPECT_EQ(cache.getPublishAtom(unknown), unknown);
    EXPECT_FALSE(cache.getPublishAtomInMemoryCache(5));
    EXPECT_FALSE(cache.isPublishAtomExist(5));

    EXPECT_EQ(cache.mergeLocalCopy(unknown), unknown);
    EXPECT_TRUE(db.isPublishAtomExist(5));
    auto fresher = post(R"({"id":5,"like_count":4})");
    EXPECT_EQ(cache.mergeLocalCopy(fresher), unknown);
    EXPECT_EQ(unknown->like_count.get(), 4);
    EXPECT_EQ(db.getPublish(5)->like_count.get(), 4);

    // After logout the table gives the post again, merged, as a new shared instance.
    cache.clean();
    auto restored = cache.getPublishAtom(post(R"({"id":5})"));
    EXPECT_NE(restored, unknown);
    EXPECT_EQ(restored->like_count.get(), 4);
    EXPECT_EQ(cache.getPublishAtom(fresher), restored);

    cache.deletePublishAtom(5);
    EXPECT_FALSE(cache.isPublishAtomExist(5));
}

TEST_F(PostStoreTest, ABroadcastChangeIsMergedOnTheMainThreadUnlessTheUserLeftMeanwhile) {
    auto shared = cache.mergeLocalCopy(post(R"({"id":8,"comment_count":1})"));
    std::vector<bool> onMain;
    const std::thread::id mainThread = std::this_thread::get_id();
    ObserverToken token = shared->comment_count.observe(
        [&](const std::optional<std::int32_t>&) { onMain.push_back(std::this_thread::get_id() == mainThread); });

    std::thread poster([&] {
        NotificationCenter::defaultCenter().post(QVPublishAtomManger::kPublishAtomUpdateNotification,
                                                 post(R"({"id":8,"comment_count":2})"));
    });
    poster.join();
    EXPECT_TRUE(world.runUntil([&] { return shared->comment_count.get() == 2; }));
    EXPECT_EQ(onMain, std::vector<bool>{true});
    EXPECT_EQ(db.getPublish(8)->comment_count.get(), 2);

    // Posted, then the user logs out and another signs in before it is taken up.
    NotificationCenter::defaultCenter().post(QVPublishAtomManger::kPublishAtomUpdateNotification,
                                             post(R"({"id":8,"comment_count":3})"));
    cache.clean();
    db.releaseCurrentUserDB();
    signInAs(43);
    world.runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(shared->comment_count.get(), 2);
    EXPECT_FALSE(db.isPublishAtomExist(8));
    EXPECT_FALSE(cache.getPublishAtomInMemoryCache(8));
}

TEST_F(PostStoreTest, CachedListsArePatchedByIdOrUuidAndOnlyForTheFourKinds) {
    storePage("FIND_PAGE_SHOW_KEY",
              R"({"count":9,"data":[{"id":1,"uuid":"U1","text_content":"a"},{"id":2,"uuid":"U2","text_content":"b"}]})");
    storePage("SELF_PAGE_SHOW_KEY_7", R"({"data":[{"id":3,"uuid":"U3"}]})");

    // A notice with a new id but the uuid of an entry in flight takes its place.
    cache.syncNewPublishToUserCacheTable(post(R"({"id":20,"uuid":"U2","type":5,"text_content":"sent","author":{"id":7}})"));
    // One that matches nothing goes first.
    cache.syncNewPublishToUserCacheTable(post(R"({"id":21,"uuid":"N","type":2,"text_content":"new","author":{"id":7}})"));
    // Kinds without cached lists change nothing.
    for (const char* other : {R"({"id":1,"type":1,"text_content":"x","author":{"id":7}})",
                              R"({"id":1,"type":6,"text_content":"x","author":{"id":7}})"}) {
        cache.syncNewPublishToUserCacheTable(post(other));
        cache.syncDeletePublishToUserCacheTable(post(other));
    }
    auto everyone = page("FIND_PAGE_SHOW_KEY");
    ASSERT_TRUE(everyone);
    EXPECT_EQ(ids(*everyone), (std::vector<std::string>{"21:new", "1:a", "20:sent"}));
    EXPECT_EQ(everyone->count, 9);
    EXPECT_EQ(ids(*page("SELF_PAGE_SHOW_KEY_7")), (std::vector<std::string>{"21:new", "20:sent", "3:"}));

    // Deleting matches by id too; a post in neither list leaves them as they were.
    cache.syncDeletePublishToUserCacheTable(post(R"({"id":1,"uuid":"other","type":2,"author":{"id":7}})"));
    cache.syncDeletePublishToUserCacheTable(post(R"({"id":99,"type":2,"author":{"id":7}})"));
    EXPECT_EQ(ids(*page("FIND_PAGE_SHOW_KEY")), (std::vector<std::string>{"21:new", "20:sent"}));
    // No stored page: nothing is written.
    cache.syncNewPublishToUserCacheTable(post(R"({"id":30,"type":3,"author":{"id":7}})"));
    EXPECT_FALSE(page("FIND_PAGE_VOTE_KEY"));
}

TEST_F(PostStoreTest, FeedPageWritesAndPatchesLandInTheOrderTheyWereMade) {
    for (int round = 0; round < 200; ++round) {
        storePage("FIND_PAGE_VOTE_KEY", R"({"count":)" + std::to_string(round) + R"(,"data":[]})");
    }
    // Each patch reads the page the one before wrote: none is lost.
    for (int id = 1; id <= 40; ++id) {
        cache.syncNewPublishToUserCacheTable(post(R"({"id":)" + std::to_string(id) + R"(,"type":3,"author":{"id":7}})"));
    }
    auto votes = page("FIND_PAGE_VOTE_KEY");
    EXPECT_EQ(votes->count, 199);
    ASSERT_EQ(votes->data->size(), 40u);
    EXPECT_EQ(votes->data->front()->id, 40);
}

TEST_F(PostStoreTest, FeedPageWorkQueuedBeforeALogoutNeverReachesTheNextUser) {
    storePage("HOLD", R"({"data":[]})");
    ASSERT_TRUE(page("HOLD"));
    std::latch release(1);
    db.changeReleation("HOLD", [&](QVPublishAtomRelation&) { release.wait(); });  // holds the queue
    storePage("FIND_PAGE_SHOW_KEY", R"({"data":[{"id":1}]})");
    db.releaseCurrentUserDB();
    signInAs(43);
    release.count_down();
    EXPECT_FALSE(page("FIND_PAGE_SHOW_KEY"));
}

TEST_F(PostStoreTest, TheFlagsAreStoredAndComeBackAfterALogout) {
    cache.increaseVoteUpdateAtom();
    cache.increaseVoteUpdateAtom();
    EXPECT_EQ(cache.voteUpdateCount.get(), 1);
    cache.increaseBlogUpdateAtom();
    cache.clearBlogUpdateAtom();
    cache.clean();
    EXPECT_EQ(cache.voteUpdateCount.get(), 0);
    EXPECT_EQ(db.dbStore()->getStringById("PUBLISH_UPDATE_KEY_VOTE", QVDBManager::kPublishUpdateTable), "1");
    reopen();
    EXPECT_EQ(cache.voteUpdateCount.get(), 1);
    EXPECT_EQ(cache.blogUpdateCount.get(), 0);
    EXPECT_EQ(cache.activityUpdateCount.get(), 0);
}

TEST_F(PostStoreTest, ASecondSaveMergesIntoTheDraftInPlaceAndKeepsItsRow) {
    std::vector<std::optional<std::int64_t>> counts;
    ObserverToken token = drafts.draftsCount.observe([&](const auto& count) { counts.push_back(count); });
    auto first = post(R"({"id":1,"uuid":"A","title":"one","text_content":"keep"})");
    drafts.insertDraft(first);
    world.clock().advance(std::chrono::seconds(30));
    drafts.insertDraft(post(R"({"id":2,"uuid":"B"})"));
    const Date created = db.dbStore()->getLRSKeyValueItemById("A", QVDBManager::kDraftTable)->createdTime;
    world.clock().advance(std::chrono::seconds(30));

    drafts.insertDraft(post(R"({"id":1,"uuid":"A","title":"two"})"));
    ASSERT_EQ(drafts.getDraftArray().count(), 2u);
    EXPECT_EQ(drafts.getDraftArray().objectAtIndex(0)->uuid, "B");  // newest first, merged in place
    EXPECT_EQ(drafts.getDraftArray().objectAtIndex(1), first);
    EXPECT_EQ(first->title, "two");
    EXPECT_EQ(first->text_content, "keep");  // an absent field never clears
    const auto row = db.dbStore()->getLRSKeyValueItemById("A", QVDBManager::kDraftTable);
    EXPECT_EQ(row->createdTime, created);
    EXPECT_EQ(fromStoredJsonText<QVPublishAtom>(row->itemObject.at(0).get<std::string>())->title, "two");
    EXPECT_EQ(counts, (std::vector<std::optional<std::int64_t>>{1, 2, 2}));

    // Deleting a draft that is not there touches nothing.
    drafts.deleteDraft(*post(R"({"id":1,"uuid":"C"})"));
    EXPECT_EQ(db.dbStore()->getAllItemsCountFromTable(QVDBManager::kDraftTable), 2);
    drafts.deleteDraft(*post(R"({"id":9,"uuid":"B"})"));
    EXPECT_EQ(drafts.getDraftArray().count(), 1u);
    EXPECT_EQ(db.dbStore()->getAllItemsCountFromTable(QVDBManager::kDraftTable), 1);
}

TEST_F(PostStoreTest, CleanEmptiesMemoryWhileCleanDraftAlsoEmptiesTheTable) {
    drafts.insertDraft(post(R"({"id":1,"uuid":"A"})"));
    drafts.clean();
    EXPECT_EQ(drafts.getDraftArray().count(), 0u);
    EXPECT_EQ(drafts.draftsCount.get(), 0);
    reopen();
    EXPECT_EQ(drafts.getDraftArray().count(), 1u);

    drafts.cleanDraft();
    EXPECT_EQ(drafts.draftsCount.get(), 0);
    EXPECT_EQ(db.dbStore()->getAllItemsCountFromTable(QVDBManager::kDraftTable), 0);
    drafts.insertDraft(post(R"({"id":2,"uuid":"B"})"));  // the table still takes drafts
    reopen();
    ASSERT_EQ(drafts.getDraftArray().count(), 1u);
    EXPECT_EQ(drafts.getDraftArray().objectAtIndex(0)->uuid, "B");
}

// The start's database load runs off the main thread while the main thread is busy: it hands
// the drafts over without waiting for the main thread's turn, and they arrive once it comes.
TEST_F(PostStoreTest, ALoadOffTheMainThreadHandsTheDraftsOverWithoutWaitingForIt) {
    drafts.insertDraft(post(R"({"id":1,"uuid":"A"})"));
    drafts.insertDraft(post(R"({"id":2,"uuid":"B"})"));
    drafts.clean();
    db.releaseCurrentUserDB();

    // The main thread does not run its queue until the load has returned.
    std::future<void> load = std::async(std::launch::async, [&] { db.initWithCurrentUserDB(); });
    const bool returnedAlone = load.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    EXPECT_TRUE(returnedAlone);
    EXPECT_EQ(drafts.getDraftArray().count(), 0u);
    EXPECT_TRUE(world.runUntil([&] {
        return load.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    world.loop().pump();
    EXPECT_EQ(drafts.getDraftArray().count(), 2u);
    EXPECT_EQ(drafts.draftsCount.get(), 2);
}

TEST_F(PostStoreTest, DraftsSavedOffTheMainThreadAreCountedOnIt) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<bool> onMain;
    ObserverToken token = drafts.draftsCount.observe(
        [&](const auto&) { onMain.push_back(std::this_thread::get_id() == mainThread); });
    std::atomic<bool> done{false};
    std::thread editor([&] {
        drafts.insertDraft(post(R"({"id":1,"uuid":"A"})"));
        done = true;
    });
    EXPECT_TRUE(world.runUntil([&] { return done.load(); }));
    editor.join();
    EXPECT_EQ(onMain, std::vector<bool>{true});
}

TEST_F(PostStoreTest, APostADraftAndAnOutboxRowReadBackEqualAfterReopening) {
    const auto atom = post(R"({"id":11,"uuid":"P","type":2,"text_content":"hi","like_count":0,"has_me":false,
                              "media_files":[{"id":-3,"type":"0","localURL":"/elsewhere/x.jpg"}],"sendOriginFile":true})");
    db.insertPublish(*atom);
    drafts.insertDraft(post(R"({"id":12,"uuid":"D","type":3,"title":"vote?","options":[{"id":1,"name":"yes"}],
                               "create_time":"2026-03-01T09:00:00Z"})"));
    const auto outgoing = post(R"({"id":13,"uuid":"O","type":4,"title":"walk","publishState":2,
                                  "create_time":"2026-03-01T09:00:00Z"})");
    db.insertPublishTask(*outgoing);
    const auto draftJson = toJson(*drafts.getDraftArray().objectAtIndex(0));
    reopen();

    EXPECT_EQ(toJson(*db.getPublish(11)), toJson(*atom));
    ASSERT_EQ(drafts.getDraftArray().count(), 1u);
    EXPECT_EQ(toJson(*drafts.getDraftArray().objectAtIndex(0)), draftJson);
    auto& sending = QVPublishManager::sharedInstance().getPublishArray();
    ASSERT_EQ(sending.count(), 1u);
    // The send queue stamps the author and the time of the new start.
    auto listed = toJson(*sending.objectAtIndex(0));
    auto expected = toJson(*outgoing);
    EXPECT_EQ(listed["author"]["id"], 42);
    for (const char* stamped : {"author", "create_time", "update_time"}) {
        listed.erase(stamped);
        expected.erase(stamped);
    }
    EXPECT_EQ(listed, expected);
}

TEST_F(PostStoreTest, TheOpeningSortsDraftsNewestFirstAndSendsTheOutboxOldestFirst) {
    for (const char* text : {R"({"id":1,"uuid":"a","create_time":"2026-03-01T09:00:00Z"})",
                             R"({"id":2,"uuid":"b","create_time":"2026-03-01T11:00:00Z"})"}) {
        db.insertDraft(*post(text));
    }
    for (const char* text : {R"({"id":3,"publishState":2,"create_time":"2026-03-01T10:00:00Z"})",
                             R"({"id":4,"publishState":1,"create_time":"2026-03-01T11:00:00Z"})",
                             R"({"id":5,"publishState":2,"create_time":"2026-03-01T09:00:00Z"})",
                             R"({"id":6,"publishState":0,"create_time":"2026-03-01T08:00:00Z"})",
                             R"({"id":7,"create_time":"2026-03-01T08:00:00Z"})"}) {
        db.insertPublishTask(*post(text));
    }
    db.dbStore()->putString(R"({"no id":true})", "8", QVDBManager::kPublishTaskTable);
    reopen();

    std::vector<std::string> order;
    for (const auto& draft : drafts.getDraftArray().allObjects()) {
        order.push_back(*draft->uuid);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
    std::vector<std::int64_t> sent;
    for (const auto& atom : QVPublishManager::sharedInstance().getPublishArray().allObjects()) {
        sent.push_back(atom->id);
    }
    EXPECT_EQ(sent, (std::vector<std::int64_t>{5, 3, 4}));
    // Nothing is taken out of the outbox here, not even the row that does not read.
    EXPECT_EQ(db.dbStore()->getAllItemsCountFromTable(QVDBManager::kPublishTaskTable), 6);
    EXPECT_TRUE(world.logContains("row 8 of publish_task_table does not read"));
}

TEST_F(PostStoreTest, EveryOutboxPostKeepsOneRowUnderItsOwnIdAtEveryOpening) {
    // Rows kept under keys other than their posts' ids, one of them no id at all; all three
    // posts carry the id 7.
    const std::pair<const char*, const char*> rows[] = {
        {"5", R"({"id":7,"uuid":"A","publishState":2,"create_time":"2026-03-01T09:00:00Z"})"},
        {"7", R"({"id":7,"uuid":"B","publishState":2,"create_time":"2026-03-01T10:00:00Z"})"},
        {"from-7", R"({"id":7,"uuid":"C","publishState":1,"create_time":"2026-03-01T08:00:00Z"})"},
    };
    for (const auto& [key, text] : rows) {
        db.dbStore()->putString(text, key, QVDBManager::kPublishTaskTable);
    }
    for (int opening = 1; opening <= 3; ++opening) {
        reopen();
        const std::map<std::string, std::string> listed = listedPosts();
        EXPECT_EQ(listed.size(), 3u) << "opening " << opening;
        EXPECT_EQ(outboxRows(), listed) << "opening " << opening;
    }
}

TEST_F(PostStoreTest, OutboxPostsSharingAnIdOpenAboutAsQuicklyAsPostsWithIdsOfTheirOwn) {
    constexpr int kRows = 1200;
    // Opens an outbox of kRows posts, checks that each is listed under an id of its own and
    // stored in one row under it, and gives the time the opening took.
    const auto opening = [&](const std::function<std::string(int)>& keyOf, const std::function<int(int)>& idOf) {
        db.dbStore()->clearTable(QVDBManager::kPublishTaskTable);
        for (int n = 0; n < kRows; ++n) {
            const std::string text = R"({"publishState":2,"id":)" + std::to_string(idOf(n)) + R"(,"uuid":"U)" +
                                     std::to_string(n) + R"("})";
            db.dbStore()->putString(text, keyOf(n), QVDBManager::kPublishTaskTable);
        }
        // Processor time, which another program on a busy machine does not stretch.
        const auto started = testing::processorTime();
        reopen();
        const auto took = testing::processorTime() - started;
        const std::map<std::string, std::string> listed = listedPosts();
        EXPECT_EQ(listed.size(), static_cast<std::size_t>(kRows));
        EXPECT_EQ(outboxRows(), listed);
        return took;
    };
    const auto ownIds = opening([](int n) { return std::to_string(1000 + n); }, [](int n) { return 1000 + n; });
    // Under keys that are no ids and all with one id: every post needs a fresh id.
    const auto sharedId = opening([](int n) { return "from-" + std::to_string(n); }, [](int) { return 1000; });
    // Searching each fresh id step by step through the posts listed before made it over five
    // times slower.
    EXPECT_LT(sharedId, 3 * ownIds + std::chrono::seconds(1));
}

// What the service says of a post, and a post's JSON saying so.
struct ServiceSays {
    bool liked = false;
    int likes = 3;
    int comments = 5;
    std::string text = "周末";
};

std::string postSaying(std::int64_t id, const ServiceSays& says) {
    return nlohmann::json{{"id", id},
                          {"type", 2},
                          {"has_me", says.liked},
                          {"like_count", says.likes},
                          {"comment_count", says.comments},
                          {"text_content", says.text}}
        .dump();
}

// What a post shows: each of its fields as the latest of the copies and own changes that set it.
ServiceSays shownBy(const QVPublishAtom& atom) {
    return {.liked = atom.has_me.get().value_or(false),
            .likes = atom.like_count.get().value_or(0),
            .comments = atom.comment_count.get().value_or(0),
            .text = atom.text_content.value_or("")};
}

std::string describe(const ServiceSays& says) {
    return std::string(says.liked ? "liked" : "not liked") + ", " + std::to_string(says.likes) + " likes, " +
           std::to_string(says.comments) + " comments, \"" + says.text + "\"";
}

// The user's own changes, made as the discover manager and the comment list make them: stamped,
// set, then broadcast.
void likeHere(QVPublishAtomManger& cache, const std::shared_ptr<QVPublishAtom>& post, bool like, int likes) {
    cache.stampOwnChange(*post, QVPublishAtom::OwnChange::Like);
    post->has_me.set(like);
    post->like_count.set(likes);
    NotificationCenter::defaultCenter().post(QVPublishAtomManger::kPublishAtomUpdateNotification, post);
}

void commentHere(QVPublishAtomManger& cache, const std::shared_ptr<QVPublishAtom>& post, int comments) {
    cache.stampOwnChange(*post, QVPublishAtom::OwnChange::CommentCount);
    post->comment_count.set(comments);
    NotificationCenter::defaultCenter().post(QVPublishAtomManger::kPublishAtomUpdateNotification, post);
}

// A page bigger than a turn merges as mergeLocalCopy would merge each of its posts. It hands
// back the instances at once: the one in memory, any other post becoming the instance itself.
// Then the one in memory takes the page's copy, `merged` gets the instances, the stored copy of
// any other fills in what the page leaves out, and each post's row holds the merge.
TEST_F(PostStoreTest, APageOfPostsMergesAsSingleUpdatesDoAndStoresEveryRow) {
    const auto inMemory = cache.mergeLocalCopy(post(R"({"id":1,"type":2,"like_count":1,"title":"kept"})"));
    db.insertPublish(*post(R"({"id":2,"type":2,"like_count":1,"sendOriginFile":true})"));
    const int last = static_cast<int>(2 * kPostsPerPublishingTurn) + 3;
    const auto fresh = pageOfPosts(1, last, 5);
    std::optional<std::vector<std::shared_ptr<QVPublishAtom>>> merged;
    const auto shared = cache.mergePage(fresh, cache.stampNow(), [&](auto instances) { merged = std::move(instances); });

    ASSERT_EQ(shared.size(), fresh.size());
    EXPECT_EQ(shared[0], inMemory);
    for (std::size_t i = 1; i < fresh.size(); ++i) {
        ASSERT_EQ(shared[i], fresh[i]) << i;
        EXPECT_EQ(cache.getPublishAtomInMemoryCache(fresh[i]->id), fresh[i]) << i;
    }
    ASSERT_TRUE(world.runUntil([&] { return merged.has_value(); }));
    EXPECT_EQ(*merged, shared);
    EXPECT_EQ(inMemory->like_count.get(), 5);
    EXPECT_EQ(inMemory->title, "kept");
    ASSERT_TRUE(world.runUntil([&] { return fresh[1]->sendOriginFile == true && db.isPublishAtomExist(last); }));
    EXPECT_EQ(fresh[1]->like_count.get(), 5);
    waitForTheDatabaseQueue();
    for (int id = 1; id <= last; ++id) {
        const auto stored = db.getPublish(id);
        ASSERT_TRUE(stored) << id;
        EXPECT_EQ(stored->like_count.get(), 5) << id;
    }
    EXPECT_EQ(db.getPublish(1)->title, "kept");
    EXPECT_EQ(db.getPublish(2)->sendOriginFile, true);
}

// A page's copies are merged a few hundred a turn; then its rows are put, a few hundred a turn,
// and written together after the last turn. A post liked here or deleted at any time in between
// keeps what that did: the page neither puts its older copy of the like back in memory nor its
// row back in the table, and a deleted post is not among the instances `merged` gets.
TEST_F(PostStoreTest, APostChangedOnItsOwnWhileItsPageIsUnderWayKeepsItsChange) {
    enum class Change { Liked, Deleted };
    enum class When { BeforeItsMerge, BeforeItsRow, BeforeTheWrite };
    struct Case {
        const char* name;
        Change change;
        When when;
    };
    const Case cases[] = {
        {"liked before its merge", Change::Liked, When::BeforeItsMerge},
        {"deleted before its merge", Change::Deleted, When::BeforeItsMerge},
        {"liked before its row", Change::Liked, When::BeforeItsRow},
        {"deleted before its row", Change::Deleted, When::BeforeItsRow},
        {"liked before the write", Change::Liked, When::BeforeTheWrite},
        {"deleted before the write", Change::Deleted, When::BeforeTheWrite},
    };
    // The post changed is the last, in the page's third turn; the one before it gets a title
    // from its stored copy in the page's last turn of rows.
    const int last = static_cast<int>(2 * kPostsPerPublishingTurn) + 10;
    const int signal = last - 1;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        cache.clean();
        // A like here, as the discover manager makes it, or a deletion.
        const auto change = [&] {
            test.change == Change::Liked ? likeHere(cache, cache.getPublishAtomInMemoryCache(last), true, 99)
                                           : cache.deletePublishAtom(last);
        };
        if (test.when == When::BeforeItsMerge) {
            // Every post but the signal in memory: the page's copies are merged in turns, the
            // last in the third.
            auto known = pageOfPosts(1, last, 1);
            known.erase(known.begin() + (signal - 1));
            cache.mergePage(known, cache.stampNow());
            ASSERT_TRUE(world.runUntil([&] { return db.isPublishAtomExist(last); }));
            waitForTheDatabaseQueue();
        }
        db.insertPublish(*post(R"({"id":)" + std::to_string(signal) + R"(,"title":"stored"})"));
        db.insertPublish(*post(R"({"id":)" + std::to_string(last) + R"(,"like_count":1})"));
        std::optional<std::vector<std::shared_ptr<QVPublishAtom>>> merged;
        {
            // The page's stored copies are read behind the hold: no row is put before it goes.
            QueueHold beforeTheRead(db);
            cache.mergePage(pageOfPosts(1, last, 5), cache.stampNow(), [&](auto instances) { merged = std::move(instances); });
            if (test.when == When::BeforeItsMerge) {
                // Behind the page's second turn, which is under way.
                DispatchQueue::main().async(change);
            } else if (test.when == When::BeforeItsRow) {
                change();
            }
            ASSERT_TRUE(world.runUntil([&] { return merged.has_value(); }));
        }
        QueueHold beforeTheWrite(db);
        const auto signalPost = cache.getPublishAtomInMemoryCache(signal);
        ASSERT_TRUE(signalPost);
        ASSERT_TRUE(world.runUntil([&] { return signalPost->title == "stored"; }));  // the page's last turn
        if (test.when == When::BeforeTheWrite) {
            change();
        }
        beforeTheWrite.letGo();
        waitForTheDatabaseQueue();
        const auto inMemory = cache.getPublishAtomInMemoryCache(last);
        const auto stored = db.getPublish(last);
        const bool handedOver = std::ranges::any_of(*merged, [&](const auto& post) { return post->id == last; });
        if (test.change == Change::Liked) {
            ASSERT_TRUE(inMemory && stored);
            EXPECT_EQ(inMemory->like_count.get(), 99);
            EXPECT_EQ(stored->like_count.get(), 99);
            EXPECT_TRUE(handedOver);
        } else {
            EXPECT_FALSE(inMemory);
            EXPECT_FALSE(stored);
            // Deleted after the instances were handed over, it goes from the list on its own.
            EXPECT_EQ(handedOver, test.when != When::BeforeItsMerge);
        }
        EXPECT_EQ(db.getPublish(8)->like_count.get(), 5);
        EXPECT_EQ(db.getPublish(signal)->title, "stored");
    }
}

// A page that comes while the one before is still being merged, with a fresher copy of a post of
// it: it is merged after that one, so its copy is what memory and the post's row keep.
TEST_F(PostStoreTest, APageThatComesWhileAnotherIsMergedIsMergedAfterIt) {
    const int last = static_cast<int>(2 * kPostsPerPublishingTurn) + 10;
    bool held = false;
    cache.mergePage(pageOfPosts(1, last, 1), cache.stampNow(), [&](auto) { held = true; });
    ASSERT_TRUE(world.runUntil([&] { return held; }));
    auto older = pageOfPosts(1, last, 5);
    older.back()->text_content = "older";
    auto newer = pageOfPosts(last, last + 3, 6);
    newer.front()->text_content = "newer";
    std::vector<std::string> merged;
    // The older page's copy of the post is merged in its third turn, the newer page comes now.
    cache.mergePage(older, cache.stampNow(), [&](auto) { merged.push_back("older"); });
    cache.mergePage(newer, cache.stampNow(), [&](auto) { merged.push_back("newer"); });
    ASSERT_TRUE(world.runUntil([&] { return merged.size() == 2; }));
    EXPECT_EQ(merged, (std::vector<std::string>{"older", "newer"}));
    ASSERT_TRUE(world.runUntil([&] { return db.isPublishAtomExist(last + 3); }));
    waitForTheDatabaseQueue();
    const auto shared = cache.getPublishAtomInMemoryCache(last);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->text_content, "newer");
    EXPECT_EQ(shared->like_count.get(), 6);
    EXPECT_EQ(db.getPublish(last)->text_content, "newer");
    EXPECT_EQ(db.getPublish(last)->like_count.get(), 6);
    EXPECT_EQ(db.getPublish(1)->like_count.get(), 5);
}

// A post's own change (a like, a comment count the user changed) keeps exactly the fields it set
// against a copy asked for before it, whenever that copy comes: a post's refresh, or a page
// coming before the change, or under way while it is made. Every other field takes the fresher
// copy, the one asked for last, whichever of a page and a post's refresh comes first. The
// post's row holds the same.
TEST_F(PostStoreTest, AnOwnChangeKeepsItsFieldsAndEverythingElseTakesTheCopyAskedForLast) {
    enum class Step { AskRefresh, AskPage, ServiceChanges, Like, Comment, MergeRefresh, MergePage, MergePageDuringLike };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        ServiceSays shown;
    };
    // The service's changes: the text, and others' likes and comments.
    const auto changed = [](ServiceSays says) {
        says.text = "山顶见";
        says.likes += 5;
        says.comments += 2;
        return says;
    };
    using enum Step;
    const Case cases[] = {
        {"a refresh asked before a like answers after it",
         {ServiceChanges, AskRefresh, Like, MergeRefresh},
         {.liked = true, .likes = 4, .comments = 7, .text = "山顶见"}},
        {"a refresh asked after a like",
         {Like, ServiceChanges, AskRefresh, MergeRefresh},
         {.liked = true, .likes = 9, .comments = 7, .text = "山顶见"}},
        {"a page asked before a like comes after it",
         {ServiceChanges, AskPage, Like, MergePage},
         {.liked = true, .likes = 4, .comments = 7, .text = "山顶见"}},
        {"a like made while a page asked before it is merged",
         {ServiceChanges, AskPage, MergePageDuringLike},
         {.liked = true, .likes = 4, .comments = 7, .text = "山顶见"}},
        {"a page asked before a comment comes after it",
         {ServiceChanges, AskPage, Comment, MergePage},
         {.liked = false, .likes = 8, .comments = 6, .text = "山顶见"}},
        {"a refresh asked before a page answers after it",
         {AskRefresh, ServiceChanges, AskPage, MergePage, MergeRefresh},
         {.liked = false, .likes = 8, .comments = 7, .text = "山顶见"}},
        {"a page asked before a refresh comes after it",
         {AskPage, ServiceChanges, AskRefresh, MergeRefresh, MergePage},
         {.liked = false, .likes = 8, .comments = 7, .text = "山顶见"}},
    };
    // The post is the last of its page, after posts already in memory: its copy is merged in
    // the page's third turn.
    const int others = static_cast<int>(2 * kPostsPerPublishingTurn) + 10;
    bool othersKept = false;
    cache.mergePage(pageOfPosts(1, others, 1), cache.stampNow(), [&](auto) { othersKept = true; });
    ASSERT_TRUE(world.runUntil([&] { return othersKept; }));
    // Its rows are put in turns, then written on the database's queue.
    const auto waitForTheRows = [&] {
        for (int stage = 0; stage < 2; ++stage) {
            world.loop().pump();
            waitForTheDatabaseQueue();
        }
    };
    waitForTheRows();
    std::int64_t id = others;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ++id;
        ServiceSays service;
        const auto shared = cache.mergeLocalCopy(post(postSaying(id, service)));
        std::optional<std::pair<QVPublishAtomManger::Stamp, ServiceSays>> refresh;
        std::optional<std::pair<QVPublishAtomManger::Stamp, ServiceSays>> page;
        const auto mergePage = [&](const std::function<void()>& during) {
            std::vector<std::shared_ptr<QVPublishAtom>> posts = pageOfPosts(1, others, 1);
            posts.push_back(post(postSaying(id, page->second)));
            bool merged = false;
            cache.mergePage(posts, page->first, [&](auto) { merged = true; });
            if (during) {
                DispatchQueue::main().async(during);  // behind the page's second turn
            }
            ASSERT_TRUE(world.runUntil([&] { return merged; }));
        };
        for (const Step step : test.steps) {
            switch (step) {
                case AskRefresh:
                    refresh.emplace(cache.stampNow(), service);
                    break;
                case AskPage:
                    page.emplace(cache.stampNow(), service);
                    break;
                case ServiceChanges:
                    service = changed(service);
                    break;
                case Like:
                    likeHere(cache, shared, true, shownBy(*shared).likes + 1);
                    service.liked = true;
                    ++service.likes;
                    break;
                case Comment:
                    commentHere(cache, shared, shownBy(*shared).comments + 1);
                    ++service.comments;
                    break;
                case MergeRefresh:
                    EXPECT_EQ(cache.mergeFetchedCopy(post(postSaying(id, refresh->second)), refresh->first), shared);
                    break;
                case MergePage:
                    mergePage({});
                    break;
                case MergePageDuringLike:
                    mergePage([&] { likeHere(cache, shared, true, shownBy(*shared).likes + 1); });
                    break;
            }
        }
        waitForTheRows();
        EXPECT_EQ(cache.getPublishAtomInMemoryCache(id), shared);
        EXPECT_EQ(describe(shownBy(*shared)), describe(test.shown));
        EXPECT_EQ(describe(shownBy(*db.getPublish(id))), describe(test.shown)) << "its row";
    }
}

// Likes and unlikes, comments, others' changes on the service, posts' refreshes and pages of
// posts, asked for and answered in random orders, each page merged in turns while the next
// steps come: every post ends showing, for each own change's fields and for the rest, what the
// latest of the copies and own changes that set them says, as a simple model keeps it; and its
// row holds the same.
TEST_F(PostStoreTest, LikesRefreshesAndPagesInAnyOrderEndAsTheLatestOfEachSaysSo) {
    constexpr int kRounds = 150;
    constexpr std::int64_t kPosts = 4;  // ids 1 to 4; the page's other posts follow
    const int pageLength = static_cast<int>(2 * kPostsPerPublishingTurn) + 10;

    // The model: each post's fields, each group with the time of its latest writer.
    struct Shown {
        ServiceSays says;
        std::uint64_t likeAt = 0;
        std::uint64_t commentsAt = 0;
        std::uint64_t textAt = 0;
    };
    struct Copy {
        std::uint64_t time = 0;
        QVPublishAtomManger::Stamp stamp = 0;
        std::map<std::int64_t, ServiceSays> posts;  // one for a refresh, all for a page
    };
    std::map<std::int64_t, ServiceSays> service;
    std::map<std::int64_t, Shown> model;
    std::uint64_t time = 0;
    const auto apply = [&](const Copy& copy) {
        for (const auto& [id, says] : copy.posts) {
            Shown& shown = model[id];
            if (copy.time > shown.likeAt) {
                shown.says.liked = says.liked;
                shown.says.likes = says.likes;
                shown.likeAt = copy.time;
            }
            if (copy.time > shown.commentsAt) {
                shown.says.comments = says.comments;
                shown.commentsAt = copy.time;
            }
            if (copy.time > shown.textAt) {
                shown.says.text = says.text;
                shown.textAt = copy.time;
            }
        }
    };
    const auto asked = [&](std::vector<std::int64_t> ids) {
        Copy copy{.time = ++time, .stamp = cache.stampNow(), .posts = {}};
        for (const std::int64_t id : ids) {
            copy.posts[id] = service[id];
        }
        return copy;
    };
    std::size_t pagesAnswered = 0;
    std::size_t pagesMerged = 0;
    const auto answerPage = [&](const Copy& copy) {
        std::vector<std::shared_ptr<QVPublishAtom>> posts = pageOfPosts(static_cast<int>(kPosts) + 1, pageLength, 1);
        // The posts followed here are spread over the page's turns.
        for (const auto& [id, says] : copy.posts) {
            posts.insert(posts.begin() + static_cast<std::ptrdiff_t>(id) * kPostsPerPublishingTurn / 2,
                         post(postSaying(id, says)));
        }
        ++pagesAnswered;
        cache.mergePage(posts, copy.stamp, [&](auto) { ++pagesMerged; });
        apply(copy);
    };
    std::vector<std::int64_t> ids;
    for (std::int64_t id = 1; id <= kPosts; ++id) {
        ids.push_back(id);
        service[id] = ServiceSays{};
    }
    answerPage(asked(ids));

    std::mt19937 random(20260101);
    const auto pick = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    std::vector<Copy> refreshes;
    std::vector<Copy> pages;
    std::string steps;
    int serviceEdits = 0;
    // One step, chosen when it runs: the steps run one a turn of the main loop, each behind the
    // turns of the pages under way.
    const auto step = [&](bool finishing) {
        const std::int64_t id = static_cast<std::int64_t>(pick(kPosts)) + 1;
        const std::shared_ptr<QVPublishAtom> shared = cache.getPublishAtomInMemoryCache(id);
        Shown& shown = model[id];
        switch (finishing ? 4 + pick(2) : pick(7)) {
            case 0: {
                // The values as the model has them: what the post shows may still lag behind a
                // page under way.
                const bool like = !shown.says.liked;
                service[id].liked = like;
                service[id].likes += like ? 1 : -1;
                shown.says.liked = like;
                shown.says.likes += like ? 1 : -1;
                shown.likeAt = ++time;
                likeHere(cache, shared, like, shown.says.likes);
                steps += like ? " like" : " unlike";
                break;
            }
            case 1:
                ++service[id].comments;
                ++shown.says.comments;
                shown.commentsAt = ++time;
                commentHere(cache, shared, shown.says.comments);
                steps += " comment";
                break;
            case 2:
                service[id].text = "改" + std::to_string(++serviceEdits);
                service[id].likes += 2;
                ++service[id].comments;
                steps += " service";
                break;
            case 3:
                refreshes.push_back(asked({id}));
                steps += " ask-refresh";
                break;
            case 4:
                if (!refreshes.empty()) {
                    const std::size_t which = pick(refreshes.size());
                    const Copy copy = refreshes[which];
                    refreshes.erase(refreshes.begin() + static_cast<std::ptrdiff_t>(which));
                    const auto [fetchedID, says] = *copy.posts.begin();
                    cache.mergeFetchedCopy(post(postSaying(fetchedID, says)), copy.stamp);
                    apply(copy);
                    steps += " refreshed";
                }
                break;
            case 5:
                if (!pages.empty()) {
                    const std::size_t which = pick(pages.size());
                    const Copy copy = pages[which];
                    pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(which));
                    answerPage(copy);
                    steps += " paged";
                }
                break;
            case 6:
                pages.push_back(asked(ids));
                steps += " ask-page";
                break;
        }
        steps += "(" + std::to_string(id) + ")";
    };
    int left = 0;
    bool done = false;
    std::function<void()> next = [&] {
        const bool finishing = left <= 0;
        if (finishing && refreshes.empty() && pages.empty()) {
            done = true;
            return;
        }
        step(finishing);
        --left;
        DispatchQueue::main().async(next);
    };
    for (int round = 0; round < kRounds; ++round) {
        steps.clear();
        left = 6 + static_cast<int>(pick(7));
        done = false;
        DispatchQueue::main().async(next);
        ASSERT_TRUE(world.runUntil([&] { return done && pagesMerged == pagesAnswered; })) << steps;
        // The rows of the pages are put in turns, then written on the database's queue.
        for (int stage = 0; stage < 2; ++stage) {
            world.loop().pump();
            waitForTheDatabaseQueue();
        }
        for (std::int64_t id = 1; id <= kPosts; ++id) {
            const std::string expected = describe(model[id].says);
            const auto shared = cache.getPublishAtomInMemoryCache(id);
            ASSERT_TRUE(shared);
            ASSERT_EQ(describe(shownBy(*shared)), expected) << "round " << round << ", post " << id << ":" << steps;
            ASSERT_EQ(describe(shownBy(*db.getPublish(id))), expected)
                << "the row, round " << round << ", post " << id << ":" << steps;
        }
    }
}

// A page whose sign-in ends before its merge touches neither the memory cache nor a database.
TEST_F(PostStoreTest, APageOfASignInThatEndedIsNeitherCachedNorStored) {
    GlobalData& global = GlobalData::sharedInstance();
    global.logined.set(true);
    db.releaseCurrentUserDB();
    db.initWithCurrentUserDB();
    cache.mergePage(pageOfPosts(1, 3, 5), cache.stampNow());
    global.logined.set(false);
    cache.clean();
    db.releaseCurrentUserDB();
    global.logined.set(true);
    signInAs(42);
    waitForTheDatabaseQueue();
    world.loop().pump();
    for (int id = 1; id <= 3; ++id) {
        EXPECT_FALSE(cache.getPublishAtomInMemoryCache(id)) << id;
        EXPECT_FALSE(db.isPublishAtomExist(id)) << id;
    }
}

// A post the user deleted stays deleted for the rest of the sign-in: no page or copy of it brings
// it back into memory, the table or the instances a page hands over, whether it was asked for
// before the delete and answered after it, or asked for after it from a service that has not
// caught up. The next sign-in takes the post as the service lists it.
TEST_F(PostStoreTest, ADeletedPostStaysOutOfEveryPageAndCopyUntilTheSignInEnds) {
    constexpr std::int64_t kDeleted = 7;
    const auto copy = [] { return post(R"({"id":7,"type":2,"like_count":2})"); };
    cache.mergeLocalCopy(copy());
    const QVPublishAtomManger::Stamp before = cache.stampNow();
    cache.deletePublishAtom(kDeleted);
    const QVPublishAtomManger::Stamp after = cache.stampNow();

    using Posts = std::vector<std::shared_ptr<QVPublishAtom>>;
    // What a list would show of it: a page's instances handed back and those `merged` got once
    // the page's rows are written, or the instance a stored list's post gets. A copy's merge
    // hands back the copy itself, for the screen that fetched it, and lists nothing.
    // Each page ends with a post of its own, whose row is written with the page's.
    int lastOfAPage = 100;
    const auto page = [&](QVPublishAtomManger::Stamp askedAt) {
        std::optional<Posts> merged;
        Posts posts = pageOfPosts(6, 8, 2);
        const int last = ++lastOfAPage;
        posts.push_back(post(R"({"id":)" + std::to_string(last) + "}"));
        Posts shown = cache.mergePage(posts, askedAt, [&](Posts instances) { merged = std::move(instances); });
        EXPECT_TRUE(world.runUntil([&] { return merged && db.isPublishAtomExist(last); }));
        if (merged) {
            shown.insert(shown.end(), merged->begin(), merged->end());
        }
        return shown;
    };
    const auto merge = [&](const std::function<std::shared_ptr<QVPublishAtom>(std::shared_ptr<QVPublishAtom>)>& mergeCopy) {
        const auto sent = copy();
        EXPECT_EQ(mergeCopy(sent), sent);
        return Posts{};
    };
    struct Case {
        const char* name;
        std::function<Posts()> bring;
    };
    const Case cases[] = {
        {"a page asked for before the delete", [&] { return page(before); }},
        {"a page asked for after the delete", [&] { return page(after); }},
        {"a refresh asked for before the delete", [&] { return merge([&](auto sent) { return cache.mergeFetchedCopy(sent, before); }); }},
        {"a refresh asked for after the delete", [&] { return merge([&](auto sent) { return cache.mergeFetchedCopy(sent, after); }); }},
        {"a copy broadcast by a screen", [&] { return merge([&](auto sent) { return cache.mergeLocalCopy(sent); }); }},
        {"a stored list read back", [&] { return Posts{cache.adoptPublishAtom(copy())}; }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Posts listed = test.bring();
        waitForTheDatabaseQueue();
        EXPECT_FALSE(cache.getPublishAtomInMemoryCache(kDeleted));
        EXPECT_FALSE(db.isPublishAtomExist(kDeleted));
        EXPECT_TRUE(std::ranges::none_of(listed, [](const auto& shown) { return shown && shown->id == kDeleted; }));
    }

    reopen();
    page(cache.stampNow());
    EXPECT_TRUE(cache.getPublishAtomInMemoryCache(kDeleted));
    EXPECT_TRUE(db.isPublishAtomExist(kDeleted));
}

}  // namespace
}  // namespace quelto
