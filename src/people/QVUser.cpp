/*
 * Keeps a shared user object up to date and answers how the person is to be named and labelled.
 * New data comes in through copyUser, either directly or through takeCurrentProfile, which first
 * looks for a fresher record of the same id, and copyUser tells profileChanged when something
 * visible has changed. The names depend on the friend records of QVContactsManager, looked up by
 * id at each call. The field table at the end links the members to their JSON keys.
 */
#include "people/QVUser.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "feed/QVCardCount.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"

namespace quelto {

namespace {

using BoundAccounts = std::vector<std::shared_ptr<QVBoundAccount>>;

// The order counts, and lists of different length are never equal. Two entries are compared by
// contents only when both are set; otherwise they match only if both are null.
bool sameAccounts(const BoundAccounts& a, const BoundAccounts& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x && y ? *x == *y : x == y; });
}

// Takes the other's value only when it has one that differs.
template <class T>
void takeIfPresentAndDifferent(std::optional<T>& mine, const std::optional<T>& other) {
    if (other.has_value() && mine != other) {
        mine = other;
    }
}

// Accounts are compared by their contents; a different list is taken as a new list.
void takeIfPresentAndDifferent(std::optional<BoundAccounts>& mine,
                               const std::optional<BoundAccounts>& other) {
    if (other.has_value() && !(mine.has_value() && sameAccounts(*mine, *other))) {
        // The vector is copied but its entries are shared pointers, so both users then refer to
        // the same account objects.
        mine = other;
    }
}

// The leading whole number of a text, 0 when there is none.
std::int64_t integerValue(const std::optional<std::string>& text) {
    if (!text) {
        return 0;
    }
    std::string_view digits = *text;
    while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.front()))) {
        digits.remove_prefix(1);
    }
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

}  // namespace

// Each post of a page has its author.
static_assert(sizeof(QVUser) <= kQuickAllocationModelBytes);

// There are two kinds of fields here. Those taken with takeIfPresentAndDifferent survive when
// `other` lacks them; those assigned directly are replaced even by an absent value. So merging a
// user that has neither nickname nor gender keeps the nickname but clears the gender. A new field
// has to be put in the right group.
void QVUser::copyUser(const QVUser& other) {
    id = other.id;

    // This must be worked out before the fields are taken, since afterwards nothing would differ.
    // The nickname and the avatar count only when `other` has them, because an absent one is not
    // taken; the signature, the city and the birthday count also when they are cleared.
    const bool newProfile = (other.nickname && other.nickname != nickname) ||
                            (other.icon_url && other.icon_url != icon_url) ||
                            other.userdescription != userdescription || other.location != location ||
                            other.birthday != birthday;
    takeIfPresentAndDifferent(nickname, other.nickname);
    takeIfPresentAndDifferent(icon_url, other.icon_url);
    takeIfPresentAndDifferent(openid, other.openid);
    takeIfPresentAndDifferent(password_init, other.password_init);
    takeIfPresentAndDifferent(bound_accounts, other.bound_accounts);
    takeIfPresentAndDifferent(phone_account, other.phone_account);

    third_party_icon_url = other.third_party_icon_url;
    thirdPartyType = other.thirdPartyType;
    birthday = other.birthday;
    address = other.address;
    gender = other.gender;
    userdescription = other.userdescription;
    create_time = other.create_time;
    update_time = other.update_time;
    personal = other.personal;
    friend_status = other.friend_status;
    location = other.location;
    followed = other.followed;
    follower_count = other.follower_count;
    account_info = other.account_info;
    role = other.role;
    // The signal comes last, so that listeners read a fully merged user.
    if (newProfile) {
        profileChanged.notify();
    }
}

// The count moves at every call, even when the flag already had this value, so call it once for
// each real change.
void QVUser::takeFollow(bool follow) {
    followed = follow;
    follower_count = follow ? QVCardCount::raised(follower_count) : QVCardCount::lowered(follower_count);
}

// The id -1 is the mark that isResetUser tests. Unlike copyUser, this does not notify
// profileChanged.
void QVUser::resetUser() {
    id = -1;
    nickname.reset();
    icon_url.reset();
    phone_account.reset();
    bound_accounts.reset();
    password_init.reset();
    birthday.reset();
    address.reset();
    gender.reset();
    userdescription.reset();
    create_time.reset();
    update_time.reset();
    personal.reset();
    friend_status.reset();
    followed.reset();
    follower_count.reset();
    account_info.reset();
    role.reset();
}

bool QVUser::isResetUser() const {
    return id == -1;
}

std::int64_t QVUser::genderCode() const { return integerValue(gender); }

std::string QVUser::getGenderString() const {
    switch (genderCode()) {
        case 0:
            return NSLocalizedString("PERSONAL_GENDER_MALE");
        case 1:
            return NSLocalizedString("PERSONAL_GENDER_FEMALE");
        default:
            return NSLocalizedString("PERSONAL_GENDER_SECRECY");
    }
}

// The signed-in user is tried first, then the friend records. If this object is itself the
// signed-in user, it is merged with itself, which changes nothing.
void QVUser::takeCurrentProfile() {
    const std::shared_ptr<QVUser> me = GlobalData::sharedInstance().user();
    if (me && me->id == id) {
        copyUser(*me);
        return;
    }
    const std::shared_ptr<QVFriend> record = QVContactsManager::sharedInstance().getFriendByID(id);
    if (record && record->friend_info) {
        copyUser(*record->friend_info);
    }
}

// Once there is a friend record, its answer is returned as it is, and the nickname held here is
// not used. getAliasOrNickname differs in taking only the alias from the record.
std::optional<std::string> QVUser::getUserDisplayName() const {
    if (auto record = QVContactsManager::sharedInstance().getFriendByID(id)) {
        return record->getFriendDisplayName();
    }
    return nickname;
}

std::optional<std::string> QVUser::getAliasOrNickname() const {
    const auto record = QVContactsManager::sharedInstance().getFriendByID(id);
    if (record && record->alias && !record->alias->empty()) {
        return record->alias;
    }
    return nickname;
}

std::string QVUser::getPublicAccountStatusString(std::int64_t code) {
    switch (code) {
        case 0:
            return NSLocalizedString("FRIEND_OFFICIAL_STATE_FOLLOWED");
        case 1:
            return NSLocalizedString("FRIEND_OFFICIAL_ACCOUNT_FOLLOW");
        // Any other code gives an empty label.
        default:
            return "";
    }
}

// The table is built at the first call and shared by all later ones. Fields of QVPersonalDetails
// are reached through `personal`, although their keys lie beside the others in the JSON.
const JsonFields<QVUser>& QVUser::jsonFields() {
    static const auto fields =
        JsonFields<QVUser>()
            .inherit(QVBaseUser::jsonFields())
            .optional("real_name", &QVUser::personal, &QVPersonalDetails::real_name)
            .optional("phone_account", &QVUser::phone_account)
            .optional("bound_accounts", &QVUser::bound_accounts)
            .optional("password_init", &QVUser::password_init)
            .optional("email_account", &QVUser::personal, &QVPersonalDetails::email_account)
            .optional("birthday", &QVUser::birthday)
            .optional("address", &QVUser::address)
            .optional("gender", &QVUser::gender)
            .optional("description", &QVUser::userdescription)
            .optional("create_time", &QVUser::create_time)
            .optional("update_time", &QVUser::update_time)
            .optional("id_card_num", &QVUser::personal, &QVPersonalDetails::id_card_num)
            .optional("height", &QVUser::personal, &QVPersonalDetails::height)
            .optional("weight", &QVUser::personal, &QVPersonalDetails::weight)
            .optional("blood_pressure", &QVUser::personal, &QVPersonalDetails::blood_pressure)
            .optional("blood_sugar", &QVUser::personal, &QVPersonalDetails::blood_sugar)
            .optional("heart_rate", &QVUser::personal, &QVPersonalDetails::heart_rate)
            .optional("patient_verify_state", &QVUser::personal,
                      &QVPersonalDetails::patient_verify_state)
            .optional("economic_conditions", &QVUser::personal,
                      &QVPersonalDetails::economic_conditions)
            .optional("location", &QVUser::location)
            .optional("friend_status", &QVUser::friend_status)
            .optional("followed", &QVUser::followed)
            .optional("follower_count", &QVUser::follower_count)
            .optional("account_info", &QVUser::account_info)
            .local("thirdPartyType", &QVUser::thirdPartyType)
            .local("notification", &QVUser::notification)
            .local("voice", &QVUser::voice)
            .local("shake", &QVUser::shake)
            .local("earpiece", &QVUser::earpiece)
            .local("autoLocationClose", &QVUser::autoLocationClose)
            .local("noDisturbState", &QVUser::noDisturbState)
            .local("noDisturbDateStr", &QVUser::noDisturbDateStr);
    return fields;
}

}  // namespace quelto
