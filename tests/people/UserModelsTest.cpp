/*
 * Covers how a user object takes over another's data, resets itself and passes through JSON, and
 * which texts are shown for it. The merge tests build both sides from JSON, call copyUser and turn
 * the result back into JSON, so a field is followed under one key from start to end. The name test
 * also fills the shared contacts manager, because a friend's record comes before the user's own
 * nickname. Tests that show text or use that manager run inside a WorldTest; the others work on
 * plain objects.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/JsonMapper.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

// How copyUser treats a field. The first kind takes the other's value but keeps its own when the
// other has none; the second takes even the absence and ends up cleared; the third keeps its own
// value in both cases.
enum class Merge { unlessAbsentOrEqual, always, never };

// `mine` and `theirs` must differ in every row, or the check could not tell a taken value from a
// kept one.
struct FieldCase {
    const char* key;
    Merge merge;
    nlohmann::json mine;
    nlohmann::json theirs;
};

std::vector<FieldCase> mergeCases() {
    std::vector<FieldCase> cases = {
        {"password_init", Merge::unlessAbsentOrEqual, false, true},
        {"bound_accounts", Merge::unlessAbsentOrEqual, {{{"type", "0"}}}, {{{"type", "1"}}}},
        {"thirdPartyType", Merge::always, 1, 0},
        {"friend_status", Merge::always, 0, 4},
        {"followed", Merge::always, true, false},
        {"follower_count", Merge::always, 3, 5},
        {"role", Merge::always, 1, 0},
    };
    // A profile that comes without these leaves the present values standing.
    for (const char* key : {"nickname", "icon_url", "openid", "phone_account"}) {
        cases.push_back({key, Merge::unlessAbsentOrEqual, "m", "t"});
    }
    // Here a missing value counts as news: merging a profile without it removes the value.
    for (const char* key :
         {"third_party_icon_url", "real_name", "email_account", "birthday", "address", "gender",
          "description", "create_time", "update_time", "id_card_num", "height", "weight",
          "blood_pressure", "blood_sugar", "heart_rate", "patient_verify_state",
          "economic_conditions", "location", "account_info"}) {
        cases.push_back({key, Merge::always, "m", "t"});
    }
    // Settings of the device, which another profile must not change even when it carries its own
    // values.
    for (const char* key :
         {"notification", "voice", "shake", "earpiece", "autoLocationClose", "noDisturbState"}) {
        cases.push_back({key, Merge::never, true, false});
    }
    cases.push_back({"noDisturbDateStr", Merge::never, "23:00-08:00", "22:00-07:00"});
    return cases;
}

// Reads as stored text, because fromJson drops device fields such as `voice` and the rows that
// must not merge would start out empty. A failure is recorded without stopping the test, as a
// function that returns a value cannot use ASSERT.
std::shared_ptr<QVUser> storedUser(const nlohmann::json& json) {
    auto user = fromStoredJson<QVUser>(json);
    EXPECT_TRUE(user) << json;
    return user;
}

TEST(UserModelsTest, CopyUserMergesEachFieldByItsClass) {
    nlohmann::json mine = {{"id", 1}};
    nlohmann::json theirs = {{"id", 2}};
    for (const FieldCase& c : mergeCases()) {
        mine[c.key] = c.mine;
        theirs[c.key] = c.theirs;
    }
    // Every key of the table is a field of the model.
    EXPECT_EQ(toJson(*storedUser(mine)).size(), mine.size());

    auto withValues = storedUser(mine);
    withValues->copyUser(*storedUser(theirs));
    auto withNulls = storedUser(mine);
    // The source has nothing but an id, so every row of the table meets an absent value.
    withNulls->copyUser(*storedUser({{"id", 3}}));
    const nlohmann::json merged = toJson(*withValues);
    const nlohmann::json cleared = toJson(*withNulls);

    EXPECT_EQ(merged["id"], 2);
    EXPECT_EQ(cleared["id"], 3);
    // Three rows traced: nickname "m" becomes "t" and stays "m" when the source has none; gender
    // "m" becomes "t" and disappears; voice stays true both times.
    for (const FieldCase& c : mergeCases()) {
        EXPECT_EQ(merged[c.key], c.merge == Merge::never ? c.mine : c.theirs) << c.key;
        const bool kept = c.merge != Merge::always;
        EXPECT_EQ(cleared.contains(c.key), kept) << c.key;
        if (kept) {
            EXPECT_EQ(cleared[c.key], c.mine) << c.key;
        }
    }
}

TEST(UserModelsTest, CopyUserKeepsAnEqualAccountListAndTakesADifferentOne) {
    const nlohmann::json accounts = {{"id", 1},
                                     {"bound_accounts", {{{"type", "0"}}, {{"type", "1"}}}}};
    auto user = storedUser(accounts);
    // The equal list merged next is parsed anew, so this earlier account lets the check tell
    // whether the list was left in place.
    const auto original = user->bound_accounts->front();

    user->copyUser(*storedUser(accounts));
    EXPECT_EQ(user->bound_accounts->front(), original);

    auto other = storedUser({{"id", 1}, {"bound_accounts", {{{"type", "1"}}}}});
    user->copyUser(*other);
    ASSERT_EQ(user->bound_accounts->size(), 1u);
    EXPECT_EQ(user->bound_accounts->front(), other->bound_accounts->front());
    // The list is copied although its account is taken over: emptying the other's list leaves this
    // one with its entry.
    other->bound_accounts->clear();
    EXPECT_EQ(user->bound_accounts->size(), 1u);
}

TEST(UserModelsTest, ResetUserKeepsIdentityLocationAndDeviceSettings) {
    auto user = storedUser({{"id", 5},
                            {"nickname", "n"},
                            {"phone_account", "13800138000"},
                            {"role", 1},
                            {"openid", "o"},
                            {"location", "上海"},
                            {"third_party_icon_url", "https://q/a.png"},
                            {"thirdPartyType", 1},
                            {"voice", true},
                            {"description", "d"},
                            {"bound_accounts", {{{"type", "0"}}}}});
    EXPECT_FALSE(user->isResetUser());
    // The id becomes -1, and nickname, phone_account, role, description and bound_accounts go. The
    // remaining five fields stay as they were.
    user->resetUser();
    EXPECT_TRUE(user->isResetUser());
    // Comparing the whole object also catches a field that was left behind or newly written, which
    // checks of single fields would miss.
    EXPECT_EQ(toJson(*user), nlohmann::json::parse(R"({
        "id": -1, "openid": "o", "location": "上海", "third_party_icon_url": "https://q/a.png",
        "thirdPartyType": 1, "voice": true})"));
}

// Screens watch one user object: a merge that brings a new name or avatar tells them; other
// fields, an equal profile and copies of the user do not.
TEST(UserModelsTest, AMergedNewNameOrAvatarTellsTheObjectsObservers) {
    auto user = storedUser({{"id", 5}, {"nickname", "n"}, {"icon_url", "https://q/a.png"}});
    int told = 0;
    // Held to the end of the test, so the observation lasts through the merges below.
    ObserverToken observation = user->profileChanged.observe([&] { ++told; });
    // A copy takes the values but not the observers, so merging a new name into it leaves `told`
    // at 0.
    QVUser copy = *user;
    copy.copyUser(*storedUser({{"id", 5}, {"nickname", "copy's"}}));
    EXPECT_EQ(told, 0);

    struct Case {
        nlohmann::json other;
        int told;
    };
    // The rows run on one object, so each starts from the result of the one before. An absent name
    // or avatar keeps the present one and tells nobody. The last row changes both and still tells
    // once, since the notice goes out per merge and not per field.
    for (const Case& c : {Case{{{"id", 5}, {"nickname", "n"}, {"gender", "1"}}, 0},
                          Case{{{"id", 5}}, 0},
                          Case{{{"id", 5}, {"nickname", "新名字"}}, 1},
                          Case{{{"id", 5}, {"icon_url", "https://q/b.png"}}, 1},
                          Case{{{"id", 5}, {"nickname", "n2"}, {"icon_url", "https://q/c.png"}},
                               1}}) {
        told = 0;
        user->copyUser(*storedUser(c.other));
        EXPECT_EQ(told, c.told) << c.other.dump();
    }
}

using UserTextTest = testing::WorldTest;

TEST_F(UserTextTest, GenderTextAndFollowLabel) {
    // Missing text and text that is no number fall in with "0". Numbers other than 0 and 1,
    // negative ones included, give the third label.
    const std::pair<std::optional<std::string>, const char*> genders[] = {
        {std::nullopt, "PERSONAL_GENDER_MALE"}, {"0", "PERSONAL_GENDER_MALE"},
        {"abc", "PERSONAL_GENDER_MALE"},        {"1", "PERSONAL_GENDER_FEMALE"},
        {"2", "PERSONAL_GENDER_SECRECY"},       {"-1", "PERSONAL_GENDER_SECRECY"},
    };
    for (const auto& [gender, text] : genders) {
        QVUser user;
        user.gender = gender;
        EXPECT_EQ(user.getGenderString(), text) << gender.value_or("null");
    }
    EXPECT_EQ(QVUser::getPublicAccountStatusString(0), "FRIEND_OFFICIAL_STATE_FOLLOWED");
    EXPECT_EQ(QVUser::getPublicAccountStatusString(1), "FRIEND_OFFICIAL_ACCOUNT_FOLLOW");
    EXPECT_EQ(QVUser::getPublicAccountStatusString(2), "");
}

using UserDisplayNameTest = testing::WorldTest;

TEST_F(UserDisplayNameTest, AFriendsAliasNamesTheUser) {
    auto withAlias = fromJson<QVFriend>(
        {{"id", 70}, {"alias", "老王"}, {"friend", {{"id", 7}, {"nickname", "王"}}}});
    auto emptyAlias = fromJson<QVFriend>(
        {{"id", 80}, {"alias", ""}, {"friend", {{"id", 8}, {"nickname", "李"}}}});
    // The display name is looked up in this shared manager by user id, not by the record ids 70
    // and 80.
    QVContactsManager::sharedInstance().importFriendsFromDB({withAlias, emptyAlias});

    QVUser user;
    user.nickname = "own nickname";
    // User 7 gets the alias and user 8 the nickname in the friend's record, both ahead of "own
    // nickname". User 9 has no record and keeps its own.
    const std::pair<std::int64_t, std::optional<std::string>> cases[] = {
        {7, "老王"}, {8, "李"}, {9, "own nickname"}};
    for (const auto& [id, name] : cases) {
        user.id = id;
        EXPECT_EQ(user.getUserDisplayName(), name) << id;
    }
    // The id is still 9 from the last row, so there is neither a record nor a nickname to fall
    // back on, and the name is null.
    user.nickname.reset();
    EXPECT_EQ(user.getUserDisplayName(), std::nullopt);
}

TEST(UserModelsTest, JsonUsesTheKeyMapAndTakesDeviceFieldsOnlyFromStoredText) {
    // The server's types are loose and get converted: the id "42" becomes a number, followed 1
    // becomes true, and height 170 becomes text. `voice` belongs to the device, so it is not taken
    // from the server.
    const nlohmann::json server = {
        {"id", "42"}, {"description", "签名"}, {"voice", true}, {"followed", 1}, {"height", 170}};
    auto user = fromJson<QVUser>(server);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, 42);
    EXPECT_EQ(user->userdescription, "签名");
    EXPECT_EQ(user->voice, std::nullopt);
    EXPECT_EQ(user->followed, true);
    EXPECT_EQ(user->personal.get().height, "170");

    // Set on the object itself, so the round trip below shows that stored text does bring a device
    // field back.
    user->voice = false;
    const nlohmann::json written = toJson(*user);
    EXPECT_EQ(written["description"], "签名");
    EXPECT_FALSE(written.contains("userdescription"));
    auto again = fromStoredJsonText<QVUser>(written.dump());
    ASSERT_TRUE(again);
    EXPECT_EQ(toJson(*again), written);

    // A user without an id is not built at all, so callers have to expect a null result.
    EXPECT_EQ(fromJson<QVUser>({{"nickname", "no id"}}), nullptr);
}

}  // namespace
}  // namespace quelto
