#pragma once
// What the check-in screens' tests share, beyond the activity pages' (ActivityPageFixture.h):
// rounds and their members as the service sends them, the screens opened as their openers open
// them, the alert on show and the keypad pressed as a finger would.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "BaseUI-Kit/QVBtn.h"
#include "activities/ActivityCheckInDetailViewController.h"
#include "activities/ActivityCheckInViewController.h"
#include "activities/ActivityPageFixture.h"
#include "activities/CheckInViewController.h"
#include "core/JsonMapper.h"
#include "publishing/QVActivityCheckIn.h"
#include "services/Reachability.h"
#include "ui/PullToRefreshView.h"
#include "ui/TouchScreen.h"
#include "ui/UIAlertView.h"

namespace quelto::testing {

class CheckInTest : public ActivityPageTest {
public:
    // Past 2^32, as some of the service's ids are.
    static constexpr std::int64_t kRoundID = 6'000'000'011;

protected:
    static nlohmann::json roundJson(std::int64_t id, std::int64_t authorID, bool open,
                                    nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json round = {{"id", id},
                                {"author", person(authorID)},
                                {"status", open},
                                {"signed", false},
                                {"reason", "集合签到"},
                                {"code", "0427"},
                                {"create_time", wireTime(-std::chrono::minutes(20))}};
        round.update(extra);
        return round;
    }

    static std::shared_ptr<QVActivityCheckIn> round(const nlohmann::json& json) {
        auto made = fromJson<QVActivityCheckIn>(json);
        EXPECT_TRUE(made) << json.dump();
        return made;
    }

    // A page of a list: `items`, the list's `count` and, when given, `next` and extra keys.
    static std::string listPage(const nlohmann::json& items, std::int64_t count, const std::string& next = "",
                                const nlohmann::json& extra = nlohmann::json::object()) {
        nlohmann::json page = {{"total_page", next.empty() ? 1 : 2}};
        if (!next.empty()) {
            page["next"] = next;
        }
        nlohmann::json answer = {{"meta", {{"code", 200}}}, {"count", count}, {"page", page}, {"data", items}};
        answer.update(extra);
        return answer.dump();
    }

    static nlohmann::json memberJson(std::int64_t userID, bool checkedIn) {
        return {{"id", userID * 10}, {"status", checkedIn}, {"user", person(userID)}};
    }

    static std::string roundsPath() { return "/activity/" + id() + "/sign/"; }
    static std::string roundPath(std::int64_t roundID = kRoundID) {
        return "/activity/sign/" + std::to_string(roundID) + "/";
    }
    static std::string recordPath(std::int64_t roundID = kRoundID) { return roundPath(roundID) + "record/"; }

    std::shared_ptr<ActivityCheckInViewController> openRounds(const nlohmann::json& activity,
                                                              const std::string& rounds) {
        server.route("GET", roundsPath(), FakeResponse::json(rounds));
        auto list = std::make_shared<ActivityCheckInViewController>();
        list->setAtom(post(activity));
        screens.stack->pushViewController(list, false);
        EXPECT_TRUE(world.runUntil([&] { return !list->pullToRefreshView()->isAnimating(); }));
        world.loop().pump();
        return list;
    }

    std::shared_ptr<ActivityCheckInDetailViewController> openRound(const std::shared_ptr<QVActivityCheckIn>& shown,
                                                                    const std::string& members) {
        server.route("GET", recordPath(shown->id.value_or(0)), FakeResponse::json(members));
        auto page = std::make_shared<ActivityCheckInDetailViewController>();
        page->setAtom(shown);
        screens.stack->pushViewController(page, false);
        EXPECT_TRUE(world.runUntil([&] { return !page->pullToRefreshView()->isAnimating(); }));
        world.loop().pump();
        return page;
    }

    // The code screen of `shown`, reporting into `reported`: -1 until it reports, then 0 refused,
    // 1 checked in, 2 checked in before.
    std::shared_ptr<CheckInViewController> openKeypad(const std::shared_ptr<QVActivityCheckIn>& shown,
                                                      std::shared_ptr<int> reported = std::make_shared<int>(-1)) {
        auto keypad = std::make_shared<CheckInViewController>();
        keypad->setAtom(shown);
        keypad->setCheckinHandle([reported](QVCheckInRequests::Result result) {
            using Result = QVCheckInRequests::Result;
            *reported = result == Result::Refused ? 0 : result == Result::CheckedIn ? 1 : 2;
        });
        screens.stack->pushViewController(keypad, false);
        world.loop().pump();
        return keypad;
    }

    static void type(CheckInViewController& keypad, const std::string& digits) {
        for (const char digit : digits) {
            keypad.keyWithTag(digit == '<' ? CheckInViewController::kDeleteTag : digit - '0')->tap();
        }
    }

    static std::shared_ptr<UIAlertView> alert() {
        const auto alerts = UIAlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }

    static void offline() { Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable); }

    // A finger swipes in from the screen's left edge, as a person leaves a screen.
    void swipeInFromTheLeftEdge() {
        TouchScreen::current().drag(CGPointMake(3, 300), CGPointMake(250, 300));
        world.loop().pump();
    }

    std::size_t requestCount(const std::string& method, const std::string& path) const {
        return requestsTo(method, path).size();
    }

    // Until the answer to the request `screen` waits for (behind its waiting indicator) came.
    void settle(const QVViewController& screen) {
        ASSERT_TRUE(world.runUntil([&] { return screen.progressView() == nullptr; }));
        world.loop().pump();
    }
};

}  // namespace quelto::testing
