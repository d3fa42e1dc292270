// The push broker the tests run and the service's publisher into it: brokers started at once
// each listen on a port of their own, a broker started again takes the port it is given when free,
// a restart waits for its port while another program holds it, and the publisher delivers
// everything published before, during and after a restart.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <latch>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "certificate/LocalCertificate.h"
#include "foundation/FileManager.h"
#include "push-broker/LocalPushBroker.h"
#include "push-broker/PushPublisher.h"
#include "services/MQTTPushClient.h"
#include "support/BareMQTTClient.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"
#include "support/ThreadsAtOnce.h"

namespace quelto {
namespace {

constexpr auto kPatience = testing::TestWorld::kPatience;
const PushCredentials kCredentials{"QueltoPushTest00000001", "0000000000000000000000", "PushSecretNotForTheLog"};
const LocalPushBroker::Account kApp{kCredentials.appID, kCredentials.appSecret};

// A listener of this process on a given port of 127.0.0.1 (the broker's, once it is away).
class HeldPort {
public:
    explicit HeldPort(int port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // The broker's ended connections may still wait out their close on the port.
        const int yes = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socket_ < 0 || ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
            ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket_, 4) != 0) {
            throw std::runtime_error("cannot hold port " + std::to_string(port));
        }
    }
    ~HeldPort() { ::close(socket_); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

private:
    int socket_;
};

class LocalPushBrokerTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    LocalCertificate certificate{folder.path()};
};

TEST_F(LocalPushBrokerTest, BrokersStartedAtOnceEachListenOnAPortOfTheirOwn) {
    constexpr int kBrokers = 4;
    for (int round = 0; round < 3; ++round) {
        std::vector<int> ports(kBrokers, 0);
        std::vector<std::string> failures(kBrokers);
        std::latch allStarted(kBrokers);
        // Each broker lives on the thread that started it (it ends with that thread).
        testing::runOnThreadsAtOnce(kBrokers, [&](int thread) {
            try {
                const LocalPushBroker broker(certificate, kApp);
                ports[thread] = broker.port();
                allStarted.arrive_and_wait();
                // Its own mosquitto answers on its port: the service's account is let in.
                const PushPublisher publisher(broker);
            } catch (const std::exception& error) {
                failures[thread] = error.what();
                if (ports[thread] == 0) {
                    allStarted.count_down();
                }
            }
        });
        EXPECT_EQ(failures, std::vector<std::string>(kBrokers)) << "round " << round;
        EXPECT_EQ(std::set<int>(ports.begin(), ports.end()).size(), static_cast<std::size_t>(kBrokers))
            << "round " << round;
    }
}

// The broker's port taken while it is away (a plain listener of this process, which answers
// any connect): the restart neither takes that listener for the broker nor gives up, and comes
// back on its own port once it is free.
TEST_F(LocalPushBrokerTest, ARestartWaitsWhileAnotherProgramHoldsItsPort) {
    LocalPushBroker broker(certificate, kApp);
    const int port = broker.port();
    broker.stop();
    auto holder = std::make_unique<HeldPort>(port);
    std::atomic<bool> restarted{false};
    bool releasedFirst = false;
    // The broker ends with the thread that started it: this one starts it, another lets the port go.
    std::thread releaser([&] {
        const auto giveUp = std::chrono::steady_clock::now() + kPatience;
        const auto foundItTaken = [&] {
            const std::string log = FileManager::readFile(broker.logFile()).value_or("");
            return log.find("Address already in use") != std::string::npos;
        };
        while (!restarted.load() && !foundItTaken() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        releasedFirst = !restarted.load();
        holder.reset();
    });
    broker.start();
    restarted.store(true);
    releaser.join();
    EXPECT_TRUE(releasedFirst) << "the broker took another program's listener for its own";
    EXPECT_EQ(broker.port(), port);
    const PushPublisher publisher(broker);
}

// A broker started again for the same service listens where the last one did, which its clients
// know, when that port is free, and on another one while a broker holds it.
TEST_F(LocalPushBrokerTest, ABrokerListensOnThePortItIsGivenWhenThatOneIsFree) {
    int port = 0;
    {
        const LocalPushBroker first(certificate, kApp);
        port = first.port();
    }
    const LocalPushBroker again(certificate, kApp, port);
    EXPECT_EQ(again.port(), port);
    const PushPublisher publisher(again);

    const LocalPushBroker beside(certificate, kApp, port);
    EXPECT_NE(beside.port(), port);
    const PushPublisher besidePublisher(beside);
}

// The broker stops right after the publisher says everything published reached it and some more
// went out, more is published while it is away and after it is back: the publisher connects
// again by itself and the broker hands every payload to the client when it comes back.
TEST_F(LocalPushBrokerTest, ThePublisherDeliversEverythingPublishedAroundARestart) {
    const std::string clientID = "kept-session-client";
    LocalPushBroker broker(certificate, kApp);
    const auto keptSession = [&] {
        return std::make_unique<testing::BareMQTTClient>(clientID, broker, kCredentials,
                                                         testing::BareMQTTClient::Session::Kept);
    };
    keptSession()->subscribe(MQTTPushClient::topicOf(clientID));
    PushPublisher publisher(broker);
    std::set<std::string> published;
    const auto publishSome = [&](const std::string& when) {
        for (int i = 0; i < 20; ++i) {
            published.insert(when + " " + std::to_string(i));
            ASSERT_TRUE(publisher.publish(clientID, when + " " + std::to_string(i)));
        }
    };

    publishSome("before");
    ASSERT_TRUE(publisher.waitUntilDelivered(kPatience));
    // Some of these may be on their way when the broker goes.
    publishSome("just before");
    broker.stop();
    publishSome("while away");
    EXPECT_FALSE(publisher.waitUntilDelivered(std::chrono::milliseconds(1)));
    broker.start();
    publishSome("after");
    ASSERT_TRUE(publisher.waitUntilDelivered(kPatience));

    const auto back = keptSession();
    for (const std::string& payload : published) {
        EXPECT_TRUE(back->waitForMessage(payload)) << payload;
    }
}

}  // namespace
}  // namespace quelto
