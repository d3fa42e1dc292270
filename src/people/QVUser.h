#pragma once
// A person with the profile, the relation to the signed-in user and, for the signed-in user,
// the device's own message settings. User objects are shared (the signed-in user, a friend's
// user, group members), so updates are merged into them with copyUser rather than replacing
// them. The model holds no lock: whoever shares one across threads serialises its changes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/QVBoundAccount.h"
#include "core/JsonFields.h"
#include "core/ModelPart.h"
#include "core/QVDataResponse.h"
#include "core/QVListResponse.h"
#include "core/QVTextResponse.h"
#include "foundation/ChangeSignal.h"
#include "people/QVBaseUser.h"

namespace quelto {

// What the service keeps of a person beyond the profile, which the copies of most people (a
// post's author, a friend) do not carry. The device shows none of it; it is kept and stored as
// it came.
struct QVPersonalDetails {
    std::optional<std::string> real_name;
    std::optional<std::string> email_account;
    std::optional<std::string> id_card_num;
    std::optional<std::string> height;
    std::optional<std::string> weight;
    std::optional<std::string> blood_pressure;
    std::optional<std::string> blood_sugar;
    std::optional<std::string> heart_rate;
    std::optional<std::string> patient_verify_state;
    std::optional<std::string> economic_conditions;
};

class QVUser : public QVBaseUser {
public:
    // Filled by the server.
    std::optional<std::string> phone_account;
    std::optional<std::vector<std::shared_ptr<QVBoundAccount>>> bound_accounts;
    std::optional<bool> password_init;  // the account has a password
    std::optional<std::string> birthday;
    std::optional<std::string> address;
    std::optional<std::string> gender;           // "0" male, "1" female, other undisclosed
    std::optional<std::string> userdescription;  // JSON key "description"
    std::optional<std::string> create_time;
    std::optional<std::string> update_time;
    ModelPart<QVPersonalDetails> personal;  // under their own JSON keys
    std::optional<std::string> location;
    std::optional<std::int32_t> friend_status;  // the codes of QVFriend::status
    std::optional<bool> followed;
    std::optional<std::int64_t> follower_count;
    std::optional<std::string> account_info;

    // Filled by the device; kept in the stored JSON only.
    std::optional<std::int32_t> thirdPartyType;  // social sign-in in progress: 0 WeChat, 1 QQ
    std::optional<bool> notification;
    std::optional<bool> voice;
    std::optional<bool> shake;
    std::optional<bool> earpiece;
    std::optional<bool> autoLocationClose;
    std::optional<bool> noDisturbState;
    std::optional<std::string> noDisturbDateStr;  // "23:00-08:00"

    // Told after copyUser took a new nickname, avatar, signature, city or birthday into this
    // object, on the merging thread.
    ChangeSignal profileChanged;

    // Merges `other` into this user; the device's settings are never touched.
    void copyUser(const QVUser& other);
    // Merges in the current profile of this person when they are the signed-in user or a
    // friend (copyUser); anyone else is left as is. Users are shared records: main thread.
    void takeCurrentProfile();
    // The signed-in user now follows this official account, or no longer does: the flag, and
    // the fan count one up or down (never below 0, never past the largest).
    void takeFollow(bool follow);
    // Clears the user for logout, keeping its social identity, location and device settings.
    void resetUser();
    bool isResetUser() const;

    std::string getGenderString() const;
    // The leading whole number of `gender`: 0 male (also when absent), 1 female, other undisclosed.
    std::int64_t genderCode() const;
    // The friend's alias when this user is a friend with one, else the nickname.
    std::optional<std::string> getUserDisplayName() const;
    // The alias the signed-in user gave this user as a friend when it is not empty, else this
    // user's own nickname (a post's or comment's copy of its author may be fresher than the
    // friend record's).
    std::optional<std::string> getAliasOrNickname() const;
    // The label of an official account's follow button: 0 followed, 1 follow.
    static std::string getPublicAccountStatusString(std::int64_t code);

    static const JsonFields<QVUser>& jsonFields();
};

using QVUserResponse = QVDataResponse<std::shared_ptr<QVUser>>;
using QVOfficialAccountsResponse = QVListResponse<QVUser>;

// One-line answers.
using QVRetrieveCodeResponse = QVTextResponse;
using QVResetPasswordResponse = QVTextResponse;
using QVUserFollowResponse = QVTextResponse;
using QVActivityCancelResponse = QVTextResponse;
using QVActivityDeleteResponse = QVTextResponse;

}  // namespace quelto
