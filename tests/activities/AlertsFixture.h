#pragma once
// What the tests of the activity alerts and applications share: the signed-in user on a fake
// server with their database, alerts and applications as the service sends them, and their
// pages as the service answers them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "activities/QVActivityRemind.h"
#include "activities/QVActivityRemindManager.h"
#include "core/JsonMapper.h"
#include "discover/PostDetailFixture.h"

namespace quelto::testing {

class AlertsTest : public PostDetailTest {
public:
    static constexpr std::int64_t kApplicant = 10003;
    static constexpr std::int64_t kStranger = 10009;
    static constexpr std::int64_t kActivityID = 5'000'000'007;

protected:
    static nlohmann::json person(std::int64_t id, const std::string& nickname) {
        return {{"id", id}, {"nickname", nickname}};
    }

    // An activity by `authorID`, open unless `status` says otherwise.
    static nlohmann::json activity(std::int64_t authorID = kMe, int status = 0,
                                   const std::string& title = "西湖环湖徒步") {
        return {{"id", kActivityID},
                {"type", 4},
                {"title", title},
                {"author", person(authorID, authorID == kMe ? "林小雨" : "陈杰")},
                {"status", status},
                {"start_time", wireTime(std::chrono::hours(72))}};
    }

    // An alert of `type` with `extra` fields, made a day ago.
    static nlohmann::json alert(std::int64_t id, int type, nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json made = {{"id", id},
                               {"type", type},
                               {"sender", person(kFriend, "陈杰")},
                               {"activity", activity(kFriend)},
                               {"create_time", "2015-03-20T08:00:00"}};
        made.update(extra);
        return made;
    }

    // An application to the user's activity, `wire` its apply_status.
    static nlohmann::json application(std::int64_t id, int wire = 2, std::int64_t ownerID = kMe,
                                      std::int64_t applicantID = kApplicant) {
        return alert(id, QVActivityRemind::kTypeApplication,
                     {{"owner", person(ownerID, ownerID == kMe ? "林小雨" : "陈杰")},
                      {"sender", person(applicantID, applicantID == kMe ? "林小雨" : "王芳")},
                      {"activity", activity(ownerID)},
                      {"apply_status", wire},
                      {"comments", {{"author", person(applicantID, "王芳")}, {"comment", "我想参加"}}}});
    }

    static std::shared_ptr<QVActivityRemind> remind(const nlohmann::json& json) {
        auto made = fromJson<QVActivityRemind>(json);
        EXPECT_TRUE(made) << json.dump();
        return made;
    }

    // A page of alerts, with `next` when given.
    static std::string page(const std::vector<nlohmann::json>& alerts, const std::string& next = "") {
        nlohmann::json paging = {{"total_page", 2}};
        if (!next.empty()) {
            paging["next"] = next;
        }
        return nlohmann::json{{"meta", {{"code", 200}}}, {"count", alerts.size()}, {"page", paging}, {"data", alerts}}
            .dump();
    }

    static std::string alertsTarget() { return "/activity/alert/?page_size=16"; }
    std::string nextTarget() const { return server.baseURL() + "/activity/alert/?page_size=16&page=2"; }

    static std::vector<std::int64_t> heldIDs() {
        std::vector<std::int64_t> ids;
        for (const auto& held : QVActivityRemindManager::sharedInstance().remindsArray()) {
            ids.push_back(held->id);
        }
        return ids;
    }

    // Loads the first page the server answers with `body`; whether it succeeded.
    bool loadFirstPage(const std::string& body) {
        server.route("GET", alertsTarget(), FakeResponse::json(body));
        return load([](auto done) { QVActivityRemindManager::sharedInstance().getReminds(done); });
    }

    // Runs a manager call and waits for its result.
    template <class Call>
    bool load(Call call) {
        std::optional<bool> result;
        call([&](bool success) { result = success; });
        EXPECT_TRUE(world.runUntil([&] { return result.has_value(); }));
        return result.value_or(false);
    }
};

}  // namespace quelto::testing
