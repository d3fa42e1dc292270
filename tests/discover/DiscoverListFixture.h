/*
 * Supplies the canned answers and the moves that the discover tests share. A test routes an answer
 * on the fake server, may put a relation in the database under a list's key, then opens the list,
 * which pushes it on the one shared stack and turns the loop until its table exists. Storing must
 * come before opening, because the table is built from what was read. After that waitForPage turns
 * the loop until neither spinner runs, and the rows, the requests and the stored relation can be
 * checked.
 */
#pragma once
// A signed-in user with a database, a key window showing a navigation stack, and the fake
// server's answers of the discover lists, for the tests of the lists and their row actions.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BaseUI-Kit/ScreenStack.h"
#include "core/QVDBManager.h"
#include "discover/FindBaseListViewController.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomRelation.h"
#include "publishing/QVPublishManager.h"
#include "services/CrashReporter.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"

namespace quelto::testing {

// These two ids differ from 7, the default author in discoverPostJson, so a default post belongs
// to neither user.
inline constexpr std::int64_t kSignedInID = 100;
inline constexpr std::int64_t kOtherUserID = 200;

inline std::shared_ptr<QVUser> userWithID(std::int64_t id) {
    auto user = std::make_shared<QVUser>();
    user->id = id;
    return user;
}

inline nlohmann::json discoverPostJson(std::int64_t id, std::int32_t type,
                                       std::int64_t authorID = 7) {
    return {{"id", id},
            {"type", type},
            {"title", "第" + std::to_string(id) + "条"},
            {"text_content", "周末一起去爬山吧"},
            {"author", {{"id", authorID}, {"nickname", "小林"}}}};
}

// The code travels in the body's meta object, and count is passed separately from the posts, so
// neither is derived from them. An empty next leaves the key out of the page altogether.
inline std::string discoverPageAnswer(const std::vector<nlohmann::json>& posts,
                                      const std::string& next, std::int64_t count, int code = 200) {
    nlohmann::json page = {{"total_page", 1}};
    if (!next.empty()) {
        page["next"] = next;
    }
    return nlohmann::json{
        {"meta", {{"code", code}}}, {"count", count}, {"page", page}, {"data", posts}}
        .dump();
}

// A list of one user's posts, and a list of everybody's.
template <class List>
std::shared_ptr<FindBaseListViewController> personal(std::int64_t userID) {
    auto list = std::make_shared<List>();
    list->setUser(userWithID(userID));
    return list;
}

// Takes no argument, so an instantiation can serve as a ListMaker directly, while personal needs a
// lambda to bind the user id.
template <class List>
std::shared_ptr<FindBaseListViewController> everybody() {
    return std::make_shared<List>();
}

using ListMaker = std::function<std::shared_ptr<FindBaseListViewController>()>;

// How many log lines hold `fragment`.
inline std::size_t logLines(std::string_view fragment) {
    std::size_t count = 0;
    for (const std::string& line : CrashReporter::sharedInstance().recentLines()) {
        count += line.find(fragment) != std::string::npos ? 1 : 0;
    }
    return count;
}

class DiscoverListTest : public RestTest {
protected:
    DiscoverListTest() : shown(std::make_shared<UIViewController>()) {
        signInWithDatabase(kSignedInID);
    }
    // The publish manager is shared by the whole process, so posts a test puts there would
    // otherwise reach the next test.
    ~DiscoverListTest() override { QVPublishManager::sharedInstance().clean(); }

    // Pushes `list` and waits for its table, built once its stored list was read.
    template <class List>
    std::shared_ptr<List> open(std::shared_ptr<List> list) {
        shown.stack->pushViewController(list, false);
        EXPECT_TRUE(world.runUntil([&] { return list->getTableView() != nullptr; }));
        return list;
    }

    // Waits until the list's running page request has been answered.
    void waitForPage(FindBaseListViewController& list) {
        // Holds at once when no request is running, so it also suits lists that asked for nothing.
        // A failed ASSERT here leaves this helper, not the calling test.
        ASSERT_TRUE(world.runUntil([&] {
            return !list.pullToRefreshView()->isAnimating() && !list.loadMoreView()->isAnimating();
        }));
    }

    void store(const std::string& key, const std::vector<std::shared_ptr<QVPublishAtom>>& atoms,
               std::chrono::seconds refreshedAgo) {
        auto relation = std::make_shared<QVPublishAtomRelation>();
        relation->data = atoms;
        relation->count = static_cast<std::int64_t>(atoms.size());
        // Dated by the test world's clock: 5min gives a refresh date five minutes before its
        // now().
        relation->setLastRefreshDate(world.clock().now() - refreshedAgo);
        QVDBManager::sharedInstance().updateReleation(key, relation);
    }

    std::shared_ptr<QVPublishAtomRelation> stored(const std::string& key) {
        std::shared_ptr<QVPublishAtomRelation> relation;
        // Kept apart from the relation, since a null relation is a valid answer meaning that
        // nothing is stored under the key.
        bool read = false;
        QVDBManager::sharedInstance().getReleation(key, [&](auto answer) {
            relation = std::move(answer);
            read = true;
        });
        EXPECT_TRUE(world.runUntil([&] { return read; }));
        return relation;
    }

    ScreenStack shown;
};

}  // namespace quelto::testing
