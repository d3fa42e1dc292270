#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "PushTesting.h"
#include "comments/LikeCommentManager.h"
#include "core/AppSettings.h"
#include "chat/QVPushInbox.h"
#include "core/GlobalData.h"
#include "core/QVDBManager.h"
#include "foundation/JsonText.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "services/MQTTPushClient.h"

namespace quelto {
namespace {

using testing::carrierMessage;
using testing::chatWith;
using testing::eventPayload;
using testing::FakePushClient;
using testing::FakeResponse;
using testing::kMe;
using testing::kPeer;
using testing::messageIDs;
using testing::messagePayload;
using testing::receivedJson;
using testing::wireTime;

constexpr const char* kAccepted = R"({"meta": {"code": 200}})";

std::string page(const std::vector<nlohmann::json>& messages) {
    return nlohmann::json{{"meta", {{"code", 200}}},
                          {"page", {{"total_page", 9}, {"next", "https://elsewhere.example/message/?page=2"}}},
                          {"data", messages}}
        .dump();
}

class PushClientTest : public testing::PushTest {
protected:
    void routeRegistration(FakeResponse answer = FakeResponse::json(kAccepted)) {
        server.route("POST", "/setting/push/", answer);
        server.route("GET", "/message/", FakeResponse::json(page({})));
    }

    // The client reports its identifier, and the server's answer leaves the status at `expected`.
    void registerClient(const std::string& clientID, std::int64_t expected) {
        const std::size_t before = requestsTo("POST", "/setting/push/");
        client().reportClientID(clientID);
        ASSERT_TRUE(world.runUntil([&] { return requestsTo("POST", "/setting/push/") > before && status() == expected; }));
    }

    std::int64_t status() const { return chats.pusherStatus.get(); }

    // How many payloads wait in the signed-in user's inbox.
    static std::size_t inboxCount() {
        const auto inbox = QVDBManager::sharedInstance().pushInbox();
        return inbox ? inbox->count() : 0;
    }

    std::vector<std::string> storedWithPeer() { return testing::storedWithPeer(chats); }
};

TEST_F(PushClientTest, OneClientIsMadeWithTheSettingsCredentialsAndTakesEachToken) {
    chats.registerTokenToGeTui("token-1");
    chats.registerTokenToGeTui("token-2");
    chats.startGeTui();

    EXPECT_EQ(push.clientsMade(), 1u);
    ASSERT_NE(push.current(), nullptr);
    EXPECT_EQ(push.current()->credentials().appID, AppSettings::sharedInstance().pushCredentials().appID);
    EXPECT_EQ(push.current()->credentials().appSecret, AppSettings::sharedInstance().pushCredentials().appSecret);
    EXPECT_EQ(push.current()->appVersion(), "0.0.0");
    EXPECT_EQ(push.current()->tokens(), (std::vector<std::string>{"token-1", "token-2"}));
    EXPECT_EQ(status(), 1);

    chats.stopGeTui();
    EXPECT_EQ(push.current(), nullptr);
    EXPECT_EQ(push.clientsDestroyed(), 1u);
    EXPECT_EQ(status(), 0);
}

TEST_F(PushClientTest, TheWatchReplacesAClientThatIsNotConnectedEveryTenSeconds) {
    GlobalData::sharedInstance().setDeviceToken("device");
    chats.registerTokenToGeTui("device");
    world.clock().advance(std::chrono::seconds{9});
    EXPECT_EQ(push.clientsMade(), 1u);
    world.clock().advance(std::chrono::seconds{1});
    EXPECT_EQ(push.clientsMade(), 2u);
    EXPECT_EQ(push.clientsDestroyed(), 1u);
    EXPECT_EQ(push.current()->tokens(), std::vector<std::string>{"device"});
    EXPECT_EQ(status(), 1);
    world.clock().advance(std::chrono::seconds{20});
    EXPECT_EQ(push.clientsMade(), 4u);

    // Connected: the watch leaves it alone.
    routeRegistration();
    registerClient("client-1", 2);
    ASSERT_EQ(status(), 2);
    world.clock().advance(std::chrono::seconds{60});
    EXPECT_EQ(push.clientsMade(), 4u);

    // Stopped: no watch.
    chats.stopGeTui();
    world.clock().advance(std::chrono::seconds{60});
    EXPECT_EQ(push.clientsMade(), 4u);
    EXPECT_EQ(push.current(), nullptr);
}

// On a slow machine the API server's answer to a registration may come long after the watch's
// time: the client it registers is left to that answer, not replaced again and again. An answer
// for a client replaced meanwhile does not mark the running one connected.
TEST_F(PushClientTest, TheWatchLeavesAClientWhoseRegistrationIsUnderWay) {
    server.route("GET", "/message/", FakeResponse::json(page({})));
    FakeResponse slow = FakeResponse::json(kAccepted);
    slow.held = true;
    server.route("POST", "/setting/push/", slow);
    client().reportClientID("client-1");
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("POST", "/setting/push/") == 1; }));
    // The watch's time, within the request's own time-out.
    world.clock().advance(QVChatsManager::kPushWatchInterval);
    EXPECT_EQ(push.clientsMade(), 1u);
    EXPECT_EQ(status(), 1);
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return status() == 2; }));

    // Registering, then lost: the watch replaces it, and its late answer leaves the new one
    // connecting.
    client().reportError("connection lost");
    settle();
    server.route("POST", "/setting/push/", slow);
    client().reportClientID("client-2");
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("POST", "/setting/push/") == 2; }));
    client().reportError("connection lost");
    settle();
    world.clock().advance(QVChatsManager::kPushWatchInterval);
    ASSERT_EQ(push.clientsMade(), 2u);
    EXPECT_EQ(status(), 1);
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("offline messages read") && logLines("offline messages read") >= 2; }));
    settle();
    EXPECT_EQ(status(), 1) << "the answer was for the client replaced";
}

TEST_F(PushClientTest, StatusFollowsTheServerTheClientAndTheNetwork) {
    chats.registerTokenToGeTui("");
    EXPECT_EQ(status(), 1);

    routeRegistration();
    registerClient("client-1", 2);

    client().reportError("connection lost");
    settle();
    EXPECT_EQ(status(), 0);
    EXPECT_NE(push.current(), nullptr);

    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(push.current(), nullptr);
    const std::size_t made = push.clientsMade();

    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    EXPECT_EQ(push.clientsMade(), made + 1);
    EXPECT_EQ(status(), 1);
}

TEST_F(PushClientTest, AFailedRegistrationIsNotConnected) {
    chats.registerTokenToGeTui("");
    for (const auto& answer : {FakeResponse::json(R"({"meta": {"code": 400}})"),
                               FakeResponse::json(R"({"meta": {"code": 500}})", 500), FakeResponse::json("[]")}) {
        routeRegistration();
        registerClient("client-1", 2);
        ASSERT_EQ(status(), 2);
        routeRegistration(answer);
        registerClient("client-1", 0);
    }
}

TEST_F(PushClientTest, ANetworkChangeLeavesAnUnregisteredClientNotConnected) {
    routeRegistration(FakeResponse::json(R"({"meta": {"code": 400}})"));
    chats.registerTokenToGeTui("");
    registerClient("client-1", 0);

    // From Wi-Fi to the mobile network: still reachable, and the client still unregistered.
    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWWAN);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(push.clientsMade(), 1u);
    world.clock().advance(std::chrono::seconds{10});
    EXPECT_EQ(push.clientsMade(), 2u);
}

TEST_F(PushClientTest, TheClientIdentifierIsKeptAndRegisteredOnlyWhileSignedIn) {
    routeRegistration();
    registerClient("client-7", 2);
    EXPECT_EQ(GlobalData::sharedInstance().clientID(), "client-7");
    // Saved on the chat queue, which may still be at it when the registration's answer comes.
    EXPECT_TRUE(world.runUntil(
        [] { return UserDefaults::standardUserDefaults().stringForKey("getui_device_id") == "client-7"; }));
    const auto requests = server.requests();
    const auto registration = std::find_if(requests.begin(), requests.end(),
                                           [](const auto& request) { return request.path == "/setting/push/"; });
    ASSERT_NE(registration, requests.end());
    EXPECT_EQ(parseJsonText(registration->body), (nlohmann::json{{"client_id", "client-7"}}));

    // Nothing to register, no network, or signed out: nothing is sent.
    chats.registerPush(std::nullopt);
    chats.registerPush("");
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    chats.registerPush("client-8");
    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    FakePushClient& running = client();
    GlobalData::sharedInstance().logined.set(false);
    running.reportClientID("client-9");
    settle();
    EXPECT_EQ(GlobalData::sharedInstance().clientID(), "client-7") << "kept for the sign-in that has ended";
    world.loop().pump();
    EXPECT_EQ(requestsTo("POST", "/setting/push/"), 1u);
}

// The next client of the same sign-in (the watch's, the next start's) connects under the
// identifier the last one registered, so what the service kept for that one reaches it; a logout
// replaces it with a fresh one of the MQTT client's own form, kept in the preferences, under
// which the next sign-in's first client connects.
TEST_F(PushClientTest, TheClientIdentifierIsKeptForItsSignInOnly) {
    routeRegistration();
    server.route("POST", "/account/logout/", FakeResponse::json(kAccepted));
    EXPECT_EQ(client().identity(), std::nullopt);
    registerClient("client-7", 2);
    chats.stopGeTui();
    chats.registerTokenToGeTui("");
    EXPECT_EQ(client().identity(), "client-7");

    GlobalData& global = GlobalData::sharedInstance();
    global.logined.set(false);
    chats.clean();
    global.saveCurrentUserInformation();
    const std::optional<std::string> fresh = global.clientID();
    ASSERT_TRUE(fresh.has_value());
    EXPECT_TRUE(MQTTPushClient::isOwnIdentifierForm(*fresh)) << *fresh;
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("getui_device_id"), fresh);
    testing::signInWithDatabase(2);
    chats.registerTokenToGeTui("");
    EXPECT_EQ(push.clientsMade(), 3u);
    EXPECT_EQ(client().identity(), fresh);

    // Each logout makes another.
    global.logined.set(false);
    chats.clean();
    ASSERT_TRUE(global.clientID().has_value());
    EXPECT_NE(global.clientID(), fresh);
    EXPECT_TRUE(MQTTPushClient::isOwnIdentifierForm(*global.clientID())) << *global.clientID();
}

// No client is made while signed out, whatever the network does, and none is watched for; a
// client made in one sign-in registers nobody in the next, what it receives is kept for its own
// user only, and the next sign-in's start replaces it.
TEST_F(PushClientTest, AClientReceivesOnlyForTheSignInItWasMadeIn) {
    routeRegistration();
    FakePushClient& first = client();
    GlobalData& global = GlobalData::sharedInstance();
    global.logined.set(false);
    QVDBManager::sharedInstance().releaseCurrentUserDB();
    testing::signInWithDatabase(2);
    first.reportClientID("client-of-the-last-sign-in");
    EXPECT_TRUE(first.deliverPayload(messagePayload(receivedJson("Stale", wireTime(10, 0))).dump()));
    settle();
    world.loop().pump();
    EXPECT_EQ(requestsTo("POST", "/setting/push/"), 0u);
    EXPECT_TRUE(chats.getConversations().empty());

    chats.registerTokenToGeTui("");
    EXPECT_EQ(push.clientsMade(), 2u);
    EXPECT_EQ(push.clientsDestroyed(), 1u);
    registerClient("client-2", 2);

    global.logined.set(false);
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    world.clock().advance(3 * QVChatsManager::kPushWatchInterval);
    EXPECT_EQ(push.clientsMade(), 2u) << "a client made while signed out";
    EXPECT_EQ(push.current(), nullptr);
}

TEST_F(PushClientTest, TheDrainReadsTheFirstPageAgainUntilItBringsNothing) {
    server.route("POST", "/setting/push/", FakeResponse::json(kAccepted));
    nlohmann::json sending = receivedJson("B", wireTime(10, 1));
    sending["messageState"] = QVMessage::kStateSending;
    const std::vector<std::string> pages = {
        page({receivedJson("A", wireTime(10, 0)), sending}),
        // A was handed out before: stored once all the same.
        page({receivedJson("A", wireTime(10, 0)), receivedJson("C", wireTime(10, 2))}),
        page({}),
    };
    // Each page waits until the one before has been answered, so each GET gets the next.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        FakeResponse held = FakeResponse::json(pages[i]);
        held.held = true;
        server.route("GET", "/message/", held);
        if (i == 0) {
            client().reportClientID("client-1");
        } else {
            server.release();
        }
        ASSERT_TRUE(world.runUntil([&] { return requestsTo("GET", "/message/") == i + 1; }));
    }
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("offline messages read"); }));
    settle();

    EXPECT_EQ(requestsTo("GET", "/message/"), 3u);
    for (const auto& request : server.requests()) {
        if (request.method == "GET") {
            EXPECT_EQ(request.query, "page_size=32");
        }
    }
    EXPECT_EQ(storedWithPeer(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(chats.unReadMsgCount.get(), 3);
    // What only this device sets is never taken from the server.
    const auto conversation = chats.getConversation(*chatWith(QVConversation::kSingleChat, kPeer, kMe));
    for (const auto& message : chats.getMessages(*conversation)) {
        EXPECT_EQ(message->messageState.value_or(QVMessage::kStateSent), QVMessage::kStateSent);
    }
}

TEST_F(PushClientTest, TheDrainEndsAtAFailureOrAtAPageOfNothingNew) {
    struct Case {
        FakeResponse answer;
        std::size_t gets;
        bool tokenExpired;
    };
    const Case cases[] = {
        {FakeResponse::json(R"({"meta": {"code": 500}})", 500), 1, false},
        {FakeResponse::json(R"({"meta": {"code": 401}})", 401), 1, true},
        {FakeResponse::json(R"({"meta": {"code": 400}, "data": []})"), 1, false},
        // A server that keeps handing out the same messages.
        {FakeResponse::json(page({receivedJson("A", wireTime(10, 0))})), 2, false},
    };
    int expiries = 0;
    ObserverToken observation = NotificationCenter::defaultCenter().addObserver(
        NetWorkCore::kTokenExpireMessage, [&](const Notification&) { ++expiries; });
    server.route("POST", "/setting/push/", FakeResponse::json(kAccepted));
    for (const Case& c : cases) {
        const std::size_t before = requestsTo("GET", "/message/");
        const int expiriesBefore = expiries;
        const std::size_t ended = logLines("REST GET /message/ failed") + logLines("offline messages read");
        server.route("GET", "/message/", c.answer);
        chats.readOfflineMessage(NetWorkCore::urlWithPath(QVChatsManager::kOfflineMessagePath));
        ASSERT_TRUE(world.runUntil([&] { return requestsTo("GET", "/message/") >= before + c.gets; }));
        // Whatever ends the drain has been heard before the next case starts.
        ASSERT_TRUE(world.runUntil([&] {
            return logLines("REST GET /message/ failed") + logLines("offline messages read") > ended;
        }));
        world.loop().pump();
        EXPECT_EQ(requestsTo("GET", "/message/") - before, c.gets) << c.answer.body;
        EXPECT_EQ(expiries - expiriesBefore, c.tokenExpired ? 1 : 0) << c.answer.body;
    }
}

// Messages pushed while the drain after a registration is under way were sent after what it
// brings: they are stored after it, so the chat keeps the order its messages were sent in, also
// when it is read back.
TEST_F(PushClientTest, LivePushesDuringTheDrainAreStoredAfterWhatItBrings) {
    server.route("POST", "/setting/push/", FakeResponse::json(kAccepted));
    FakeResponse backlog = FakeResponse::json(page({receivedJson("O1", wireTime(9, 0)), receivedJson("O2", wireTime(9, 1))}));
    backlog.held = true;
    server.route("GET", "/message/", backlog);
    client().reportClientID("client-1");
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("GET", "/message/") == 1; }));

    deliver(messagePayload(receivedJson("N1", wireTime(10, 0))));
    deliver(messagePayload(receivedJson("N2", wireTime(10, 1))));
    server.route("GET", "/message/", FakeResponse::json(page({})));
    deliver(messagePayload(receivedJson("N3", wireTime(10, 2))));
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("offline messages read"); }));
    settle();
    const std::vector<std::string> sent = {"O1", "O2", "N1", "N2", "N3"};
    EXPECT_EQ(storedWithPeer(), sent);

    // The drain has ended: a live push is stored at once.
    deliver(messagePayload(receivedJson("N4", wireTime(10, 3))));
    EXPECT_EQ(storedWithPeer().back(), "N4");

    QVDBManager& database = QVDBManager::sharedInstance();
    database.releaseCurrentUserDB();
    chats.clean();
    database.initWithCurrentUserDB();
    settle();
    EXPECT_EQ(storedWithPeer(), (std::vector<std::string>{"O1", "O2", "N1", "N2", "N3", "N4"}));
}

// Live messages pushed while a drain is under way wait in the inbox, on disk, however many come:
// none is dropped, even by a service that keeps nothing for a later drain, and all are stored in
// the order they were sent, after what the drain brought. Payloads alone never start a drain.
TEST_F(PushClientTest, LivePushesWaitInTheInboxUntilTheDrainEnds) {
    server.route("POST", "/setting/push/", FakeResponse::json(kAccepted));
    FakeResponse backlog = FakeResponse::json(page({receivedJson("O1", wireTime(9, 0))}));
    backlog.held = true;
    server.route("GET", "/message/", backlog);
    client().reportClientID("client-1");
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("GET", "/message/") == 1; }));

    std::vector<std::string> sent = {"O1"};
    for (int i = 0; i < 300; ++i) {
        sent.push_back("B" + std::to_string(1000 + i));
        ASSERT_TRUE(client().deliverPayload(messagePayload(receivedJson(sent.back(), wireTime(10, i / 60, i % 60))).dump()));
    }
    settle();
    EXPECT_EQ(inboxCount(), 300u);
    EXPECT_TRUE(storedWithPeer().empty());

    server.route("GET", "/message/", FakeResponse::json(page({})));
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return inboxCount() == 0; }));
    settle();
    // More than a window holds: the table keeps them all.
    EXPECT_EQ(testing::tableWithPeer(chats), sent);
    EXPECT_EQ(requestsTo("GET", "/message/"), 2u);
}

// Payloads reported while the chat queue is busy are taken together from its next turn on, a
// batch of one transaction a turn: every message stored once, in the order it came.
TEST_F(PushClientTest, PayloadsReportedWhileTheChatQueueIsBusyAreStoredTogetherOnceInOrder) {
    deliver(messagePayload(receivedJson("P00", wireTime(10, 0))));
    const std::string bulk(60 * 1024, 'x');  // forty of them fill more than two batches
    std::vector<std::string> sent = {"P00"};
    std::vector<std::string> payloads;
    for (int i = 1; i <= 40; ++i) {
        sent.push_back("P" + std::to_string(i + 10));
        nlohmann::json message = receivedJson(sent.back(), wireTime(10, 1, i));
        message["text"] = bulk;
        payloads.push_back(messagePayload(message).dump());
    }
    // Stored before, and twice within the burst: each is stored once.
    payloads.insert(payloads.begin() + 20, messagePayload(receivedJson("P00", wireTime(10, 0))).dump());
    payloads.push_back(payloads[5]);
    {
        testing::ChatQueueHold hold(chats.chatQueue());
        for (const std::string& payload : payloads) {
            client().deliverPayload(payload);
        }
        EXPECT_EQ(chats.chatQueue().waitingTasks(), 1u) << "one turn takes what was reported before it";
    }
    // A batch a turn.
    ASSERT_TRUE(world.runUntil([&] { return storedWithPeer().size() >= sent.size(); }));
    settle();
    EXPECT_EQ(storedWithPeer(), sent);
    EXPECT_EQ(inboxCount(), 0u);
    EXPECT_EQ(chats.unReadMsgCount.get(), static_cast<std::int64_t>(sent.size()));
    const auto conversation = chats.getConversation(*chatWith(QVConversation::kSingleChat, kPeer, kMe));
    EXPECT_EQ(messageIDs(QVDBManager::sharedInstance().readAllMessage(*conversation)), sent);
}

// One drain runs at a time: however often one is asked while one runs, one more follows it, and
// none runs beside it.
TEST_F(PushClientTest, DrainsAskedWhileOneRunsRunOnceAfterIt) {
    routeRegistration();
    registerClient("client-1", 2);
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("offline messages read"); }));
    FakeResponse held = FakeResponse::json(page({}));
    held.held = true;
    server.route("GET", "/message/", held);
    const auto askDrain = [&] { chats.readOfflineMessage(NetWorkCore::urlWithPath(QVChatsManager::kOfflineMessagePath)); };
    askDrain();
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("GET", "/message/") == 2; }));
    for (int i = 0; i < 3; ++i) {
        askDrain();
    }
    settle();
    EXPECT_EQ(requestsTo("GET", "/message/"), 2u) << "none beside the one running";

    server.route("GET", "/message/", FakeResponse::json(page({})));
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return logLines("offline messages read") == 3; }));
    settle();
    EXPECT_EQ(requestsTo("GET", "/message/"), 3u);
}

// A logout while a drained page is being stored: the drain stops, nothing after the logout is
// stored, and the next user's chats and database hold nothing of the last user.
TEST_F(PushClientTest, NothingReceivedForAnEndedSignInReachesTheNextUser) {
    std::vector<nlohmann::json> backlog;
    for (int i = 0; i < 200; ++i) {
        backlog.push_back(receivedJson("D" + std::to_string(i), wireTime(10, i / 60, i % 60)));
    }
    server.route("GET", "/message/", FakeResponse::json(page(backlog)));
    while (world.loop().pump() > 0) {
    }
    chats.readOfflineMessage(NetWorkCore::urlWithPath(QVChatsManager::kOfflineMessagePath));
    // The first message stored tells the screens; the drain goes on storing the others.
    ASSERT_TRUE(world.loop().waitForPostedTask());

    // The logout as the app runs it: the sign-in ends, the database goes, then the cleans.
    GlobalData::sharedInstance().logined.set(false);
    QVDBManager& database = QVDBManager::sharedInstance();
    database.releaseCurrentUserDB();
    chats.clean();
    testing::signInWithDatabase(2);
    ASSERT_TRUE(world.runUntil([&] {
        return world.logContains("message drain stopped") || world.logContains("offline messages read");
    }));
    settle();
    EXPECT_TRUE(chats.getConversations().empty());
    EXPECT_EQ(chats.unReadMsgCount.get(), 0);

    database.releaseCurrentUserDB();
    chats.clean();
    database.initWithCurrentUserDB();
    settle();
    EXPECT_TRUE(chats.getConversations().empty()) << "the next user's database";
}

TEST_F(PushClientTest, PayloadsAreReceivedDispatchedOrDropped) {
    AppSettings::sharedInstance().pushSystemAccountID = 777;
    const nlohmann::json like = eventPayload(301);
    const nlohmann::json otherDevice = eventPayload(401);
    nlohmann::json deep = nlohmann::json::array();
    for (int i = 0; i < 300; ++i) {
        deep = nlohmann::json::array({deep});
    }
    nlohmann::json huge = receivedJson("H", wireTime(10, 0));
    huge["text"] = std::string(PushClient::kMaxPayloadBytes, 'x');
    struct Case {
        const char* name;
        std::string payload;
        std::vector<std::string> stored;
        std::int64_t likes;
        int otherDevice;
    };
    const Case cases[] = {
        {"chat message", messagePayload(receivedJson("M", wireTime(10, 0))).dump(), {"M"}, 0, 0},
        {"event", like.dump(), {}, 1, 0},
        {"service's carrier", messagePayload(carrierMessage("C1", otherDevice)).dump(), {}, 0, 1},
        {"system account's carrier", messagePayload(carrierMessage("C2", like, 777)).dump(), {}, 1, 0},
        {"peer's carrier", messagePayload(carrierMessage("C3", otherDevice, kPeer)).dump(), {}, 0, 0},
        {"peer's alert line",
         messagePayload(receivedJson("L", wireTime(10, 1), kPeer, kMe, 0, QVMessage::kAlertContent)).dump(),
         {"L"}, 0, 0},
        {"type 5", R"({"type": 5, "data": {"msg_id": "X"}})", {}, 0, 0},
        {"not JSON", "{\"type\": 0,", {}, 0, 0},
        {"no type", R"({"action": 301})", {}, 0, 0},
        {"unreadable message", R"({"type": 0, "data": {"msg_id": {}}})", {}, 0, 0},
        {"too long", messagePayload(huge).dump(), {}, 0, 0},
        {"too deep", nlohmann::json{{"type", 1}, {"action", 301}, {"data", {{"x", deep}}}}.dump(), {}, 0, 0},
    };
    int otherDeviceBroadcasts = 0;
    ObserverToken observation = NotificationCenter::defaultCenter().addObserver(
        QVChatsManager::kAccountLoginOnOtherDeviceMessage, [&](const Notification&) { ++otherDeviceBroadcasts; });
    LikeCommentManager& notices = LikeCommentManager::sharedInstance();
    for (const Case& c : cases) {
        const std::vector<std::string> before = storedWithPeer();
        const int broadcastsBefore = otherDeviceBroadcasts;
        notices.updateUnReadLikes(0);
        client().deliverPayload(c.payload);
        settle();
        const std::vector<std::string> after = storedWithPeer();
        EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end()),
                  c.stored)
            << c.name;
        EXPECT_EQ(notices.unReadLikesCount.get(), c.likes) << c.name;
        EXPECT_EQ(otherDeviceBroadcasts - broadcastsBefore, c.otherDevice) << c.name;
    }
}

// A client stopped while its sign-in lasts (the network went) reports nothing more, but what it
// had received is still stored: it was kept before the broker was told it arrived.
TEST_F(PushClientTest, AStoppedClientsReportsDoNothingButWhatItKeptIsStored) {
    FakePushClient& stopped = client();
    {
        // The reports wait on the chat queue while the client is stopped.
        testing::ChatQueueHold hold(chats.chatQueue());
        stopped.reportClientID("late-client");
        stopped.deliverPayload(messagePayload(receivedJson("Late", wireTime(10, 0))).dump());
        stopped.reportError("late error");
        chats.stopGeTui();
    }
    settle();

    EXPECT_EQ(GlobalData::sharedInstance().clientID(), std::nullopt);
    EXPECT_EQ(storedWithPeer(), std::vector<std::string>{"Late"});
    EXPECT_EQ(requestsTo("POST", "/setting/push/"), 0u);
    EXPECT_EQ(status(), 0);
}

// Payloads reported from the client's thread while the client is being stopped are each kept,
// and stored once, in the order they came.
TEST_F(PushClientTest, PayloadsReportedWhileTheClientStopsAreStoredOnceInOrder) {
    std::vector<std::string> payloads;
    std::vector<std::string> sent;
    for (int i = 0; i < 200; ++i) {
        sent.push_back("R" + std::to_string(1000 + i));
        payloads.push_back(messagePayload(receivedJson(sent.back(), wireTime(10, i / 60, i % 60))).dump());
    }
    client().deliverPayloadsOnOwnThread(std::move(payloads));
    chats.stopGeTui();
    EXPECT_EQ(push.current(), nullptr);
    ASSERT_TRUE(world.runUntil([&] { return storedWithPeer().size() >= sent.size(); }));
    EXPECT_EQ(storedWithPeer(), sent);
}

// A client's status is its own: once it fails, messages stored after it (what the drain under
// way brings, what waited in the inbox) do not make it connected again, and the watch replaces it
// within its interval, under the identifier it registered. What each client took is stored in
// the order taken, after what the drain brought.
TEST_F(PushClientTest, AFailedClientIsReplacedAndWhatEachClientTookIsStoredInOrder) {
    routeRegistration();
    registerClient("client-1", 2);
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("offline messages read"); }));
    FakeResponse backlog = FakeResponse::json(page({receivedJson("O1", wireTime(9, 0))}));
    backlog.held = true;
    server.route("GET", "/message/", backlog);
    chats.readOfflineMessage(NetWorkCore::urlWithPath(QVChatsManager::kOfflineMessagePath));
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("GET", "/message/") == 2; }));

    std::vector<std::string> sent = {"O1"};
    const auto deliverFrom = [&](FakePushClient& from, const std::string& id) {
        sent.push_back(id);
        const int i = static_cast<int>(sent.size());
        from.deliverPayload(messagePayload(receivedJson(id, wireTime(10, i / 60, i % 60))).dump());
    };
    FakePushClient& failing = client();
    for (int i = 0; i < 100; ++i) {
        deliverFrom(failing, "B" + std::to_string(1000 + i));
    }
    failing.reportError("connection lost");
    settle();
    EXPECT_EQ(status(), 0);

    world.clock().advance(QVChatsManager::kPushWatchInterval);
    ASSERT_EQ(push.clientsMade(), 2u);
    EXPECT_EQ(client().identity(), "client-1");
    registerClient("client-1", 2);
    for (int i = 0; i < 3; ++i) {
        deliverFrom(client(), "N" + std::to_string(i));
    }
    server.route("GET", "/message/", FakeResponse::json(page({})));
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return storedWithPeer().size() >= sent.size(); }));
    EXPECT_EQ(storedWithPeer(), sent);
    EXPECT_EQ(status(), 2);

    // Failed again while messages arrive live: it stays not connected until replaced.
    client().reportError("connection lost");
    deliverFrom(client(), "N3");
    ASSERT_TRUE(world.runUntil([&] { return storedWithPeer().size() == sent.size(); }));
    settle();
    EXPECT_EQ(status(), 0);
    world.clock().advance(QVChatsManager::kPushWatchInterval);
    EXPECT_EQ(push.clientsMade(), 3u);
}

// A client that is not connected yet but received, or only read (a kept session's backlog comes
// ahead of the registration), within the watch's interval is working: the watch leaves it, and
// replaces it once an interval passed with nothing received or read. A failed client goes
// whatever it read.
TEST_F(PushClientTest, TheWatchLeavesAClientThatReceivedOrReadWithinItsInterval) {
    const std::vector<std::pair<const char*, std::function<void(int round)>>> ways = {
        {"received",
         [&](int round) {
             client().deliverPayload(messagePayload(receivedJson("R" + std::to_string(round), wireTime(10, round))).dump());
         }},
        {"read", [&](int) { client().readBytes(1); }},
    };
    chats.registerTokenToGeTui("");
    ASSERT_EQ(status(), 1);
    for (const auto& [way, work] : ways) {
        const std::size_t made = push.clientsMade();
        for (int round = 0; round < 3; ++round) {
            work(round);
            world.clock().advance(QVChatsManager::kPushWatchInterval);
            EXPECT_EQ(push.clientsMade(), made) << way << " " << round;
        }
        world.clock().advance(QVChatsManager::kPushWatchInterval);
        EXPECT_EQ(push.clientsMade(), made + 1) << way;
    }
    client().readBytes(1);
    client().reportError("connection lost");
    settle();
    world.clock().advance(QVChatsManager::kPushWatchInterval);
    EXPECT_EQ(push.clientsMade(), 4u) << "a failed client that read";
    EXPECT_EQ(storedWithPeer(), (std::vector<std::string>{"R0", "R1", "R2"}));
}

// What the inbox holds when its sign-in ends (a logout while a drain held it) stays with its
// user: another user's sign-in takes none of it, and the same user's next sign-in stores it.
TEST_F(PushClientTest, WhatTheInboxHoldsAtALogoutIsStoredAtTheSameUsersNextSignInOnly) {
    server.route("POST", "/setting/push/", FakeResponse::json(kAccepted));
    server.route("POST", "/account/logout/", FakeResponse::json(kAccepted));
    FakeResponse held = FakeResponse::json(page({}));
    held.held = true;
    server.route("GET", "/message/", held);
    client().reportClientID("client-1");
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("GET", "/message/") == 1; }));
    for (const char* id : {"L1", "L2"}) {
        ASSERT_TRUE(client().deliverPayload(messagePayload(receivedJson(id, wireTime(10, 0))).dump()));
    }
    settle();

    const auto logOutAndSignIn = [&](std::int64_t userID) {
        GlobalData::sharedInstance().logined.set(false);
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        chats.clean();
        testing::signInWithDatabase(userID);
        settle();
    };
    logOutAndSignIn(2);
    EXPECT_TRUE(chats.getConversations().empty());
    logOutAndSignIn(kMe);
    ASSERT_TRUE(world.runUntil([&] { return storedWithPeer().size() >= 2; }));
    EXPECT_EQ(storedWithPeer(), (std::vector<std::string>{"L1", "L2"}));
    EXPECT_EQ(inboxCount(), 0u);
}

// A kill after a batch was stored and before it left the inbox: the next start takes it again
// and stores each message once.
TEST_F(PushClientTest, TheInboxIsTakenAgainAfterAKill) {
    deliver(messagePayload(receivedJson("A", wireTime(10, 0))));
    ASSERT_EQ(storedWithPeer(), std::vector<std::string>{"A"});
    QVDBManager& database = QVDBManager::sharedInstance();
    // Left as a kill between the store and the removal leaves it, with one more behind it.
    for (const char* id : {"A", "B"}) {
        ASSERT_TRUE(database.pushInbox()->append(messagePayload(receivedJson(id, wireTime(10, 1))).dump()));
    }
    chats.stopGeTui();
    database.releaseCurrentUserDB();
    chats.clean();
    database.initWithCurrentUserDB();
    ASSERT_TRUE(world.runUntil([&] { return storedWithPeer().size() >= 2; }));
    settle();
    EXPECT_EQ(storedWithPeer(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(inboxCount(), 0u);
}

TEST_F(PushClientTest, LogoutRemovesTheRegistrationAndStopsTheClient) {
    server.route("POST", "/account/logout/", FakeResponse::json(kAccepted));
    GlobalData::sharedInstance().setClientID("client-7");
    client();
    chats.clean();

    EXPECT_EQ(push.current(), nullptr);
    EXPECT_EQ(chats.pusherStatus.get(), 0);
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("POST", "/account/logout/") == 1; }));
    for (const auto& request : server.requests()) {
        if (request.path == "/account/logout/") {
            EXPECT_EQ(parseJsonText(request.body), (nlohmann::json{{"client_id", "client-7"}}));
        }
    }
    world.clock().advance(std::chrono::seconds{30});
    EXPECT_EQ(push.clientsMade(), 1u);
}

}  // namespace
}  // namespace quelto
