// A sample service given a state folder goes on where the last one given it stopped: accounts,
// passwords, profiles, likes, comments, friends, groups, activities and uploads outlast a restart (on another
// port), and the messages waiting from the start, once read, do not come again.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/SampleServiceFixture.h"
#include "core/QVUtils.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "foundation/NSUUID.h"
#include "sample-service/SampleService.h"
#include "support/TempDir.h"

namespace quelto {
namespace {

using nlohmann::json;

class SampleServiceStateTest : public testing::SampleServiceTest {
protected:
    // A service on the state folder, as scripts/run starts one after another.
    std::unique_ptr<SampleService> start() {
        return std::make_unique<SampleService>(QUELTO_SAMPLE_DATA, certificate, nullptr, &publisher, 0, state.path());
    }

    testing::TempDir state;
    const std::string sample = std::string("Bearer ") + testing::kSampleToken;
    // Any bytes do: the service stores what was registered.
    const std::string kPicture = "\x89PNG sample picture";
};

TEST_F(SampleServiceStateTest, ARestartGoesOnWhereTheLastRunStopped) {
    std::string newcomer;
    long long newcomerID = 0;
    std::string picture;
    {
        const auto first = start();
        // The messages waiting from the start are read.
        EXPECT_FALSE(data(*first, "/message/?page_size=100", sample).empty());
        EXPECT_TRUE(data(*first, "/message/?page_size=100", sample).empty());
        const json made = ask(*first, HTTPMethod::POST, "/account/register/",
                              {{"account", "13900139002"}, {"password", QVUtils::stringMD5("newpass9")},
                               {"code", "123456"}, {"nickname", "阿明"}},
                              "")
                              .first.value("data", json());
        newcomer = "Bearer " + made.value("access_token", std::string());
        newcomerID = made.value("id", 0LL);
        EXPECT_EQ(ask(*first, HTTPMethod::PUT, "/account/user/profile/", {{"description", "爱读书"}}, newcomer).second, 200);
        EXPECT_EQ(ask(*first, HTTPMethod::POST, "/activity/7011/apply/", json::object(), newcomer).second, 200);
        const json asking{{"friend", testing::kSampleUser}, {"comment", "你好"}};
        EXPECT_EQ(ask(*first, HTTPMethod::POST, "/friend/", asking, newcomer).second, 200);
        // The request's event is read with the rest.
        EXPECT_FALSE(data(*first, "/message/?page_size=100", sample).empty());
        EXPECT_EQ(ask(*first, HTTPMethod::POST, "/account/user/reset_password/",
                      {{"account", kPhone}, {"code", "123456"}, {"password", QVUtils::stringMD5("another1")}}, "")
                      .second,
                  200);
        EXPECT_EQ(ask(*first, HTTPMethod::POST, "/publish/8112/like/", json::object(), sample).second, 200);
        EXPECT_EQ(ask(*first, HTTPMethod::POST, "/publish/8112/comment/", {{"text", "重启之后还在"}}, sample).second, 200);
        EXPECT_EQ(ask(*first, HTTPMethod::PATCH, "/friend/10002/", {{"disturb_mode", true}}, sample).second, 200);
        EXPECT_EQ(ask(*first, HTTPMethod::DELETE, "/friend/10004/", json(), sample).second, 200);
        EXPECT_EQ(ask(*first, HTTPMethod::PATCH, "/group/3001/", {{"description", "装备自备"}}, sample).second, 200);
        EXPECT_EQ(ask(*first, HTTPMethod::POST, "/group/3001/approve/", {{"user_id", 10006}}, sample).second, 200);
        EXPECT_EQ(ask(*first, HTTPMethod::POST, "/activity/7011/cancel/", {{"comment", "下雨"}}, sample).second, 200);
        EXPECT_EQ(ask(*first, HTTPMethod::POST, "/activity/7025/apply/check/", {{"comment", "我想去"}}, sample).second,
                  200);
        AppSettings::sharedInstance().apiBaseURL = first->baseURL();
        signIn("Bearer", newcomer.substr(7));
        const std::optional<std::string> url = upload("avatar.png", kPicture, "image/png");
        ASSERT_TRUE(url && url->starts_with(first->baseURL()));
        picture = url->substr(first->baseURL().size());
    }

    const auto second = start();
    EXPECT_TRUE(data(*second, "/message/?page_size=100", sample).empty());
    EXPECT_EQ(data(*second, "/account/user/profile/", newcomer).value("description", json()), "爱读书");
    AppSettings::sharedInstance().apiBaseURL = second->baseURL();
    EXPECT_FALSE(fromJsonText<QVToken>(logIn(kPhone, "another1"))->access_token.value_or("").empty());
    const json post = data(*second, "/publish/8112/", sample);
    EXPECT_EQ(post.value("has_me", false), true);
    const json comments = data(*second, "/publish/8112/comment/?page_size=50", sample);
    ASSERT_FALSE(comments.empty());
    EXPECT_EQ(comments[0].value("text", json()), "重启之后还在");
    EXPECT_EQ(post.value("comment_count", 0), static_cast<int>(comments.size()));
    const json friends = data(*second, "/friend/?status=0&page_size=100", sample);
    ASSERT_FALSE(friends.empty());
    EXPECT_EQ(friends[0].value("disturb_mode", json()), true);
    for (const json& record : friends) {
        EXPECT_NE(record["friend"].value("id", 0), 10004) << "an ended friendship came back";
    }
    const json group = data(*second, "/group/3001/", sample);
    EXPECT_EQ(group.value("description", json()), "装备自备");
    const json members = data(*second, "/group/3001/member?page_size=100000", sample);
    EXPECT_TRUE(std::any_of(members.begin(), members.end(),
                            [](const json& member) { return member["member"].value("id", 0) == 10006; }))
        << "the approved member went";
    EXPECT_EQ(data(*second, "/publish/7011/", sample).value("status", 0), 3);
    // The newcomer's enrolment and request, each the newcomer's own.
    EXPECT_EQ(data(*second, "/publish/7011/", newcomer).value("joined", false), true);
    const auto names = [&](const json& items, const char* key) {
        return std::any_of(items.begin(), items.end(), [&](const json& item) {
            return item.value(key, json::object()).value("id", 0LL) == newcomerID;
        });
    };
    EXPECT_TRUE(names(data(*second, "/activity/7011/member/?page_size=50", sample), "member"));
    EXPECT_TRUE(names(data(*second, "/friend/?status=1", sample), "friend"));
    EXPECT_EQ(data(*second, "/publish/7025/", sample).value("apply_status", 0), 2);
    EXPECT_EQ(ask(*second, HTTPMethod::POST, "/activity/7025/apply/check/", {{"comment", "我想去"}}, sample)
                  .first["meta"]
                  .value("code", 0),
              1000004);
    // The file uploaded then is served now, on this run's origin.
    EXPECT_EQ(download(second->baseURL() + picture), kPicture);
}

// A message between two accounts that its receiver has not fetched outlasts a restart, and the
// data set's times stay where the first run put them, however much later the next run starts.
TEST_F(SampleServiceStateTest, AnUnreadMessageAndTheDataSetsTimesOutlastARestart) {
    const auto timesOf = [&](const SampleService& at) {
        json times = json::object();
        for (const json& activity : data(at, "/publish/?type=4&page_size=100", sample)) {
            times[activity.value("title", std::string())] = {activity.value("create_time", json()),
                                                             activity.value("start_time", json())};
        }
        return times;
    };
    const json message{{"msg_id", NSUUID().UUIDString()}, {"type", "0"}, {"content_type", "0"},
                       {"receiver_id", testing::kSampleUser}, {"text", "明天见"}};
    json before;
    std::chrono::system_clock::time_point firstStarted;
    {
        const auto first = start();
        firstStarted = std::chrono::system_clock::now();
        const json made = ask(*first, HTTPMethod::POST, "/account/register/",
                              {{"account", "13900139002"}, {"password", QVUtils::stringMD5("newpass9")},
                               {"code", "123456"}, {"nickname", "阿明"}},
                              "")
                              .first.value("data", json());
        EXPECT_EQ(ask(*first, HTTPMethod::POST, "/message/", message,
                      "Bearer " + made.value("access_token", std::string()))
                      .second,
                  200);
        before = timesOf(*first);
        ASSERT_TRUE(before.contains("摄影入门分享会")) << before.dump();
    }
    // The next run starts in a later second than the first one.
    const auto second = std::chrono::floor<std::chrono::seconds>(firstStarted) + std::chrono::seconds(1);
    ASSERT_TRUE(world.runUntil([&] { return std::chrono::system_clock::now() >= second; }));
    const auto next = start();
    EXPECT_EQ(timesOf(*next), before);
    const json waiting = data(*next, "/message/?page_size=100", sample);
    EXPECT_TRUE(std::any_of(waiting.begin(), waiting.end(), [&](const json& kept) {
        return kept.value("msg_id", json()) == message["msg_id"] && kept.value("text", json()) == "明天见";
    })) << waiting.dump();
}

// A quiet window changed in the app outlasts a restart. An older run kept the settings whether
// changed or not, the data set's window in UTC among them: its switches are taken, and the
// window is the data set's, where this machine runs.
TEST_F(SampleServiceStateTest, AChangedQuietWindowOutlastsARestartWhileAnOlderRunsKeptWindowIsTheDataSets) {
    const json olderRun{{"version", 1},
                        {"settings",
                         {{"setting",
                           {{"id", "10001"}, {"out_app", false}, {"disturb_mode", true},
                            {"no_alert_start", "T15:00:00"}, {"no_alert_end", "T00:00:00"}}},
                          {"feedback", json::array()}}}};
    ASSERT_TRUE(FileManager::writeAtomically(state.path() / "state.json", olderRun.dump()));
    {
        const auto first = start();
        const json setting = data(*first, "/setting/", sample);
        EXPECT_EQ(setting.value("no_alert_start", json()), "T23:00:00") << "the tests' zone is UTC";
        EXPECT_EQ(setting.value("no_alert_end", json()), "T08:00:00");
        EXPECT_EQ(setting.value("disturb_mode", json()), true);
        EXPECT_EQ(setting.value("out_app", json()), false);
        const json window{{"no_alert_start", "6:30"}, {"no_alert_end", "7:0"}};
        EXPECT_EQ(ask(*first, HTTPMethod::PUT, "/setting/", window, sample).second, 200);
    }
    const auto second = start();
    const json setting = data(*second, "/setting/", sample);
    EXPECT_EQ(setting.value("no_alert_start", json()), "T06:30:00");
    EXPECT_EQ(setting.value("no_alert_end", json()), "T07:00:00");
    EXPECT_EQ(setting.value("disturb_mode", json()), true);
}

// A state folder that holds something else is left aside: the service starts from its data set.
TEST_F(SampleServiceStateTest, AStateThatCannotBeReadIsLeftAside) {
    ASSERT_TRUE(FileManager::writeAtomically(state.path() / "state.json", "{\"version\": 99}"));
    const auto service = start();
    EXPECT_FALSE(data(*service, "/message/?page_size=100", sample).empty());
}

}  // namespace
}  // namespace quelto
