#pragma once
// The group screens on a signed-in world with its database and a fake server: a key window with
// a navigation stack, cached groups with the viewer's role made in one line, and what the
// screens show (toasts, alerts, the top screen).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/ScreenStack.h"
#include "GroupTesting.h"
#include "ui/ToastView.h"
#include "ui/UIAlertView.h"
#include "ui/UINavigationController.h"
#include "ui/UIViewController.h"

namespace quelto::testing {

class GroupScreensTest : public GroupTest {
protected:
    // Turns the main loop until nothing is left to run.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            while (world.loop().pump() > 0) {
            }
        }
    }

    // A cached group with the viewer's membership (member id `id` + 900) in `role`.
    std::shared_ptr<QVGroup> cachedGroup(std::int64_t id, std::optional<std::int32_t> role, std::int64_t members = 3,
                                         std::string name = "徒步队") {
        auto made = group(id, std::move(name));
        made->member_count.set(members);
        made->max_member = 500;
        made->member_info.get()->member_id = id + 900;
        made->member_info.get()->group_role = role;
        manager.insertChatGroup(made);
        settle();
        return manager.getChatGroupByID(id);
    }

    // The group as the detail answer gives it: the viewer's role, or none for someone not in it.
    static std::string groupAnswer(std::int64_t id, std::optional<int> role, std::int64_t members = 3) {
        std::string json = R"({"id":)" + std::to_string(id) + R"(,"group_name":"徒步队","member_count":)" +
                           std::to_string(members) + R"(,"max_member":500,"apply_mode":false)";
        if (role) {
            json += R"(,"member_info":{"id":)" + std::to_string(id + 900) + R"(,"group":)" + std::to_string(id) +
                    R"(,"group_role":)" + std::to_string(*role) + "}";
        }
        return json + "}";
    }

    template <class Screen>
    Screen& push(std::shared_ptr<Screen> screen) {
        screens.stack->pushViewController(screen, false);
        settle();
        return *screen;
    }

    UIViewController* top() const { return screens.stack->topViewController(); }

    std::vector<std::string> toasts() const {
        std::vector<std::string> messages;
        for (ToastView* toast : screens.window->findViewsOfType<ToastView>()) {
            messages.push_back(toast->message());
        }
        return messages;
    }

    // The newest alert's title, or none.
    static std::optional<std::string> alertTitle() {
        const auto alerts = UIAlertView::visibleAlerts();
        return alerts.empty() ? std::nullopt : std::optional<std::string>(alerts.back()->title());
    }

    // Presses a button of the newest alert: 0 cancels, 1 confirms.
    void pressAlertButton(std::size_t index) {
        ASSERT_FALSE(UIAlertView::visibleAlerts().empty());
        UIAlertView::visibleAlerts().back()->tapButtonAtIndex(index);
        settle();
    }

    // Lets the toasts go.
    void letToastsGo() {
        world.clock().advance(std::chrono::seconds(3));
        settle();
    }

    ScreenStack screens{std::make_shared<UIViewController>()};
};

}  // namespace quelto::testing
