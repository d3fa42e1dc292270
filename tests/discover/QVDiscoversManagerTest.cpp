// The operations on one post: fetch, delete, pin, like and unlike, each with its success rule,
// its refusals and its token-expiry rule; the cache and the broadcast after a deletion; and the
// refresh that follows a change of the signed-in user's own profile.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "discover/QVDiscoversManager.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVPublishAtomRelation.h"
#include "services/Reachability.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"
#include "ui/ToastView.h"
#include "ui/UIViewController.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using testing::FakeResponse;

// Above 2^32: a path written from a 32-bit id would name post 705032705.
constexpr std::int64_t kPostID = 5'000'000'001;
// The signed-in user, and the author of the posts that `postJson` makes, so the operations act on
// the user's own posts.
constexpr std::int64_t kUserID = 100;

// Without data the key is left out altogether and not sent as null: `envelope(200)` gives
// {"meta":{"code":200}}. The case "success without a post" depends on that.
std::string envelope(int code, const nlohmann::json& data = nullptr) {
    nlohmann::json answer = {{"meta", {{"code", code}}}};
    if (!data.is_null()) {
        answer["data"] = data;
    }
    return answer.dump();
}

// The error body the service sends with a refusal.
std::string refusal(int code) {
    // The code goes into the body only. The HTTP status is given separately, which lets a test
    // tell a refusal inside an ordinary answer from one sent as an HTTP error.
    return envelope(code, {{"detail", "refused"}});
}

nlohmann::json postJson(std::int64_t id, int type = QVPublishAtom::kTypeBlog) {
    return {
        {"id", id}, {"type", type}, {"text_content", "周末去爬山"}, {"author", {{"id", kUserID}}}};
}

std::shared_ptr<QVPublishAtom> makePost(const nlohmann::json& json) {
    auto atom = fromJson<QVPublishAtom>(json);
    // The helper returns a value, so a fatal assertion cannot be used in it. A failed parse is
    // reported with its JSON and a null post goes back to the caller.
    EXPECT_TRUE(atom) << json.dump();
    return atom;
}

// Wraps the manager's asynchronous operations in calls that return their outcome, and logs
// handlers and broadcasts in one list, so a test can compare their order.
class DiscoversManagerTest : public testing::RestTest {
protected:
    // The manager is a process-wide singleton, fetched here while the members are set up and so
    // before the constructor body signs the user in.
    QVDiscoversManager& manager = QVDiscoversManager::sharedInstance();
    QVPublishAtomManger& cache = QVPublishAtomManger::sharedInstance();
    // What happened, in order: handlers, broadcasts.
    std::vector<std::string> events;
    // Toasts need a visible screen to appear on; `toasts()` later looks for them under this
    // screen's view.
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();

    DiscoversManagerTest() {
        testing::signInWithDatabase(kUserID);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        NotificationCenter& centre = NotificationCenter::defaultCenter();
        tokens_.push_back(
            centre.addObserver(NetWorkCore::kTokenExpireMessage,
                               [this](const Notification&) { events.push_back("token expired"); }));
        tokens_.push_back(centre.addObserver(
            QVDiscoversManager::kPublishAtomDeleteNotification,
            [this](const Notification& notification) {
                auto atom = notification.objectAs<std::shared_ptr<QVPublishAtom>>();
                // A broadcast without a post is logged as "deleted 0", which matches no post used
                // here and so fails the comparison.
                events.push_back("deleted " + std::to_string(atom ? (*atom)->id : 0));
            }));
    }

    // Turns the loop until `done`, then until what the answer posted after its completion ran.
    void waitFor(const std::function<bool()>& done) {
        // A fatal assertion in a helper ends the helper and not the test, so the callers below
        // still return a value of their own after a timeout.
        ASSERT_TRUE(world.runUntil(done));
        // The empty block gets its turn after the work queued ahead of it, so the completion that
        // called the handler has finished. Without this, a token-expiry broadcast coming right
        // after the handler could miss the comparison.
        NetWorkCore::sharedInstance().getCallBackQueue().sync([] {});
        // Runs on the main thread what that completion passed on to it.
        world.loop().pump();
    }

    // Runs one operation that reports a flag, until it did.
    bool run(const std::function<void(QVDiscoversManager::Handle)>& operation) {
        // Empty until the handler is called, which keeps "not answered yet" apart from an answer
        // of false.
        std::optional<bool> outcome;
        operation([&](bool success) {
            outcome = success;
            events.push_back(success ? "handled yes" : "handled no");
        });
        waitFor([&] { return outcome.has_value(); });
        return outcome.value_or(false);
    }

    struct Like {
        bool success;
        std::int32_t code;
    };
    // Covers both directions, as the two operations take the same handler. The code -1 is returned
    // when no answer came, since 0 is a real outcome here: success, or a refusal without a reason.
    Like like(const std::shared_ptr<QVPublishAtom>& atom, bool on = true) {
        std::optional<Like> outcome;
        auto handle = [&](bool success, std::int32_t code) {
            outcome = Like{success, code};
            events.push_back(success ? "handled yes" : "handled no");
        };
        on ? manager.likePublishAtomFromServer(atom, handle)
           : manager.unlikePublishAtomFromServer(atom, handle);
        waitFor([&] { return outcome.has_value(); });
        return outcome.value_or(Like{false, -1});
    }

    // `failedCode` tells which callback ran: it has a value after a failure, even when the code is
    // 0, and stays empty after a success.
    struct Fetch {
        std::shared_ptr<QVPublishAtom> succeeded;
        std::optional<std::int32_t> failedCode;
        std::shared_ptr<QVPublishAtom> failedPost;
    };
    // Unlike `run` and `like`, it writes nothing to `events`, so after a fetch the log holds
    // broadcasts alone.
    Fetch fetch(const std::shared_ptr<QVPublishAtom>& atom) {
        Fetch outcome;
        // A flag of its own, because a success handing over a null post would otherwise look like
        // no answer at all.
        bool done = false;
        manager.updatePublishAtom(
            atom, GlobalData::sharedInstance().user(),
            [&](const std::shared_ptr<QVPublishAtom>& post) {
                outcome.succeeded = post;
                done = true;
            },
            [&](std::int32_t code, const std::shared_ptr<QVPublishAtom>& post) {
                outcome.failedCode = code;
                outcome.failedPost = post;
                done = true;
            });
        waitFor([&] { return done; });
        return outcome;
    }

    // Reads a stored list back from the database. The read answers through a callback, so the loop
    // is turned until it has come; a null result means that nothing was found under the key.
    std::shared_ptr<QVPublishAtomRelation> page(const std::string& key) {
        bool answered = false;
        std::shared_ptr<QVPublishAtomRelation> found;
        QVDBManager::sharedInstance().getReleation(
            key, [&](std::shared_ptr<QVPublishAtomRelation> relation) {
                found = std::move(relation);
                answered = true;
            });
        EXPECT_TRUE(world.runUntil([&] { return answered; }));
        return found;
    }

    std::size_t toasts() const { return screen->view()->findViewsOfType<ToastView>().size(); }

private:
    std::vector<ObserverToken> tokens_;
};

TEST_F(DiscoversManagerTest, AFetchByIdMergesTheAnswerIntoTheCachedPostAndTheCallersPost) {
    // Two objects for the same post: the cache's shared one and a copy that a screen might hold.
    // The fetch is given the second, and both must end up with the new counts.
    auto cached = cache.mergeLocalCopy(makePost(postJson(kPostID)));
    auto held = makePost(postJson(kPostID));  // a copy a screen holds
    nlohmann::json fresh = postJson(kPostID);
    fresh["like_count"] = 7;
    fresh["comment_count"] = 3;
    server.route("GET", "/publish/5000000001/", FakeResponse::json(envelope(200, fresh)));

    const Fetch result = fetch(held);

    ASSERT_TRUE(result.succeeded);
    EXPECT_FALSE(result.failedCode);
    EXPECT_EQ(result.succeeded->like_count.get(), 7);
    EXPECT_EQ(cached->like_count.get(), 7);
    EXPECT_EQ(held->like_count.get(), 7);
    EXPECT_EQ(held->comment_count.get(), 3);
    // Compares pointers: the answer is merged into the cached object, which is not replaced, so
    // screens already holding it see the change.
    EXPECT_EQ(cache.getPublishAtomInMemoryCache(kPostID), cached);
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/publish/5000000001/");
}

// A share id comes from outside (a scanned code): it travels as one encoded query value, and
// the post opened with a provisional id becomes the server's.
TEST_F(DiscoversManagerTest, AFetchByShareIdEncodesItAndTakesTheServersId) {
    // Holds the characters that would change the request if left bare: "&" would begin another
    // parameter, "#" would cut the query off, and "/" and the space have no place in the value.
    // The dots need no encoding and stay.
    auto opened = makePost({{"id", 0}, {"share_uuid", "ab c&user_id=7#/../x"}});
    server.route("GET", "/publish/0/", FakeResponse::json(envelope(200, postJson(kPostID))));

    const Fetch result = fetch(opened);

    ASSERT_TRUE(result.succeeded);
    EXPECT_EQ(opened->id, kPostID);
    EXPECT_EQ(opened->text_content, "周末去爬山");
    // The post is cached under the server's id although it was opened under 0.
    EXPECT_TRUE(cache.getPublishAtomInMemoryCache(kPostID));
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/publish/0/");
    EXPECT_EQ(sent[0].query, "share_id=ab%20c%26user_id%3D7%23%2F..%2Fx");
}

// Every way a fetch can fail reaches `fail`: with the answer's code and post when the server
// answered, with the error body's code when it refused, with 0 when nothing readable came
// back. None posts the token-expiry broadcast; with the network off the request still goes.
TEST_F(DiscoversManagerTest, EveryFailedFetchCallsFailWithItsCode) {
    nlohmann::json hidden = postJson(kPostID);
    // An author other than the one `postJson` writes, so the check can tell the post from the
    // answer from the one the caller passed in.
    hidden["author"] = {{"id", 4242}, {"nickname", "王芳"}};
    struct Case {
        const char* name;
        FakeResponse answer;
        std::int32_t code;
        std::int64_t postAuthor;  // 0: no post
    };
    // The HTTP status is not a substitute for a missing body code: the empty 500 reports 0 and not
    // 500. Neither does a code of 200 count as success when no post comes with it.
    const Case cases[] = {
        {"gone, answered", FakeResponse::json(refusal(404)), 404, 0},
        {"not allowed, with the post", FakeResponse::json(envelope(1000003, hidden)), 1000003,
         4242},
        {"unreadable answer", FakeResponse::json("<html>"), 0, 0},
        {"success without a post", FakeResponse::json(envelope(200)), 0, 0},
        {"refused with 404", FakeResponse::json(refusal(404), 404), 404, 0},
        {"refused with 401", FakeResponse::json(refusal(401), 401), 401, 0},
        {"server error without a body", FakeResponse::json("", 500), 0, 0},
    };
    // Set for the whole loop; the request count at the end shows that the fetches did not stop at
    // the missing network.
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    for (const Case& c : cases) {
        server.route("GET", "/publish/5000000001/", c.answer);
        const Fetch result = fetch(makePost(postJson(kPostID)));
        EXPECT_FALSE(result.succeeded) << c.name;
        EXPECT_EQ(result.failedCode, c.code) << c.name;
        EXPECT_EQ(result.failedPost ? result.failedPost->author->id : 0, c.postAuthor) << c.name;
    }
    EXPECT_EQ(server.requestCount(), std::size(cases));
    // The 401 among the cases is the point of this check: it would be logged as "token expired" if
    // a fetch ended the sign-in.
    EXPECT_TRUE(events.empty());
}

TEST_F(DiscoversManagerTest, AFetchWithoutAnyAnswerStillCallsFail) {
    {
        testing::FakeServer closed;  // nobody listens on its port once it is gone
        testing::useApiServer(closed);
    }
    const Fetch result = fetch(makePost(postJson(kPostID)));
    EXPECT_FALSE(result.succeeded);
    // An empty optional is not equal to 0, so this also proves that the fail callback ran. The
    // code is the same as for an unreadable answer.
    EXPECT_EQ(result.failedCode, 0);
    EXPECT_FALSE(result.failedPost);
}

// Deleting takes the post out of the post cache, its stored row and the cached lists; the
// caller hears first, then every screen through the broadcast. 404 means it is gone already.
TEST_F(DiscoversManagerTest, ADeletionClearsTheCachesThenHandlesThenBroadcasts) {
    struct Case {
        const char* name;
        FakeResponse answer;
    };
    for (const Case& c : {Case{"deleted", FakeResponse::json(envelope(200))},
                          Case{"gone, answered", FakeResponse::json(refusal(404))},
                          Case{"gone, refused", FakeResponse::json(refusal(404), 404)}}) {
        // The log and the caches are filled afresh for each answer, because the round before has
        // deleted the post from both.
        events.clear();
        auto atom = cache.mergeLocalCopy(makePost(postJson(kPostID)));
        // The list holds the deleted post and post 8. The second must survive, which shows that
        // the one entry is taken out and the list is not dropped.
        QVDBManager::sharedInstance().updateReleation(
            "FIND_PAGE_SHOW_KEY",
            fromJson<QVPublishAtomRelation>({{"data", {postJson(kPostID), postJson(8)}}}));
        server.route("DELETE", "/publish/5000000001/", c.answer);

        EXPECT_TRUE(run([&](auto handle) { manager.deletePublishAtomFromServer(atom, handle); }))
            << c.name;

        // The order matters: the caller's handler runs first, and the screens hear of the deletion
        // after it.
        EXPECT_EQ(events, (std::vector<std::string>{"handled yes", "deleted 5000000001"}))
            << c.name;
        EXPECT_FALSE(cache.isPublishAtomExist(kPostID)) << c.name;
        const auto list = page("FIND_PAGE_SHOW_KEY");
        ASSERT_TRUE(list && list->data) << c.name;
        ASSERT_EQ(list->data->size(), 1u) << c.name;
        EXPECT_EQ(list->data->front()->id, 8) << c.name;
    }
    EXPECT_EQ(server.requests().back().method, "DELETE");
}

TEST_F(DiscoversManagerTest, AFailedDeletionKeepsThePostAndBroadcastsNothing) {
    auto atom = cache.mergeLocalCopy(makePost(postJson(kPostID)));
    // A refusal in an ordinary answer, an HTTP error with a body and one without. None of them is
    // a 404, which would count as deleted.
    for (const FakeResponse& answer :
         {FakeResponse::json(refusal(2010004)), FakeResponse::json(refusal(500), 500),
          FakeResponse::json("", 503)}) {
        events.clear();
        server.route("DELETE", "/publish/5000000001/", answer);
        EXPECT_FALSE(run([&](auto handle) { manager.deletePublishAtomFromServer(atom, handle); }));
        EXPECT_EQ(events, std::vector<std::string>{"handled no"});
        // Checked on every round with the post cached once at the start, so a deletion wrongly
        // made by one answer would also show in the rounds after it.
        EXPECT_TRUE(cache.isPublishAtomExist(kPostID));
    }
}

// Which refusals with 401 end the sign-in: pin, like, unlike and deleting an activity do,
// after their handler; fetching and deleting a blog, vote or notice never do.
TEST_F(DiscoversManagerTest, ATokenRefusedEndsTheSignInOnlyForSomeOperations) {
    // One activity serves for all the operations. Even so, deleting it through the post route must
    // not end the sign-in, while the activity route must: the operation called decides, not the
    // type of the post.
    auto atom = makePost(postJson(kPostID, QVPublishAtom::kTypeActivity));
    const FakeResponse expired = FakeResponse::json(refusal(401), 401);
    server.route("GET", "/publish/5000000001/", expired);
    server.route("DELETE", "/publish/5000000001/", expired);
    server.route("DELETE", "/activity/5000000001/", expired);
    server.route("POST", "/publish/top/", expired);
    server.route("POST", "/publish/5000000001/like/", expired);
    server.route("DELETE", "/publish/5000000001/like/", expired);
    struct Case {
        const char* name;
        std::function<void()> send;
        bool expires;
    };
    const Case cases[] = {
        {"fetch", [&] { fetch(atom); }, false},
        {"delete a post",
         [&] { run([&](auto h) { manager.deletePublishAtomFromServer(atom, h); }); }, false},
        {"delete an activity",
         [&] { run([&](auto h) { manager.deleteActivityAtomFromServer(atom, h); }); }, true},
        {"pin", [&] { run([&](auto h) { manager.strckPublishAtom(atom, true, h); }); }, true},
        {"like", [&] { like(atom, true); }, true},
        {"unlike", [&] { like(atom, false); }, true},
    };
    for (const Case& c : cases) {
        events.clear();
        c.send();
        // The name is turned into a string so that the text is compared and not the addresses. A
        // fetch has no handler entry, as its helper logs none.
        const std::vector<std::string> handled = c.name == std::string("fetch")
                                                     ? std::vector<std::string>{}
                                                     : std::vector<std::string>{"handled no"};
        std::vector<std::string> expected = handled;
        if (c.expires) {
            // Added last, because the broadcast must come after the handler of the refused
            // operation.
            expected.push_back("token expired");
        }
        EXPECT_EQ(events, expected) << c.name;
    }
}

// A refused pin leaves the post as it was; only the server's yes moves `to_top`.
TEST_F(DiscoversManagerTest, PinningChangesToTopOnlyWhenTheServerAgrees) {
    auto notice = makePost(postJson(kPostID, QVPublishAtom::kTypeActivityNotice));
    // Set to false and not left empty, so that "unchanged" is a value that can be checked after
    // the refusals.
    notice->to_top = false;
    server.route("POST", "/publish/top/", FakeResponse::json(refusal(2010003)));
    EXPECT_FALSE(run([&](auto handle) { manager.strckPublishAtom(notice, true, handle); }));
    EXPECT_EQ(notice->to_top, false);
    server.route("POST", "/publish/top/", FakeResponse::json(refusal(500), 500));
    EXPECT_FALSE(run([&](auto handle) { manager.strckPublishAtom(notice, true, handle); }));
    EXPECT_EQ(notice->to_top, false);

    server.route("POST", "/publish/top/", FakeResponse::json(envelope(200, "ok")));
    EXPECT_TRUE(run([&](auto handle) { manager.strckPublishAtom(notice, true, handle); }));
    EXPECT_EQ(notice->to_top, true);
    EXPECT_TRUE(run([&](auto handle) { manager.strckPublishAtom(notice, false, handle); }));
    EXPECT_EQ(notice->to_top, false);

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 4u);
    // The first two requests were the refused ones, so 2 and 3 are the accepted pin and unpin. The
    // flag travels as the string "1" or "0", the id as a number.
    EXPECT_EQ(nlohmann::json::parse(sent[2].body),
              (nlohmann::json{{"publish_id", kPostID}, {"type", "1"}}));
    EXPECT_EQ(nlohmann::json::parse(sent[3].body),
              (nlohmann::json{{"publish_id", kPostID}, {"type", "0"}}));
}

// The like changes the post only after the server agreed, on the main thread; a refusal
// "already liked" is told apart from the others.
TEST_F(DiscoversManagerTest, LikeAndUnlikeChangeThePostOnlyOnSuccess) {
    auto atom = makePost(postJson(kPostID));
    // Set before the observer is added, so this change is not in its record.
    atom->like_count.set(4);
    std::vector<bool> changedOnMain;
    // Records each change of the count with its thread. The four refused likes and the refused
    // unlike must add nothing, which leaves two entries at the end: 4 to 5 and 5 to 4.
    auto observation = atom->like_count.observe(
        [&](const auto&) { changedOnMain.push_back(DispatchQueue::main().isCurrent()); });

    server.route("POST", "/publish/5000000001/like/", FakeResponse::json(refusal(1000004)));
    Like refused = like(atom);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.code, QVDiscoversManager::kAlreadyLikedCode);
    EXPECT_EQ(atom->like_count.get(), 4);
    EXPECT_FALSE(atom->has_me.get().value_or(false));

    struct Case {
        FakeResponse answer;
        std::int32_t code;
    };
    // The "already liked" code is passed on from an ordinary answer only: the same 1000004 in an
    // HTTP 400 gives 0, like another refusal and an unreadable body.
    for (const Case& c : {Case{FakeResponse::json(refusal(2000001)), 0},
                          Case{FakeResponse::json(refusal(1000004), 400), 0},
                          Case{FakeResponse::json("not json"), 0}}) {
        server.route("POST", "/publish/5000000001/like/", c.answer);
        refused = like(atom);
        EXPECT_FALSE(refused.success);
        EXPECT_EQ(refused.code, c.code);
    }
    EXPECT_EQ(atom->like_count.get(), 4);

    server.route("POST", "/publish/5000000001/like/",
                 FakeResponse::json(envelope(200, {{"id", 9}, {"object_id", kPostID}})));
    const Like liked = like(atom);
    EXPECT_TRUE(liked.success);
    // Success reports 0 as well, so the code says something only together with the flag.
    EXPECT_EQ(liked.code, 0);
    EXPECT_EQ(atom->has_me.get(), true);
    EXPECT_EQ(atom->like_count.get(), 5);

    server.route("DELETE", "/publish/5000000001/like/", FakeResponse::json(refusal(1000004)));
    EXPECT_EQ(like(atom, false).code, 0);  // an unlike tells no reason
    EXPECT_EQ(atom->like_count.get(), 5);
    server.route("DELETE", "/publish/5000000001/like/", FakeResponse::json(envelope(200)));
    EXPECT_TRUE(like(atom, false).success);
    EXPECT_EQ(atom->has_me.get(), false);
    EXPECT_EQ(atom->like_count.get(), 4);
    EXPECT_EQ(changedOnMain, (std::vector<bool>{true, true}));
}

// A stale count never goes below zero.
TEST_F(DiscoversManagerTest, AnUnlikeNeverTakesTheCountBelowZero) {
    server.route("DELETE", "/publish/5000000001/like/", FakeResponse::json(envelope(200)));
    // A count of 0 and a count that is not set. Both must end at 0, where plain subtraction would
    // give -1.
    for (std::optional<std::int32_t> count :
         {std::optional<std::int32_t>(0), std::optional<std::int32_t>()}) {
        auto atom = makePost(postJson(kPostID));
        // The post starts as liked, so the unlike has something to take back while the count
        // already disagrees.
        atom->has_me.set(true);
        atom->like_count.set(count);
        EXPECT_TRUE(like(atom, false).success);
        EXPECT_EQ(atom->like_count.get(), 0);
    }
}

// Without a network pin, like and unlike answer at once and send nothing; fetch and delete
// still go.
TEST_F(DiscoversManagerTest, WithoutNetworkOnlyFetchAndDeleteAreSent) {
    auto atom = makePost(postJson(kPostID));
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    // The handlers write here directly and the list is compared before the loop is turned, which
    // proves that they ran inside the calls.
    std::vector<std::string> answeredAtOnce;
    manager.strckPublishAtom(atom, true, [&](bool success) {
        answeredAtOnce.push_back(success ? "pin yes" : "pin no");
    });
    manager.likePublishAtomFromServer(atom, [&](bool success, std::int32_t code) {
        answeredAtOnce.push_back((success ? "like yes " : "like no ") + std::to_string(code));
    });
    manager.unlikePublishAtomFromServer(atom, [&](bool success, std::int32_t code) {
        answeredAtOnce.push_back((success ? "unlike yes " : "unlike no ") + std::to_string(code));
    });
    EXPECT_EQ(answeredAtOnce, (std::vector<std::string>{"pin no", "like no 0", "unlike no 0"}));
    // The handlers needed no turn of the loop, but the toasts are looked for after one. There is
    // one for each refused operation, three in all.
    world.loop().pump();
    EXPECT_EQ(toasts(), 3u);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(atom->to_top);

    // The network is still marked as off here, yet the deletion is sent and takes effect. The
    // fetch has the same check in the test of failed fetches.
    server.route("DELETE", "/activity/5000000001/", FakeResponse::json(envelope(200)));
    EXPECT_TRUE(run([&](auto handle) { manager.deleteActivityAtomFromServer(atom, handle); }));
    EXPECT_EQ(server.requests().back().path, "/activity/5000000001/");
}

// A new own avatar is merged into the chats that show the user and announced once, on the
// main thread; a new name and avatar together run the refresh for each.
TEST_F(DiscoversManagerTest, AChangedOwnProfileRefreshesTheAuthorsAndTellsTheScreens) {
    (void)manager;  // made first, as the app makes it before the profile changes
    // A chat whose message was sent by the signed-in user, with an old name and avatar: the copy
    // of the profile that the refresh has to bring up to date.
    auto conversation = std::make_shared<QVConversation>();
    auto message = std::make_shared<QVMessage>();
    message->sender = std::make_shared<QVUser>();
    message->sender->id = kUserID;
    message->sender->icon_url = "https://img.example/old.png";
    conversation->type = 1;
    conversation->messages.push_back(message);
    QVChatsManager::sharedInstance().insertConversation(conversation);
    std::vector<bool> announcedOnMain;
    ObserverToken announcement = NotificationCenter::defaultCenter().addObserver(
        QVDiscoversManager::kFriendInfoUpdateNotification,
        [&](const Notification&) { announcedOnMain.push_back(DispatchQueue::main().isCurrent()); });
    const auto changeOwnProfile = [](std::optional<std::string> nickname,
                                     std::optional<std::string> icon) {
        // Works on a copy and sets that as the new user, so the old profile is still intact when
        // the two are compared for a change.
        auto user = std::make_shared<QVUser>(*GlobalData::sharedInstance().user());
        user->nickname = std::move(nickname);
        user->icon_url = std::move(icon);
        GlobalData::sharedInstance().setUser(user);
    };
    // Taken before the changes, so the first two calls pass the original nickname and differ from
    // the current profile in the avatar at most.
    const auto current = GlobalData::sharedInstance().user();

    changeOwnProfile(current->nickname, "https://img.example/new.png");
    world.loop().pump();
    EXPECT_EQ(announcedOnMain, std::vector<bool>{true});
    EXPECT_EQ(message->sender->icon_url, "https://img.example/new.png");

    // Setting a user with the same values is not a change: the number of announcements stays at 1.
    changeOwnProfile(current->nickname, "https://img.example/new.png");  // nothing new
    world.loop().pump();
    EXPECT_EQ(announcedOnMain.size(), 1u);

    changeOwnProfile("林小雨", "https://img.example/newer.png");
    world.loop().pump();
    // Name and avatar changed together give one announcement each: 1 + 2 = 3.
    EXPECT_EQ(announcedOnMain.size(), 3u);
    EXPECT_EQ(message->sender->nickname, "林小雨");
}

}  // namespace
}  // namespace quelto
