// The push inbox against a real process ending: a program receiving a burst through a real broker
// is killed at points along it (a table of them, each moved by a random few milliseconds), and a
// fresh start under the same identifier must store every message published, once, in the order
// sent. The broker keeps what it did not hear acknowledged and sends it again; what it heard was
// kept in the inbox before it heard it, and the fresh start takes what the inbox holds first.

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "PushTesting.h"
#include "certificate/LocalCertificate.h"
#include "push-broker/LocalPushBroker.h"
#include "push-broker/PushPublisher.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::FakeResponse;

constexpr std::int64_t kChildUser = 42;
constexpr int kMessages = 1000;
// Generous: a busy machine runs the program many times slower than an idle one.
constexpr auto kChildPatience = 120s;

struct KillPoint {
    const char* name;
    int storedBefore;  // messages the program has stored when it is killed
};

class PushInboxDurabilityTest : public testing::WorldTest {
protected:
    PushInboxDurabilityTest() {
        server.route("POST", "/setting/push/", FakeResponse::json(R"({"meta": {"code": 200}})"));
        server.route("GET", "/message/", FakeResponse::json(R"({"meta": {"code": 200}, "data": []})"));
    }

    ChildProcess start(const testing::TempDir& home, const std::string& identity, int expected) {
        return ChildProcess({QUELTO_PUSH_CHILD, home.path().string(), server.baseURL(), std::to_string(broker.port()),
                             broker.caFile().string(), identity, std::to_string(expected)});
    }

    // The value of the program's next line of that kind; none when it ended without one.
    static std::optional<std::string> lineOf(ChildProcess& child, const std::string& kind) {
        while (std::optional<std::string> line = child.readLine(kChildPatience)) {
            if (line->starts_with(kind + "\t")) {
                return line->substr(kind.size() + 1);
            }
        }
        return std::nullopt;
    }

    testing::TempDir folder;
    LocalCertificate certificate{folder.path()};
    LocalPushBroker broker{certificate, {"QueltoPushTest00000001", "PushSecretNotForTheLog"}};
    testing::FakeServer server;
};

TEST_F(PushInboxDurabilityTest, AKillAtAnyPointLosesNothingTheBrokerCountsDelivered) {
    const KillPoint points[] = {
        {"as the first is stored", 1},
        {"early in the burst", kMessages / 10},
        {"halfway", kMessages / 2},
        {"near its end", kMessages - kMessages / 10},
    };
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    std::cout << "kill jitter seed " << seed << "\n";
    PushPublisher publisher(broker);
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.name);
        testing::TempDir home;
        std::string identity;
        std::vector<std::string> sent;
        {
            ChildProcess receiver = start(home, "-", 0);
            const std::optional<std::string> registered = lineOf(receiver, "registered");
            ASSERT_TRUE(registered) << "the program did not register";
            identity = *registered;
            const std::string text(1024, 'x');
            for (int i = 0; i < kMessages; ++i) {
                sent.push_back("K" + std::to_string(10000 + i));
                nlohmann::json message =
                    testing::receivedJson(sent.back(), testing::wireTime(10, i / 60 % 60, i % 60), testing::kPeer, kChildUser);
                message["text"] = text;
                ASSERT_TRUE(publisher.publish(identity, testing::messagePayload(message).dump()));
            }
            for (std::optional<std::string> stored; (stored = lineOf(receiver, "stored")) && std::stoi(*stored) < point.storedBefore;) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));  // where the kill lands
            receiver.stop(SIGKILL);
        }
        ChildProcess restarted = start(home, identity, kMessages);
        const std::optional<std::string> ids = lineOf(restarted, "ids");
        ASSERT_TRUE(ids) << "the restart did not store them all";
        std::string expected;
        for (const std::string& id : sent) {
            expected += (expected.empty() ? "" : ",") + id;
        }
        EXPECT_EQ(*ids, expected);
        // Its output ends as it exits.
        while (restarted.readLine(kChildPatience)) {
        }
        EXPECT_EQ(restarted.stop(), 0);
    }
}

}  // namespace
}  // namespace quelto
