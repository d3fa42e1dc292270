// A message accepted for sending survives the app being killed while its POST is unanswered:
// the next start on the same home sends it once more and stores it as sent. The app that is
// killed is this test program run again, in a process of its own, as the disabled child below.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "ChatTesting.h"
#include "core/AppSettings.h"
#include "core/LRSKeyValueStore.h"
#include "core/NetWorkCore.h"
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/JsonText.h"
#include "foundation/RunLoop.h"
#include "services/Reachability.h"
#include "support/ChildProcess.h"
#include "support/RestTest.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::chatWith;
using testing::FakeResponse;
using testing::kMe;
using testing::kPeer;

constexpr const char* kChildHome = "QUELTO_CHAT_SEND_CHILD_HOME";
constexpr const char* kChildAPI = "QUELTO_CHAT_SEND_CHILD_API";

// The app that is killed: signs user 1 in on the given home against the given server, sends one
// text message, writes "accepted<TAB>msg_id" once sendMessage has returned, and waits.
TEST(DISABLED_MessageSendChild, SendsOneMessageAndWaitsToBeKilled) {
    const char* home = std::getenv(kChildHome);
    const char* api = std::getenv(kChildAPI);
    if (!home || !api) {
        GTEST_SKIP() << "run by MessageSendDurabilityTest";
    }
    AppContext context(std::make_shared<SystemClock>(), home);
    context.setLogSink([](std::string_view) {});
    AppSettings::sharedInstance().apiBaseURL = api;
    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    testing::signInWithDatabase(kMe);
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    const auto chat = chats.insertConversation(chatWith(QVConversation::kSingleChat, kMe, kPeer));
    const auto message = QVMessage::generateOutTextMessage("杀不死", kPeer, QVConversation::kSingleChat);
    chats.sendMessage(message, chat);
    std::cout << "accepted\t" << *message->msg_id << std::endl;
    context.mainRunLoop().runUntil([] { return false; }, std::chrono::minutes(1));
}

class MessageSendDurabilityTest : public testing::RestTest {
protected:
    std::size_t postsOf(const std::string& msgID) const {
        std::size_t posts = 0;
        for (const auto& request : server.requests()) {
            if (request.path == "/message/" && nlohmann::json::parse(request.body).value("msg_id", "") == msgID) {
                ++posts;
            }
        }
        return posts;
    }

    // The message's stored row in the only listed chat; null without one.
    nlohmann::json storedRow(const std::string& msgID) const {
        const auto listed = QVChatsManager::sharedInstance().getConversations();
        if (listed.size() != 1) {
            return nullptr;
        }
        const auto text = QVDBManager::sharedInstance().dbStore()->getStringById(
            msgID, *QVDBManager::getMessageDBName(*listed.front()));
        return text ? parseJsonText(*text) : nlohmann::json();
    }
};

TEST_F(MessageSendDurabilityTest, AMessageAcceptedBeforeAKillIsSentOnceAtTheNextStart) {
    FakeResponse held = FakeResponse::json(R"({"meta":{"code":200}})");
    held.held = true;
    server.route("POST", "/message/", held);
    std::string msgID;
    {
        testing::ChildProcess app({"/usr/bin/env", std::string(kChildHome) + "=" + world.homeRoot().string(),
                                   std::string(kChildAPI) + "=" + server.baseURL(),
                                   std::filesystem::read_symlink("/proc/self/exe").string(),
                                   "--gtest_also_run_disabled_tests",
                                   "--gtest_filter=DISABLED_MessageSendChild.*"});
        while (std::optional<std::string> line = app.readLine(30s)) {
            if (line->starts_with("accepted\t")) {
                msgID = line->substr(9);
                break;
            }
        }
        ASSERT_FALSE(msgID.empty()) << "the app accepted no message";
        ASSERT_TRUE(world.runUntil([&] { return postsOf(msgID) == 1; }, 30s)) << "its send never reached the server";
        app.stop(SIGKILL);
    }

    server.route("POST", "/message/",
                 FakeResponse::json(R"({"meta":{"code":200},"data":{"send_time":"2015-03-20T12:00:09Z"}})"));
    testing::signInWithDatabase(kMe);
    ASSERT_TRUE(world.runUntil([&] {
        const nlohmann::json row = storedRow(msgID);
        return row.is_object() && !row.contains("messageState");
    }));
    NetWorkCore::sharedInstance().getCallBackQueue().sync([] {});
    world.loop().pump();
    EXPECT_EQ(postsOf(msgID), 2u) << "sent once more, not twice";
    EXPECT_EQ(storedRow(msgID)["text"], "杀不死");
    EXPECT_EQ(storedRow(msgID)["send_time"], "2015-03-20T12:00:09Z");
}

}  // namespace
}  // namespace quelto
