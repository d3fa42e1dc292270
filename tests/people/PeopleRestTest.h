/*
 * Gives the people tests a common fixture and small builders for their data. The constructor signs
 * the user in before a test body starts; a test then routes answers on the fake server, calls
 * `contacts`, and turns the loop with waitFor until a completion has been recorded. The JSON
 * builders make what the server would send, while the object builders make the same records
 * already mapped. The readers reduce sections, records and database rows to plain values that one
 * assertion can compare.
 */
#pragma once
// Base for the people manager's tests: a world signed in as user 100 with its database open,
// whose API is a fake server.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"

namespace quelto::testing {

// Titles and names of letter sections, in order.
using DescribedSections = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Keeps the order of the sections and of the people in them. A person without a name becomes "-",
// so a missing name shows in a comparison instead of shortening the list.
template <class Person, class NameOf>
DescribedSections describeSections(const FriendSortSections<Person>& sections, NameOf nameOf) {
    DescribedSections described;
    for (const auto& section : sections) {
        std::vector<std::string> names;
        for (const auto& person : section.sectionArray) {
            names.push_back(nameOf(*person).value_or("-"));
        }
        described.emplace_back(section.sectionTitle, names);
    }
    return described;
}

class PeopleRestTest : public RestTest {
protected:
    static constexpr std::int64_t kSignedInUser = 100;

    PeopleRestTest() { signIn(); }

    static void signIn() { testing::signInWithDatabase(kSignedInUser); }

    // Turns the loop until `done` holds, then once more for what it posted.
    template <class Done>
    void waitFor(Done done) {
        // A failed ASSERT returns from waitFor alone, so the calling test runs on even when `done`
        // did not come to hold.
        ASSERT_TRUE(world.runUntil(done));
        world.loop().pump();
    }

    // A completion that appends its flag to `results`.
    static QVContactsManager::Completion recordInto(std::vector<bool>& results) {
        // The completion holds a reference, so `results` must outlive the request it is given to.
        return [&results](bool success) { results.push_back(success); };
    }

    static std::shared_ptr<QVUser> user(std::int64_t id, std::optional<std::string> nickname = {}) {
        auto made = std::make_shared<QVUser>();
        made->id = id;
        made->nickname = std::move(nickname);
        return made;
    }

    // Record `id` of the user `userID`.
    static std::shared_ptr<QVFriend> friendRecord(std::int64_t id, std::int64_t userID,
                                                  std::optional<std::string> nickname = {},
                                                  std::optional<std::int32_t> status = 0) {
        auto record = std::make_shared<QVFriend>();
        record->id = id;
        record->status = status;
        record->friend_info = user(userID, std::move(nickname));
        // The status stands on both the record and its user, matching the two places where
        // friendJson writes it.
        record->friend_info->friend_status = status;
        return record;
    }

    static nlohmann::json friendJson(std::int64_t id, std::int64_t userID, const char* nickname,
                                     std::int32_t status = 0) {
        return {{"id", id},
                {"status", status},
                {"friend", {{"id", userID}, {"nickname", nickname}, {"friend_status", status}}}};
    }

    static std::string envelope(const nlohmann::json& data, std::int32_t code = 200) {
        return nlohmann::json{{"meta", {{"code", code}}}, {"data", data}}.dump();
    }

    static std::optional<std::string> row(const char* table, std::int64_t id) {
        return QVDBManager::sharedInstance().dbStore()->getStringById(std::to_string(id), table);
    }

    static std::vector<std::int64_t> recordIDs(
        const std::vector<std::shared_ptr<QVFriend>>& records) {
        std::vector<std::int64_t> ids;
        for (const auto& record : records) {
            // A record without an id stays in the list as -1, which keeps positions and length
            // comparable.
            ids.push_back(record->id.value_or(-1));
        }
        return ids;
    }

    // Bound before the constructor body signs in, because member initializers run first.
    QVContactsManager& contacts = QVContactsManager::sharedInstance();
};

}  // namespace quelto::testing
