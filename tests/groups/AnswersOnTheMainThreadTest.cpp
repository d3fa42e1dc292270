// Answers arrive on the REST callback queue while screens read the shared groups, members and
// the signed-in user on the main thread. Each case keeps reading its field on the main thread
// while its answer is on the way, so a change made on another thread is a data race that
// ThreadSanitizer reports; where the change sets an observable, its observers must hear it on
// the main thread too.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "groups/GroupTesting.h"

namespace quelto {
namespace {

using testing::answer;

class AnswersOnTheMainThreadTest : public testing::GroupTest {
protected:
    AnswersOnTheMainThreadTest() {
        cached->group_description.set("before");
        manager.insertChatGroup(cached);
        record->group_role = 2;
        record->alias = "before";
        record->disturb_mode = false;
        manager.insertMembers({record}, cached);
        for (auto* count : {&cached->member_count, &cached->group_members_count}) {
            watching_.push_back(count->observe([this](const auto&) {
                heardOffMain = heardOffMain || !DispatchQueue::main().isCurrent();
            }));
        }
    }

    // Sends, then reads on the main thread until the completion has run; gives what it reads then.
    std::string readWhileAnswered(const std::function<void(QVContactsManager::GroupResult)>& send,
                                  const std::function<std::string()>& read) {
        bool done = false;
        send([&](bool) { done = true; });
        EXPECT_TRUE(world.runUntil([&] {
            read();  // as a screen does while the answer is handled
            return done;
        }));
        world.loop().pump();
        return read();
    }

    const std::shared_ptr<QVGroup> cached = group(12, "G");
    const std::shared_ptr<QVGroupMember> record = member(30, 300);
    bool heardOffMain = false;

private:
    std::vector<ObserverToken> watching_;
};

TEST_F(AnswersOnTheMainThreadTest, GroupsMembersAndTheUserChangeWhereScreensReadThem) {
    server.route("GET", "/group/", answer(R"([{"id":12,"group_name":"G","description":"listed"}])"));
    server.route("GET", "/group/12/", answer(R"({"id":12,"group_name":"G","description":"detail"})"));
    server.route("PATCH", "/group/12/member/30/", answer(R"({"id":30,"status":0,"group_role":1})"));
    server.route("GET", "/setting/", answer(R"({"out_app":true,"disturb_mode":true,
        "no_alert_start":"T22:00:00","no_alert_end":"T07:00:00"})"));
    const auto description = [&] { return cached->group_description.get().value_or(""); };
    const auto flag = [](const auto& value) { return value ? std::to_string(*value) : std::string("none"); };
    struct Case {
        const char* name;
        std::function<void(QVContactsManager::GroupResult)> send;
        std::function<std::string()> read;
        std::string expected;
    };
    const Case cases[] = {
        {"group list", [&](auto done) { manager.requestChatsGroupsFromServer(done); }, description, "listed"},
        {"group detail", [&](auto done) { manager.requestChatsGroupDetailFromServer(*cached, done); },
         description, "detail"},
        {"member role", [&](auto done) { manager.requestUpdateMemberAdmin(record, cached, 1, done); },
         [&] { return flag(record->group_role); }, "1"},
        {"member alias", [&](auto done) { manager.requestUpdateMember(record, cached, "after", done); },
         [&] { return record->alias.value_or(""); }, "after"},
        {"member mute", [&](auto done) { manager.requestUpdateMemberDisturbMode(record, cached, true, done); },
         [&] { return flag(record->disturb_mode); }, "1"},
        {"settings", [&](auto done) { manager.requestSettingFromServer(done); },
         [] { return GlobalData::sharedInstance().user()->noDisturbDateStr.value_or(""); }, "22:00-7:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readWhileAnswered(c.send, c.read), c.expected) << c.name;
    }
    EXPECT_FALSE(heardOffMain);
    EXPECT_EQ(manager.chatGroups(), std::vector{cached});
    EXPECT_EQ(cached->group_members.allObjects(), std::vector{record});
}

}  // namespace
}  // namespace quelto
