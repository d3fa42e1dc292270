#pragma once
// A signed-in user with a database, a key window showing a navigation stack, the fake server
// and the people manager's friends and requests, for the tests of the friend screens.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BaseUI-Kit/ScreenStack.h"
#include "core/GlobalData.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"
#include "ui/ToastView.h"
#include "ui/TouchScreen.h"
#include "ui/UITableView.h"
#include "ui/UIWindow.h"

namespace quelto::testing {

class FriendScreensTest : public RestTest {
protected:
    static constexpr std::int64_t kMe = 100;
    // User ids past 32 bits, so a truncation shows.
    static constexpr std::int64_t kBig = std::int64_t{1} << 33;

    FriendScreensTest() { signInWithDatabase(kMe); }

    static std::shared_ptr<QVUser> user(std::int64_t id, const std::string& nickname) {
        auto made = std::make_shared<QVUser>();
        made->id = id;
        made->nickname = nickname;
        return made;
    }

    // A record of the user `userID` with `status` (0 friends, 1 asked me, 2 asked by me).
    static std::shared_ptr<QVFriend> record(std::int64_t userID, const std::string& nickname, std::int32_t status = 0,
                                            std::optional<std::string> alias = std::nullopt) {
        auto made = std::make_shared<QVFriend>();
        made->id = userID + 7;
        made->status = status;
        made->alias = std::move(alias);
        made->friend_info = user(userID, nickname);
        made->friend_info->friend_status = status;
        return made;
    }

    static nlohmann::json recordJson(std::int64_t userID, const std::string& nickname, std::int32_t status,
                                     const std::string& alias = "") {
        nlohmann::json made = {{"id", userID + 7},
                               {"status", status},
                               {"friend", {{"id", userID}, {"nickname", nickname}, {"friend_status", status}}}};
        if (!alias.empty()) {
            made["alias"] = alias;
        }
        return made;
    }

    static std::string envelope(const nlohmann::json& data, int code = 200) {
        return nlohmann::json{{"meta", {{"code", code}}}, {"data", data}}.dump();
    }
    static std::string listEnvelope(const std::vector<nlohmann::json>& items) {
        return nlohmann::json{{"meta", {{"code", 200}}},
                              {"count", items.size()},
                              {"page", {{"total_page", 1}}},
                              {"data", nlohmann::json(items)}}
            .dump();
    }

    void importFriends(const std::vector<std::shared_ptr<QVFriend>>& friends) {
        contacts.importFriendsFromDB(friends);
        settle();
    }
    void addRequests(const std::vector<std::shared_ptr<QVFriend>>& requests) {
        contacts.addPendingFriendsAtom(requests, true);
        settle();
    }

    // Every task posted so far, and what they posted, has run; the window is laid out.
    void settle() {
        while (world.loop().pump() > 0) {
        }
        screens.window->layoutIfNeeded();
    }

    // Turns the loop until `done` holds, then settles.
    void waitFor(const std::function<bool()>& done) {
        ASSERT_TRUE(world.runUntil(done));
        settle();
    }

    // A finger pulls `table` down 100 points from near its top and lets go: past the refresh's
    // trigger distance.
    static void pullDown(const UITableView& table) {
        const CGRect shown = table.convertRectToView(table.bounds(), nullptr);
        TouchScreen::current().drag(CGPointMake(CGRectGetMidX(shown), CGRectGetMinY(shown) + 20),
                                    CGPointMake(CGRectGetMidX(shown), CGRectGetMinY(shown) + 120));
    }

    std::vector<std::string> toasts() const {
        std::vector<std::string> messages;
        for (ToastView* toast : screens.window->findViewsOfType<ToastView>()) {
            messages.push_back(toast->message());
        }
        return messages;
    }

    std::vector<RecordedRequest> requestsTo(const std::string& method, const std::string& path) const {
        std::vector<RecordedRequest> found;
        for (const auto& request : server.requests()) {
            if (request.method == method && request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }

    UIViewController* top() const { return screens.stack->topViewController(); }

    QVContactsManager& contacts = QVContactsManager::sharedInstance();
    ScreenStack screens{std::make_shared<UIViewController>()};
};

}  // namespace quelto::testing
