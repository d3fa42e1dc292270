#pragma once
// What the post detail page's tests share: the signed-in user on a fake server, a stack whose
// root is a plain screen, posts and comments as the service sends them, the page opened as a
// feed opens it, and the toasts, menus and requests it leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BaseUI-Kit/ScreenStack.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "core/NetWorkCore.h"
#include "discover/DiscoverItemViewController.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "services/CrashReporter.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"
#include "ui/ActionSheet.h"
#include "ui/PullToRefreshView.h"
#include "ui/ToastView.h"
#include "ui/UIButton.h"

namespace quelto::testing {

class PostDetailTest : public RestTest {
public:
    static constexpr std::int64_t kMe = 10001;
    static constexpr std::int64_t kFriend = 10002;
    // Past 2^32: a path written from a 32-bit id would name another post.
    static constexpr std::int64_t kPostID = 5'000'000'001;

protected:
    PostDetailTest() {
        signInWithDatabase(kMe);
        auto me = std::make_shared<QVUser>();
        me->id = kMe;
        me->nickname = "林小雨";
        GlobalData::sharedInstance().setUser(me);
    }

    static std::string envelope(int code, const nlohmann::json& data = nullptr) {
        nlohmann::json answer = {{"meta", {{"code", code}}}};
        if (!data.is_null()) {
            answer["data"] = data;
        }
        return answer.dump();
    }

    // The time `offset` from now as the server writes it.
    static std::string wireTime(std::chrono::seconds offset) {
        return IOS8601::toIOS8601String(AppContext::current().clock().now() + offset);
    }

    static nlohmann::json author(std::int64_t id) {
        return {{"id", id}, {"nickname", id == kMe ? "林小雨" : "陈杰"}};
    }

    // A post of `type` by `authorID`, with `extra` fields.
    static nlohmann::json postJson(int type, std::int64_t authorID, nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json post = {{"id", kPostID},
                               {"type", type},
                               {"text_content", "周末去爬山，有人一起吗？"},
                               {"author", author(authorID)},
                               {"create_time", wireTime(-std::chrono::hours(2))}};
        post.update(extra);
        return post;
    }

    static std::shared_ptr<QVPublishAtom> post(const nlohmann::json& json) {
        auto made = fromJson<QVPublishAtom>(json);
        EXPECT_TRUE(made) << json.dump();
        return made;
    }

    static nlohmann::json commentJson(std::int64_t id, std::int64_t authorID, const std::string& text) {
        return {{"id", id},
                {"author", author(authorID)},
                {"text", text},
                {"object_id", kPostID},
                {"create_time", wireTime(-std::chrono::minutes(30))}};
    }

    // A page of comments with ids from `first` on, by the friend, and `next` when given.
    static std::string commentPage(std::int64_t first, int size, std::int64_t count, const std::string& next = "") {
        nlohmann::json data = nlohmann::json::array();
        for (std::int64_t id = first; id < first + size; ++id) {
            data.push_back(commentJson(id, kFriend, "评论 " + std::to_string(id)));
        }
        nlohmann::json page = {{"total_page", 2}};
        if (!next.empty()) {
            page["next"] = next;
        }
        return nlohmann::json{{"meta", {{"code", 200}}}, {"count", count}, {"page", page}, {"data", data}}.dump();
    }

    static std::string postPath(std::int64_t id = kPostID) { return "/publish/" + std::to_string(id) + "/"; }
    static std::string commentsPath(std::int64_t id = kPostID) { return postPath(id) + "comment/"; }

    // The service's answers for the post and its first page of comments.
    void routePost(const nlohmann::json& json, const std::string& comments = commentPage(1, 0, 0)) {
        server.route("GET", postPath(json.value("id", kPostID)), FakeResponse::json(envelope(200, json)));
        server.route("GET", commentsPath(json.value("id", kPostID)), FakeResponse::json(comments));
    }

    // Pushes the page for `opened` as a feed does, and waits until `ready` holds (by default,
    // until both answers of its first refresh reached it).
    std::shared_ptr<DiscoverItemViewController> open(const std::shared_ptr<QVPublishAtom>& opened,
                                                     std::function<bool(DiscoverItemViewController&)> ready = {}) {
        auto page = std::make_shared<DiscoverItemViewController>();
        page->setPublishAtom(opened);
        page->setFromWhere(0);
        screens.stack->pushViewController(page, true);
        if (!ready) {
            ready = [](DiscoverItemViewController& shown) { return refreshed(shown); };
        }
        EXPECT_TRUE(world.runUntil([&] { return ready(*page); }));
        return page;
    }

    // The page shows the post's shared instance and its first page of comments: both answers
    // of a refresh reached it.
    static bool refreshed(DiscoverItemViewController& page) {
        const auto shared = QVPublishAtomManger::sharedInstance().getPublishAtomInMemoryCache(page.getPublishAtom()->id);
        return !page.pullToRefreshView()->isAnimating() && shared == page.getPublishAtom();
    }

    // How many failures of a GET of `path` have been logged so far.
    static std::size_t loggedFailures(const std::string& path) {
        const auto lines = CrashReporter::sharedInstance().recentLines();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("REST GET " + path + " failed") != std::string::npos;
        }));
    }

    // The failure after `before` has been answered and logged, and what it posts to the main
    // thread has run.
    void waitForFailure(const std::string& path, std::size_t before) {
        ASSERT_TRUE(world.runUntil([&] { return loggedFailures(path) > before; }));
        NetWorkCore::sharedInstance().getCallBackQueue().sync([] {});
        world.loop().pump();
    }

    std::vector<std::string> toasts() const {
        std::vector<std::string> messages;
        for (ToastView* toast : screens.stack->view()->findViewsOfType<ToastView>()) {
            messages.push_back(toast->message());
        }
        return messages;
    }

    static std::vector<std::string> titles(const ActionSheet& sheet, std::size_t section) {
        std::vector<std::string> names;
        for (const auto& button : sheet.sections().at(section)->buttons()) {
            names.push_back(button->titleForState(UIControlStateNormal).value_or(""));
        }
        return names;
    }

    std::vector<RecordedRequest> requestsTo(const std::string& method, const std::string& path) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests()) {
            if (request.method == method && request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }

    ScreenStack screens{std::make_shared<UIViewController>()};
};

}  // namespace quelto::testing
