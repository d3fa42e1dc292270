// The push client against a real mosquitto broker on loopback: registration, delivery and when
// it is acknowledged, sessions the broker kept, the broker's access list, certificate checks, a
// broker going away and coming back, and the client's end.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "certificate/LocalCertificate.h"
#include "foundation/Bundle.h"
#include "push-broker/LocalPushBroker.h"
#include "push-broker/PushPublisher.h"
#include "services/MQTTPushClient.h"
#include "services/PushClientDelegate.h"
#include "support/BareMQTTClient.h"
#include "support/ConnectionRelay.h"
#include "support/PushRecorder.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace quelto {
namespace mqtt_push_client_tests {

using testing::PushRecorder;
using testing::Waiter;
using Recorder = PushRecorder;

using BareClient = testing::BareMQTTClient;


// A TCP port of 127.0.0.1 held for the test: refusing every connection (bound, not listening), or
// taking them into its backlog and never answering.
class LoopbackPort {
public:
    enum class Kind { Refusing, Silent };

    explicit LoopbackPort(Kind kind) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (socket_ < 0 || ::bind(socket_, generic, length) != 0 || ::getsockname(socket_, generic, &length) != 0 ||
            (kind == Kind::Silent && ::listen(socket_, 4) != 0)) {
            throw std::runtime_error("no loopback port for the test");
        }
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackPort() { ::close(socket_); }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    int port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

// The processor time this process has used.
std::chrono::nanoseconds processorTime() {
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// Holds the report of a client's first payload, and the client's thread with it, until released.
// Declared after the client's variable, it releases before the client goes, whose destructor
// waits for its thread.
class PayloadHold {
public:
    ~PayloadHold() { release(); }
    PayloadHold() = default;
    PayloadHold(const PayloadHold&) = delete;
    PayloadHold& operator=(const PayloadHold&) = delete;

    // A recorder's `keep`, set before its client is made: holds the first report, keeps all.
    std::function<bool(const std::string&)> keeper() {
        return [this](const std::string&) {
            std::unique_lock lock(mutex_);
            if (!std::exchange(held_, true)) {
                changed_.notify_all();
                changed_.wait(lock, [&] { return released_; });
            }
            return true;
        };
    }
    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, testing::kWaiterDeadline, [&] { return held_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

// A client reporting to `recorder`, which takes its payloads.
std::unique_ptr<MQTTPushClient> attached(Recorder& recorder, std::unique_ptr<MQTTPushClient> client) {
    recorder.attach(*client);
    return client;
}

class MQTTPushClientTest : public testing::WorldTest {
protected:
    std::unique_ptr<MQTTPushClient> makeClient(Recorder& recorder,
                                               const std::optional<std::string>& identity = std::nullopt) {
        return attached(recorder, std::make_unique<MQTTPushClient>(credentials, "0.0.0", recorder, where(), identity));
    }
    PushBroker where() const { return PushBroker{broker.host(), broker.port(), broker.caFile()}; }

    // A client that has registered; its identifier in `clientID`.
    std::unique_ptr<MQTTPushClient> registeredClient(Recorder& recorder, std::string& clientID) {
        auto client = makeClient(recorder);
        EXPECT_TRUE(recorder.waitForRegistration());
        clientID = recorder.read([&] { return recorder.clientIDs.empty() ? "" : recorder.clientIDs.front(); });
        return client;
    }

    static std::string payload(Recorder& recorder, std::size_t index) {
        return recorder.read([&] { return recorder.payloads.at(index); });
    }

    testing::TempDir folder;
    LocalCertificate certificate{folder.path()};
    PushCredentials credentials{"QueltoPushTest00000001", "0000000000000000000000", "PushSecretNotForTheLog"};
    LocalPushBroker broker{certificate, {credentials.appID, credentials.appSecret}};
};

TEST_F(MQTTPushClientTest, RegistersItsOwnIdentifierThenReportsEachPayloadInOrderOnItsThread) {
    Recorder recorder;
    std::string clientID;
    auto client = registeredClient(recorder, clientID);
    ASSERT_EQ(clientID.size(), 32u);
    EXPECT_EQ(clientID.find_first_not_of("0123456789abcdef"), std::string::npos);

    PushPublisher publisher(broker);
    for (const char* payload : {"first", "second", "第三"}) {
        ASSERT_TRUE(publisher.publish(clientID, payload));
    }
    ASSERT_TRUE(recorder.waitForPayloads(3));
    EXPECT_EQ(payload(recorder, 0), "first");
    EXPECT_EQ(payload(recorder, 1), "second");
    EXPECT_EQ(payload(recorder, 2), "第三");
    // Handed over once, during its report.
    EXPECT_EQ(client->takePayload(recorder.read([&] { return recorder.payloadIDs.at(0); })), std::nullopt);

    client.reset();
    recorder.read([&] {
        EXPECT_EQ(recorder.threads.size(), 1u);
        EXPECT_FALSE(recorder.threads.contains(std::this_thread::get_id()));
        EXPECT_TRUE(recorder.failures.empty());
    });
    EXPECT_FALSE(world.logContains(credentials.appSecret));
    EXPECT_FALSE(world.logContains(clientID));
    // The label the app gives the client is not passed off as the app's version.
    EXPECT_TRUE(world.logContains("app version " + Bundle::shortVersionString() + ","));
    EXPECT_FALSE(world.logContains("app version 0.0.0"));
}

// A client counts every byte it reads from its connection, the TLS handshake's too: once it has
// read what a relay passed it, the two counts are the same.
TEST_F(MQTTPushClientTest, ItCountsEveryByteItReads) {
    testing::ConnectionRelay relay{broker.host(), broker.port()};
    Recorder recorder;
    auto client = attached(recorder, std::make_unique<MQTTPushClient>(credentials, "0.0.0", recorder,
                                                                     PushBroker{broker.host(), relay.port(), broker.caFile()}));
    ASSERT_TRUE(recorder.waitForRegistration());
    const std::string clientID = recorder.read([&] { return recorder.clientIDs.front(); });
    PushPublisher publisher(broker);
    const std::string bulk(32 * 1024, 'x');
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(publisher.publish(clientID, bulk));
    }
    ASSERT_TRUE(recorder.waitForPayloads(3));
    EXPECT_TRUE(world.runUntil([&] { return client->bytesRead() == relay.bytesPassedToClients(); }))
        << client->bytesRead() << " read of " << relay.bytesPassedToClients();
    EXPECT_GT(client->bytesRead(), 3 * bulk.size());
}

TEST_F(MQTTPushClientTest, TwoClientsHaveTwoIdentifiersAndEachHearsOnlyItsOwnTopic) {
    Recorder first;
    Recorder second;
    std::string firstID;
    std::string secondID;
    auto firstClient = registeredClient(first, firstID);
    auto secondClient = registeredClient(second, secondID);
    ASSERT_NE(firstID, secondID);

    PushPublisher publisher(broker);
    publisher.publish(firstID, "for the first");
    publisher.publish(secondID, "for the second");
    ASSERT_TRUE(second.waitForPayloads(1));
    ASSERT_TRUE(first.waitForPayloads(1));
    EXPECT_EQ(payload(first, 0), "for the first");
    EXPECT_EQ(payload(second, 0), "for the second");
    EXPECT_EQ(first.read([&] { return first.payloadIDs.size(); }), 1u);
}

// Everyone holding the app's credentials can connect; the access list still keeps each
// client's topic to that client, and only the service publishes.
TEST_F(MQTTPushClientTest, AnAppAccountReadsOnlyItsOwnTopicAndCannotPublish) {
    Recorder recorder;
    std::string victimID;
    auto victim = registeredClient(recorder, victimID);
    BareClient intruder("intruder", broker, credentials);
    intruder.subscribe(std::string(MQTTPushClient::kTopicPrefix) + "#");
    intruder.subscribe(MQTTPushClient::topicOf(victimID));
    intruder.publish(MQTTPushClient::topicOf(victimID), "forged");

    PushPublisher publisher(broker);
    publisher.publish(victimID, "genuine");
    publisher.publish("intruder", "the intruder's own");
    ASSERT_TRUE(intruder.waitForMessage("the intruder's own"));
    EXPECT_EQ(intruder.messages(), std::vector<std::string>{"the intruder's own"});
    ASSERT_TRUE(recorder.waitForPayloads(1));
    EXPECT_EQ(payload(recorder, 0), "genuine");
    EXPECT_EQ(recorder.read([&] { return recorder.payloadIDs.size(); }), 1u);
}

TEST_F(MQTTPushClientTest, APayloadOverTheSizeBoundIsDropped) {
    Recorder recorder;
    std::string clientID;
    auto client = registeredClient(recorder, clientID);
    PushPublisher publisher(broker);
    publisher.publish(clientID, std::string(MQTTPushClient::kMaxPayloadBytes + 1, 'x'));
    publisher.publish(clientID, std::string(MQTTPushClient::kMaxPayloadBytes, 'y'));
    ASSERT_TRUE(recorder.waitForPayloads(1));
    EXPECT_EQ(payload(recorder, 0).size(), MQTTPushClient::kMaxPayloadBytes);
    EXPECT_TRUE(world.logContains("push payload dropped"));
}

// A payload the app could not keep is never acknowledged: the client drops its connection
// without a word and reports the failure, and the next client under the identifier is handed that
// payload and what came after it, in order (what was kept before it may come again).
TEST_F(MQTTPushClientTest, APayloadNotKeptIsNotAcknowledgedAndComesToTheNextClient) {
    Recorder first;
    Recorder next;  // before the client, which reports to it till it goes
    first.keep = [](const std::string& bytes) { return bytes != "third"; };
    std::string clientID;
    auto client = registeredClient(first, clientID);
    PushPublisher publisher(broker);
    const std::vector<std::string> published = {"first", "second", "third", "fourth"};
    for (const std::string& bytes : published) {
        ASSERT_TRUE(publisher.publish(clientID, bytes));
    }
    ASSERT_TRUE(first.waitForFailure());
    client.reset();
    first.read([&] {
        EXPECT_EQ(first.refused, 1);
        EXPECT_EQ(first.payloads.back(), "third") << "nothing reported after the payload not kept";
    });

    client = makeClient(next, clientID);
    ASSERT_TRUE(next.waitForRegistration());
    ASSERT_TRUE(world.runUntil([&] { return next.read([&] { return !next.payloads.empty() && next.payloads.back() == "fourth"; }); }));
    const std::vector<std::string> again = next.read([&] { return next.payloads; });
    const auto third = std::find(again.begin(), again.end(), "third");
    ASSERT_NE(third, again.end());
    EXPECT_EQ(std::vector<std::string>(third, again.end()), (std::vector<std::string>{"third", "fourth"}));
    EXPECT_TRUE(next.read([&] { return next.failures.empty(); }));
}

// The payloads of a read are kept together as it ends: when that fails, none of them is
// acknowledged, and the next client under the identifier is handed them all, in order.
TEST_F(MQTTPushClientTest, PayloadsWhoseReadWasNotKeptAreNoneAcknowledged) {
    Recorder first;
    Recorder next;  // before the client, which reports to it till it goes
    first.keepReads = [] { return false; };
    std::string clientID;
    auto client = registeredClient(first, clientID);
    PushPublisher publisher(broker);
    const std::vector<std::string> published = {"first", "second", "third"};
    for (const std::string& bytes : published) {
        ASSERT_TRUE(publisher.publish(clientID, bytes));
    }
    ASSERT_TRUE(first.waitForFailure());
    client.reset();

    client = makeClient(next, clientID);
    ASSERT_TRUE(next.waitForRegistration());
    ASSERT_TRUE(world.runUntil([&] { return next.read([&] { return next.payloads.size() >= published.size(); }); }));
    EXPECT_EQ(next.read([&] { return next.payloads; }), published);
}

// A broker that kept the session of the identifier sends what it kept ahead of the answer to the
// client's subscription: the client holds that backlog back until the answer has come, reports
// its registration, then the backlog, every message once and in order (the app stores what a
// registration's drain brings first). The connect's bound passing while the backlog is read does
// not end the connection the broker accepted.
TEST_F(MQTTPushClientTest, AClientWhoseSessionWasKeptReadsItsBacklogThenRegistersWithoutTimingOut) {
    Recorder first;
    std::string clientID;
    registeredClient(first, clientID);  // gone at once; the broker keeps its session
    PushPublisher publisher(broker);
    std::vector<std::string> published;
    for (int i = 0; i < 500; ++i) {
        published.push_back("kept " + std::to_string(i));
        ASSERT_TRUE(publisher.publish(clientID, published.back()));
    }
    ASSERT_TRUE(publisher.waitUntilDelivered(std::chrono::seconds(120)));

    Recorder next;
    std::unique_ptr<MQTTPushClient> client;
    PayloadHold hold;
    next.keep = hold.keeper();
    client = makeClient(next, clientID);
    ASSERT_TRUE(hold.waitUntilHeld());
    EXPECT_TRUE(next.read([&] { return next.clientIDs.size() == 1 && next.payloadsBeforeRegistration == 0; }))
        << "the registration is reported ahead of what the kept session held";
    world.clock().advance(MQTTPushClient::kConnectTimeout);
    hold.release();
    ASSERT_TRUE(world.runUntil([&] {
        return next.read([&] {
            return (next.payloads.size() >= published.size() && !next.clientIDs.empty()) || !next.failures.empty();
        });
    }));
    next.read([&] {
        EXPECT_EQ(next.clientIDs, std::vector<std::string>{clientID});
        EXPECT_EQ(next.payloads, published);
        EXPECT_TRUE(next.failures.empty());
    });
    EXPECT_TRUE(world.logContains("connected to the session the broker kept"));
}

// A session the broker kept may hold no subscription, when its client went before the broker took
// its SUBSCRIBE: a client connecting to it subscribes all the same, and what is published after
// its registration reaches it.
TEST_F(MQTTPushClientTest, AClientConnectingToASessionKeptWithoutASubscriptionSubscribes) {
    const std::optional<std::string> clientID = MQTTPushClient::makeIdentifier();
    ASSERT_TRUE(clientID);
    {
        // Connects with a kept session and goes without subscribing.
        const BareClient gone(*clientID, broker, credentials, BareClient::Session::Kept);
    }

    Recorder recorder;
    auto client = makeClient(recorder, clientID);
    ASSERT_TRUE(recorder.waitForRegistration());
    EXPECT_TRUE(world.logContains("connected to the session the broker kept"));
    PushPublisher publisher(broker);
    ASSERT_TRUE(publisher.publish(*clientID, "after the registration"));
    ASSERT_TRUE(recorder.waitForPayloads(1));
    EXPECT_EQ(payload(recorder, 0), "after the registration");
}

// A payload is acknowledged only once its report has returned, when the delegate has kept it:
// while the report is held, a connection that takes the identifier's session over is handed the
// payload again, which the broker does only for one it has not heard acknowledged.
TEST_F(MQTTPushClientTest, APayloadIsAcknowledgedOnlyAfterItsReportHasReturned) {
    Recorder recorder;
    std::unique_ptr<MQTTPushClient> client;
    PayloadHold hold;
    recorder.keep = hold.keeper();
    std::string clientID;
    client = registeredClient(recorder, clientID);
    PushPublisher publisher(broker);
    ASSERT_TRUE(publisher.publish(clientID, "held in its report"));
    ASSERT_TRUE(hold.waitUntilHeld());

    BareClient takeover(clientID, broker, credentials, BareClient::Session::Kept);
    EXPECT_TRUE(takeover.waitForMessage("held in its report")) << "acknowledged during its report";
    hold.release();
    ASSERT_TRUE(recorder.waitForFailure()) << "the connection taken over ends";
}

// A broker it cannot trust, or one that refuses the app's account, is a failure reported once;
// the client never registers.
TEST_F(MQTTPushClientTest, AnUntrustedBrokerOrARefusedAccountIsReportedAsAFailure) {
    testing::TempDir otherFolder;
    const LocalCertificate otherCA(otherFolder.path());
    struct Case {
        const char* name;
        PushBroker where;
        PushCredentials as;
    };
    const Case cases[] = {
        {"a certificate another CA signed", {broker.host(), broker.port(), otherCA.certificateFile()}, credentials},
        {"a certificate for another host", {"localhost", broker.port(), broker.caFile()}, credentials},
        {"a wrong secret", {broker.host(), broker.port(), broker.caFile()}, {credentials.appID, "", "wrong"}},
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.name);
        Recorder recorder;
        auto client = attached(recorder, std::make_unique<MQTTPushClient>(tried.as, "0.0.0", recorder, tried.where));
        ASSERT_TRUE(recorder.waitForFailure());
        client.reset();
        recorder.read([&] {
            EXPECT_EQ(recorder.failures.size(), 1u);
            EXPECT_TRUE(recorder.clientIDs.empty());
        });
    }
}

// A broker that refuses the connection is tried again; one that takes it and never answers is
// waited for. Neither wait costs processor time, and once the connect's bound has passed each is
// reported, once.
TEST_F(MQTTPushClientTest, ARefusedOrUnansweredConnectIsWaitedForWithoutSpinningThenReportedOnce) {
    LoopbackPort refusing(LoopbackPort::Kind::Refusing);
    LoopbackPort silent(LoopbackPort::Kind::Silent);
    Recorder refused;
    Recorder unanswered;
    auto refusedClient = std::make_unique<MQTTPushClient>(
        credentials, "0.0.0", refused, PushBroker{broker.host(), refusing.port(), broker.caFile()});
    auto unansweredClient = std::make_unique<MQTTPushClient>(
        credentials, "0.0.0", unanswered, PushBroker{broker.host(), silent.port(), broker.caFile()});
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("trying again"); }));

    // Half a second of waiting costs the process next to no processor time (a span measured,
    // not a guess at when something happens).
    const auto before = processorTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(processorTime() - before, std::chrono::milliseconds(150));
    EXPECT_TRUE(refused.read([&] { return refused.failures.empty(); }));
    EXPECT_TRUE(unanswered.read([&] { return unanswered.failures.empty(); }));

    world.clock().advance(MQTTPushClient::kConnectTimeout);
    ASSERT_TRUE(refused.waitForFailure());
    ASSERT_TRUE(unanswered.waitForFailure());
    refusedClient.reset();
    unansweredClient.reset();
    refused.read([&] {
        ASSERT_EQ(refused.failures.size(), 1u);
        EXPECT_NE(refused.failures.front().find("refused"), std::string::npos) << refused.failures.front();
        EXPECT_TRUE(refused.clientIDs.empty());
    });
    EXPECT_EQ(unanswered.read([&] { return unanswered.failures.size(); }), 1u);
}

// A client made while the broker restarts registers as soon as it is back, within the connect's
// bound, without a failure.
TEST_F(MQTTPushClientTest, AClientMadeWhileTheBrokerRestartsRegistersWhenItIsBack) {
    broker.stop();
    Recorder recorder;
    auto client = makeClient(recorder);
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("trying again"); }));
    broker.start();
    world.clock().advance(MQTTPushClient::kConnectRetryInterval);
    ASSERT_TRUE(recorder.waitForRegistration());
    client.reset();
    EXPECT_TRUE(recorder.read([&] { return recorder.failures.empty(); }));
}

// Without a CA file the system's trusted authorities decide, OpenSSL reading them from
// SSL_CERT_FILE when it is set. Each case starts in a fresh world, where they are read anew.
class SystemAuthoritiesTest : public MQTTPushClientTest {
protected:
    ~SystemAuthoritiesTest() override { ::unsetenv(kSystemCAs); }

    // The system's authorities are those of `file` from now on.
    static void trustOnly(const std::filesystem::path& file) { ASSERT_EQ(::setenv(kSystemCAs, file.c_str(), 1), 0); }

    std::unique_ptr<MQTTPushClient> clientWithoutCAFile(Recorder& recorder) {
        return attached(recorder, std::make_unique<MQTTPushClient>(credentials, "0.0.0", recorder,
                                                                   PushBroker{broker.host(), broker.port(), std::nullopt}));
    }

    // Whether a client without a CA file registers (else it fails, once) while the system's
    // authorities are those of `file`; the client is gone after.
    bool registersTrusting(const std::filesystem::path& file) {
        trustOnly(file);
        Recorder recorder;
        auto client = clientWithoutCAFile(recorder);
        const auto heard = [&] { return !recorder.clientIDs.empty() || !recorder.failures.empty(); };
        EXPECT_TRUE(world.runUntil([&] { return recorder.read(heard); }));
        client.reset();
        return recorder.read([&] {
            EXPECT_EQ(recorder.clientIDs.size() + recorder.failures.size(), 1u);
            return !recorder.clientIDs.empty();
        });
    }

    static constexpr const char* kSystemCAs = "SSL_CERT_FILE";
    testing::TempDir otherFolder;
    const LocalCertificate otherCA{otherFolder.path()};
};

TEST_F(SystemAuthoritiesTest, ABrokerTheyDoNotTrustIsRefused) { EXPECT_FALSE(registersTrusting(otherCA.certificateFile())); }

// They are read once, by the first client that needs them: the clients after it, and their
// connects tried again, take the same ones without reading them again.
TEST_F(SystemAuthoritiesTest, TheyAreReadOnceForEveryClientAndConnect) {
    ASSERT_TRUE(registersTrusting(broker.caFile()));
    EXPECT_TRUE(registersTrusting(otherCA.certificateFile()));

    broker.stop();
    Recorder again;
    auto client = clientWithoutCAFile(again);
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("trying again"); }));
    broker.start();
    world.clock().advance(MQTTPushClient::kConnectRetryInterval);
    const bool registered = again.waitForRegistration();
    client.reset();
    EXPECT_TRUE(registered);
    again.read([&] { EXPECT_EQ(again.failures, std::vector<std::string>{}); });
}

TEST_F(MQTTPushClientTest, ALostBrokerIsReportedOnceAndANewClientRegistersWhenItIsBack) {
    Recorder before;
    std::string oldID;
    auto oldClient = registeredClient(before, oldID);
    broker.stop();
    ASSERT_TRUE(before.waitForFailure());

    broker.start();
    Recorder after;
    std::string newID;
    auto newClient = registeredClient(after, newID);
    PushPublisher publisher(broker);
    publisher.publish(newID, "back");
    ASSERT_TRUE(after.waitForPayloads(1));
    EXPECT_EQ(payload(after, 0), "back");

    oldClient.reset();
    EXPECT_EQ(before.read([&] { return before.failures.size(); }), 1u);
}

// A client given the identifier an earlier one registered connects under it and is handed what
// the broker kept for that one meanwhile; an identifier not of the client's own form (which would
// be pasted into its topic) is not taken.
TEST_F(MQTTPushClientTest, AClientGivenAnEarlierIdentifierGetsWhatTheBrokerKeptForIt) {
    Recorder first;
    Recorder next;  // before the client, which reports to it till it goes
    std::string clientID;
    auto client = registeredClient(first, clientID);
    client.reset();
    PushPublisher publisher(broker);
    ASSERT_TRUE(publisher.publish(clientID, "kept meanwhile"));

    client = makeClient(next, clientID);
    ASSERT_TRUE(next.waitForRegistration());
    EXPECT_EQ(next.read([&] { return next.clientIDs; }), std::vector<std::string>{clientID});
    ASSERT_TRUE(next.waitForPayloads(1));
    EXPECT_EQ(payload(next, 0), "kept meanwhile");

    for (const std::string& foreign : {std::string("#"), clientID.substr(1) + "+", clientID.substr(2),
                                       clientID + "0", std::string(32, 'G'), std::string()}) {
        EXPECT_FALSE(MQTTPushClient::isOwnIdentifierForm(foreign)) << foreign;
    }
    EXPECT_TRUE(MQTTPushClient::isOwnIdentifierForm(clientID));
    Recorder other;
    auto fresh = makeClient(other, "#");
    ASSERT_TRUE(other.waitForRegistration());
    const std::string freshID = other.read([&] { return other.clientIDs.at(0); });
    EXPECT_TRUE(MQTTPushClient::isOwnIdentifierForm(freshID)) << freshID;
    EXPECT_NE(freshID, clientID);
}

// Destroyed while payloads stream in, the client reports nothing more: its thread has ended
// by the time the destructor returns, so the broker's going, which another client hears, is
// not reported by it.
TEST_F(MQTTPushClientTest, NothingIsReportedAfterTheDestructorReturns) {
    auto recorder = std::make_unique<Recorder>();
    std::string clientID;
    auto client = registeredClient(*recorder, clientID);
    Recorder witness;
    std::string witnessID;
    auto witnessClient = registeredClient(witness, witnessID);

    PushPublisher publisher(broker);
    std::atomic<bool> publishing{true};
    std::thread stream([&] {
        for (int i = 0; publishing.load() && i < 100000; ++i) {
            publisher.publish(clientID, "payload " + std::to_string(i));
        }
    });
    ASSERT_TRUE(recorder->waitForPayloads(1));
    client.reset();
    recorder->clientGone.store(true);
    publishing.store(false);
    stream.join();

    broker.stop();
    ASSERT_TRUE(witness.waitForFailure());
    EXPECT_EQ(recorder->reportsAfterTheClient.load(), 0);
    recorder.reset();
}

// Without a factory the service makes the MQTT client on its broker; without a broker, none.
TEST_F(MQTTPushClientTest, ThePushServiceMakesTheMQTTClientOnItsBrokerAndNoneWithout) {
    PushService& service = PushService::sharedInstance();
    Recorder recorder;
    EXPECT_EQ(service.makeClient(credentials, "0.0.0", recorder), nullptr);
    EXPECT_EQ(service.makeClient(credentials, "0.0.0", recorder), nullptr);
    EXPECT_TRUE(world.logContains("no push broker is configured"));

    service.setBroker(PushBroker{broker.host(), broker.port(), broker.caFile()});
    const std::unique_ptr<PushClient> client = service.makeClient(credentials, "0.0.0", recorder);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(recorder.waitForRegistration());
}

}  // namespace mqtt_push_client_tests
}  // namespace quelto
