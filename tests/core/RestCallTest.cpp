/*
 * Checks how RestCall turns an HTTP answer into a Result, and on which queue, in which order and
 * how often its callbacks run. A call goes to a fake server; its answer passes through the
 * callback queue, where onSuccess runs, and the completion follows on the main queue unless the
 * request asks otherwise. The fixture's start() notes completions in `events` next to the
 * token-expiry broadcasts, and wait() drains both queues, so `events` is read after wait(). Held
 * answers, a pause and a hand-driven clock fix the moment of a logout, a time-out or a closing
 * queue.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVMeta.h"
#include "core/QVPage.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "core/SignInSession.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/WorkerPool.h"
#include "services/Reachability.h"
#include "services/URLQuery.h"
#include "support/AnswerPause.h"
#include "support/TestCertificate.h"
#include "support/RestTest.h"
#include "ui/ToastView.h"
#include "ui/UIViewController.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using testing::FakeResponse;

// A list answer as the managers' answer models have it.
struct TestListResponse {
    std::shared_ptr<QVMeta> meta;
    std::vector<std::int64_t> data;
    std::shared_ptr<QVPage> page;

    static const JsonFields<TestListResponse>& jsonFields() {
        // Built once, on the first call, and shared from then on. The three fields are optional,
        // so an answer without meta still parses and is then judged by its missing code.
        static const auto fields = JsonFields<TestListResponse>()
                                       .optional("meta", &TestListResponse::meta)
                                       .optional("data", &TestListResponse::data)
                                       .optional("page", &TestListResponse::page);
        return fields;
    }
};

using Call = RestCall<TestListResponse>;

// Base of the tests that send calls. It records completions and token-expiry broadcasts in one
// list, so that a single comparison checks their number, their order and the queue they ran on.
class RestCallTest : public testing::RestTest {
protected:
    RestCallTest() {
        // Signed in, so that a 401 speaks of a user's token.
        GlobalData::sharedInstance().logined.set(true);
        // The observer captures `this` and writes to `events`, so it must not outlive the fixture.
        // Its token is kept as a member for that reason.
        expiryToken_ = NotificationCenter::defaultCenter().addObserver(
            NetWorkCore::kTokenExpireMessage, [this](const Notification&) {
                events.push_back(DispatchQueue::main().isCurrent() ? "expired on main"
                                                                   : "expired off main");
            });
    }

    // A sent call's result; the completion may run on another queue, so the flag hands its
    // writes over to this thread.
    struct PendingResult {
        // Shared, because the completion holds its own copy of this struct and may still write
        // after the test has let go of its copy.
        std::shared_ptr<std::optional<Call::Result>> result = std::make_shared<std::optional<Call::Result>>();
        std::shared_ptr<std::atomic<bool>> completed = std::make_shared<std::atomic<bool>>(false);
    };

    // Sends `call`, noting its completion in `events`.
    PendingResult start(Call call) {
        PendingResult pending;
        // Overwrites a completion the caller may have set, so tests that use start() can pass just
        // the request, onSuccess and the reading option.
        call.completion = [this, pending](const Call::Result& outcome) {
            events.push_back(DispatchQueue::main().isCurrent() ? "completed on main"
                                                               : "completed off main");
            *pending.result = outcome;
            // Stored last. A thread that sees true here also sees the result and the event written
            // before it, which are not atomic themselves.
            pending.completed->store(true);
        };
        call.send();
        return pending;
    }

    // Turns the loop until the call completed, and then until what the answer's task posted
    // to the main queue after a completion off it (the token-expiry broadcast) has run.
    Call::Result wait(const PendingResult& pending) {
        // A failed wait is recorded without leaving the function, since ASSERT cannot be used
        // where a value is returned. The default Result below then stands in for the one that
        // never came.
        EXPECT_TRUE(world.runUntil([&] { return pending.completed->load(); }));
        // The empty block returns once the tasks queued before it have ended. The pump has to come
        // after it: in the other order, a broadcast posted by a task still running would stay in
        // the main queue and be missing from `events`.
        NetWorkCore::sharedInstance().getCallBackQueue().sync([] {});
        world.loop().pump();
        return pending.result->value_or(Call::Result{});
    }

    Call::Result sendAndWait(Call call) { return wait(start(std::move(call))); }

    static RestRequest get(const std::string& path) {
        return RestRequest{.method = HTTPMethod::GET, .url = NetWorkCore::urlWithPath(path)};
    }

    // Not locked, although a completion may push from the callback queue. Reading it after wait()
    // is what keeps the two threads apart.
    std::vector<std::string> events;

private:
    // Declared after `events` and therefore destroyed before it, as the observer behind it pushes
    // into that list.
    ObserverToken expiryToken_;
};

TEST_F(RestCallTest, TheEnvelopeDecidesSuccessAndOnlyAnHttp401ErrorBodyBroadcasts) {
    struct Case {
        const char* name;
        int status;
        std::string contentType;
        std::string body;
        bool success;
        std::int32_t code;
        bool broadcast;
    };
    // Success needs three things at once: a 2xx status, a JSON content type and a meta.code from
    // 200 to 299. The code is still reported when one of the others fails, as the html row shows
    // with code 200 and no success. An answer that does not parse has code 0, and one missing
    // total_page is enough for that. The broadcast depends on a 401 in the body of an HTTP error:
    // status 500 with that body sends it, while 401 inside a 200 answer or an empty 401 does not.
    const Case cases[] = {
        {"2xx meta", 200, "application/json", R"({"meta":{"code":200},"data":[1,2]})", true, 200,
         false},
        {"meta 299", 200, "text/json", R"({"meta":{"code":299}})", true, 299, false},
        {"meta 300", 200, "application/json", R"({"meta":{"code":300}})", false, 300, false},
        {"no meta", 200, "application/json", R"({"data":[1]})", false, 0, false},
        {"full page", 200, "application/json",
         R"({"meta":{"code":200},"page":{"total_page":2,"next":"x"}})", true, 200, false},
        {"page without total_page", 200, "application/json",
         R"({"meta":{"code":200},"data":[1],"page":{"next":"x"}})", false, 0, false},
        {"not JSON", 200, "application/json", "<html>", false, 0, false},
        {"401 inside 200", 200, "application/json", R"({"meta":{"code":401}})", false, 401, false},
        {"html at 200", 200, "text/html", R"({"meta":{"code":200}})", false, 200, false},
        {"http 401", 401, "application/json", R"({"meta":{"code":401}})", false, 401, true},
        {"http 500 with 401 body", 500, "application/json", R"({"meta":{"code":401}})", false, 401,
         true},
        {"http 401 empty", 401, "application/json", "", false, 0, false},
        {"http 401 not JSON", 401, "text/plain", "Unauthorized", false, 0, false},
        {"http 403", 403, "application/json", R"({"meta":{"code":403},"data":{"detail":"no"}})",
         false, 403, false},
    };
    for (const Case& c : cases) {
        FakeResponse response = FakeResponse::json(c.body, c.status);
        // FakeResponse::json sets a type of its own, so the row's type has to be assigned
        // afterwards.
        response.contentType = c.contentType;
        server.route("GET", "/friend/", response);
        // The list is shared by the rows, so what the previous one left must go before the next
        // call.
        events.clear();
        const Call::Result result = sendAndWait({.request = get("/friend/")});
        EXPECT_EQ(result.success, c.success) << c.name;
        EXPECT_EQ(result.code, c.code) << c.name;
        // The completion comes first and the broadcast second. Comparing whole lists also catches
        // a broadcast that is sent twice or sent when none is due.
        std::vector<std::string> expected{"completed on main"};
        if (c.broadcast) {
            expected.push_back("expired on main");
        }
        EXPECT_EQ(events, expected) << c.name;
    }
}

// A refusal whose data does not fit the model still tells its code when asked to be read as an
// error body; a success code read that way never makes it a success, and no cache work runs.
TEST_F(RestCallTest, ARefusalWithDataOfAnotherFormCanBeReadAsAnErrorBody) {
    struct Case {
        const char* body;
        bool readAsErrorBody;
        std::int32_t code;
    };
    // The model wants a list of numbers in "data" and gets an object, so the ordinary reading
    // fails as a whole and the code is lost as 0. Read as an error body, the same text yields
    // 1000004. A 200 found that way is reported as 0, since a refusal must not carry a success
    // code.
    for (const Case& c : {Case{R"({"meta":{"code":1000004},"data":{"detail":"no"}})", false, 0},
                          Case{R"({"meta":{"code":1000004},"data":{"detail":"no"}})", true, 1000004},
                          Case{R"({"meta":{"code":200},"data":{"detail":"no"}})", true, 0}}) {
        server.route("GET", "/friend/", FakeResponse::json(c.body));
        bool cacheWorkRan = false;
        const Call::Result result =
            sendAndWait({.request = get("/friend/"),
                         .onSuccess = [&cacheWorkRan](TestListResponse&) { cacheWorkRan = true; },
                         .readsRefusalAsErrorBody = c.readAsErrorBody});
        EXPECT_FALSE(result.success) << c.body;
        EXPECT_EQ(result.code, c.code) << c.body;
        // Even when the code was recovered there is no response, so a caller must not take a
        // nonzero code as a sign that there is one.
        EXPECT_EQ(result.response, nullptr) << c.body;
        EXPECT_FALSE(cacheWorkRan) << c.body;
    }
}

TEST_F(RestCallTest, CacheWorkRunsOnTheCallbackQueueBeforeTheCompletion) {
    server.route("GET", "/friend/", FakeResponse::json(R"({"meta":{"code":200},"data":[7,8]})"));
    DispatchQueue& callBackQueue = NetWorkCore::sharedInstance().getCallBackQueue();
    auto cached = std::make_shared<std::vector<std::int64_t>>();
    // Whether the queue is current can be asked only while running on it, so the answer is noted
    // there and checked on this thread later.
    auto cachedOnQueue = std::make_shared<std::atomic<bool>>(false);
    const Call::Result result = sendAndWait({
        .request = get("/friend/"),
        .onSuccess =
            [cached, cachedOnQueue, &callBackQueue](TestListResponse& answer) {
                *cachedOnQueue = callBackQueue.isCurrent();
                *cached = answer.data;
            },
    });
    EXPECT_TRUE(result.success);
    EXPECT_TRUE(cachedOnQueue->load());
    EXPECT_EQ(*cached, (std::vector<std::int64_t>{7, 8}));
    ASSERT_NE(result.response, nullptr);
    // onSuccess and the completion see the same contents, so what the cache work stored is what
    // the caller is given.
    EXPECT_EQ(result.response->data, *cached);
    EXPECT_EQ(events, std::vector<std::string>{"completed on main"});
}

TEST_F(RestCallTest, OfflineFailsAtOnceOnTheCallingThreadAndSendsNothing) {
    server.route("GET", "/friend/", FakeResponse::json(R"({"meta":{"code":200}})"));
    // A toast needs a visible screen to appear on. Without this window the count of one below
    // could not be reached.
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    auto screen = std::make_shared<UIViewController>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);

    for (NetworkCheck check : {NetworkCheck::WithAlert, NetworkCheck::Silent}) {
        // A plain local captured by reference is enough here, because the completion runs before
        // send() returns.
        bool completed = false;
        RestRequest request = get("/friend/");
        request.networkCheck = check;
        Call{.request = request,
             .completion =
                 [&](const Call::Result& result) {
                     completed = true;
                     EXPECT_FALSE(result.success);
                 }}
            .send();
        // Checked before the loop turns, so a completion that was merely queued would fail here.
        EXPECT_TRUE(completed);
    }
    // The toast is shown from the main queue, unlike the completion, so it needs a turn of the
    // loop.
    world.loop().pump();
    EXPECT_EQ(screen->view()->findViewsOfType<ToastView>().size(), 1u);  // only the one that asked
    EXPECT_EQ(server.requestCount(), 0u);

    RestRequest unchecked = get("/friend/");
    // Reachability still says there is no network. With the check off, the request goes out
    // regardless and gets its answer.
    unchecked.networkCheck = NetworkCheck::None;
    EXPECT_TRUE(sendAndWait({.request = unchecked}).success);
}

TEST_F(RestCallTest, NextPagesAreFollowedAsGivenButOnlyOnTheApiOrigin) {
    // The route includes the query, so it answers only if the page link is sent unchanged.
    server.route("GET", "/group/12/member/?page=2&page_size=16",
                 FakeResponse::json(R"({"meta":{"code":200},"data":[3]})"));
    RestRequest next{.url = server.baseURL() + "/group/12/member/?page=2&page_size=16"};
    EXPECT_TRUE(sendAndWait({.request = next}).success);
    // No token provider has been set at this point, so the request carries no Authorization value.
    EXPECT_EQ(server.requests().back().headers.value("Authorization"), "");

    // From here on there is a token to send. A next link that points to another origin must fail
    // before it is sent, or the token would go along.
    NetWorkCore::sharedInstance().setTokenProvider([] {
        return std::optional<NetWorkCore::Token>({"Bearer", "secret"});
    });
    testing::FakeServer elsewhere;
    elsewhere.route("GET", "/steal/", FakeResponse::json(R"({"meta":{"code":200}})"));
    events.clear();
    const Call::Result result = sendAndWait({.request = {.url = elsewhere.baseURL() + "/steal/"}});
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.httpFailure);
    // The count shows that the refusal comes before sending: had the other server been asked, it
    // would have answered with a success code.
    EXPECT_EQ(elsewhere.requestCount(), 0u);
    EXPECT_EQ(events, std::vector<std::string>{"completed on main"});
}

TEST_F(RestCallTest, RequestsMayDepartFromTheUsualRule) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        RestRequest request;
        bool success;
        std::vector<std::string> events;
    };
    const auto is404 = [](std::int32_t code) { return code == 404; };
    RestRequest countsMeta404 = get("/x/");
    // Adds 404 to the usual codes and passes the others on to RestRule::isSuccessCode, so an
    // ordinary 200 still counts.
    countsMeta404.successCodes = [](std::int32_t code) {
        return code == 404 || RestRule::isSuccessCode(code);
    };
    RestRequest countsError404 = get("/x/");
    // This predicate concerns the body of an answer with an HTTP error status, while successCodes
    // above is used on a 200 answer. The cases keep the two apart by sending the same body with
    // status 200 and 404.
    countsError404.errorSuccessCodes = is404;
    RestRequest quiet = get("/x/");
    quiet.postsTokenExpiry = false;
    RestRequest onCallBackQueue = get("/x/");
    onCallBackQueue.completesOnCallbackQueue = true;
    // The third row repeats the second without its special rule, so it shows that the success
    // there comes from errorSuccessCodes alone. In the last row the completion leaves the main
    // queue but the broadcast does not.
    const Case cases[] = {
        {"meta 404 as success",
         200,
         R"({"meta":{"code":404}})",
         countsMeta404,
         true,
         {"completed on main"}},
        {"error body 404 as success",
         404,
         R"({"meta":{"code":404}})",
         countsError404,
         true,
         {"completed on main"}},
        {"error body 404 otherwise",
         404,
         R"({"meta":{"code":404}})",
         get("/x/"),
         false,
         {"completed on main"}},
        {"no broadcast", 401, R"({"meta":{"code":401}})", quiet, false, {"completed on main"}},
        {"completes on the callback queue",
         401,
         R"({"meta":{"code":401}})",
         onCallBackQueue,
         false,
         {"completed off main", "expired on main"}},
    };
    for (const Case& c : cases) {
        server.route("GET", "/x/", FakeResponse::json(c.body, c.status));
        events.clear();
        EXPECT_EQ(sendAndWait({.request = c.request}).success, c.success) << c.name;
        EXPECT_EQ(events, c.events) << c.name;
    }
}

TEST_F(RestCallTest, AFailureSaysWhyAndIsLoggedWithoutSecrets) {
    using Failure = RestRule::Failure;
    struct Case {
        const char* name;
        RestRequest request;
        Failure failure;
        long httpStatus;
        bool offline = false;
        bool timesOut = false;
    };
    FakeResponse never = FakeResponse::json("{}");
    // The server takes the request but keeps the answer until release(), which leaves the call
    // waiting for its time-out.
    never.held = true;
    server.route("GET", "/never/", never);
    server.route("GET", "/broken/", FakeResponse::json(R"({"meta":{"code":500}})", 500));
    server.route("GET", "/html/", FakeResponse::json("<html>"));
    server.route("GET", "/declined/", FakeResponse::json(R"({"meta":{"code":403}})"));
    // These two answers exceed the same bound, one asked for with a large page size and one
    // without, so the page size must not lift the bound.
    server.route("GET", "/whole/?page_size=10000", FakeResponse::oversizedJson("[1]", RestRequest::kMaxAnswerBytes));
    server.route("GET", "/profile/", FakeResponse::oversizedJson(R"({"id":1})", RestRequest::kMaxAnswerBytes));
    testing::TestCertificate certificate;
    testing::FakeServer untrusted(certificate);
    testing::FakeServer elsewhere;
    std::string closedPort;
    {
        // The server is gone at the end of this block, so its URL names a port where nobody
        // listens any more.
        testing::FakeServer gone;
        closedPort = gone.baseURL();
    }
    const auto at = [](const std::string& url) {
        // The Form preset lets a call reach an address outside the API origin. Without it, the
        // untrusted and closed-port rows would end as Refused before a connection was tried, as
        // the foreign-origin row does.
        return RestRequest{.url = url, .preset = NetWorkPreset::Form};
    };
    RestRequest silent = get("/friend/");
    silent.networkCheck = NetworkCheck::Silent;
    // The status is 0 where no HTTP answer came. The oversized answers keep their 200, since the
    // status is known before the body grows past its bound.
    const Case cases[] = {
        {"no network", silent, Failure::NoNetwork, 0, true},
        {"time-out", get("/never/"), Failure::TimedOut, 0, false, true},
        {"foreign origin", {.url = elsewhere.baseURL() + "/x/"}, Failure::Refused, 0},
        {"untrusted certificate", at(untrusted.baseURL() + "/x/"), Failure::TLS, 0},
        {"closed port", at(closedPort + "/x/"), Failure::Connection, 0},
        {"http 500", get("/broken/"), Failure::HTTPStatus, 500},
        {"not the answer", get("/html/"), Failure::BadAnswer, 200},
        {"meta.code 403", get("/declined/"), Failure::Declined, 200},
        {"a whole list past its bound", get("/whole/?page_size=10000"), Failure::TooLarge, 200},
        {"a profile past its bound", get("/profile/"), Failure::TooLarge, 200},
    };
    for (const Case& c : cases) {
        // Set anew for each row, or the offline state of the first would make the later ones fail
        // as NoNetwork.
        Reachability::sharedInstance().setStatus(c.offline ? Reachability::Status::NotReachable
                                                           : Reachability::Status::ReachableViaWiFi);
        const std::size_t sent = server.requestCount();
        PendingResult pending = start({.request = c.request});
        if (c.timesOut) {
            // The clock moves only once the request has reached the server, so what runs out is
            // the wait for the answer and not the sending.
            ASSERT_TRUE(world.runUntil([&] { return server.requestCount() > sent; }));
            world.clock().advance(AppSettings::kPhoneRequestTimeout);
        }
        const Call::Result result = wait(pending);
        EXPECT_FALSE(result.success) << c.name;
        EXPECT_EQ(result.failure, c.failure) << c.name;
        EXPECT_EQ(result.httpStatus, c.httpStatus) << c.name;
        EXPECT_TRUE(world.logContains(std::string(" failed: ") + RestRule::failureName(c.failure)))
            << c.name;
    }
    // Lets the answer held for /never/ go. Its call has already failed as timed out.
    server.release();
    // Each line names why, the HTTP status and the meta.code, or says there was none.
    EXPECT_TRUE(world.logContains("REST GET /x/ failed: connection (no HTTP answer, no meta.code)"));
    EXPECT_TRUE(world.logContains("REST GET /html/ failed: bad answer (HTTP 200, no meta.code)"));
    EXPECT_TRUE(world.logContains("REST GET /declined/ failed: declined (HTTP 200, meta.code 403)"));
    // The request was /whole/?page_size=10000, so the logged path has lost its query. The check
    // for query text further down relies on the same rule.
    EXPECT_TRUE(world.logContains("REST GET /whole/ failed: too large (HTTP 200, no meta.code)"));
    EXPECT_TRUE(world.logContains("REST GET /profile/ failed: too large (HTTP 200, no meta.code)"));

    NetWorkCore::sharedInstance().setTokenProvider([] {
        return std::optional<NetWorkCore::Token>({"Bearer", "token-secret"});
    });
    server.route("GET", "/friend/",
                 FakeResponse::json(R"({"meta":{"code":401},"detail":"body-secret"})", 401));
    const Call::Result expired =
        sendAndWait({.request = get("/friend/?" + URLQuery{{"key", "query-secret"}}.text())});
    EXPECT_EQ(expired.failure, Failure::HTTPStatus);
    EXPECT_TRUE(world.logContains("REST GET /friend/ failed: HTTP status (HTTP 401, meta.code 401)"));
    // The word was placed in the token, the query and the body alike, so this one search covers
    // the three.
    EXPECT_FALSE(world.logContains("secret"));
}

// A logout while requests wait for their answers: each completes at once as cancelled, on its
// own queue, within the ended sign-in (a toast it asks for is not shown), without the answer,
// which is dropped unread when it comes, 401 and all. A request that sign-in's work asks for
// afterwards is not sent and completes as cancelled too.
TEST_F(RestCallTest, RequestsOfASignInThatEndsCompleteAsCancelledAtOnce) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    auto screen = std::make_shared<UIViewController>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    FakeResponse friends = FakeResponse::json(R"({"meta":{"code":200},"data":[7]})");
    friends.held = true;
    server.route("GET", "/friend/", friends);
    FakeResponse expired = FakeResponse::json(R"({"meta":{"code":401}})", 401);
    expired.held = true;
    server.route("GET", "/group/", expired);

    // What one completion saw. The completions run on two different threads while this one polls,
    // hence the atomics.
    struct Heard {
        std::atomic<int> completions{0};
        std::atomic<bool> onMain{false};
        std::atomic<bool> onCallbackQueue{false};
        std::atomic<bool> withinEndedSignIn{false};
        // Not atomic: it is written before `completions` is raised and read after that count has
        // been seen.
        std::optional<Call::Result> result;
    };
    auto cacheWorkRan = std::make_shared<std::atomic<bool>>(false);
    const auto send = [&](RestRequest request) {
        auto heard = std::make_shared<Heard>();
        Call{.request = std::move(request),
             .onSuccess = [cacheWorkRan](TestListResponse&) { *cacheWorkRan = true; },
             .completion =
                 [heard](const Call::Result& result) {
                     heard->onMain = DispatchQueue::main().isCurrent();
                     heard->onCallbackQueue = NetWorkCore::sharedInstance().getCallBackQueue().isCurrent();
                     // A SignInSession made without arguments stands for the sign-in the running
                     // code belongs to. It must be the ended one here, although the logout has
                     // already happened.
                     heard->withinEndedSignIn = SignInSession().hasEnded();
                     heard->result = result;
                     if (heard->onMain && !result.success) {
                         QVUtils::showAlert(std::nullopt, "FRIEND_LIST_FAILED");
                     }
                     // Raised last, since the test takes a count of 1 to mean that the other
                     // fields are filled in.
                     ++heard->completions;
                 }}
            .send();
        return heard;
    };
    const std::shared_ptr<Heard> onMain = send(get("/friend/"));
    RestRequest queued = get("/group/");
    queued.completesOnCallbackQueue = true;
    const std::shared_ptr<Heard> onQueue = send(queued);
    // Both requests must have reached the server before the logout. Otherwise this would test
    // requests that were never sent, which the last part does separately.
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 2; }));
    // Taken while still signed in, so it names the sign-in about to end. The last part uses it to
    // act as that sign-in's late work.
    const SignInSession ended;

    GlobalData::sharedInstance().logined.set(false);
    // The answers are still held at this point, so these completions can come only from the logout
    // itself.
    ASSERT_TRUE(world.runUntil([&] { return onMain->completions == 1 && onQueue->completions == 1; }));
    NetWorkCore::sharedInstance().getCallBackQueue().sync([] {});
    for (const auto& heard : {onMain, onQueue}) {
        ASSERT_TRUE(heard->result.has_value());
        const Call::Result& result = *heard->result;
        EXPECT_TRUE(result.cancelled());
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.httpFailure) << "no answer was judged";
        EXPECT_EQ(result.httpStatus, 0);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.response, nullptr);
        EXPECT_TRUE(heard->withinEndedSignIn);
    }
    EXPECT_TRUE(onMain->onMain);
    EXPECT_TRUE(onQueue->onCallbackQueue);
    EXPECT_TRUE(world.logContains("REST GET /friend/ cancelled: its sign-in has ended"));
    EXPECT_TRUE(world.logContains("REST GET /group/ cancelled: its sign-in has ended"));
    // Gives a toast that was wrongly let through the chance to appear before the screen is
    // searched.
    world.loop().pump();
    EXPECT_TRUE(screen->view()->findViewsOfType<ToastView>().empty());
    // An empty screen alone would also fit a toast that nobody asked for. The log line shows that
    // it was asked for and turned away.
    EXPECT_TRUE(world.logContains("toast \"FRIEND_LIST_FAILED\" not shown: asked for by a sign-in that has ended"));

    // The answers come after all: dropped unread, once each, without a token expiry.
    server.release();
    ASSERT_TRUE(world.runUntil([&] {
        return world.logContains("REST GET /friend/ dropped") && world.logContains("REST GET /group/ dropped");
    }));
    // Drains the callback queue and then the main queue, so that a wrong second completion or a
    // token-expiry broadcast would have run before the checks below.
    NetWorkCore::sharedInstance().getCallBackQueue().sync([] {});
    world.loop().pump();
    EXPECT_FALSE(cacheWorkRan->load());
    EXPECT_EQ(onMain->completions, 1);
    EXPECT_EQ(onQueue->completions, 1);
    // The message is evaluated only when the check fails, and then the list is not empty, so
    // front() has an element to return.
    EXPECT_TRUE(events.empty()) << events.front();

    // Asked for by the ended sign-in's work: nothing is sent.
    std::shared_ptr<Heard> late;
    {
        // Makes the work inside this block count as done by the ended sign-in. Only send() has to
        // be inside; the completion is awaited after the scope has closed.
        const SignInSession::Scope scope(ended);
        late = send(get("/friend/"));
    }
    ASSERT_TRUE(world.runUntil([&] { return late->completions == 1; }));
    EXPECT_TRUE(late->result->cancelled());
    EXPECT_TRUE(late->onMain);
    // Still the two requests from before the logout: the late one never reached the server.
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_TRUE(world.logContains("REST GET /friend/ cancelled: not sent, asked for by a sign-in that has ended"));
}

// A request may have its answer read, and its cache work run, on a queue of its caller's own:
// the callback queue only hands the answer over, so other answers pass while that queue is busy.
// The request keeps the queue until its answer is read, also once the caller let it go. An answer
// the queue drops unread (a closing context) completes as cancelled; one whose sign-in ends while
// it waits completes as cancelled at once and is dropped unread.
TEST_F(RestCallTest, AnAnswerIsReadOnItsCallersQueueWhileOtherAnswersPass) {
    server.route("GET", "/friend/", FakeResponse::json(R"({"meta":{"code":200},"data":[7,8]})"));
    server.route("GET", "/group/", FakeResponse::json(R"({"meta":{"code":200},"data":[9]})"));
    // Shared by the three parts below, like the run counter next to it, so later parts compare
    // with an earlier value instead of with zero.
    auto readOn = std::make_shared<std::atomic<std::thread::id>>();
    auto cacheWorkRuns = std::make_shared<std::atomic<int>>(0);
    // A queue held at a pause that runs on the thread it names, and a request that is read there
    // and has come to wait on it.
    struct Held {
        std::shared_ptr<DispatchQueue> queue = DispatchQueue::createSerial("test.reading");
        std::shared_ptr<testing::AnswerPause> pause = std::make_shared<testing::AnswerPause>();
        std::shared_ptr<std::atomic<std::thread::id>> thread = std::make_shared<std::atomic<std::thread::id>>();
        PendingResult pending;
        // Opens the pause even when a failed assertion leaves the block early. Otherwise the
        // queue's thread would stay at the pause for good.
        ~Held() { pause->open(); }
    };
    const auto readThere = [&](Held& held) {
        // The task holds copies of the two pointers rather than a reference to `held`, so it does
        // not depend on that object while it waits.
        held.queue->async([pause = held.pause, thread = held.thread] {
            *thread = std::this_thread::get_id();
            pause->arriveAndWait();
        });
        RestRequest request = get("/friend/");
        request.readingQueue = held.queue;
        held.pending = start({.request = std::move(request), .onSuccess = [readOn, cacheWorkRuns](TestListResponse&) {
                                  *readOn = std::this_thread::get_id();
                                  ++*cacheWorkRuns;
                              }});
        // Two conditions make the state certain: the first task sits at the pause, and exactly one
        // task, the reading of the answer, waits behind it.
        ASSERT_TRUE(world.runUntil([&] { return held.pause->reached() && held.queue->waitingTasks() == 1; }));
    };

    {
        Held held;
        readThere(held);
        // A failed ASSERT inside the lambda leaves only the lambda, so the test itself has to stop
        // here.
        ASSERT_FALSE(HasFatalFailure());
        // A second call runs from start to end while the first answer is stuck, which would be
        // impossible if the callback queue waited for the reading queue.
        EXPECT_TRUE(sendAndWait({.request = get("/group/")}).success);
        EXPECT_FALSE(held.pending.completed->load());
        // The request keeps the queue: the caller may let it go.
        ASSERT_GT(held.queue.use_count(), 1);
        // A weak pointer watches the queue without keeping it alive, so it can tell at the end
        // whether the request released it.
        const std::weak_ptr<DispatchQueue> kept = held.queue;
        held.queue.reset();
        held.pause->open();
        const Call::Result result = wait(held.pending);
        EXPECT_TRUE(result.success);
        ASSERT_NE(result.response, nullptr);
        EXPECT_EQ(result.response->data, (std::vector<std::int64_t>{7, 8}));
        // The blocking task noted the queue's thread. The cache work must have run on that same
        // thread.
        EXPECT_EQ(readOn->load(), held.thread->load());
        // First the /group/ call, then the held one. Reading on another queue does not move the
        // completion away from the main queue.
        EXPECT_EQ(events, (std::vector<std::string>{"completed on main", "completed on main"}));
        EXPECT_TRUE(world.runUntil([&] { return kept.expired(); }));
    }
    {
        SCOPED_TRACE("dropped unread");
        Held held;
        readThere(held);
        ASSERT_FALSE(HasFatalFailure());
        // Closed as a closing context closes it: what waits is dropped, what runs is awaited.
        std::thread closer([pool = std::dynamic_pointer_cast<WorkerPool>(held.queue)] { pool->close(); });
        // The call completes while the pause is still closed, so the caller does not wait for the
        // running task when its own is dropped.
        const Call::Result result = wait(held.pending);
        held.pause->open();
        closer.join();
        EXPECT_TRUE(result.cancelled());
        EXPECT_TRUE(world.logContains("REST GET /friend/ cancelled: its answer was dropped unread"));
    }
    {
        SCOPED_TRACE("its sign-in ended");
        Held held;
        readThere(held);
        ASSERT_FALSE(HasFatalFailure());
        // The first part already ran the cache work once, so what counts is that the number does
        // not grow from here.
        const int cacheWorkBefore = cacheWorkRuns->load();
        GlobalData::sharedInstance().logined.set(false);
        // The completion arrives with the pause still closed, so it comes from the logout and not
        // from the queue getting round to the answer.
        EXPECT_TRUE(wait(held.pending).cancelled());
        held.pause->open();
        // Once the pause opens, the queue reaches the waiting answer and drops it. The counter is
        // compared after that, when the cache work has had its chance to run.
        ASSERT_TRUE(world.runUntil([&] { return world.logContains("REST GET /friend/ dropped"); }));
        EXPECT_EQ(cacheWorkRuns->load(), cacheWorkBefore);
    }
}

// Every answer is bounded, a page or a post as much as a list asked for whole; a request may
// set a bound of its own.
TEST(RestRequestTest, EveryAnswerHasABound) {
    constexpr std::size_t kMost = RestRequest::kMaxAnswerBytes;
    const std::string base = "https://api.example.com/friend/";
    struct Case {
        const char* name;
        RestRequest request;
        std::size_t bound;
    };
    // The bound is the same with or without a page size and for a POST. A request's own maximum
    // replaces it in both directions: 2 * kMost is not cut down to kMost, and 100 is not raised to
    // it.
    const Case cases[] = {
        {"no page size", {.url = base}, kMost},
        {"a page", {.url = base + "?page_size=16"}, kMost},
        {"a list asked for whole", {.url = base + "?page_size=100000"}, kMost},
        {"a post", {.method = HTTPMethod::POST, .url = base, .parameters = {{"id", 1}}}, kMost},
        {"its own bound, larger", {.url = base + "?page_size=100000", .maximumAnswerBytes = 2 * kMost}, 2 * kMost},
        {"its own bound, smaller", {.url = base, .maximumAnswerBytes = 100}, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.request.answerBytesBound(), c.bound) << c.name;
    }
}

// Covers an answer that arrives after the world it was asked in has been torn down. The server
// stands outside the inner block, so it can still send the held answer then, and neither callback
// may run.
TEST(RestCallLifetimeTest, AnAnswerArrivingAfterItsWorldIsGoneIsDropped) {
    testing::FakeServer server;
    FakeResponse late = FakeResponse::json(R"({"meta":{"code":200}})");
    late.held = true;
    server.route("GET", "/late/", late);
    // Both callbacks raise this one counter, so a zero at the end rules out either. It is shared
    // so that it stays valid for as long as a callback holds it.
    auto ran = std::make_shared<std::atomic<int>>(0);
    {
        testing::TestWorld world;
        testing::useApiServer(server);
        Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
        Call{
            .request = {.url = NetWorkCore::urlWithPath("/late/")},
            .onSuccess = [ran](TestListResponse&) { ++*ran; },
            .completion = [ran](const Call::Result&) { ++*ran; },
        }
            .send();
        // The block must not end before the request has arrived, or there would be no answer left
        // outstanding to drop.
        ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    }
    server.release();
    EXPECT_EQ(ran->load(), 0);
}

}  // namespace
}  // namespace quelto
