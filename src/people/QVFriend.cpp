/*
 * Merges friend records, picks the name to show for a friend and maps the record's JSON keys to
 * fields. Merging writes into the existing record and its existing user object, then brings the
 * user's friend_status into line with the record. The display name goes through getAlias, which
 * can itself fill in the alias, so asking for a name may modify the record.
 */
#include "people/QVFriend.h"

#include "core/JsonMapper.h"
#include "foundation/LocalizedStringTable.h"

namespace quelto {

// The code is the index into kKeys, so the order of the keys must follow the status numbering: 4
// gives the stranger text, while -1 and 5 give none.
std::optional<std::string> QVFriend::getStatusString(std::int64_t status) {
    static const char* const kKeys[] = {"FRIEND_STATUS_ADDED", "FRIEND_STATUS_PENDING",
                                        "FRIEND_STATUS_INVITING", "FRIEND_STATUS_DENIED",
                                        "FRIEND_STATUS_STRANGER"};
    if (status < 0 || status >= static_cast<std::int64_t>(std::size(kKeys))) {
        return std::nullopt;
    }
    return NSLocalizedString(kKeys[status]);
}

void QVFriend::copyFriend(const QVFriend& other) {
    // Compared before the fields are overwritten, as the old alias is gone afterwards. An absent
    // alias and "" count as different.
    const bool newAlias = other.alias != alias;
    id = other.id;
    status = other.status;
    alias = other.alias;
    comment = other.comment;
    create_time = other.create_time;
    update_time = other.update_time;
    phone_name = other.phone_name;
    disturb_mode = other.disturb_mode;
    if (newAlias) {
        aliasChanged.notify();
    }
    if (!friend_info) {
        return;
    }
    // A record without its user says nothing about the user: merging it would clear the
    // shared user's id and profile.
    if (other.friend_info) {
        friend_info->copyUser(*other.friend_info);
    }
    // Set after copyUser so that the record's status has the last word, and also when `other` came
    // without a user.
    friend_info->friend_status = other.status;
}

const std::string& QVFriend::getAlias() {
    if (!alias) {
        alias.emplace();
    }
    return *alias;
}

std::optional<std::string> QVFriend::getFriendDisplayName() {
    if (const std::string& name = getAlias(); !name.empty()) {
        return name;
    }
    // Reached when the alias is empty; without a user there is no name at all.
    return friend_info ? friend_info->nickname : std::nullopt;
}

const JsonFields<QVFriend>& QVFriend::jsonFields() {
    static const auto fields = JsonFields<QVFriend>()
                                   .optional("id", &QVFriend::id)
                                   .optional("status", &QVFriend::status)
                                   .optional("friend", &QVFriend::friend_info)
                                   .optional("alias", &QVFriend::alias)
                                   .optional("comment", &QVFriend::comment)
                                   .optional("create_time", &QVFriend::create_time)
                                   .optional("update_time", &QVFriend::update_time)
                                   .optional("phone_name", &QVFriend::phone_name)
                                   .optional("disturb_mode", &QVFriend::disturb_mode);
    return fields;
}

}  // namespace quelto
