// Sending comments against the fake server: text and voice comments, replies, the outcomes
// and their broadcasts, the pending list, a logout in the middle of a send, and deletion.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "comments/QVComment.h"
#include "comments/QVCommentManager.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVTaskManager.h"
#include "core/QVUtils.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "media/AudioManager.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "services/Reachability.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"
#include "support/ThreadsAtOnce.h"
#include "ui/ToastView.h"
#include "ui/UIScreen.h"
#include "ui/UIViewController.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;

// Drives QVCommentManager from publishing to outcome against a fake server and a controlled clock.
// A test routes the answers, publishes, and runs the main loop until a succeed or failed broadcast
// arrives; the fixture's observers collect what was heard in one shared record. The tests then
// compare the requests the server saw, the fields of the comment, the pending list and the toasts
// on the screen. Answers can be held at the server, which lets a test act while a send is still
// under way.
constexpr std::int64_t kPostID = 5000000012;  // past 2^31, as ids are
const std::string kCommentPath = "/publish/5000000012/comment/";

std::shared_ptr<QVPublishAtom> post(std::int64_t id, std::int32_t type) {
    auto atom = std::make_shared<QVPublishAtom>();
    atom->id = id;
    atom->type = type;
    return atom;
}

// What a send did, as the screens hear it.
struct Heard {
    std::vector<std::string> broadcasts;  // "succeed" / "failed", in order
    std::vector<bool> statesOnMain;       // per change of the comment's send state
    // Starts true and is only ever combined with "and", so a single broadcast off the main thread
    // leaves it false until the record is reset.
    bool broadcastsOnMain = true;
    bool tokenExpired = false;
};

class CommentSendingTest : public testing::RestTest {
protected:
    // The user is set before the logined flag goes up, the same order the logout test uses for its
    // second user. The screen is put in a visible window because failure toasts are later looked
    // for in its view.
    CommentSendingTest() {
        testing::setSignedInUser(42);
        GlobalData::sharedInstance().logined.set(true);
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // Builds one observer per broadcast name, so both outcomes land in the same ordered list.
        const auto hear = [this](const char* what) {
            return [this, what](const Notification& notification) {
                heard.broadcastsOnMain = heard.broadcastsOnMain && DispatchQueue::main().isCurrent();
                const auto* comment = notification.objectAs<std::shared_ptr<QVComment>>();
                // A broadcast that arrives without its comment is recorded under another word, so
                // the comparison with "succeed" or "failed" fails instead of passing unnoticed.
                heard.broadcasts.push_back(comment && *comment ? what : "no comment");
            };
        };
        observations.push_back(center.addObserver(QVCommentManager::kCommentSucceedMessage, hear("succeed")));
        observations.push_back(center.addObserver(QVCommentManager::kCommentFailedMessage, hear("failed")));
        observations.push_back(center.addObserver(NetWorkCore::kTokenExpireMessage,
                                                  [this](const Notification&) { heard.tokenExpired = true; }));
    }

    // Publishes through `publish` and follows the comment's send state.
    std::shared_ptr<QVComment> follow(std::shared_ptr<QVComment> comment) {
        // Only one token is kept: following another comment replaces the token of the one before,
        // as happens on each turn of the failure table.
        stateObservation = comment->commentState.observe(
            [this](const std::optional<std::int32_t>&) { heard.statesOnMain.push_back(DispatchQueue::main().isCurrent()); });
        return comment;
    }

    // Waits until the given number of broadcasts has been recorded since the last reset, then
    // pumps the loop once more for work still queued behind the broadcast. The assertion leaves
    // only this helper when it fails; the calling test goes on to its own checks.
    void runToOutcome(std::size_t outcomes = 1) {
        ASSERT_TRUE(world.runUntil([&] { return heard.broadcasts.size() >= outcomes; }));
        world.loop().pump();
    }

    std::vector<std::string> toastTitles() {
        std::vector<std::string> titles;
        for (ToastView* toast : screen->view()->findViewsOfType<ToastView>()) {
            // A toast without a title is listed as an empty string, so it still counts when a test
            // expects no toasts at all.
            titles.push_back(toast->title().value_or(""));
        }
        return titles;
    }

    // A voice clip recorded for `length`, in the recordings folder of the app home.
    std::string recordClip(Duration length) {
        AudioManager& recorder = AudioManager::sharedInstance();
        std::string path;
        // The handler writes to a local variable by reference. The path is returned right after
        // the stop, so the recorder has to call the handler before stopRecord returns, and the
        // handler is removed before the variable goes away.
        recorder.setRecordStopHandle([&path](const std::string& amr) { path = amr; });
        EXPECT_TRUE(recorder.startRecord(60));
        // The length comes from moving the test clock, not from waiting: 2s here becomes the
        // duration of 2000 in the posted clip.
        world.clock().advance(length);
        recorder.stopRecord();
        recorder.setRecordStopHandle(nullptr);
        return path;
    }

    // Prepares both steps of a voice upload: the grant, which answers with a signed address, and
    // the store that accepts the clip there. A test that gets as far as posting the comment must
    // route that request itself.
    void routeVoiceUpload() {
        server.route("POST", "/file/upload/",
                     FakeResponse::json(R"({"meta":{"code":200},"data":[{"id":1,"url":")" + server.baseURL() +
                                        R"(/store/clip.amr?sig=abc"}]})"));
        server.routeUpload("/store/clip.amr");
    }

    std::vector<testing::RecordedRequest> requestsTo(const std::string& path) const {
        std::vector<testing::RecordedRequest> found;
        for (const auto& request : server.requests()) {
            if (request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }

    QVCommentManager& manager = QVCommentManager::sharedInstance();
    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
    std::shared_ptr<UIWindow> window;
    // Declared ahead of the observer tokens, so it is destroyed after them; the callbacks write
    // into it.
    Heard heard;
    std::vector<ObserverToken> observations;
    ObserverToken stateObservation;
};

TEST_F(CommentSendingTest, ATextReplyIsPostedAndTheAnswerTakenIntoTheCommentOnTheMainThread) {
    server.route("POST", kCommentPath,
                 FakeResponse::json(R"({"meta":{"code":201},"data":{"id":6000000001,"text":"好",
                                        "create_time":"2015-03-20T08:05:10"}})"));
    auto replied = std::make_shared<QVComment>();
    replied->id = 77;
    const auto vote = post(kPostID, 3);
    const auto comment = follow(manager.publishTextComment("好", *vote, replied));
    // Taken before the loop runs, because the answer replaces the comment's id with the server's.
    const std::int64_t temporary = comment->id;
    EXPECT_LT(temporary, 0);
    EXPECT_EQ(comment->commentState.get(), QVComment::kStateSending);
    EXPECT_EQ(comment->object_id, kPostID);
    EXPECT_EQ(comment->object_type, 3);
    // The comment is pending as soon as the publish call returns, before any answer has come.
    EXPECT_EQ(manager.getPublishComments(*vote), std::vector{comment});

    runToOutcome();
    const auto sent = requestsTo(kCommentPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].query, "page_size=8");
    // Parsed before comparing, so key order does not matter but an extra key fails. The body
    // carries object_type 0 although the comment itself keeps the post's type 3, and the parent's
    // id 77 goes out as a string.
    EXPECT_EQ(nlohmann::json::parse(sent[0].body),
              (nlohmann::json{{"object_type", 0}, {"text", "好"}, {"parent", "77"}}));

    EXPECT_EQ(heard.broadcasts, std::vector<std::string>{"succeed"});
    EXPECT_TRUE(heard.broadcastsOnMain);
    // An empty state means sent, so success clears the state instead of setting another value.
    EXPECT_FALSE(comment->commentState.get());
    EXPECT_EQ(comment->id, 6000000001);
    EXPECT_EQ(comment->create_time, "2015-03-20T08:05:10");
    // The local id keeps the temporary value after the real id arrives, so the comment can still
    // be matched with the one first shown.
    EXPECT_EQ(comment->localID, temporary);
    EXPECT_TRUE(manager.getPublishComments(*vote).empty());
    // The rows that show the comment hear it change where they live.
    ASSERT_FALSE(heard.statesOnMain.empty());
    // The set folds the changes into their distinct values. It equals {true} only if there was at
    // least one change and none came off the main thread.
    EXPECT_EQ(std::set(heard.statesOnMain.begin(), heard.statesOnMain.end()), std::set{true});
    EXPECT_TRUE(toastTitles().empty());
}

TEST_F(CommentSendingTest, AVoiceCommentUploadsItsClipThenPostsTheClipsAddressOnly) {
    routeVoiceUpload();
    const std::string storedAt = server.baseURL() + "/store/clip.amr";
    server.route("POST", kCommentPath,
                 FakeResponse::json(R"({"meta":{"code":200},"data":{"id":6000000002,
                     "create_time":"2015-03-20T08:05:12","media_files":[{"id":900,"type":"2","url":")" +
                                    storedAt + R"("}]}})"));
    const std::string clip = recordClip(2s);
    ASSERT_FALSE(clip.empty());
    const auto comment = follow(manager.publishAudioComment(clip, *post(kPostID, 2), nullptr));
    const auto voice = comment->getSingleAudioAtom();
    ASSERT_TRUE(voice);
    // The clip's temporary id is what gets posted, but the answer overwrites it with 900, so it is
    // copied first.
    const std::int64_t temporaryClipID = *voice->id;

    runToOutcome();
    const auto requests = server.requests();
    // Grant, upload, comment, in that order: the comment can only be posted once the clip has an
    // address.
    ASSERT_EQ(requests.size(), 3u);
    const auto size = std::filesystem::file_size(clip);
    EXPECT_EQ(requests[0].path, "/file/upload/");
    EXPECT_EQ(nlohmann::json::parse(requests[0].body),
              (nlohmann::json{{"files", {{{"id", "1"}, {"media_type", "audio/amr"},
                                          {"md5", *QVUtils::fileMD5(clip)}, {"size", size}}}}}));
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].path, "/store/clip.amr");
    EXPECT_EQ(requests[1].headers.value("Content-Type"), "audio/amr");
    // The store is reached through the signature in its address, so the user's sign-in must not be
    // sent along.
    EXPECT_TRUE(requests[1].headers.value("Authorization").empty());
    EXPECT_EQ(requests[2].path, kCommentPath);
    // The server hears the clip's own fields; the device's path and the signed upload address
    // stay on the device.
    EXPECT_EQ(nlohmann::json::parse(requests[2].body),
              (nlohmann::json{{"object_type", 0},
                              {"media_files", {{{"id", temporaryClipID}, {"type", "2"}, {"size", size},
                                                {"duration", 2000}, {"url", storedAt}}}}}));

    EXPECT_EQ(heard.broadcasts, std::vector<std::string>{"succeed"});
    EXPECT_EQ(comment->id, 6000000002);
    // The pointer was taken before the send, so the answer has to be written into the existing
    // clip object, not put in its place.
    EXPECT_EQ(voice->id, 900);
    EXPECT_EQ(voice->url, storedAt);
    // The signed address is kept apart from url: only the part before the question mark is posted
    // as the clip's address.
    EXPECT_EQ(voice->uploadURL, storedAt + "?sig=abc");
    EXPECT_EQ(std::set(heard.statesOnMain.begin(), heard.statesOnMain.end()), std::set{true});
}

TEST_F(CommentSendingTest, AFailedStepFailsTheCommentAndNothingAfterItIsSent) {
    struct Case {
        const char* name;
        bool voice;
        std::function<void()> arrange;
        // How many requests the server may see before the send gives up. A failed grant stops
        // after 1, and a failed upload after 2, the grant and the PUT; in neither case is the
        // comment posted.
        std::size_t requests;
        bool tokenExpired;
    };
    const Case cases[] = {
        {"no network", false,
         [] { Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable); }, 0,
         false},
        {"the comment refused", false,
         [this] {
             server.route("POST", kCommentPath, FakeResponse::json(R"({"meta":{"code":403}})"));
         },
         1, false},
        {"the sign-in expired", false,
         [this] {
             // The same path as the case before, now answering 401. Besides the failure, this one
             // must raise the token-expired broadcast.
             server.route("POST", kCommentPath, FakeResponse::json(R"({"meta":{"code":401}})", 401));
         },
         1, true},
        {"no network for the voice", true,
         [] { Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable); }, 0,
         false},
        {"the upload not granted", true,
         [this] {
             // The answer's code is 200, but the list holds no address to upload to, so the step
             // counts as failed.
             server.route("POST", "/file/upload/", FakeResponse::json(R"({"meta":{"code":200},"data":[]})"));
         },
         1, false},
        {"the upload not stored", true,
         [this] {
             routeVoiceUpload();
             // Routes the store again after the helper has set it up, this time with one failure,
             // so the grant succeeds and the PUT does not.
             server.routeUpload("/store/clip.amr", {.failures = 1});
         },
         2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the lost network of an earlier case. It must come before arrange, which may take
        // the network away again.
        Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
        const std::string clip = c.voice ? recordClip(2s) : "";
        // The server counts across all cases, so each case looks only at the difference.
        const std::size_t before = server.requestCount();
        // Without the reset, runToOutcome would see the broadcast of the previous case and return
        // at once.
        heard = {};
        c.arrange();
        const auto atom = post(kPostID, 2);
        const auto comment =
            follow(c.voice ? manager.publishAudioComment(clip, *atom, nullptr) : manager.publishTextComment("好", *atom, nullptr));
        const std::int64_t temporary = comment->id;
        runToOutcome();
        EXPECT_EQ(heard.broadcasts, std::vector<std::string>{"failed"});
        EXPECT_TRUE(heard.broadcastsOnMain);
        EXPECT_EQ(heard.tokenExpired, c.tokenExpired);
        EXPECT_EQ(server.requestCount() - before, c.requests);
        EXPECT_EQ(comment->commentState.get(), QVComment::kStateFailed);
        // No server id was given, so the comment keeps its temporary one.
        EXPECT_EQ(comment->id, temporary);
        EXPECT_EQ(std::set(heard.statesOnMain.begin(), heard.statesOnMain.end()), std::set{true});
        const auto pending = manager.getPublishComments(*atom);
        // Searched for instead of compared as a whole: every case uses the same post, and failed
        // comments stay, so the list also holds those of the earlier cases.
        EXPECT_TRUE(std::find(pending.begin(), pending.end(), comment) != pending.end()) << "a failed comment stays";
        const auto titles = toastTitles();
        EXPECT_TRUE(std::find(titles.begin(), titles.end(), "PUBLIC_POST_COMMENT_FAILED") != titles.end());
    }
}

// The user signs out while the clip uploads and another signs in: the send stops quietly, and
// neither the comment nor the next user's session hears of it.
TEST_F(CommentSendingTest, ASendWhoseSignInEndedDuringTheUploadStopsBeforePosting) {
    server.route("POST", "/file/upload/",
                 FakeResponse::json(R"({"meta":{"code":200},"data":[{"id":1,"url":")" + server.baseURL() +
                                    R"(/store/held.amr?sig=abc"}]})"));
    FakeResponse held = FakeResponse::json("");
    held.contentType = "text/plain";
    // The server keeps this answer back until release is called, which leaves the upload open
    // while the users change.
    held.held = true;
    server.route("PUT", "/store/held.amr", held);
    server.route("POST", kCommentPath, FakeResponse::json(R"({"meta":{"code":200},"data":{"id":7}})"));
    const auto comment = follow(manager.publishAudioComment(recordClip(2s), *post(kPostID, 2), nullptr));
    // Waits until the PUT has reached the server. Signing out earlier would test a send stopped
    // before its upload.
    ASSERT_TRUE(world.runUntil([&] { return !requestsTo("/store/held.amr").empty(); }));

    GlobalData& global = GlobalData::sharedInstance();
    // User 42 is signed out and 43 signed in before the upload may finish. By then someone is
    // signed in again, so checking only the logined flag would let the comment go out in the
    // second user's session.
    global.logined.set(false);
    testing::setSignedInUser(43);
    global.logined.set(true);
    server.release();
    // A quiet stop makes no broadcast to wait for, so the log line is the only signal. Changing
    // its wording in the sender means changing it here.
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("stopped: its sign-in has ended"); }));
    world.loop().pump();

    EXPECT_TRUE(requestsTo(kCommentPath).empty());
    EXPECT_TRUE(heard.broadcasts.empty());
    // The state is left at sending: the stop is not reported as a failure, and the temporary id
    // stays as well.
    EXPECT_EQ(comment->commentState.get(), QVComment::kStateSending);
    EXPECT_LT(comment->id, 0);
    EXPECT_TRUE(toastTitles().empty());
}

TEST_F(CommentSendingTest, ThePendingListHoldsEachPostsUnsentCommentsInOrderUntilTheLogout) {
    // Nothing answers, so the comments stay pending.
    FakeResponse held = FakeResponse::json(R"({"meta":{"code":200}})");
    // With the answers held, no send can finish and change the list while it is being compared.
    held.held = true;
    server.route("POST", "/publish/1/comment/", held);
    server.route("POST", "/publish/2/comment/", held);
    const auto first = post(1, 2);
    const auto second = post(2, 4);
    const auto a = manager.publishTextComment("a", *first, nullptr);
    const auto b = manager.publishTextComment("b", *second, nullptr);
    const auto c = manager.publishTextComment("c", *first, nullptr);
    // b was published between a and c but belongs to another post. Filtering by post must leave it
    // out and keep the order of the rest.
    EXPECT_EQ(manager.getPublishComments(*first), (std::vector{a, c}));
    EXPECT_EQ(manager.getPublishComments(*second), (std::vector{b}));
    EXPECT_TRUE(manager.getPublishComments(*post(3, 2)).empty());
    EXPECT_EQ(manager.commentsArray(), (std::vector{a, b, c}));
    // Empties the list for all posts at once, even though the three sends have not been answered.
    manager.clean();
    EXPECT_TRUE(manager.commentsArray().empty());
    server.release();
}

// Screens publish from background queues while the detail page reads the list on the main
// thread: the list must stay whole.
TEST_F(CommentSendingTest, CommentsPublishedFromManyThreadsAtOnceAreAllPending) {
    FakeResponse held = FakeResponse::json(R"({"meta":{"code":200}})");
    held.held = true;
    server.route("POST", "/publish/1/comment/", held);
    const auto atom = post(1, 2);
    constexpr int kThreads = 8;
    constexpr int kEach = 20;
    // The workers use the post and the manager by reference and the total is taken straight
    // afterwards, so this call may return only when all threads are done.
    testing::runOnThreadsAtOnce(kThreads, [&](int thread) {
        for (int i = 0; i < kEach; ++i) {
            manager.publishTextComment(std::to_string(thread), *atom, nullptr);
            // Reads the list while other threads are adding to it; the result is dropped, since
            // only the overlap matters.
            manager.getPublishComments(*atom);
        }
    });
    // 8 threads with 20 comments each make 160. A lost insertion would make the count smaller, and
    // no send can remove an entry while its answer is held.
    EXPECT_EQ(manager.getPublishComments(*atom).size(), static_cast<std::size_t>(kThreads * kEach));
    QVTaskManager::sharedInstance().clean();
    server.release();
}

TEST_F(CommentSendingTest, DeletingAskesTheServerOnlyForCommentsItHas) {
    using Result = QVCommentManager::DeleteResult;
    struct Case {
        const char* name;
        std::optional<std::int32_t> state;
        std::int64_t id;
        // Empty where no request is expected; no route is set up then.
        std::optional<FakeResponse> answer;
        bool reachable;
        Result result;
        bool asked;
    };
    // A 404 counts as deleted, since the comment is gone either way, while a 500 is a failure.
    // Without a network the result is NotSent. A comment that failed to send is deleted on the
    // device alone, and one still being sent is refused; neither reaches the server, which does
    // not know the id -100.
    const Case cases[] = {
        {"stored", std::nullopt, 6000000009, FakeResponse::json(R"({"meta":{"code":200}})"), true, Result::Deleted, true},
        {"already gone", std::nullopt, 6000000009, FakeResponse::json(R"({"meta":{"code":404}})", 404), true,
         Result::Deleted, true},
        {"refused", std::nullopt, 6000000009, FakeResponse::json(R"({"meta":{"code":500}})", 500), true,
         Result::Failed, true},
        {"offline", std::nullopt, 6000000009, std::nullopt, false, Result::NotSent, false},
        {"failed to send", QVComment::kStateFailed, -100, std::nullopt, true, Result::Deleted, false},
        {"still sending", QVComment::kStateSending, -100, std::nullopt, true, Result::Failed, false},
    };
    const auto atom = post(kPostID, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reachability::sharedInstance().setStatus(c.reachable ? Reachability::Status::ReachableViaWiFi
                                                             : Reachability::Status::NotReachable);
        // The comment's id is added to the post's comment path, for example
        // /publish/5000000012/comment/6000000009/.
        const std::string path = kCommentPath + std::to_string(c.id) + "/";
        if (c.answer) {
            server.route("DELETE", path, *c.answer);
        }
        auto comment = std::make_shared<QVComment>();
        comment->id = c.id;
        // An empty state marks the comment as one the server has; this is what separates the first
        // four cases from the last two.
        comment->commentState.set(c.state);
        const std::size_t before = server.requestCount();
        std::optional<Result> result;
        manager.deleteComment(*atom, comment, [&result](Result outcome) {
            EXPECT_TRUE(DispatchQueue::main().isCurrent());
            result = outcome;
        });
        // The outcome may come during the call or later through the loop; the wait covers both. It
        // also keeps the local result alive until the callback has written to it.
        ASSERT_TRUE(world.runUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, c.result);
        EXPECT_EQ(server.requestCount() - before, c.asked ? 1u : 0u);
        if (c.asked) {
            // Looked at only when a request was expected; otherwise the last entry would belong to
            // an earlier case.
            EXPECT_EQ(server.requests().back().method, "DELETE");
            EXPECT_EQ(server.requests().back().path, path);
        }
    }
}

TEST_F(CommentSendingTest, DeletingAFailedCommentDropsItFromThePendingList) {
    // Being offline is the shortest way to a failed comment: the send gives up without any
    // request.
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    const auto atom = post(kPostID, 2);
    const auto comment = manager.publishTextComment("好", *atom, nullptr);
    runToOutcome();
    ASSERT_EQ(comment->commentState.get(), QVComment::kStateFailed);
    bool deleted = false;
    manager.deleteComment(*atom, comment, [&](QVCommentManager::DeleteResult result) {
        deleted = result == QVCommentManager::DeleteResult::Deleted;
    });
    // Checked without running the loop, so for a failed comment the callback must come before
    // deleteComment returns.
    EXPECT_TRUE(deleted);
    // A failed comment otherwise stays pending, so deleting it is what takes it off the post's
    // list.
    EXPECT_TRUE(manager.getPublishComments(*atom).empty());
}

}  // namespace
}  // namespace quelto
