// The sample service's chat queues on their own: a user's queue keeps every message until a
// drain fetches it. (Its own translation unit: the HTTP library's resolver header defines names
// the other tests use.)

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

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

}  // namespace
}  // namespace quelto
