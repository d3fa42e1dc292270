// The sample service's chat on its own: a user's queue keeps every message until a drain fetches
// it, and a sign-in ends the push clients of the user's other sign-ins. (Its own translation unit:
// the HTTP library's resolver header defines names the other tests use.)

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleChat.h"
#include "sample-service/SamplePosts.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

// Only a runaway sender meets a queue's bound, and then the service's log says that the oldest go.
class SampleChatQueueTest : public testing::WorldTest {};

TEST_F(SampleChatQueueTest, EveryMessageNotFetchedIsKeptAndTheRunawayBoundIsLogged) {
    const std::filesystem::path dataFile = QUELTO_SAMPLE_DATA;
    const nlohmann::json data = parseJsonText(FileManager::readFile(dataFile).value_or(""));
    const auto now = std::chrono::system_clock::now();
    const SamplePosts posts(dataFile.parent_path() / "sample-posts.json", now);
    SampleChat chat(dataFile.parent_path() / "sample-chat.json", data["profile"], data["friends"], posts,
                    [](const std::string&, const std::string&) { return false; }, now);
    constexpr long long kUser = 10003;
    const auto queued = [&] { return chat.saved()["queues"].value(std::to_string(kUser), nlohmann::json::array()); };

    std::ostringstream log;
    std::streambuf* const standardError = std::cerr.rdbuf(log.rdbuf());
    const auto deliverUpTo = [&](std::size_t count) {
        for (std::size_t i = queued().size(); i < count; ++i) {
            chat.deliver(kUser, {{"msg_id", "M" + std::to_string(i)}});
        }
        return queued();
    };
    // A burst of replies such as a phone left offline meets.
    const nlohmann::json burst = deliverUpTo(1500);
    const nlohmann::json all = deliverUpTo(SampleChat::kMaxQueuedMessages);
    const std::string beforeTheBound = log.str();
    chat.deliver(kUser, {{"msg_id", "past the bound"}});
    chat.deliver(kUser, {{"msg_id", "and one more"}});
    std::cerr.rdbuf(standardError);

    EXPECT_EQ(burst.size(), 1500u);
    ASSERT_EQ(all.size(), SampleChat::kMaxQueuedMessages);
    EXPECT_EQ(all.front()["msg_id"], "M0");
    EXPECT_EQ(beforeTheBound, "");
    const nlohmann::json bounded = queued();
    ASSERT_EQ(bounded.size(), SampleChat::kMaxQueuedMessages);
    EXPECT_EQ(bounded.front()["msg_id"], "M2");
    EXPECT_EQ(bounded.back()["msg_id"], "and one more");
    EXPECT_NE(log.str().find("user 10003 has 10000 messages not fetched"), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find("user 10003", log.str().find("user 10003") + 1), std::string::npos) << "said once";
}

// A sign-in of a user ends the user's other sign-ins: the push clients they registered are sent the
// event 401 and pushed nothing more; one that registers with an ended sign-in (its request was on
// its way as the new sign-in came) is told the same and refused. The new sign-in's client gets
// the user's messages, and the event waits in nobody's queue.
TEST_F(SampleChatQueueTest, ASignInEndsThePushClientsOfTheOtherSignIns) {
    const std::filesystem::path dataFile = QUELTO_SAMPLE_DATA;
    const nlohmann::json data = parseJsonText(FileManager::readFile(dataFile).value_or(""));
    const auto now = std::chrono::system_clock::now();
    const SamplePosts posts(dataFile.parent_path() / "sample-posts.json", now);
    std::mutex mutex;
    std::map<std::string, std::vector<nlohmann::json>> pushed;
    SampleChat chat(dataFile.parent_path() / "sample-chat.json", data["profile"], data["friends"], posts,
                    [&](const std::string& client, const std::string& payload) {
                        std::lock_guard lock(mutex);
                        pushed[client].push_back(parseJsonText(payload));
                        return true;
                    },
                    now);
    static constexpr long long kUser = 10003;
    // Every request is the user's; the chat tells the sign-ins apart by their token.
    httplib::Server server;
    chat.route(server, [](sample::UserHandler handler) {
        return [handler](const httplib::Request& request, httplib::Response& response) {
            handler(nlohmann::json{{"id", kUser}}, request, response);
        };
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    httplib::Client client("127.0.0.1", port);
    const auto registered = [&](const std::string& clientID, const std::string& signIn) {
        const httplib::Result answer = client.Post("/setting/push/", {{"Authorization", signIn}},
                                                   jsonText(nlohmann::json{{"client_id", clientID}}), "application/json");
        return answer ? answer->status : 0;
    };
    const int earlier = registered("phone-a", "Bearer a");
    chat.signedInAgain(kUser, "Bearer b");
    const int latest = registered("phone-b", "Bearer b");
    const int late = registered("phone-a-again", "Bearer a");
    chat.deliver(kUser, {{"msg_id", "M1"}});
    server.stop();
    serving.join();

    EXPECT_EQ(earlier, 200);
    EXPECT_EQ(latest, 200);
    EXPECT_EQ(late, 401);
    const auto actionOf = [](const nlohmann::json& payload) {
        const nlohmann::json carried = parseJsonText(payload["data"].value("text", std::string()));
        return carried.is_object() ? carried.value("action", 0) : 0;
    };
    std::lock_guard lock(mutex);
    for (const char* ended : {"phone-a", "phone-a-again"}) {
        SCOPED_TRACE(ended);
        ASSERT_EQ(pushed[ended].size(), 1u);
        EXPECT_EQ(pushed[ended][0]["data"].value("content_type", 0), 4);
        EXPECT_EQ(actionOf(pushed[ended][0]), SampleChat::kSignedInElsewhereEvent);
    }
    ASSERT_EQ(pushed["phone-b"].size(), 1u);
    EXPECT_EQ(pushed["phone-b"][0]["data"].value("msg_id", std::string()), "M1");
    const nlohmann::json queued = chat.saved()["queues"].value(std::to_string(kUser), nlohmann::json::array());
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].value("msg_id", std::string()), "M1");
}

}  // namespace
}  // namespace quelto
