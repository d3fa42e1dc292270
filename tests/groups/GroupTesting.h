#pragma once
// What the group tests share: a signed-in user with an open database, a fake server, groups
// and members made in one line, and the stored row of a group.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/LRSKeyValueStore.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "support/RestTest.h"

namespace quelto::testing {

class GroupTest : public RestTest {
protected:
    static constexpr std::int64_t kMe = 1;

    GroupTest() {
        auto user = std::make_shared<QVUser>();
        user->id = kMe;
        GlobalData::sharedInstance().setUser(user);
        // Signed in, so that a 401 speaks of this user's token.
        GlobalData::sharedInstance().logined.set(true);
        QVDBManager::sharedInstance().initWithCurrentUserDB();
        expiry_ = NotificationCenter::defaultCenter().addObserver(
            NetWorkCore::kTokenExpireMessage, [this](const Notification&) { ++expiries; });
    }

    QVContactsManager& manager = QVContactsManager::sharedInstance();
    int expiries = 0;

    static std::shared_ptr<QVGroup> group(std::int64_t id, std::string name = "") {
        auto made = std::make_shared<QVGroup>();
        made->id = id;
        made->group_name.set(std::move(name));
        return made;
    }

    static std::shared_ptr<QVGroupMember> member(std::int64_t memberID, std::int64_t userID,
                                                 std::int32_t status = 0) {
        auto made = std::make_shared<QVGroupMember>();
        made->member_id = memberID;
        made->status = status;
        made->user = std::make_shared<QVUser>();
        made->user->id = userID;
        return made;
    }

    // The group as its row in the database stores it, or null.
    static std::shared_ptr<QVGroup> storedGroup(std::int64_t id) {
        const std::optional<std::string> text = QVDBManager::sharedInstance().dbStore()->getStringById(
            std::to_string(id), QVDBManager::kGroupsTable);
        return text ? fromStoredJsonText<QVGroup>(*text) : nullptr;
    }

    static std::vector<std::int64_t> memberIDs(const QVGroup& group) {
        std::vector<std::int64_t> ids;
        for (const auto& cached : group.group_members.allObjects()) {
            ids.push_back(cached->member_id.value_or(0));
        }
        return ids;
    }

    std::vector<std::int64_t> groupIDs() const {
        std::vector<std::int64_t> ids;
        for (const auto& cached : manager.chatGroups()) {
            ids.push_back(cached->id);
        }
        return ids;
    }

    // Turns the main loop until `done` is set by a completion.
    void finish(const bool& done) {
        ASSERT_TRUE(world.runUntil([&] { return done; }));
        world.loop().pump();
    }

    // Runs `send` with a completion and waits for it; gives its success flag.
    bool await(const std::function<void(QVContactsManager::GroupResult)>& send) {
        bool done = false;
        bool success = false;
        send([&](bool ok) {
            success = ok;
            done = true;
        });
        finish(done);
        return success;
    }

    // The body of the last request, as JSON.
    nlohmann::json lastBody() const {
        return nlohmann::json::parse(server.requests().back().body, nullptr, false);
    }

private:
    ObserverToken expiry_;
};

inline FakeResponse answer(const std::string& data, int code = 200, int status = 200) {
    return FakeResponse::json(R"({"meta":{"code":)" + std::to_string(code) + R"(},"data":)" + data + "}",
                              status);
}

}  // namespace quelto::testing
