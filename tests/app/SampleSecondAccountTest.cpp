// The sample service as a second person meets it: an account signed up there sees the shared
// posts and activities with marks of its own, posts, enrols, applies, checks in and finds the
// sample user by number, and the sample user hears of it once and answers. Also the data set
// agreeing with itself: rounds the alerts name, members an activity counts, avatars everyone
// has, and data sets that contradict themselves refused at the start.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/SampleNoticesData.h"
#include "app/SampleServiceFixture.h"
#include "chat/QVChatsManager.h"
#include "core/QVUtils.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/QVGroup.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "services/CrashReporter.h"
#include "support/SignedInUser.h"

namespace quelto {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The newcomer's number, which nobody of the data set has.
constexpr const char* kNewcomerPhone = "13700137000";
// The sample user's activity under way, open to enrolment, without an open round.
constexpr const char* kUnderWay = "7026";
// The sample user's activity whose members need approval.
constexpr const char* kApproving = "3000000701";

class SampleSecondAccountTest : public testing::SampleServiceTest {
protected:
    explicit SampleSecondAccountTest(const std::optional<std::filesystem::path>& dataFile = std::nullopt)
        : SampleServiceTest(dataFile) {}

    // Signs a new account up; its token as a request sends it.
    std::string signUp(const std::string& phone) {
        const Account made = SampleServiceTest::signUp(service, phone);
        newcomerID = made.id;
        return made.token;
    }

    std::pair<json, int> as(const std::string& token, HTTPMethod method, const std::string& path, const json& body) {
        return ask(service, method, path, body, token);
    }
    json read(const std::string& token, const std::string& path) { return data(service, path, token); }
    int codeOf(const std::pair<json, int>& answer) { return answer.first["meta"].value("code", 0); }

    // The in-app events waiting in the queue of the token's user, each {"action", "data"}.
    std::vector<json> events(const std::string& token) {
        std::vector<json> found;
        for (const json& message : read(token, "/message/?page_size=100")) {
            const json payload = parseJsonText(message.value("text", std::string()));
            if (message.value("content_type", 0) == 4 && payload.is_object()) {
                found.push_back(payload);
            }
        }
        return found;
    }

    // What the in-app events of that action waiting for the token's user carry.
    std::vector<json> heard(const std::string& token, int action) {
        std::vector<json> found;
        for (const json& event : events(token)) {
            if (event.value("action", 0) == action) {
                found.push_back(event["data"]);
            }
        }
        return found;
    }

    // The id of the person an item names under `key`; 0 for none.
    static long long personID(const json& item, const char* key) {
        const json person = item.is_object() ? item.value(key, json()) : json();
        return person.is_object() ? person.value("id", 0LL) : 0;
    }

    static bool listsUser(const json& items, const char* key, long long id) {
        return std::any_of(items.begin(), items.end(), [&](const json& item) { return personID(item, key) == id; });
    }

    const std::string sample = std::string("Bearer ") + testing::kSampleToken;
    long long newcomerID = 0;  // set by the sign-up below
    const std::string newcomer = signUp(kNewcomerPhone);
};

// Everyone's posts with one's own marks: the newcomer sees the sample user's lists, likes and
// writes for everyone to see, and the sample user's marks stay the sample user's.
TEST_F(SampleSecondAccountTest, ANewAccountSeesTheSharedPostsWithMarksOfItsOwnAndPosts) {
    for (const char* list : {"/publish/?type=2&page_size=50", "/publish/?type=3&page_size=50",
                             "/publish/?type=4&page_size=50"}) {
        SCOPED_TRACE(list);
        const json theirs = read(newcomer, list);
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(theirs.size(), read(sample, list).size());
    }
    EXPECT_EQ(read(newcomer, "/publish/8101/").value("has_me", true), false);
    EXPECT_EQ(read(sample, "/publish/8101/").value("has_me", false), true);
    EXPECT_EQ(as(newcomer, HTTPMethod::POST, "/publish/8101/like/", json::object()).second, 200);
    EXPECT_EQ(read(newcomer, "/publish/8101/").value("has_me", false), true);
    EXPECT_EQ(read(sample, "/publish/8101/").value("like_count", 0), 13);
    EXPECT_EQ(codeOf(as(sample, HTTPMethod::POST, "/publish/8101/like/", json::object())), 1000004);

    const auto posted = as(newcomer, HTTPMethod::POST, "/publish/", {{"type", "2"}, {"text_content", "第一次来"}});
    ASSERT_EQ(posted.second, 200);
    const json blogs = read(sample, "/publish/?type=2&page_size=8");
    ASSERT_FALSE(blogs.empty());
    EXPECT_EQ(blogs[0].value("text_content", std::string()), "第一次来");
    EXPECT_EQ(personID(blogs[0], "author"), newcomerID);
    // The sample user's alerts are the sample user's.
    EXPECT_TRUE(read(newcomer, "/activity/alert/?page_size=50").empty());
}

// The newcomer enrols in one of the sample user's activities and applies to another; the
// sample user hears of each once, approves the application and opens a round whose code the
// newcomer checks in with.
TEST_F(SampleSecondAccountTest, ANewAccountEnrolsAppliesAndChecksInWhileTheOrganiserSeesIt) {
    const std::string underWay = std::string("/activity/") + kUnderWay;
    ASSERT_EQ(codeOf(as(newcomer, HTTPMethod::POST, underWay + "/apply/", json::object())), 200);
    EXPECT_EQ(codeOf(as(newcomer, HTTPMethod::POST, underWay + "/apply/", json::object())), 2010001);
    EXPECT_TRUE(listsUser(read(sample, underWay + "/member/?page_size=50"), "member", newcomerID));
    EXPECT_EQ(read(sample, std::string("/publish/") + kUnderWay + "/").value("joined_count", 0), 7);

    const std::string approving = std::string("/activity/") + kApproving + "/apply/check/";
    ASSERT_EQ(codeOf(as(newcomer, HTTPMethod::POST, approving, {{"comment", "想来学习"}})), 200);
    EXPECT_EQ(codeOf(as(newcomer, HTTPMethod::POST, approving, {{"comment", "想来学习"}})), 1000004);

    std::vector<json> fromNewcomer;
    for (const json& alert : read(sample, "/activity/alert/?page_size=50")) {
        if (personID(alert, "sender") == newcomerID) {
            fromNewcomer.push_back(alert);
        }
    }
    ASSERT_EQ(fromNewcomer.size(), 2u) << "the enrolment and the application, once each";
    const auto application = std::find_if(fromNewcomer.begin(), fromNewcomer.end(),
                                          [](const json& alert) { return alert.value("type", -1) == 10; });
    ASSERT_NE(application, fromNewcomer.end());
    const auto heard = events(sample);
    const auto heardOnce = [&](int action, const std::function<long long(const json&)>& personOf) {
        return std::count_if(heard.begin(), heard.end(), [&](const json& event) {
                   return event.value("action", 0) == action && personOf(event["data"]) == newcomerID;
               }) == 1;
    };
    EXPECT_TRUE(heardOnce(201, [](const json& data) { return personID(data.value("member", json()), "member"); }))
        << "the enrolment";
    EXPECT_TRUE(heardOnce(210, [](const json& data) { return personID(data, "user"); })) << "the application";
    const std::string alert = std::to_string((*application)["id"].get<long long>());
    EXPECT_EQ(as(sample, HTTPMethod::PUT, "/activity/alert/" + alert + "/", json::object()).second, 200);
    const json approved = read(newcomer, std::string("/publish/") + kApproving + "/");
    EXPECT_EQ(approved.value("joined", false), true);
    EXPECT_EQ(approved.value("apply_status", -1), 0);

    const json round = as(sample, HTTPMethod::POST, underWay + "/sign/", {{"code", "4321"}, {"reason", "集合"}})
                           .first.value("data", json());
    const std::string record = "/activity/sign/" + std::to_string(round.value("id", 0LL)) + "/record/";
    EXPECT_FALSE(read(newcomer, underWay + "/sign/?page_size=16").at(0).contains("code"));
    EXPECT_EQ(codeOf(as(newcomer, HTTPMethod::POST, record, {{"code", "1111"}})), 2010010);
    EXPECT_EQ(codeOf(as(newcomer, HTTPMethod::POST, record, {{"code", "4321"}})), 200);
    EXPECT_EQ(codeOf(as(newcomer, HTTPMethod::POST, record, {{"code", "4321"}})), 2010011);
    EXPECT_EQ(as(sample, HTTPMethod::GET, record + "?page_size=50", json()).first.value("signed_count", 0), 2);
}

// The alerts of one's activities reach the account they concern, once each, with their events:
// an invitation the invited, a round opened the members, a member who left the organiser.
TEST_F(SampleSecondAccountTest, InvitationsRoundsAndLeavingReachTheAccountConcerned) {
    const auto alertsOf = [&](const std::string& token, int type) {
        std::vector<json> found;
        for (const json& alert : read(token, "/activity/alert/?page_size=50")) {
            if (alert.value("type", -1) == type) {
                found.push_back(alert);
            }
        }
        return found;
    };
    const auto activityOf = [](const json& item) { return item.value("activity", json::object()).value("id", 0LL); };

    ASSERT_EQ(codeOf(as(sample, HTTPMethod::POST, std::string("/activity/") + kUnderWay + "/member/",
                        {{"user_ids", {newcomerID, testing::kSampleUser}}})),
              200);
    const auto invited = alertsOf(newcomer, 1);
    ASSERT_EQ(invited.size(), 1u);
    EXPECT_EQ(personID(invited[0], "sender"), testing::kSampleUser);
    EXPECT_EQ(activityOf(invited[0]), std::stoll(kUnderWay));
    EXPECT_TRUE(alertsOf(sample, 1).size() == 1u) << "the data set's invitation only: nobody invites themselves";
    const auto invitation = heard(newcomer, 202);
    ASSERT_EQ(invitation.size(), 1u);
    EXPECT_EQ(personID(invitation[0], "inviter"), testing::kSampleUser);
    EXPECT_EQ(activityOf(invitation[0]), std::stoll(kUnderWay));
    // A group invited reaches its members: the newcomer, once, also when named besides.
    ASSERT_EQ(as(sample, HTTPMethod::POST, "/group/3001/member/", {{"user_ids", {newcomerID}}}).second, 200);
    ASSERT_EQ(codeOf(as(sample, HTTPMethod::POST, "/activity/7014/member/", {{"groups", {3001, 3001}}})), 200);
    ASSERT_EQ(codeOf(as(sample, HTTPMethod::POST, "/activity/7011/member/",
                        {{"user_ids", {newcomerID}}, {"groups", {3001}}})),
              200);
    std::vector<long long> invitedTo;
    for (const json& alert : alertsOf(newcomer, 1)) {
        invitedTo.push_back(activityOf(alert));
    }
    std::sort(invitedTo.begin(), invitedTo.end());
    EXPECT_EQ(invitedTo, (std::vector<long long>{7011, 7014, std::stoll(kUnderWay)}));

    ASSERT_EQ(codeOf(as(newcomer, HTTPMethod::POST, std::string("/activity/") + kUnderWay + "/apply/", json::object())),
              200);
    const json round = as(sample, HTTPMethod::POST, std::string("/activity/") + kUnderWay + "/sign/",
                          {{"code", "4321"}, {"reason", "集合"}})
                           .first.value("data", json());
    const auto began = alertsOf(newcomer, 11);
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0]["sign"].value("id", 0LL), round.value("id", -1LL));
    EXPECT_EQ(began[0]["sign"].value("reason", std::string()), "集合");
    EXPECT_FALSE(began[0]["sign"].contains("code"));
    EXPECT_EQ(activityOf(began[0]), std::stoll(kUnderWay));
    const auto roundEvent = heard(newcomer, 212);
    ASSERT_EQ(roundEvent.size(), 1u);
    EXPECT_EQ(roundEvent[0]["sign"].value("reason", std::string()), "集合");
    EXPECT_EQ(alertsOf(sample, 11).size(), 1u) << "the organiser is not told of their own round";

    // 手机摄影入门课, the sample user's, not started.
    ASSERT_EQ(codeOf(as(newcomer, HTTPMethod::POST, "/activity/7011/apply/", json::object())), 200);
    ASSERT_EQ(codeOf(as(newcomer, HTTPMethod::POST, "/activity/7011/quit/", {{"comment", "临时加班"}})), 200);
    std::vector<json> left;
    for (const json& alert : alertsOf(sample, 3)) {
        if (personID(alert, "sender") == newcomerID) {
            left.push_back(alert);
        }
    }
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(activityOf(left[0]), 7011);
    EXPECT_EQ(left[0].value("comment", std::string()), "临时加班");
    const auto quitEvent = heard(sample, 204);
    ASSERT_EQ(quitEvent.size(), 1u);
    EXPECT_EQ(personID(quitEvent[0].value("member", json::object()), "member"), newcomerID);
    EXPECT_EQ(activityOf(quitEvent[0]), 7011);
}

// A round opened reaches a member's alerts as the rounds list tells it to that member, at every
// step: open and not checked in, checked in, closed. The data set's round alerts likewise.
TEST_F(SampleSecondAccountTest, ARoundsAlertTellsItAsTheRoundsListDoes) {
    ASSERT_EQ(codeOf(as(newcomer, HTTPMethod::POST, std::string("/activity/") + kUnderWay + "/apply/", json::object())),
              200);
    const json opened = as(sample, HTTPMethod::POST, std::string("/activity/") + kUnderWay + "/sign/",
                           {{"code", "4321"}, {"reason", "集合"}})
                            .first.value("data", json());
    const std::string record = "/activity/sign/" + std::to_string(opened.value("id", 0LL)) + "/record/";
    // Each round alert of the reader's against the round of that id in its activity's list.
    const auto alertsMatchTheList = [&](const std::string& token) {
        std::size_t compared = 0;
        for (const json& alert : read(token, "/activity/alert/?page_size=50")) {
            if (alert.value("type", -1) != 11) {
                continue;
            }
            const long long activity = alert.value("activity", json::object()).value("id", 0LL);
            for (const json& round : read(token, "/activity/" + std::to_string(activity) + "/sign/?page_size=50")) {
                if (round.value("id", 0LL) == alert["sign"].value("id", -1LL)) {
                    EXPECT_EQ(alert["sign"], round);
                    ++compared;
                }
            }
        }
        return compared;
    };
    const auto newcomersRound = [&] { return read(newcomer, "/activity/alert/?page_size=50")[0].value("sign", json()); };
    EXPECT_EQ(newcomersRound().value("signed", true), false);
    EXPECT_EQ(alertsMatchTheList(newcomer), 1u);
    ASSERT_EQ(codeOf(as(newcomer, HTTPMethod::POST, record, {{"code", "4321"}})), 200);
    EXPECT_EQ(newcomersRound().value("signed", false), true);
    EXPECT_EQ(alertsMatchTheList(newcomer), 1u);
    ASSERT_EQ(as(sample, HTTPMethod::PUT, "/activity/sign/" + std::to_string(opened.value("id", 0LL)) + "/",
                 {{"status", false}})
                  .second,
              200);
    EXPECT_EQ(newcomersRound().value("status", true), false);
    EXPECT_EQ(alertsMatchTheList(newcomer), 1u);
    EXPECT_GE(alertsMatchTheList(sample), 1u);
}

// A new application's thread begins with the applicant's message; each reply and the approval
// reach the other party as the phone's events; one approved who left no longer shows as joined
// and may apply again.
TEST_F(SampleSecondAccountTest, AnApplicationsThreadBeginsWithItsMessageAndOneWhoLeftAppliesAgain) {
    const std::string approving = std::string("/activity/") + kApproving;
    const json made = as(newcomer, HTTPMethod::POST, approving + "/apply/check/", {{"comment", "想来学习"}}).first;
    ASSERT_EQ(codeOf({made, 200}), 200);
    const auto application = [&]() -> json {
        for (const json& alert : read(sample, "/activity/alert/?page_size=50")) {
            if (alert.value("type", -1) == 10 && personID(alert, "sender") == newcomerID) {
                return alert;
            }
        }
        return json();
    };
    const json alert = application();
    ASSERT_TRUE(alert.is_object());
    const std::string thread = "/activity/check/" + std::to_string(alert.value("id", 0LL)) + "/reply/?page_size=10000";
    for (const std::string& token : {sample, newcomer}) {
        const json replies = read(token, thread);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(personID(replies[0], "author"), newcomerID);
        EXPECT_EQ(replies[0].value("comment", std::string()), "想来学习");
    }
    const auto aboutThisActivity = [](const std::vector<json>& told) {
        return std::count_if(told.begin(), told.end(), [](const json& data) {
            return data.value("activity", json::object()).value("id", 0LL) == std::stoll(kApproving);
        });
    };
    const std::string replyPath = "/activity/check/" + std::to_string(alert.value("id", 0LL)) + "/reply/";
    ASSERT_EQ(codeOf(as(sample, HTTPMethod::POST, replyPath, {{"comment", "欢迎"}})), 200);
    EXPECT_EQ(aboutThisActivity(heard(newcomer, 215)), 1);
    ASSERT_EQ(codeOf(as(newcomer, HTTPMethod::POST, replyPath, {{"comment", "谢谢"}})), 200);
    EXPECT_EQ(aboutThisActivity(heard(sample, 215)), 1);

    EXPECT_EQ(as(sample, HTTPMethod::PUT, "/activity/alert/" + std::to_string(alert.value("id", 0LL)) + "/",
                 json::object())
                  .second,
              200);
    EXPECT_EQ(application().value("apply_status", -1), 0);
    EXPECT_EQ(aboutThisActivity(heard(newcomer, 211)), 1);
    EXPECT_EQ(aboutThisActivity(heard(sample, 211)), 0) << "the organiser is not told of their own approval";
    ASSERT_EQ(codeOf(as(newcomer, HTTPMethod::POST, approving + "/quit/", {{"comment", "时间冲突"}})), 200);
    EXPECT_TRUE(application().is_null()) << "the application of one who left still shows them joined";
    EXPECT_FALSE(read(newcomer, std::string("/publish/") + kApproving + "/").contains("apply_status"));
    EXPECT_EQ(codeOf(as(newcomer, HTTPMethod::POST, approving + "/apply/check/", {{"comment", "又有空了"}})), 200);
    EXPECT_EQ(application().value("apply_status", -1), 2);
}

// A group made with an account tells it of the group, so its chat bears the group's name before
// the first line arrives; its maker is not told.
TEST_F(SampleSecondAccountTest, AGroupMadeWithAnAccountTellsItOfTheGroup) {
    const auto made = as(sample, HTTPMethod::POST, "/group/",
                         {{"group_type", "0"}, {"group_name", "周末徒步"}, {"members", {newcomerID}}, {"apply_mode", false}});
    ASSERT_EQ(codeOf(made), 200);
    const std::vector<json> told = heard(newcomer, 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].value("id", 0LL), made.first["data"].value("id", -1LL));
    EXPECT_EQ(told[0].value("group_name", std::string()), "周末徒步");
    EXPECT_TRUE(heard(sample, 1).empty());
}

// A like or a comment reaches the post's author, whoever that is, once, as a notice and its
// event; what one does on one's own post tells nobody.
TEST_F(SampleSecondAccountTest, LikesAndCommentsReachThePostsAuthorOnce) {
    const json blog = as(newcomer, HTTPMethod::POST, "/publish/", {{"type", "2"}, {"text_content", "第一次来"}})
                          .first.value("data", json());
    const std::string post = std::to_string(blog.value("id", 0LL));
    ASSERT_NE(post, "0");
    ASSERT_EQ(as(sample, HTTPMethod::POST, "/publish/" + post + "/like/", json::object()).second, 200);
    ASSERT_EQ(as(sample, HTTPMethod::POST, "/publish/" + post + "/comment/", {{"text", "欢迎"}}).second, 200);
    ASSERT_EQ(as(newcomer, HTTPMethod::POST, "/publish/" + post + "/comment/", {{"text", "谢谢"}}).second, 200);
    ASSERT_EQ(as(newcomer, HTTPMethod::POST, "/publish/" + post + "/like/", json::object()).second, 200);
    const long long firstNewcomer = newcomerID;
    const std::string third = signUp("13700137001");
    ASSERT_EQ(as(third, HTTPMethod::POST, "/publish/" + post + "/like/", json::object()).second, 200);
    const json likes = read(newcomer, "/publish/like/?page_size=8");
    const json comments = read(newcomer, "/publish/comment/?page_size=8");
    ASSERT_EQ(likes.size(), 2u);
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(personID(likes[0]["like"], "author"), newcomerID);
    EXPECT_EQ(personID(likes[1]["like"], "author"), testing::kSampleUser);
    EXPECT_NE(likes[0]["like"].value("id", 0LL), likes[1]["like"].value("id", 0LL)) << "each like a notice of its own";
    newcomerID = firstNewcomer;
    EXPECT_EQ(comments[0]["comment"].value("text", std::string()), "欢迎");
    EXPECT_EQ(personID(comments[0].value("object", json::object()), "author"), newcomerID);
    const auto actions = events(newcomer);
    for (const auto& [action, count] : {std::pair{301, 2}, std::pair{302, 1}}) {
        EXPECT_EQ(std::count_if(actions.begin(), actions.end(),
                                [&](const json& event) { return event.value("action", 0) == action; }),
                  count)
            << action;
    }

    // 年会节目投票, the sample user's vote: on top of the sample user's lists.
    ASSERT_EQ(as(newcomer, HTTPMethod::POST, "/publish/8202/comment/", {{"text", "投了"}}).second, 200);
    ASSERT_EQ(as(newcomer, HTTPMethod::POST, "/publish/8202/like/", json::object()).second, 200);
    const json theirs = read(sample, "/publish/comment/?page_size=8");
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(personID(theirs[0]["comment"], "author"), newcomerID);
    EXPECT_EQ(theirs[0]["comment"].value("text", std::string()), "投了");
    const json liked = read(sample, "/publish/like/?page_size=8");
    ASSERT_FALSE(liked.empty());
    EXPECT_EQ(personID(liked[0]["like"], "author"), newcomerID);
}

// The newcomer finds the sample user by number and asks; the sample user is told, approves,
// and each is the other's friend.
TEST_F(SampleSecondAccountTest, ANewAccountFindsTheSampleUserByNumberAndTheyBecomeFriends) {
    const json found = read(newcomer, std::string("/account/user/search/?keyword=") + testing::kPhone);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].value("id", 0LL), testing::kSampleUser);
    EXPECT_EQ(found[0].value("friend_status", 0), 4);
    EXPECT_EQ(read(sample, std::string("/account/user/search/?keyword=") + kNewcomerPhone).at(0).value("id", 0LL),
              newcomerID);

    const json asking{{"friend", testing::kSampleUser}, {"comment", "你好"}};
    EXPECT_EQ(codeOf(as(newcomer, HTTPMethod::POST, "/friend/", asking)), 200);
    EXPECT_TRUE(listsUser(read(sample, "/friend/?status=1"), "friend", newcomerID));
    const auto told = [this](const std::string& token, int action) {
        const auto heard = events(token);
        return std::any_of(heard.begin(), heard.end(),
                           [action](const json& event) { return event.value("action", 0) == action; });
    };
    EXPECT_TRUE(told(sample, 101));

    EXPECT_EQ(codeOf(as(sample, HTTPMethod::POST, "/friend/approve/", {{"friend", newcomerID}})), 200);
    EXPECT_TRUE(listsUser(read(sample, "/friend/?status=0"), "friend", newcomerID));
    EXPECT_TRUE(listsUser(read(newcomer, "/friend/?status=0"), "friend", testing::kSampleUser));
    EXPECT_TRUE(told(newcomer, 102));
}

// The sample user ends a friendship with the newcomer and asks again; the newcomer's app (the
// world, signed in as them) approves the new request before or after the end reaches it, and
// lists the sample user once either way. The end reaches it as the service's event 103 with the
// record it kept, which the app confirms with the whole list.
TEST_F(SampleSecondAccountTest, AFriendshipEndedAndBegunAgainListsThePersonOnceInEitherOrder) {
    world.clock().setNow(std::chrono::system_clock::now());
    signIn("Bearer", newcomer.substr(std::string("Bearer ").size()));
    testing::signInWithDatabase(newcomerID);
    QVContactsManager& people = QVContactsManager::sharedInstance();
    const auto sampleUserListed = [&] {
        const auto friends = people.friends();
        return std::count_if(friends.begin(), friends.end(), [](const auto& record) {
            return record->friend_info && record->friend_info->id == testing::kSampleUser;
        });
    };
    const auto drain = [&] { QVChatsManager::sharedInstance().readOfflineMessage(NetWorkCore::urlWithPath("/message/?page_size=32")); };
    // The pending requests' pull answers once for each of its two lists.
    const auto pull = [&](auto request, int answers) {
        const auto answered = std::make_shared<int>(0);
        (people.*request)([answered](bool) { ++*answered; });
        EXPECT_TRUE(world.runUntil([&] { return *answered == answers; }));
    };
    const auto endHeard = [&] {
        const auto lines = CrashReporter::sharedInstance().recentLines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("friend removal") != std::string::npos;
        });
    };
    ASSERT_EQ(codeOf(as(newcomer, HTTPMethod::POST, "/friend/", {{"friend", testing::kSampleUser}, {"comment", "你好"}})),
              200);
    ASSERT_EQ(codeOf(as(sample, HTTPMethod::POST, "/friend/approve/", {{"friend", newcomerID}})), 200);
    for (const bool endHeardFirst : {true, false}) {
        SCOPED_TRACE(endHeardFirst ? "the end heard first" : "the new request approved first");
        pull(&QVContactsManager::requestFriendsFromServer, 1);
        ASSERT_EQ(sampleUserListed(), 1);
        ASSERT_EQ(codeOf(as(sample, HTTPMethod::DELETE, "/friend/" + std::to_string(newcomerID) + "/", json())), 200);
        ASSERT_EQ(codeOf(as(sample, HTTPMethod::POST, "/friend/", {{"friend", newcomerID}, {"comment", "再加一次"}})),
                  200);
        const auto endsHeardBefore = endHeard();
        if (endHeardFirst) {
            drain();
            EXPECT_TRUE(world.runUntil([&] { return sampleUserListed() == 0; }));
        } else {
            pull(&QVContactsManager::requestFriendsPendingFromServer, 2);
        }
        std::shared_ptr<QVFriend> request;
        ASSERT_TRUE(world.runUntil([&] {
            for (const auto& pending : people.getPendingFriends()) {
                if (pending->friend_info && pending->friend_info->id == testing::kSampleUser) {
                    request = pending;
                }
            }
            return request != nullptr;
        }));
        bool approved = false;
        people.approveFriendToServer(request, [&](bool success) { approved = success; });
        ASSERT_TRUE(world.runUntil([&] { return approved; }));
        EXPECT_EQ(sampleUserListed(), 1);
        if (!endHeardFirst) {
            drain();
            EXPECT_TRUE(world.runUntil([&] { return endHeard() > endsHeardBefore; }));
        }
        EXPECT_EQ(sampleUserListed(), 1);
        EXPECT_EQ(people.friendCount.get(), 1);
    }
}

// A new account has the service's own audiences to show a post to, as the visibility chooser
// lists them; the sample user's own friend group stays the sample user's.
TEST_F(SampleSecondAccountTest, EveryAccountHasTheServicesOwnFriendGroups) {
    const auto listed = [&](const std::string& token) {
        signIn("Bearer", token.substr(std::string("Bearer ").size()));
        std::optional<bool> fetched;
        QVContactsManager::sharedInstance().requestFriendsGroupFromServer([&](bool success) { fetched = success; });
        EXPECT_TRUE(world.runUntil([&] { return fetched.has_value(); }));
        std::vector<std::string> names;
        for (const auto& group : QVContactsManager::sharedInstance().getFriendsGroups()) {
            const bool alone = group->group_private.value_or(false);
            names.push_back(group->group_name.get().value_or("") + (alone ? " (alone)" : ""));
        }
        return names;
    };
    const std::vector<std::string> audiences{NSLocalizedString("POST_PERMISSION_FRIEND") + " (alone)",
                                             NSLocalizedString("POST_PERMISSION_PRIVATE") + " (alone)",
                                             NSLocalizedString("POST_PERMISSION_PUBLIC") + " (alone)"};
    EXPECT_EQ(listed(newcomer), audiences);
    std::vector<std::string> samples = audiences;
    samples.push_back("户外伙伴");
    EXPECT_EQ(listed(sample), samples);
}

// The rounds the alerts name open with their members, an activity lists as many members as it
// counts, and people carry the same avatar wherever they stand.
TEST_F(SampleSecondAccountTest, TheSampleDataAgreesWithItself) {
    for (const json& alert : read(sample, "/activity/alert/?page_size=50")) {
        if (alert.contains("sign")) {
            const std::string round = std::to_string(alert["sign"].value("id", 0LL));
            SCOPED_TRACE(round);
            const auto records =
                as(sample, HTTPMethod::GET, "/activity/sign/" + round + "/record/?page_size=50", json());
            EXPECT_EQ(records.second, 200);
            EXPECT_GT(records.first.value("count", 0), 0);
        }
    }
    const json full = read(sample, "/publish/3000000713/");
    EXPECT_EQ(read(sample, "/activity/3000000713/member/?page_size=50").size(), full.value("joined_count", 0u));

    for (const json& account : read(sample, "/account/public/recommend/?page_size=100")) {
        if (account.contains("icon_url")) {
            SCOPED_TRACE(account.value("nickname", std::string()));
            EXPECT_GT(download(account.value("icon_url", std::string())).value_or("").size(), 100u);
        }
    }
    const std::string avatar = read(sample, "/account/user/profile/").value("icon_url", std::string());
    EXPECT_FALSE(avatar.empty());
    const json added = as(sample, HTTPMethod::POST, "/group/3001/member/", {{"user_ids", {10004}}}).first["data"];
    ASSERT_EQ(added.size(), 1u);
    EXPECT_FALSE(added[0].value("member", json::object()).value("icon_url", std::string()).empty())
        << "an added member keeps their avatar";
    const json group = as(sample, HTTPMethod::POST, "/group/",
                          {{"group_type", "0"}, {"group_name", "新群"}, {"members", {10002}}, {"apply_mode", false}})
                           .first["data"];
    EXPECT_EQ(group.value("owner", json::object()).value("icon_url", std::string()), avatar);
    const json comment = as(sample, HTTPMethod::POST, "/publish/8116/comment/", {{"text", "好香"}}).first["data"];
    EXPECT_EQ(comment.value("author", json::object()).value("icon_url", std::string()), avatar);
}

// A copy of the data set changed by `change` on its file of that name.
struct ChangedDataSet : testing::SampleNoticesData {
    ChangedDataSet(const char* file, const std::function<void(json&)>& change) : SampleNoticesData(0ms, 0ms) {
        const std::filesystem::path path = folder.path() / file;
        json data = parseJsonText(FileManager::readFile(path).value_or(""));
        change(data);
        FileManager::writeAtomically(path, jsonText(data));
    }
};

TEST_F(SampleSecondAccountTest, ADataSetThatContradictsItselfIsRefused) {
    const struct {
        const char* what;
        const char* file;
        std::function<void(json&)> change;
    } cases[] = {
        {"a comment older than its post", "sample-comments.json",
         [](json& data) { data["comments"]["8101"][0]["create_time"] = "@now-1d"; }},
        {"an alert of a round that is not there", "sample-alerts.json",
         [](json& data) { data["alerts"][2]["sign"]["id"] = 91001; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChangedDataSet changed(c.file, c.change);
        EXPECT_THROW(SampleService(changed.dataFile(), certificate), std::runtime_error);
    }
}

// Arrivals of which one repeats an application that came before.
struct RepeatedArrivals : testing::SampleNoticesData {
    RepeatedArrivals() : SampleNoticesData(0ms, 0ms) {
        const std::filesystem::path path = folder.path() / "sample-alerts.json";
        json data = parseJsonText(FileManager::readFile(path).value_or(""));
        data["first_after_ms"] = 0;
        data["every_ms"] = 1;
        const json first = data["arriving"][0];
        data["arriving"].insert(data["arriving"].begin() + 1, first);
        FileManager::writeAtomically(path, jsonText(data));
    }
};

class SampleArrivalsTest : protected RepeatedArrivals, public SampleSecondAccountTest {
protected:
    SampleArrivalsTest() : SampleSecondAccountTest(dataFile()) {}
};

// Each arriving application comes once: one repeated is passed over.
TEST_F(SampleArrivalsTest, EachArrivingApplicationComesOnce) {
    std::vector<long long> applicants;
    EXPECT_TRUE(world.runUntil(
        [&] {
        applicants.clear();
        for (const json& alert : read(sample, "/activity/alert/?page_size=50")) {
            if (alert.value("type", -1) == 10 && alert.value("apply_status", -1) == 2) {
                applicants.push_back(personID(alert, "sender"));
            }
        }
        // The two of the data set, then the three arrivals (the last of them after the repeat).
        return applicants.size() >= 5 && std::count(applicants.begin(), applicants.end(), 10113) == 1;
        },
        std::chrono::minutes(1)));
    std::sort(applicants.begin(), applicants.end());
    EXPECT_EQ(std::adjacent_find(applicants.begin(), applicants.end()), applicants.end())
        << "an applicant waiting applied again";
}

}  // namespace
}  // namespace quelto
