#pragma once
// What the activity pages' tests share, beyond the post pages' (PostDetailFixture.h: the
// signed-in user on a fake server, a stack whose root is a plain screen, envelopes, times, the
// toasts and requests left): activities, comments and shows as the service sends them, and the
// page opened as a feed opens it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "BaseUI-Kit/QVBaseView.h"
#include "activities/ActivityDetailViewController.h"
#include "core/QVGuideManager.h"
#include "discover/PostDetailFixture.h"
#include "publishing/QVPublishAtom.h"
#include "services/CrashReporter.h"

namespace quelto::testing {

class ActivityPageTest : public PostDetailTest {
public:
    static constexpr std::int64_t kOrganiser = 10002;
    // Past 2^32: a path written from a 32-bit id would name another activity.
    static constexpr std::int64_t kActivityID = 5'000'000'007;

protected:
    ActivityPageTest() {
        // The one-time guide stays away unless a test asks for it.
        QVGuideManager::sharedInstance().updateGuide(QVGuideManager::kActivityShow, true);
        screens.stack->setNavigationBarHidden(true, false);
    }

    static nlohmann::json person(std::int64_t id) { return author(id); }

    // A complete activity by the organiser, open for enrolment, starting in three days, with
    // `extra` fields.
    static nlohmann::json activityJson(const nlohmann::json& extra = nlohmann::json::object()) {
        using std::chrono::hours;
        nlohmann::json activity = {{"id", kActivityID},
                                   {"type", 4},
                                   {"title", "西湖环湖徒步"},
                                   {"text_content", "沿湖走一圈，约 12 公里。"},
                                   {"author", person(kOrganiser)},
                                   {"create_time", wireTime(-hours(2))},
                                   {"start_time", wireTime(hours(72))},
                                   {"end_time", wireTime(hours(78))},
                                   {"deadline", wireTime(hours(48))},
                                   {"address", "杭州市西湖区断桥"},
                                   {"status", 0},
                                   {"max_count", 30},
                                   {"joined_count", 12},
                                   {"joined", false},
                                   {"allow_invite", true},
                                   {"like_count", 8},
                                   {"has_me", false}};
        activity.update(extra);
        return activity;
    }

    // A JSON answer held until the server's release().
    static FakeResponse held(std::string body) {
        FakeResponse answer = FakeResponse::json(std::move(body));
        answer.held = true;
        return answer;
    }

    static std::shared_ptr<QVPublishAtom> knownByID(std::int64_t id = kActivityID) {
        auto known = std::make_shared<QVPublishAtom>();
        known->id = id;
        return known;
    }

    static std::string id() { return std::to_string(kActivityID); }
    static std::string activityPath() { return "/publish/" + id() + "/"; }
    static std::string commentsPath() { return "/publish/" + id() + "/comment/"; }
    static std::string showsPath() { return "/activity/" + id() + "/related/"; }

    // `count` comments of the activity, the server's total `total`.
    static std::string commentPage(int count, int total = -1) {
        nlohmann::json data = nlohmann::json::array();
        for (int n = 1; n <= count; ++n) {
            data.push_back({{"id", 700 + n},
                            {"author", person(kOrganiser)},
                            {"text", "评论 " + std::to_string(n)},
                            {"object_id", kActivityID},
                            {"create_time", wireTime(-std::chrono::minutes(30))}});
        }
        return nlohmann::json{{"meta", {{"code", 200}}}, {"count", total < 0 ? count : total}, {"page", {{"total_page", 1}}},
                              {"data", data}}
            .dump();
    }

    static std::string showsPage(const nlohmann::json& shows = nlohmann::json::array()) {
        return nlohmann::json{{"meta", {{"code", 200}}}, {"count", shows.size()}, {"page", {{"total_page", 1}}},
                              {"data", shows}}
            .dump();
    }

    // The service's answers to the page's three first requests.
    void routeActivity(const nlohmann::json& activity, const std::string& comments = commentPage(0),
                       const std::string& shows = showsPage()) {
        server.route("GET", activityPath(), FakeResponse::json(envelope(200, activity)));
        server.route("GET", commentsPath(), FakeResponse::json(comments));
        server.route("GET", showsPath(), FakeResponse::json(shows));
    }

    // The page's three loads have come back and the indicator is gone.
    static bool settled(const ActivityDetailViewController& page) {
        return page.refreshState() != ActivityDetailViewController::LoadState::Loading &&
               page.refreshShowState() != ActivityDetailViewController::LoadState::Loading && page.loadingView() &&
               page.loadingView()->isHidden();
    }

    // Pushes the page for `opened` as a feed does and waits until its loads came back.
    std::shared_ptr<ActivityDetailViewController> open(const std::shared_ptr<QVPublishAtom>& opened) {
        auto page = std::make_shared<ActivityDetailViewController>();
        page->setAtom(opened);
        screens.stack->pushViewController(page, false);
        EXPECT_TRUE(world.runUntil([&] { return settled(*page); }));
        world.loop().pump();
        return page;
    }

    std::shared_ptr<ActivityDetailViewController> openActivity(const nlohmann::json& activity) {
        routeActivity(activity);
        return open(post(activity));
    }

    static std::size_t logLines(std::string_view fragment) {
        const auto lines = CrashReporter::sharedInstance().recentLines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(fragment) != std::string::npos; }));
    }

    UIViewController* top() const { return screens.stack->topViewController(); }
};

}  // namespace quelto::testing
