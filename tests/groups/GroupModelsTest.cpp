/*
 * These tests pin how group, member, media, application and shared-card models are read from JSON,
 * merged and written back. Most start from JSON text, turn it into objects with fromJsonText or
 * fromStoredJsonText, then check fields directly or through a second pass over the written JSON.
 * Two tests follow copyGroup, which updates a cached group in place from a fresh copy and tells
 * the observers of its fields. The last test checks the narrower card that leaves the device when
 * a group is sent into a chat.
 */
#include <gtest/gtest.h>

#include "chat/QVMessage.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/JsonMapper.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApply.h"
#include "groups/QVGroupApplication.h"
#include "groups/QVGroupApplyComment.h"
#include "groups/QVGroupApplyCommnet.h"
#include "groups/QVGroupModificationResponse.h"
#include "groups/QVShareObject.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using GroupModelsTest = testing::WorldTest;

TEST_F(GroupModelsTest, ReadingWithKeyMapsAndDefaults) {
    // A group without an id is rejected as a whole and reads as null, while a member has no
    // required key and reads even from an empty object.
    EXPECT_EQ(fromJsonText<QVGroup>(R"({"group_name": "no id"})"), nullptr);
    EXPECT_NE(fromJsonText<QVGroupMember>("{}"), nullptr);

    // Keys and fields differ in places: "description" fills group_description, a member's "id"
    // fills member_id, and the nested "member" object becomes user. So 5 identifies the membership
    // and 99 the person. member_count comes from its own key, which is why it is 3 although only
    // one member is listed.
    auto group = fromJsonText<QVGroup>(R"({"id": 12, "description": "about",
        "member_count": 3, "group_members": [{"id": 5, "group": 12, "member": {"id": 99}}]})");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->group_description.get(), "about");
    EXPECT_EQ(group->member_count.get(), 3);
    ASSERT_TRUE(group->member_info.get());  // present even when the JSON has none
    EXPECT_EQ(group->member_info.get()->group_role, std::nullopt);
    ASSERT_EQ(group->group_members.count(), 1u);
    EXPECT_EQ(group->group_members.objectAtIndex(0)->member_id, 5);
    EXPECT_EQ(group->group_members.objectAtIndex(0)->user->id, 99);

    group->leaveForwardMessage = "come along";
    const nlohmann::json written = toJson(*group);
    EXPECT_EQ(written["description"], "about");
    EXPECT_EQ(written["group_members"][0]["member"]["id"], 99);
    // The whole text is searched rather than one key, so the forward message may not turn up under
    // any name or at any depth.
    EXPECT_EQ(written.dump().find("come along"), std::string::npos);
}

// Open screens redraw a group from its observed name, picture and own membership.
TEST_F(GroupModelsTest, ObserversHearTheNamePictureAndMembershipOfAMerge) {
    auto cached = fromJsonText<QVGroup>(
        R"({"id": 1, "group_name": "old", "icon_url": "a.png", "member_info": {"id": 8, "alias": "me"}})");
    auto fresh = fromJsonText<QVGroup>(
        R"({"id": 1, "group_name": "new", "icon_url": "b.png", "member_info": {"id": 8, "alias": "you"}})");
    ASSERT_TRUE(cached && fresh);
    EXPECT_EQ(cached->group_name.get(), "old");
    const auto membership = cached->member_info.get();
    std::vector<std::string> heard;
    // The callbacks dereference the new value, which is fine here because both copies carry a
    // name, an icon and a membership.
    ObserverToken name = cached->group_name.observe([&](const auto& value) { heard.push_back("name " + *value); });
    ObserverToken icon = cached->icon_url.observe([&](const auto& value) { heard.push_back("icon " + *value); });
    ObserverToken mine = cached->member_info.observe(
        [&](const auto& value) { heard.push_back("membership " + value->alias.value_or("")); });

    cached->copyGroup(*fresh);
    // The exact match proves two things. Registering an observer does not call it with the current
    // value, and callbacks follow the order in which the merge sets fields, since the name was
    // observed first but the icon is heard first. The alias is already "you" when the membership
    // observer runs, so the record is updated before it is announced.
    EXPECT_EQ(heard, (std::vector<std::string>{"icon b.png", "name new", "membership you"}));
    EXPECT_EQ(cached->member_info.get(), membership);  // merged into the same record
    const nlohmann::json written = toJson(*cached);
    EXPECT_EQ(written["group_name"], "new");
    EXPECT_EQ(written["icon_url"], "b.png");
    EXPECT_EQ(written["member_info"]["alias"], "you");
}

TEST_F(GroupModelsTest, MergesKeepWhatTheirRulesKeep) {
    auto cached = fromJsonText<QVGroup>(R"({"id": 1, "description": "old", "owner": {"id": 2, "nickname": "A"},
        "member_info": {"id": 8, "group_role": 1, "alias": "me", "disturb_mode": true}})");
    auto fresh = fromJsonText<QVGroup>(R"({"id": 1, "group_name": "new", "owner": {"id": 2, "nickname": "B"},
        "member_info": {"group_role": 2}})");
    ASSERT_TRUE(cached && fresh);
    const auto owner = cached->owner;
    std::vector<std::optional<std::int64_t>> counts;
    ObserverToken watching = cached->member_count.observe([&](const auto& count) { counts.push_back(count); });
    // This member exists only in the cached group. The fresh copy lists none, and the merge must
    // not empty the list because of that.
    cached->group_members.addObject(std::make_shared<QVGroupMember>());

    cached->copyGroup(*fresh);
    EXPECT_EQ(cached->group_description.get(), std::nullopt);  // absent in the copy clears it
    EXPECT_EQ(cached->group_name.get(), "new");
    EXPECT_EQ(cached->owner, owner);                     // merged into the same object
    EXPECT_EQ(cached->owner->nickname, "B");
    EXPECT_EQ(cached->member_info.get()->group_role, 1);  // the copy had no member_id
    EXPECT_EQ(cached->group_members.count(), 1u);
    // Neither copy has a member_count, so the value is absent before and after, yet the callback
    // still runs once. Observers can't take a call as proof of a change.
    EXPECT_EQ(counts.size(), 1u);                         // observers hear every merge

    QVGroupMember member;
    member.alias = "kept";
    QVGroupMember update;
    update.group_role = 2;
    // Called directly, the member merge takes the role although the update has no member_id, so
    // the id condition seen above belongs to the group merge. An absent alias leaves the old one
    // in place, unlike the group's description, which an absent value clears.
    member.copyGroupMember(update);
    EXPECT_EQ(member.alias, "kept");
    EXPECT_EQ(member.group_role, 2);
    ASSERT_TRUE(member.user);
}

TEST_F(GroupModelsTest, RoleAndStatusTexts) {
    QVGroupMember member;
    // Only roles 0 and 1 have a text. Role 2 and a missing role both give no value, so callers
    // must handle an empty result.
    member.group_role = 2;
    EXPECT_EQ(member.getMemberRoleString(), std::nullopt);
    member.group_role = 1;
    EXPECT_EQ(member.getMemberRoleString(), "GROUP_ADMIN");
    member.group_role = 0;
    EXPECT_EQ(member.getMemberRoleString(), "GROUP_OWNER");
    member.group_role = std::nullopt;  // an absent role is an ordinary member's
    EXPECT_EQ(member.getMemberRoleString(), std::nullopt);
    EXPECT_EQ(QVGroup::getStatusString(3), "GROUP_STATUS_APPROVED");
    EXPECT_EQ(QVGroup::getStatusString(4), std::nullopt);
}

TEST_F(GroupModelsTest, MediaFileLocalFieldsComeOnlyFromStoredJson) {
    // The same text goes through both readers, so any difference in the results comes from the
    // reader alone. A path on this device is accepted only from the device's own stored JSON,
    // never from a server's answer.
    const char* text = R"({"id": -5, "type": "0", "description": "caption", "localURL": "/etc/passwd",
        "uploadURL": "https://up", "localCacheSelected": true, "uploadResult": true})";
    auto fromServer = fromJsonText<QVMediaFile>(text);
    auto fromStore = fromStoredJsonText<QVMediaFile>(text);
    ASSERT_TRUE(fromServer && fromStore);
    EXPECT_EQ(fromServer->file_description, "caption");
    EXPECT_EQ(fromServer->localURL, std::nullopt);
    EXPECT_EQ(fromServer->uploadURL, std::nullopt);
    EXPECT_EQ(fromStore->localURL, "/etc/passwd");
    EXPECT_EQ(fromStore->localCacheSelected, true);
    EXPECT_EQ(fromStore->uploadResult, std::nullopt);  // never stored
    EXPECT_FALSE(toJson(*fromStore).contains("uploadResult"));
    EXPECT_EQ(toJson(*fromStore)["description"], "caption");
}

TEST_F(GroupModelsTest, ApplicationsAnswersAndPayloadsRead) {
    // Like a group, an application without an id reads as null even when its other keys are valid.
    EXPECT_EQ(fromJsonText<QVGroupApplication>(R"({"status":0})"), nullptr);
    auto application = fromJsonText<QVGroupApplication>(
        R"({"id":4,"group":{"id":12},"user":{"id":7},"status":1})");
    ASSERT_TRUE(application);
    EXPECT_EQ(application->group->id, 12);
    EXPECT_EQ(application->latest_comment, nullptr);

    auto thread = fromJsonText<QVApplyCommentResponse>(R"({"meta":{"code":200},"data":{"id":4,
        "comments":[{"text":"hi","author":{"id":7}},{"text":"ok"}]}})");
    ASSERT_TRUE(thread && thread->data);
    // The second comment has no author and neither has an id, yet both are kept, so code walking
    // the list must allow for a missing author.
    ASSERT_EQ(thread->data->comments.size(), 2u);
    EXPECT_EQ(thread->data->comments[0]->author->id, 7);

    auto event = fromJsonText<QVGroupModificationResponse>(
        R"({"group":{"id":12},"inviter":{"id":3},"members":[{"id":5},{"id":6}]})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->members.size(), 2u);
    // The inviter's "id" lands in member_id, as it does for a listed group member, whereas the
    // group's own "id" stays in id.
    EXPECT_EQ(event->inviter->member_id, 3);

    // A shared card carries the group as stored, its members included.
    QVShareObject card;
    // 0 is also the obj_type that a generated group message puts in its card.
    card.obj_type = 0;
    card.obj = fromJsonText<QVGroup>(R"({"id":12,"group_members":[{"id":5}]})");
    card.obj->leaveForwardMessage = "look";
    auto read = fromJsonText<QVShareObject>(toJsonText(card));
    ASSERT_TRUE(read && read->obj);
    EXPECT_EQ(read->obj->group_members.count(), 1u);
    // The message set before writing does not survive the round trip; the reader leaves the field
    // as an empty string, not as "look".
    EXPECT_EQ(read->obj->leaveForwardMessage, "");
}

// The card a person sends goes to whoever is in the chat: the group's public face only, never
// its members, the sharer's membership or this device's own picture fields.
TEST_F(GroupModelsTest, ASentGroupCardCarriesOnlyThePublicFace) {
    // The stored reader is needed so that localURL is really filled in; the plain reader would
    // drop it, and the check that the card leaves it out would prove nothing. The id is above
    // 2147483647, so it also shows that share_id is not cut to a signed 32-bit number.
    auto shared = fromStoredJsonText<QVGroup>(R"({"id":3000000123,"group_name":"夜跑","description":"周三",
        "icon_url":"https://files.example/g.jpg","member_count":12,"max_member":300,"apply_mode":true,
        "owner":{"id":7,"nickname":"阿杰","phone_account":"13900000000"},
        "member_info":{"id":91,"group_role":0,"alias":"队长"},
        "group_members":[{"id":91,"member":{"id":1}}],
        "image_desc":[{"id":3,"type":"0","url":"https://files.example/p.jpg","localURL":"/phone/p.jpg"}]})");
    ASSERT_TRUE(shared);
    const auto message = QVMessage::generateOutGroupMessage(*shared, 7, 0);
    // The message text is itself a JSON document, so it is parsed again to look at exactly what
    // the recipient gets.
    const nlohmann::json card = nlohmann::json::parse(*message->text);
    const nlohmann::json& group = card["obj"];
    EXPECT_EQ(card["obj_type"], 0);
    EXPECT_EQ(message->share_id, 3000000123);
    EXPECT_EQ(group["id"], 3000000123);
    EXPECT_EQ(group["group_name"], "夜跑");
    EXPECT_EQ(group["description"], "周三");
    EXPECT_EQ(group["member_count"], 12);
    EXPECT_EQ(group["apply_mode"], true);
    // The key may be present as long as it holds no role, and likewise the member list may be
    // present but empty. contains comes first because operator[] on a const json object must not
    // be used with a missing key.
    EXPECT_FALSE(group.contains("member_info") && group["member_info"].contains("group_role"));
    EXPECT_FALSE(group.contains("group_members") && !group["group_members"].empty());
    // The whole object is compared, so any extra owner key, such as the phone_account set above,
    // makes this fail.
    EXPECT_EQ(group["owner"], (nlohmann::json{{"id", 7}, {"nickname", "阿杰"}}));
    EXPECT_FALSE(group["image_desc"][0].contains("localURL"));
    EXPECT_EQ(group["image_desc"][0]["url"], "https://files.example/p.jpg");
}

}  // namespace
}  // namespace quelto
