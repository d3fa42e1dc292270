/*
 * Feeds push events to the chat manager and checks what they change: cached friends and groups,
 * notice counters, alert lines in the group chat, and requests to the fake server. Events come in
 * by two roads: dispatch() hands an action straight to its handler, with or without a carrier's
 * message id, while deliver() brings in a whole message payload. With a carrier id a group event
 * may also write an alert line, and a carrier delivered a second time does nothing more. The state
 * lives in shared managers, so a test settles or waits for a request or log line before it reads
 * the result. Events that would delete a friend or a group are checked against the server's answer
 * first.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "PushTesting.h"
#include "activities/QVActivityRemindManager.h"
#include "chat/QVPushMessage.h"
#include "comments/LikeCommentManager.h"
#include "core/JsonMapper.h"
#include "core/QVDBManager.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApply.h"
#include "groups/QVGroupMember.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "publishing/QVPublishAtomManger.h"

namespace quelto {
namespace {

using testing::carrierMessage;
using testing::chatWith;
using testing::eventPayload;
using testing::FakeResponse;
using testing::kGroup;
using testing::kMe;
using testing::kPeer;
using testing::messagePayload;
using testing::receivedJson;
using testing::wireTime;

// Needs more than 32 bits on purpose: an id cut to 32 bits anywhere on the way would arrive as 50
// and fail the comparison with the sender's id.
constexpr std::int64_t kOwner = (std::int64_t{1} << 34) + 50;

nlohmann::json userJson(std::int64_t id, const std::string& nickname) { return {{"id", id}, {"nickname", nickname}}; }

// A membership of the group; its member id is the user's id plus 1000.
nlohmann::json memberJson(std::int64_t userID, const std::string& nickname) {
    return {{"id", userID + 1000}, {"group", kGroup}, {"member", userJson(userID, nickname)}, {"status", 0}};
}

// Carries no member list, so a group built from this alone starts with no members. Ids other than
// the default, such as kGroup + 1 and kGroup + 9, stand for groups that the fixture has not
// cached.
nlohmann::json groupJson(std::int64_t id = kGroup) {
    return {{"id", id}, {"group_name", "登山"}, {"owner", userJson(kOwner, "群主")}};
}

// Starts every test with one cached group of three members: the owner, user 51 and the signed-in
// user. They are put in the cache directly, without an event, so no alert line, request or counter
// comes from the setup itself.
class PushEventsTest : public testing::PushTest {
protected:
    PushEventsTest() {
        // The alert lines are compared word for word, so the string table has to give the texts
        // and not their keys.
        LocalizedStringTable::current().setShowsKeys(false);
        auto group = fromJson<QVGroup>(groupJson());
        for (const auto& member : {memberJson(kOwner, "群主"), memberJson(51, "阿甲"), memberJson(kMe, "我")}) {
            group->group_members.addObject(fromJson<QVGroupMember>(member));
        }
        people.importChatGroupFromDB({group});
    }

    // Without `msgID` the event counts as live and a group event changes the cache alone; with one
    // it counts as carried, and its alert line may be written too. Settling before the return lets
    // callers check the result on the next line.
    void dispatch(std::int32_t action, const nlohmann::json& data, std::optional<std::string> msgID = std::nullopt) {
        const auto push = fromJson<QVPushMessage>(eventPayload(action, data));
        chats.handInAppPushByAction(*push, msgID);
        settle();
    }

    // Null when the group is not cached. memberUsers() uses the result unchecked, so it may be
    // called only while the group is there.
    std::shared_ptr<QVGroup> group() const { return people.getChatGroupByID(kGroup); }

    // Collects user ids, not membership ids: the member built for user 52 has id 1052 but shows up
    // here as 52. Being a set, it does not show whether a user is listed twice.
    std::set<std::int64_t> memberUsers() const {
        std::set<std::int64_t> users;
        for (const auto& member : group()->group_members.allObjects()) {
            users.insert(member->user->id);
        }
        return users;
    }

    // The group chat's messages, oldest first, separators left out.
    std::vector<std::shared_ptr<QVMessage>> groupLines() {
        // Stays empty both when the group has no conversation yet and when its conversation holds
        // only separators, so a test can ask before the first line is written.
        std::vector<std::shared_ptr<QVMessage>> lines;
        if (auto conversation = chats.getConversation(*chatWith(QVConversation::kGroupChat, kMe, kGroup))) {
            for (const auto& message : chats.getMessages(*conversation)) {
                if (!message->isTimeSeparator()) {
                    lines.push_back(message);
                }
            }
        }
        return lines;
    }

    QVContactsManager& people = QVContactsManager::sharedInstance();
};

// --- Every action number reaches its owner, and only those listed ---

struct RangeCase {
    std::int32_t action;
    std::set<std::string> effects;
    // One body that suits several actions. The new group's id stands both at the top level and
    // under "group", so a handler finds kGroup + 1 whichever of the two it reads.
    nlohmann::json data = {{"id", kGroup + 1}, {"friend", userJson(60, "新朋友")}, {"group", groupJson(kGroup + 1)}};
};

class PushEventRangeTest : public PushEventsTest, public ::testing::WithParamInterface<RangeCase> {
protected:
    // Turns the state of all the managers into a set of names, so that one comparison finds an
    // effect that is missing as well as one that should not be there. The counters must be exactly
    // 1: an event counted twice drops its name from the set and fails the case too.
    std::set<std::string> effects() {
        std::set<std::string> seen;
        const auto flag = [&](bool raised, const char* name) {
            if (raised) {
                seen.insert(name);
            }
        };
        flag(people.getChatGroupByID(kGroup + 1) != nullptr, "group");
        flag(!people.getPendingFriends().empty(), "friend request");
        flag(people.getFriendByID(60) != nullptr, "friend");
        flag(QVActivityRemindManager::sharedInstance().unReadAtomsCount.get() == 1, "activity alert");
        flag(LikeCommentManager::sharedInstance().unReadLikesCount.get() == 1, "likes");
        flag(LikeCommentManager::sharedInstance().unReadCommentsCount.get() == 1, "comments");
        flag(people.recommendPublicAccountCount.get() == 1, "recommended accounts");
        QVPublishAtomManger& posts = QVPublishAtomManger::sharedInstance();
        flag(posts.blogUpdateCount.get() == 1, "new shows");
        flag(posts.activityUpdateCount.get() == 1, "new activities");
        flag(posts.voteUpdateCount.get() == 1, "new votes");
        flag(otherDevice_ > 0, "signed in elsewhere");
        flag(server.requestCount() > 0, "request");
        return seen;
    }

    int otherDevice_ = 0;
    // Declared after the counter its callback changes, so it is destroyed before that counter is.
    ObserverToken observation_ = NotificationCenter::defaultCenter().addObserver(
        QVChatsManager::kAccountLoginOnOtherDeviceMessage, [this](const Notification&) { ++otherDevice_; });
};

TEST_P(PushEventRangeTest, ReachesItsOwnerOnly) {
    const RangeCase& c = GetParam();
    // Opening the database reads the stored count.
    people.setRecommendPublicAccountCount(0);
    dispatch(c.action, c.data);
    // The request may leave after dispatch() has settled, so it is waited for where one is
    // expected. In the other cases effects() reports any request made by then, which fails the
    // comparison.
    if (c.effects.contains("request")) {
        ASSERT_TRUE(world.runUntil([&] { return server.requestCount() > 0; }));
    }
    EXPECT_EQ(effects(), c.effects) << "action " << c.action;
}

// The user sits one level deeper than in a friend request: 9 is the id of the friendship and 60
// that of the user, and the cache is asked for 60. The refused answer differs in "approved" alone
// and must leave no friend behind.
const nlohmann::json kApproved = {{"approved", 1}, {"friend", {{"id", 9}, {"friend", userJson(60, "新朋友")}}}};
const nlohmann::json kRefused = {{"approved", 0}, {"friend", {{"id", 9}, {"friend", userJson(60, "新朋友")}}}};

// The numbers crowd around the hundreds, such as 198, 199, 200 and 201, where a wrong bound in a
// range check would send an event to the neighbouring owner. An empty set means that the action
// must change nothing that effects() looks at. Action 102 comes twice, approved and refused, and
// 201 comes twice to show that it alerts even when its data is a string.
INSTANTIATE_TEST_SUITE_P(
    Actions, PushEventRangeTest,
    ::testing::Values(RangeCase{0, {}}, RangeCase{1, {"group", "request"}}, RangeCase{7, {"group"}},
                      RangeCase{8, {}}, RangeCase{10, {}}, RangeCase{12, {}}, RangeCase{98, {}}, RangeCase{99, {}},
                      RangeCase{100, {}}, RangeCase{101, {"friend request"}}, RangeCase{102, {"friend"}, kApproved},
                      RangeCase{102, {}, kRefused}, RangeCase{198, {}}, RangeCase{199, {}}, RangeCase{200, {}},
                      RangeCase{201, {"activity alert"}}, RangeCase{201, {"activity alert"}, "not an object"},
                      RangeCase{215, {"activity alert"}}, RangeCase{216, {}}, RangeCase{298, {}},
                      RangeCase{299, {}}, RangeCase{300, {}}, RangeCase{301, {"likes"}},
                      RangeCase{302, {"comments"}}, RangeCase{398, {}}, RangeCase{399, {}}, RangeCase{400, {}},
                      RangeCase{401, {"signed in elsewhere"}}, RangeCase{402, {"recommended accounts"}},
                      RangeCase{403, {}}, RangeCase{498, {}}, RangeCase{499, {}}, RangeCase{500, {}},
                      RangeCase{501, {"new shows"}}, RangeCase{502, {"new activities"}},
                      RangeCase{503, {"new votes"}}, RangeCase{504, {}}, RangeCase{598, {}}, RangeCase{599, {}},
                      RangeCase{600, {}}, RangeCase{601, {"request"}}, RangeCase{602, {}}, RangeCase{698, {}},
                      RangeCase{699, {}}, RangeCase{-1, {}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) {
        // The index keeps names unique, since 102 and 201 each come twice: the refused friend
        // request is Case11Action102. GoogleTest allows no minus sign in a name, so -1 becomes
        // Case44ActionMinus1.
        return "Case" + std::to_string(info.index) + "Action" +
               (info.param.action < 0 ? "Minus" + std::to_string(-info.param.action)
                                      : std::to_string(info.param.action));
    });

// --- Events seen before ---

// The service keeps an event it pushed until a drain fetches it, so the next start's drain brings
// back what was seen live: it lights nothing again, while an event that came meanwhile does.
TEST_F(PushEventsTest, AnEventSeenBeforeARestartActsNoMoreWhenTheDrainBringsItBack) {
    LikeCommentManager& notices = LikeCommentManager::sharedInstance();
    const nlohmann::json like = carrierMessage("L1", eventPayload(301));
    deliver(messagePayload(like));
    ASSERT_EQ(notices.unReadLikesCount.get(), 1);
    notices.updateUnReadLikes(0);  // the list was opened

    // Stands in for a restart within one process: the database is closed, the chat manager cleaned
    // and the same user's database opened again. The like is then known only if its id was stored.
    QVDBManager& database = QVDBManager::sharedInstance();
    database.releaseCurrentUserDB();
    chats.clean();
    database.initWithCurrentUserDB();
    const nlohmann::json comment = carrierMessage("C1", eventPayload(302));
    server.route("GET", "/message/",
                 FakeResponse::json(nlohmann::json{{"meta", {{"code", 200}}}, {"data", {like, comment}}}.dump()));
    chats.readOfflineMessage(NetWorkCore::urlWithPath(QVChatsManager::kOfflineMessagePath));
    // Marks the end of the drain. Without this wait the likes could be read as 0 simply because
    // nothing had been handled yet.
    ASSERT_TRUE(world.runUntil([] { return logLines("offline messages read") == 1; }));
    settle();
    // The count was set back to 0 before the restart, so a second run of L1 would show here as 1.
    // C1 came in the same answer and is new, so it does count.
    EXPECT_EQ(notices.unReadLikesCount.get(), 0);
    EXPECT_EQ(notices.unReadCommentsCount.get(), 1);
}

// --- Group events and their alert lines ---

TEST_F(PushEventsTest, AGroupEventChangesTheCacheAndItsCarrierWritesOneLine) {
    // Live: the cache changes, no line.
    dispatch(2, {{"group", groupJson()}, {"inviter", memberJson(kOwner, "群主")}, {"members", {memberJson(52, "阿乙")}}});
    EXPECT_TRUE(memberUsers().contains(52));
    EXPECT_TRUE(groupLines().empty());

    // Carried: the line too, under the carrier's id.
    const nlohmann::json event = eventPayload(
        2, {{"group", groupJson()},
            {"inviter", memberJson(kOwner, "群主")},
            {"members", {memberJson(53, "阿丙"), memberJson(kMe, "我")}}});
    deliver(messagePayload(carrierMessage("X", event)));
    EXPECT_TRUE(memberUsers().contains(53));
    auto lines = groupLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->msg_id, "X");
    // The signed-in user was invited in the same event but is left out of the names: of the two
    // members only the other one is mentioned.
    EXPECT_EQ(lines[0]->text, "群主邀请阿丙加入了群聊");
    EXPECT_EQ(lines[0]->content_type, QVMessage::kAlertContent);
    EXPECT_EQ(lines[0]->sender->id, kOwner);
    // The live event before it wrote no line and counted nothing, so the one unread message is
    // carrier X's.
    EXPECT_EQ(chats.unReadMsgCount.get(), 1);

    // Delivered again, live or drained: nothing more.
    people.deleteMember(*fromJson<QVGroupMember>(memberJson(53, "阿丙")), group());
    // User 53 was just taken out by hand. If the repeated carrier ran again it would put them
    // back, which is how a second run would show.
    deliver(messagePayload(carrierMessage("X", event)));
    server.route("GET", "/message/",
                 FakeResponse::json(nlohmann::json{{"meta", {{"code", 200}}}, {"data", {carrierMessage("X", event)}}}.dump()));
    chats.readOfflineMessage(NetWorkCore::urlWithPath(QVChatsManager::kOfflineMessagePath));
    ASSERT_TRUE(world.runUntil([] { return logLines("offline messages read") == 1; }));
    settle();
    EXPECT_FALSE(memberUsers().contains(53));
    EXPECT_EQ(groupLines().size(), 1u);
    EXPECT_EQ(chats.unReadMsgCount.get(), 1);
}

TEST_F(PushEventsTest, AlertLinesNameWhoDidWhatAsPlainText) {
    const nlohmann::json owner = memberJson(kOwner, "群主");
    const nlohmann::json me = memberJson(kMe, "我");
    const nlohmann::json a = memberJson(51, "阿甲");
    const nlohmann::json b = memberJson(52, "阿乙");
    struct Case {
        std::int32_t action;
        nlohmann::json event;
        // No value means that the event must write no line at all.
        std::optional<std::string> line;
    };
    // The signed-in user reads as "你" when inviting and is dropped from the names when invited.
    // The nickname "%@%d" must come out unchanged, so names are never read as a format. A removal
    // without an inviter is put down to the owner. Leaving or joining writes nothing when it is
    // the signed-in user's own, and action 14 writes nothing for another member either.
    const Case cases[] = {
        {2, {{"inviter", me}, {"members", {a, b}}}, "你邀请阿甲,阿乙加入了群聊"},
        {2, {{"inviter", owner}, {"members", {a, me}}}, "群主邀请阿甲加入了群聊"},
        {2, {{"inviter", owner}, {"members", {memberJson(54, "%@%d"), me}}}, "群主邀请%@%d加入了群聊"},
        {3, {{"inviter", owner}, {"member", b}}, "群主将阿乙移出了群聊"},
        // An administrator removed the member: named as such, not as the owner.
        {3, {{"inviter", memberJson(55, "管理员")}, {"member", a}}, "管理员将阿甲移出了群聊"},
        {3, {{"member", b}}, "群主将阿乙移出了群聊"},
        {4, {{"member", a}}, "阿甲退出了群聊"},
        {4, {{"member", me}}, std::nullopt},
        {5, {{"member", memberJson(56, "阿丁")}}, "阿丁加入了群聊"},
        {5, {{"member", me}}, std::nullopt},
        {14, {{"member", memberJson(57, "阿戊")}}, std::nullopt},
        {11, {{"old_owner", owner}, {"owner", a}}, "群主已将群主转让给阿甲"},
    };
    // A line is stored under its carrier's id, so each case gets an id of its own, from carrier-0
    // to carrier-11.
    int carrier = 0;
    for (const Case& c : cases) {
        nlohmann::json event = c.event;
        event["group"] = groupJson();
        const std::size_t before = groupLines().size();
        dispatch(c.action, event, "carrier-" + std::to_string(carrier++));
        const auto lines = groupLines();
        // The cases share one chat. When a case writes nothing, the last line is still that of an
        // earlier case, so the text is looked at only if the number of lines has grown.
        EXPECT_EQ(lines.size() > before ? lines.back()->text : std::nullopt, c.line) << event.dump();
    }
}

TEST_F(PushEventsTest, MembershipsFollowTheEvents) {
    dispatch(5, {{"group", groupJson()}, {"member", memberJson(56, "阿丁")}});
    EXPECT_TRUE(memberUsers().contains(56));
    dispatch(4, {{"group", groupJson()}, {"member", memberJson(56, "阿丁")}});
    EXPECT_FALSE(memberUsers().contains(56));
    dispatch(14, {{"group", groupJson()}, {"member", memberJson(57, "阿戊")}});
    EXPECT_TRUE(memberUsers().contains(57));

    // A new owner stays a member; the server's list says who is who now.
    dispatch(11, {{"group", groupJson()}, {"old_owner", memberJson(kOwner, "群主")}, {"owner", memberJson(51, "阿甲")}});
    EXPECT_TRUE(memberUsers().contains(51));
    EXPECT_TRUE(world.runUntil([&] { return requestsTo("GET", "/group/" + std::to_string(kGroup) + "/member") == 1; }));

    // A group not cached yet is cached first.
    dispatch(5, {{"group", groupJson(kGroup + 9)}, {"member", memberJson(58, "阿己")}});
    ASSERT_NE(people.getChatGroupByID(kGroup + 9), nullptr);
    // Just the member from the event: the group's own JSON lists none.
    EXPECT_EQ(people.getChatGroupByID(kGroup + 9)->group_members.count(), 1u);

    // Join applications are counted per group.
    dispatch(9, {{"group", groupJson()}, {"member", memberJson(59, "申请人")}});
    dispatch(13, {{"request", {{"id", 3}, {"group", groupJson()}}}});
    ASSERT_EQ(people.getPendingApplications().size(), 1u);
    // The two events name the group in different places, one directly and one inside "request",
    // yet both must land on the same entry: one pending application with a count of 2, not two
    // entries.
    EXPECT_EQ(people.getPendingApplications()[0]->alertCount, 2);
}

// --- Destructive events wait for the server ---

TEST_F(PushEventsTest, AFriendOrAGroupGoesOnlyWhenTheServerSaysSo) {
    const std::string groupPath = "/group/" + std::to_string(kGroup) + "/";
    // The server's list with the friend still in it, which contradicts the event that says the
    // friend is gone.
    const std::string friendList = nlohmann::json{{"meta", {{"code", 200}}},
                                                  {"data", {{{"id", kPeer + 1000}, {"friend", userJson(kPeer, "nick")}}}}}
                                       .dump();
    const nlohmann::json removedMe = {{"group", groupJson()}, {"inviter", memberJson(kOwner, "群主")},
                                      {"member", memberJson(kMe, "我")}};
    struct Case {
        std::int32_t action;
        nlohmann::json data;
        std::string path;
        FakeResponse answer;
        bool deleted;
    };
    // A friend goes when a successful list no longer holds them. A group goes on code 2050001,
    // whether it comes with status 200 and the group's data or with status 403, and on a 404. A
    // normal answer that still shows the friend or the group keeps it, and so does a 500, since a
    // failed request proves nothing.
    const Case cases[] = {
        {103, {{"id", kPeer + 1000}, {"friend", userJson(kPeer, "nick")}}, "/friend/", FakeResponse::json(friendList),
         false},
        {103, {{"id", kPeer + 1000}, {"friend", userJson(kPeer, "nick")}}, "/friend/",
         FakeResponse::json(R"({"meta": {"code": 200}, "data": []})"), true},
        {3, removedMe, groupPath, FakeResponse::json(nlohmann::json{{"meta", {{"code", 200}}}, {"data", groupJson()}}.dump()),
         false},
        {3, removedMe, groupPath, FakeResponse::json(R"({"meta": {"code": 500}})", 500), false},
        {3, removedMe, groupPath,
         FakeResponse::json(nlohmann::json{{"meta", {{"code", 2050001}}}, {"data", groupJson()}}.dump()), true},
        {6, {{"group", groupJson()}}, groupPath, FakeResponse::json(R"({"meta": {"code": 404}})", 404), true},
        {6, {{"group", groupJson()}}, groupPath,
         FakeResponse::json(R"({"meta": {"code": 2050001}})", 403), true},
    };
    // Each round puts the friend, the group and both chats back, because the round before may have
    // deleted them.
    for (const Case& c : cases) {
        // A friend with a chat, and the group with its chat.
        testing::addFriend(kPeer, "", false);
        chats.receiveMessage(receivedJson("from-peer", wireTime(10, 0)));
        people.insertChatGroup(fromJson<QVGroup>(groupJson()));
        chats.receiveMessage(receivedJson("in-group", wireTime(10, 0), 51, kGroup, QVConversation::kGroupChat));
        settle();
        const bool friendEvent = c.action == 103;
        server.route("GET", c.path, c.answer);
        // Several rounds ask the same path and write the same log line, so both counts are noted
        // before the event and the wait looks for growth. Otherwise the request of an earlier
        // round would end the wait at once.
        const std::size_t asked = requestsTo("GET", c.path);
        const std::size_t kept = logLines("not confirmed by the server; kept");

        const auto chat = friendEvent ? chatWith(QVConversation::kSingleChat, kPeer, kMe)
                                      : chatWith(QVConversation::kGroupChat, kMe, kGroup);
        dispatch(c.action, c.data);
        // A removal ends with the chat gone, a step after the record.
        ASSERT_TRUE(world.runUntil([&] {
            // Either outcome ends the wait, deleted or kept, so a wrong decision fails in the
            // comparisons after the loop has settled and shows which case it was, instead of
            // running into the time limit.
            const bool gone = (friendEvent ? !people.getFriendByID(kPeer) : !people.getChatGroupByID(kGroup)) &&
                              chats.getConversation(*chat) == nullptr;
            return requestsTo("GET", c.path) > asked && (gone || logLines("not confirmed by the server; kept") > kept);
        }));
        settle();
        // Read again after settling, so that a deletion that comes late, after the event was
        // logged as kept, is still noticed.
        const bool recordGone = friendEvent ? !people.getFriendByID(kPeer) : !people.getChatGroupByID(kGroup);
        EXPECT_EQ(recordGone, c.deleted) << c.action << " " << c.answer.body;
        // The chat must share the fate of the record: no chat left behind for a deleted friend or
        // group, and none lost for one that was kept.
        EXPECT_EQ(chats.getConversation(*chat) == nullptr, c.deleted) << c.action << " " << c.answer.body;
    }
}

}  // namespace
}  // namespace quelto
