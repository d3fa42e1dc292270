#pragma once
// A signed-in user with a database, a key window showing a navigation stack, and the fake
// server's profile and follow answers, for the tests of the home page.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVRedPointBtn.h"
#include "BaseUI-Kit/ScreenStack.h"
#include "core/GlobalData.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "profile/FriendsHomePageCell.h"
#include "profile/FriendsHomePageViewController.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"
#include "ui/NSTextAttachment.h"
#include "ui/ToastView.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UIWindow.h"

namespace quelto::testing {

inline constexpr std::int64_t kMyID = 100;

inline nlohmann::json envelope(const nlohmann::json& data, int code = 200) {
    return {{"meta", {{"code", code}}}, {"data", data}};
}

inline std::shared_ptr<QVUser> person(std::int64_t id) {
    auto user = std::make_shared<QVUser>();
    user->id = id;
    return user;
}

class HomePageTest : public RestTest {
protected:
    HomePageTest() { signInWithDatabase(kMyID); }

    // The profile answer for any user id.
    void answerProfile(const nlohmann::json& profile, int code = 200) {
        server.route("GET", "/account/user/profile/", FakeResponse::json(envelope(profile, code).dump()));
    }

    void makeFriend(std::int64_t userID) {
        auto record = std::make_shared<QVFriend>();
        record->id = userID + 5000;
        record->status = 0;
        record->friend_info = person(userID);
        QVContactsManager::sharedInstance().addFriendsAtom({record});
        world.loop().pump();
    }

    // A page pushed for `user` the way the openers push it, once its profile request answered.
    std::shared_ptr<FriendsHomePageViewController> open(std::shared_ptr<QVUser> user) {
        auto page = std::make_shared<FriendsHomePageViewController>(std::move(user));
        const std::size_t before = server.requestCount();
        screens.stack->pushViewController(page, false);
        page->setupView();
        EXPECT_TRUE(world.runUntil([&] { return server.requestCount() > before; }));
        waitForProfile(*page);
        return page;
    }

    // The profile answer has been taken (entries worked out) or refused (its toast).
    void waitForProfile(const FriendsHomePageViewController& page) {
        EXPECT_TRUE(world.runUntil([&] { return page.profileArray().has_value() || !toasts().empty(); }));
        world.loop().pump();
        screens.window->layoutIfNeeded();
    }

    std::vector<std::string> toasts() {
        std::vector<std::string> messages;
        for (ToastView* toast : screens.window->findViewsOfType<ToastView>()) {
            messages.push_back(toast->message());
        }
        return messages;
    }

    static std::vector<int> entries(const FriendsHomePageViewController& page) {
        return page.profileArray().value_or(std::vector<int>{});
    }

    static FriendsHomePageCell* row(FriendsHomePageViewController& page, std::size_t index) {
        return dynamic_cast<FriendsHomePageCell*>(page.tableView()->cellForRowAtIndexPath(NSIndexPath{0, index}));
    }

    ScreenStack screens{std::make_shared<UIViewController>()};
};

}  // namespace quelto::testing
