// A sample service given a state folder goes on where the last one given it stopped: accounts,
// passwords, profiles, the posts they made, likes, comments, friends, groups, activities,
// check-in rounds, alerts, application threads, notices and uploads outlast a restart (on
// another port), and the
// messages waiting from the start, once read, and the data set's notices, once arrived, do not
// come again.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/SampleNoticesData.h"
#include "app/SampleServiceFixture.h"
#include "core/QVUtils.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "foundation/NSUUID.h"
#include "sample-service/SampleService.h"
#include "sample-service/SampleStateFile.h"
#include "support/TempDir.h"

namespace quelto {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class SampleServiceStateTest : public testing::SampleServiceTest {
protected:
    // A service on the state folder, as scripts/run starts one after another; by default on the
    // data set from which nothing arrives on its own, however long a run takes.
    std::unique_ptr<SampleService> start(const std::optional<std::filesystem::path>& dataFile = std::nullopt) {
        return std::make_unique<SampleService>(dataFile.value_or(stillData->dataFile()), certificate, nullptr,
                                               &publisher, 0, state.path());
    }

    // What a restart keeps of an answer: all but its times and the posts it carries (whose
    // times are those of the start): an alert's activity by its id, a notice's post not at all
    // (its item names it), its addresses on no particular origin.
    // With `withTimes`, the times and posts stay: those of posts that keep them.
    static json kept(const json& value, const std::string& origin, bool withTimes = false) {
        if (value.is_object()) {
            json shaped = json::object();
            for (const auto& [key, inner] : value.items()) {
                if (!withTimes && (key == "create_time" || key == "update_time" || key == "object")) {
                    continue;
                }
                const bool post = !withTimes && key == "activity" && inner.is_object();
                shaped[key] = post ? inner.value("id", json()) : kept(inner, origin, withTimes);
            }
            return shaped;
        }
        if (value.is_array()) {
            json shaped = json::array();
            for (const json& inner : value) {
                shaped.push_back(kept(inner, origin, withTimes));
            }
            return shaped;
        }
        if (value.is_string() && value.get<std::string>().starts_with(origin)) {
            return "{origin}" + value.get<std::string>().substr(origin.size());
        }
        return value;
    }

    // The state folder as a kill -9 at this moment would leave it.
    std::unique_ptr<testing::TempDir> asKilled() const {
        auto copy = std::make_unique<testing::TempDir>();
        std::filesystem::copy(state.path(), copy->path(), std::filesystem::copy_options::recursive);
        return copy;
    }

    // What a start takes up from `folder`, its addresses on one origin; a list or object left
    // empty (a queue read to its end, a post's new comments all deleted) is as good as none.
    static json takenUp(const std::filesystem::path& folder) {
        SampleStateFile file(folder, "https://127.0.0.1:1");
        return withoutEmpty(file.load());
    }

    static json withoutEmpty(const json& value) {
        if (value.is_array()) {
            json kept = json::array();
            for (const json& item : value) {
                kept.push_back(withoutEmpty(item));
            }
            return kept;
        }
        if (!value.is_object()) {
            return value;
        }
        json kept = json::object();
        for (const auto& [key, inner] : value.items()) {
            json shaped = withoutEmpty(inner);
            if (!shaped.is_structured() || !shaped.empty()) {
                kept[key] = std::move(shaped);
            }
        }
        return kept;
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
        const Account made = signUp(*first, "13900139002");
        newcomer = made.token;
        newcomerID = made.id;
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
    // The reset password signs in; that sign-in is asked with from here on, as it ends the others.
    const std::shared_ptr<QVToken> token = fromJsonText<QVToken>(logIn(kPhone, "another1"));
    ASSERT_TRUE(token && token->hasCredentials());
    const std::string signedIn = *token->token_type + " " + *token->access_token;
    const json post = data(*second, "/publish/8112/", signedIn);
    EXPECT_EQ(post.value("has_me", false), true);
    const json comments = data(*second, "/publish/8112/comment/?page_size=50", signedIn);
    ASSERT_FALSE(comments.empty());
    EXPECT_EQ(comments[0].value("text", json()), "重启之后还在");
    EXPECT_EQ(post.value("comment_count", 0), static_cast<int>(comments.size()));
    const json friends = data(*second, "/friend/?status=0&page_size=100", signedIn);
    ASSERT_FALSE(friends.empty());
    EXPECT_EQ(friends[0].value("disturb_mode", json()), true);
    for (const json& record : friends) {
        EXPECT_NE(record["friend"].value("id", 0), 10004) << "an ended friendship came back";
    }
    const json group = data(*second, "/group/3001/", signedIn);
    EXPECT_EQ(group.value("description", json()), "装备自备");
    const json members = data(*second, "/group/3001/member?page_size=100000", signedIn);
    EXPECT_TRUE(std::any_of(members.begin(), members.end(),
                            [](const json& member) { return member["member"].value("id", 0) == 10006; }))
        << "the approved member went";
    EXPECT_EQ(data(*second, "/publish/7011/", signedIn).value("status", 0), 3);
    // The newcomer's enrolment and request, each the newcomer's own.
    EXPECT_EQ(data(*second, "/publish/7011/", newcomer).value("joined", false), true);
    const auto names = [&](const json& items, const char* key) {
        return std::any_of(items.begin(), items.end(), [&](const json& item) {
            return item.value(key, json::object()).value("id", 0LL) == newcomerID;
        });
    };
    EXPECT_TRUE(names(data(*second, "/activity/7011/member/?page_size=50", signedIn), "member"));
    EXPECT_TRUE(names(data(*second, "/friend/?status=1", signedIn), "friend"));
    EXPECT_EQ(data(*second, "/publish/7025/", signedIn).value("apply_status", 0), 2);
    EXPECT_EQ(ask(*second, HTTPMethod::POST, "/activity/7025/apply/check/", {{"comment", "我想去"}}, signedIn)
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

// A quiet window changed in the app outlasts a restart, for the account that changed it alone.
// An older run kept the settings whether changed or not, the data set's window in UTC among
// them: its switches are taken, and the window is the data set's, where this machine runs.
TEST_F(SampleServiceStateTest, AChangedQuietWindowOutlastsARestartWhileAnOlderRunsKeptWindowIsTheDataSets) {
    const json olderRun{{"version", 1},
                        {"settings",
                         {{"setting",
                           {{"id", "10001"}, {"out_app", false}, {"disturb_mode", true},
                            {"no_alert_start", "T15:00:00"}, {"no_alert_end", "T00:00:00"}}},
                          {"feedback", json::array()}}}};
    ASSERT_TRUE(FileManager::writeAtomically(state.path() / "state.json", olderRun.dump()));
    std::string newcomer;
    {
        const auto first = start();
        const json setting = data(*first, "/setting/", sample);
        EXPECT_EQ(setting.value("no_alert_start", json()), "T23:00:00") << "the tests' zone is UTC";
        EXPECT_EQ(setting.value("no_alert_end", json()), "T08:00:00");
        EXPECT_EQ(setting.value("disturb_mode", json()), true);
        EXPECT_EQ(setting.value("out_app", json()), false);
        const json window{{"no_alert_start", "6:30"}, {"no_alert_end", "7:0"}};
        EXPECT_EQ(ask(*first, HTTPMethod::PUT, "/setting/", window, sample).second, 200);
        newcomer = signUp(*first, "13900139009").token;
        const json own = data(*first, "/setting/", newcomer);
        EXPECT_EQ(own.value("no_alert_start", json()), "T23:00:00") << "a new account has the data set's";
        EXPECT_EQ(ask(*first, HTTPMethod::PUT, "/setting/", {{"no_alert_start", "21:0"}, {"disturb_mode", false}},
                      newcomer)
                      .second,
                  200);
        EXPECT_EQ(data(*first, "/setting/", sample).value("no_alert_start", json()), "T06:30:00");
    }
    const auto second = start();
    const json setting = data(*second, "/setting/", sample);
    EXPECT_EQ(setting.value("no_alert_start", json()), "T06:30:00");
    EXPECT_EQ(setting.value("no_alert_end", json()), "T07:00:00");
    EXPECT_EQ(setting.value("disturb_mode", json()), true);
    const json newcomers = data(*second, "/setting/", newcomer);
    EXPECT_EQ(newcomers.value("no_alert_start", json()), "T21:00:00");
    EXPECT_EQ(newcomers.value("no_alert_end", json()), "T08:00:00");
    EXPECT_EQ(newcomers.value("disturb_mode", json()), false);
}

// The rounds opened and checked into, the alerts they and the invitations and departures made,
// an application's thread and every account's notices answer after a restart as before it.
TEST_F(SampleServiceStateTest, RoundsAlertsThreadsAndNoticesAnswerAfterARestartAsBefore) {
    std::vector<std::pair<std::string, std::string>> asked;
    std::vector<json> before;
    {
        const auto first = start();
        const auto [newcomerID, newcomer] = signUp(*first, "13900139003");
        const auto act = [&](const std::string& token, HTTPMethod method, const std::string& path, const json& body) {
            const auto answer = ask(*first, method, path, body, token);
            EXPECT_EQ(answer.first["meta"].value("code", 0), 200) << path;
            return answer.first.value("data", json());
        };
        act(newcomer, HTTPMethod::POST, "/activity/7026/apply/", json::object());
        const json round = act(sample, HTTPMethod::POST, "/activity/7026/sign/", {{"code", "4321"}, {"reason", "集合"}});
        const std::string record = "/activity/sign/" + std::to_string(round.value("id", 0LL)) + "/record/";
        act(newcomer, HTTPMethod::POST, record, {{"code", "4321"}});
        act(sample, HTTPMethod::POST, "/activity/sign/3000002402/record/", {{"code", "2468"}});
        const json application =
            act(newcomer, HTTPMethod::POST, "/activity/3000000701/apply/check/", {{"comment", "想来学习"}});
        const std::string thread = "/activity/check/" + std::to_string(application.value("id", 0LL)) + "/reply/";
        act(sample, HTTPMethod::POST, thread, {{"comment", "欢迎"}});
        act(sample, HTTPMethod::POST, "/activity/7011/member/", {{"user_ids", {newcomerID}}});
        act(newcomer, HTTPMethod::POST, "/activity/7011/apply/", json::object());
        act(newcomer, HTTPMethod::POST, "/activity/7011/quit/", {{"comment", "临时加班"}});
        const json blog = act(newcomer, HTTPMethod::POST, "/publish/", {{"type", "2"}, {"text_content", "第一次来"}});
        act(sample, HTTPMethod::POST, "/publish/" + std::to_string(blog.value("id", 0LL)) + "/comment/",
            {{"text", "欢迎"}});
        act(newcomer, HTTPMethod::POST, "/publish/8202/like/", json::object());
        act(newcomer, HTTPMethod::POST, "/publish/8202/comment/", {{"text", "投了"}});

        for (const std::string& token : {sample, newcomer}) {
            for (const std::string& path :
                 {std::string("/activity/7026/sign/?page_size=50"), std::string("/activity/7024/sign/?page_size=50"),
                  record + "?page_size=50", std::string("/activity/sign/3000002402/record/?page_size=50"),
                  thread + "?page_size=10000", std::string("/activity/alert/?page_size=50"),
                  std::string("/publish/like/?page_size=100"), std::string("/publish/comment/?page_size=100")}) {
                asked.emplace_back(token, path);
                before.push_back(kept(data(*first, path, token), first->baseURL()));
            }
        }
        // What this run made is among what is compared.
        const json newcomerAlerts = data(*first, "/activity/alert/?page_size=50", newcomer);
        EXPECT_EQ(newcomerAlerts.size(), 3u) << "the round, the invitation and the application";
        EXPECT_EQ(data(*first, thread, sample).size(), 2u);
    }

    const auto second = start();
    for (std::size_t index = 0; index < asked.size(); ++index) {
        const auto& [token, path] = asked[index];
        SCOPED_TRACE(path);
        EXPECT_EQ(kept(data(*second, path, token), second->baseURL()), before[index]);
    }
}

// The posts accounts make outlast a restart whole: in the lists where they stood, each by id, with
// their counts, every account's marks, their pictures, times, comments, members, rounds and
// notices, and no later post takes the id of one made before, even a deleted one. A state kept
// before made posts were kept still loads.
TEST_F(SampleServiceStateTest, PostsTheAccountsMadeOutlastARestart) {
    std::string other;
    std::string picture;
    std::vector<std::string> postPaths;
    std::vector<std::string> otherPaths;
    std::vector<json> before;
    long long lastID = 0;
    {
        const auto first = start();
        other = signUp(*first, "13900139005").token;
        const auto act = [&](const std::string& token, const std::string& path, const json& body) {
            const auto answer = ask(*first, HTTPMethod::POST, path, body, token);
            EXPECT_EQ(answer.first["meta"].value("code", 0), 200) << path;
            return answer.first.value("data", json());
        };
        AppSettings::sharedInstance().apiBaseURL = first->baseURL();
        signIn("Bearer", other.substr(7));
        const std::optional<std::string> url = upload("sunrise.png", kPicture, "image/png");
        ASSERT_TRUE(url && url->starts_with(first->baseURL()));
        picture = url->substr(first->baseURL().size());
        const std::string blog = std::to_string(
            act(other, "/publish/", {{"type", "2"}, {"text_content", "山顶的日出"},
                                     {"media_files", {{{"url", *url}, {"type", "0"}}}}})
                .value("id", 0LL));
        const std::string activity = std::to_string(
            act(other, "/activity/", {{"title", "周末爬山"}, {"address", "香山公园"}, {"text_content", "一起去"},
                                      {"start_time", "2030-03-20T10:47:00Z"}, {"end_time", "2030-03-21T10:47:00Z"}})
                .value("id", 0LL));
        const json vote = act(other, "/vote/", {{"title", "周末去哪"}, {"end_time", "2030-03-27T10:47:00Z"},
                                                {"vote_type", 0}, {"options", {{{"name", "爬山"}}, {{"name", "看电影"}}}}});
        const std::string voteID = std::to_string(vote.value("id", 0LL));
        act(sample, "/publish/" + blog + "/like/", json::object());
        act(sample, "/vote/" + voteID + "/vote/", {{"options", {vote["options"][0].value("id", 0LL)}}});
        act(sample, "/activity/" + activity + "/apply/", json::object());
        act(sample, "/publish/" + blog + "/comment/", {{"text", "真美"}});
        act(sample, "/publish/", {{"type", "2"}, {"text_content", "报名了"}, {"parent_id", activity}});
        act(other, "/activity/" + activity + "/sign/", {{"code", "1357"}, {"reason", "集合"}});
        // The last one made, gone before the restart: its id is not made again.
        lastID = act(other, "/publish/", {{"type", "2"}, {"text_content", "发错了"}}).value("id", 0LL);
        EXPECT_EQ(ask(*first, HTTPMethod::DELETE, "/publish/" + std::to_string(lastID) + "/", json(), other).second,
                  200);

        const json made = data(*first, "/publish/" + blog + "/", sample);
        EXPECT_EQ(made.value("like_count", 0), 1);
        EXPECT_EQ(made.value("comment_count", 0), 1);
        EXPECT_EQ(made.value("has_me", false), true);
        postPaths = {"/publish/?type=2&page_size=8",
                     "/publish/?type=3&page_size=8",
                     "/publish/?type=4&page_size=8",
                     "/activity/user/?page_size=8",
                     "/vote/user/?page_size=8",
                     "/activity/" + activity + "/related/?page_size=8",
                     "/publish/" + blog + "/",
                     "/publish/" + activity + "/",
                     "/publish/" + voteID + "/"};
        otherPaths = {"/publish/" + blog + "/comment/?page_size=50", "/activity/" + activity + "/member/?page_size=50",
                      "/activity/" + activity + "/sign/?page_size=50", "/activity/alert/?page_size=50",
                      "/publish/like/?page_size=100", "/publish/comment/?page_size=100"};
        for (const std::string& token : {sample, other}) {
            for (const std::string& path : postPaths) {
                before.push_back(kept(data(*first, path, token), first->baseURL(), true));
            }
            for (const std::string& path : otherPaths) {
                before.push_back(kept(data(*first, path, token), first->baseURL()));
            }
        }
    }

    {
        const auto second = start();
        std::size_t index = 0;
        for (const std::string& token : {sample, other}) {
            for (const std::string& path : postPaths) {
                SCOPED_TRACE(path);
                EXPECT_EQ(kept(data(*second, path, token), second->baseURL(), true), before[index++]);
            }
            for (const std::string& path : otherPaths) {
                SCOPED_TRACE(path);
                EXPECT_EQ(kept(data(*second, path, token), second->baseURL()), before[index++]);
            }
        }
        EXPECT_EQ(download(second->baseURL() + picture), kPicture);
        const json next = ask(*second, HTTPMethod::POST, "/publish/", {{"type", "2"}, {"text_content", "又来了"}}, other)
                              .first.value("data", json());
        EXPECT_EQ(next.value("id", 0LL), lastID + 1);
    }

    // A state kept before made posts were kept: the data set's posts answer, no made one.
    const auto path = state.path() / "state.json";
    json older = parseJsonText(FileManager::readFile(path).value_or(""));
    ASSERT_TRUE(older.is_object() && older["posts"].contains("created"));
    older["posts"].erase("created");
    older["posts"].erase("next_id");
    ASSERT_TRUE(FileManager::writeAtomically(path, jsonText(older)));
    const auto third = start();
    EXPECT_EQ(data(*third, "/publish/8112/", sample).value("id", 0LL), 8112);
    EXPECT_EQ(ask(*third, HTTPMethod::GET, postPaths[6], json(), sample).second, 404);
}

// The data set's notices arrive once each, and a restart brings none of them again.
TEST_F(SampleServiceStateTest, TheDataSetsNoticesArriveOnceEachNotAgainAfterARestart) {
    const testing::SampleNoticesData quick(0ms, 1ms);
    // The data set's 10 likes and 9 comments, and the 6 that arrive.
    constexpr std::size_t kAll = 25;
    const auto notices = [&](const SampleService& at) {
        return data(at, "/publish/like/?page_size=100", sample).size() +
               data(at, "/publish/comment/?page_size=100", sample).size();
    };
    {
        const auto first = start(quick.dataFile());
        EXPECT_TRUE(world.runUntil([&] { return notices(*first) >= kAll; }, std::chrono::minutes(1)));
        EXPECT_EQ(notices(*first), kAll);
    }
    const auto second = start(quick.dataFile());
    EXPECT_EQ(notices(*second), kAll);
    EXPECT_EQ(notices(*second), kAll);
}

// Every change a request makes is journaled before it is answered: killed right after any
// answer, a run leaves what it would write whole had it stopped then. Each area's changes:
// accounts and passwords, profiles and links, posts made, liked, voted, pinned, shared and
// deleted, comments added and deleted, enrolments, applications and their threads, invitations,
// rounds, friends, groups, settings, follows, uploads and the chat queues.
TEST_F(SampleServiceStateTest, EveryChangeIsJournaledAsItIsMade) {
    std::unique_ptr<SampleService> service = start();
    // What a kill leaves now against what the service writes whole as it stops; then it starts
    // again from that.
    // Each stop comes at once.
    closesConnections = true;
    const auto compare = [&](const std::string& after) {
        const auto killed = asKilled();
        service.reset();
        const json journaled = takenUp(killed->path());
        const json whole = takenUp(state.path());
        EXPECT_TRUE(journaled == whole) << after << ": " << json::diff(journaled, whole).dump();
        service = start();
    };
    const auto [newcomerID, newcomer] = signUp(*service, "13900139008");
    compare("the sign-up");
    {
        const auto act = [&](const std::string& token, HTTPMethod method, const std::string& path, const json& body) {
            const auto answer = ask(*service, method, path, body, token);
            EXPECT_EQ(answer.second, 200) << path;
            EXPECT_EQ(answer.first.value("meta", json::object()).value("code", 0), 200) << path << answer.first.dump();
            compare(path);
            return answer.first.value("data", json());
        };
        const auto idOf = [](const json& made) { return std::to_string(made.value("id", 0LL)); };
        const std::string password = QVUtils::stringMD5("newpass9");
        act(newcomer, HTTPMethod::PUT, "/account/user/profile/", {{"description", "爱爬山"}});
        act(newcomer, HTTPMethod::POST, "/account/user/change_password/",
            {{"old_password", password}, {"new_password", QVUtils::stringMD5("another9")}});
        act(newcomer, HTTPMethod::POST, "/account/thirdparty/bind/", {{"type", "0"}, {"open_id", "wx-9"}});
        act("", HTTPMethod::POST, "/account/user/reset_password/",
            {{"account", testing::kPhone}, {"code", "123456"}, {"password", QVUtils::stringMD5("another1")}});

        const std::string blog = idOf(act(sample, HTTPMethod::POST, "/publish/", {{"type", "2"}, {"text_content", "新的"}}));
        act(newcomer, HTTPMethod::POST, "/publish/" + blog + "/like/", json::object());
        act(newcomer, HTTPMethod::POST, "/publish/8112/like/", json::object());
        act(sample, HTTPMethod::DELETE, "/publish/8112/like/", json());
        const json vote = act(newcomer, HTTPMethod::POST, "/vote/",
                              {{"title", "去哪"}, {"end_time", "2030-03-27T10:47:00Z"}, {"vote_type", 0},
                               {"options", {{{"name", "山"}}, {{"name", "海"}}}}});
        act(sample, HTTPMethod::POST, "/vote/" + idOf(vote) + "/vote/", {{"options", {vote["options"][0]["id"]}}});
        const std::string activity = idOf(act(newcomer, HTTPMethod::POST, "/activity/",
                                              {{"title", "夜跑"}, {"address", "奥森"},
                                               {"start_time", "2030-03-20T10:47:00Z"},
                                               {"end_time", "2030-03-21T10:47:00Z"}}));
        act(sample, HTTPMethod::POST, "/activity/" + activity + "/apply/", json::object());
        act(sample, HTTPMethod::POST, "/activity/" + activity + "/quit/", {{"comment", "有事"}});
        act(newcomer, HTTPMethod::POST, "/publish/", {{"type", "5"}, {"text_content", "集合"}, {"parent_id", activity}});
        act(sample, HTTPMethod::POST, "/publish/top/", {{"publish_id", 8302}, {"type", "1"}});
        act(sample, HTTPMethod::GET, "/publish/" + blog + "/shareurl/", json());
        act(sample, HTTPMethod::DELETE, "/publish/8114/", json());
        const std::string gone = idOf(act(sample, HTTPMethod::POST, "/publish/", {{"type", "2"}, {"text_content", "错"}}));
        act(sample, HTTPMethod::DELETE, "/publish/" + gone + "/", json());

        const std::string comment = idOf(act(newcomer, HTTPMethod::POST, "/publish/8112/comment/", {{"text", "好"}}));
        act(newcomer, HTTPMethod::POST, "/publish/8112/comment/", {{"text", "再说一句"}});
        act(newcomer, HTTPMethod::DELETE, "/publish/8112/comment/" + comment + "/", json());
        act(sample, HTTPMethod::DELETE, "/publish/8101/comment/51002/", json());

        act(newcomer, HTTPMethod::POST, "/activity/7026/apply/", json::object());
        const std::string round =
            idOf(act(sample, HTTPMethod::POST, "/activity/7026/sign/", {{"code", "4321"}, {"reason", "集合"}}));
        act(newcomer, HTTPMethod::POST, "/activity/sign/" + round + "/record/", {{"code", "4321"}});
        act(sample, HTTPMethod::PUT, "/activity/sign/" + round + "/", {{"status", false}});
        const std::string application =
            idOf(act(newcomer, HTTPMethod::POST, "/activity/3000000701/apply/check/", {{"comment", "想来"}}));
        act(sample, HTTPMethod::POST, "/activity/check/" + application + "/reply/", {{"comment", "欢迎"}});
        act(sample, HTTPMethod::PUT, "/activity/alert/" + application + "/", json::object());
        act(sample, HTTPMethod::POST, "/activity/7011/member/", {{"user_ids", {newcomerID}}});
        act(sample, HTTPMethod::POST, "/activity/7011/cancel/", {{"comment", "下雨"}});

        act(newcomer, HTTPMethod::POST, "/friend/", {{"friend", testing::kSampleUser}, {"comment", "你好"}});
        act(sample, HTTPMethod::POST, "/friend/approve/", {{"friend", newcomerID}});
        act(sample, HTTPMethod::PATCH, "/friend/10002/", {{"disturb_mode", true}});
        act(sample, HTTPMethod::DELETE, "/friend/10004/", json());
        act(newcomer, HTTPMethod::GET, "/friend/?status=0", json());

        const std::string group = idOf(act(sample, HTTPMethod::POST, "/group/",
                                           {{"group_type", "0"}, {"group_name", "跑团"}, {"members", {newcomerID}},
                                            {"apply_mode", true}}));
        act(sample, HTTPMethod::PATCH, "/group/" + group + "/", {{"description", "每周三"}});
        act(newcomer, HTTPMethod::POST, "/group/4294967396/apply/", {{"comment", "想加入"}});
        act(sample, HTTPMethod::POST, "/group/request/8001/comment/", {{"text", "周六见"}});
        act(sample, HTTPMethod::POST, "/group/3001/approve/", {{"user_id", 10005}});
        const json added = act(sample, HTTPMethod::POST, "/group/3001/member/", {{"user_ids", {10004}}});
        act(sample, HTTPMethod::POST, "/group/3001/member/remove/", {{"member_ids", {idOf(added[0])}}});
        act(newcomer, HTTPMethod::POST, "/group/facetoface/apply/", {{"code", "0427"}});
        act(sample, HTTPMethod::POST, "/group/facetoface/apply/", {{"code", "0427"}});

        act(sample, HTTPMethod::PUT, "/setting/", {{"no_alert_start", "6:30"}});
        act(newcomer, HTTPMethod::POST, "/setting/feedback/", {{"content", "很好用"}});
        act(newcomer, HTTPMethod::POST, "/account/user/20003/follow/", json::object());
        act(sample, HTTPMethod::DELETE, "/account/user/20003/follow/", json());

        const json message{{"msg_id", NSUUID().UUIDString()}, {"type", "0"}, {"content_type", "0"},
                           {"receiver_id", testing::kSampleUser}, {"text", "明天见"}};
        act(newcomer, HTTPMethod::POST, "/message/", message);
        act(sample, HTTPMethod::POST, "/message/",
            {{"msg_id", NSUUID().UUIDString()}, {"type", "1"}, {"content_type", "0"}, {"receiver_id", std::stoll(group)},
             {"text", "大家好"}});
        act(newcomer, HTTPMethod::POST, "/group/" + group + "/member_quit/", json());
        // Read in part: the rest waits.
        EXPECT_EQ(act(sample, HTTPMethod::GET, "/message/?page_size=2", json()).size(), 2u);

        AppSettings::sharedInstance().apiBaseURL = service->baseURL();
        signIn("Bearer", newcomer.substr(7));
        EXPECT_TRUE(upload("avatar.png", kPicture, "image/png").has_value());
        compare("an upload");

        // A sign-in's token, which ends the earlier ones, is kept: the next run takes it alone.
        for (const auto& [phone, password] : {std::pair{testing::kPhone, "another1"}, std::pair{"13900139008", "another9"}}) {
            AppSettings::sharedInstance().apiBaseURL = service->baseURL();
            const std::shared_ptr<QVToken> token = fromJsonText<QVToken>(logIn(phone, password));
            ASSERT_TRUE(token && token->hasCredentials()) << phone;
            compare(std::string("a sign-in of ") + phone);
            const std::string signedIn = *token->token_type + " " + *token->access_token;
            EXPECT_EQ(ask(*service, HTTPMethod::GET, "/account/user/profile/", json(), signedIn).second, 200) << phone;
        }
        EXPECT_EQ(ask(*service, HTTPMethod::GET, "/account/user/profile/", json(), sample).second, 401);
        EXPECT_EQ(ask(*service, HTTPMethod::GET, "/account/user/profile/", json(), newcomer).second, 401);
    }
}

// A request that only reads commits nothing: the journal and the state file stay as they are,
// whoever reads and whatever they read.
TEST_F(SampleServiceStateTest, ARequestThatReadsJournalsNothing) {
    const auto service = start();
    const auto [newcomerID, newcomer] = signUp(*service, "13900139006");
    // Whatever the start left to read is read.
    data(*service, "/message/?page_size=100", sample);
    data(*service, "/message/?page_size=100", newcomer);
    const auto kept = [&] {
        return std::pair(FileManager::readFile(state.path() / "state.journal").value_or(""),
                         FileManager::readFile(state.path() / "state.json").value_or(""));
    };
    const auto before = kept();
    ASSERT_FALSE(before.first.empty()) << "the sign-up is journaled";
    const std::string paths[] = {"/account/user/profile/",
                                 "/account/user/profile/?user_id=10002",
                                 "/publish/?type=2&page_size=50",
                                 "/publish/?type=4&page_size=50",
                                 "/publish/8112/",
                                 "/publish/8112/comment/?page_size=50",
                                 "/activity/user/?page_size=50",
                                 "/vote/user/?page_size=50",
                                 "/activity/7011/member/?page_size=50",
                                 "/activity/7026/sign/?page_size=50",
                                 "/activity/3000000701/apply/check/",
                                 "/activity/alert/?page_size=50",
                                 "/publish/like/?page_size=100",
                                 "/publish/comment/?page_size=100",
                                 "/friend/?status=0&page_size=100",
                                 "/friend/?status=1",
                                 "/friend/group/",
                                 "/account/user/search/?keyword=13800138001",
                                 "/account/user/followed/",
                                 "/account/public/recommend/",
                                 "/group/",
                                 "/group/3001/",
                                 "/group/3001/member?page_size=100",
                                 "/group/3001/pending/",
                                 "/group/request/",
                                 "/setting/",
                                 "/message/?page_size=100"};
    for (const std::string& token : {sample, newcomer}) {
        for (const std::string& path : paths) {
            ask(*service, HTTPMethod::GET, path, json(), token);
            EXPECT_EQ(kept(), before) << path;
        }
    }
}

// A change the service cannot keep (its sequence numbers used up) is refused with a whole
// answer: the error envelope under its own length, in place of the answer its route made, long
// or short, and the connection serves the next request.
TEST_F(SampleServiceStateTest, AChangeThatCannotBeKeptIsRefusedWithAWholeAnswer) {
    start().reset();
    json whole = parseJsonText(FileManager::readFile(state.path() / "state.json").value_or(""));
    whole["sequence"] = SampleStateFile::kSequenceLimit - 2;
    ASSERT_TRUE(FileManager::writeAtomically(state.path() / "state.json", jsonText(whole)));
    const auto service = start();
    // The last number a change can take.
    ASSERT_EQ(ask(*service, HTTPMethod::POST, "/publish/8112/like/", json::object(), sample).second, 200);

    struct Case {
        const char* name;
        HTTPMethod method;
        const char* path;
        json body;
    };
    const Case cases[] = {
        {"an answer without data", HTTPMethod::DELETE, "/publish/8112/like/", json()},
        {"an answer longer than the refusal", HTTPMethod::POST, "/publish/",
         {{"type", "2"}, {"text_content", std::string(3000, 'x')}}},
    };
    const json refusal{{"meta", {{"code", 500}}}, {"data", {{"detail", "the change could not be kept"}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ask(*service, c.method, c.path, c.body, sample), std::make_pair(refusal, 500));
        EXPECT_EQ(ask(*service, HTTPMethod::GET, "/publish/8112/", json(), sample).second, 200);
    }
}

// A state folder that holds something else is left aside: the service starts from its data set.
TEST_F(SampleServiceStateTest, AStateThatCannotBeReadIsLeftAside) {
    ASSERT_TRUE(FileManager::writeAtomically(state.path() / "state.json", "{\"version\": 99}"));
    const auto service = start();
    EXPECT_FALSE(data(*service, "/message/?page_size=100", sample).empty());
}

}  // namespace
}  // namespace quelto
