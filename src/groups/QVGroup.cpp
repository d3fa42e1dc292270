/*
 * Holds the group record's merging, copying and JSON mapping. copyGroup folds a fresh copy into an
 * object that screens already share, so it updates the nested owner and membership in place
 * instead of replacing them. cardCopy goes the other way and builds a separate, reduced group.
 * Both list their fields by hand, so a new field needs a decision in each, and in jsonFields.
 */
#include "groups/QVGroup.h"

#include "core/JsonMapper.h"
#include "foundation/LocalizedStringTable.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"

namespace quelto {

// Starts with an empty membership, so a non-null member_info does not yet mean that the server
// sent one.
QVGroup::QVGroup() : member_info(std::make_shared<QVGroupMember>()) {}

std::optional<std::string> QVGroup::getStatusString(std::int64_t status) {
    // The position is the status value, so the order matters: 2 gives "GROUP_STATUS_APPLYING",
    // while 4 or -1 gives none.
    static const char* const kKeys[] = {"GROUP_STATUS_PENDING", "GROUP_STATUS_ADDED",
                                        "GROUP_STATUS_APPLYING", "GROUP_STATUS_APPROVED"};
    if (status < 0 || status >= static_cast<std::int64_t>(std::size(kKeys))) {
        return std::nullopt;
    }
    return NSLocalizedString(kKeys[status]);
}

void QVGroup::copyGroup(const QVGroup& other) {
    id = other.id;
    icon_url.set(other.icon_url.get());
    // Plain assignment also carries absence over: if this group has a max_member of 500 and the
    // copy has none, it ends with none. The owner and the membership below are the exceptions,
    // kept when the copy lacks them.
    max_member = other.max_member;
    member_count.set(other.member_count.get());
    group_type = other.group_type;
    group_private = other.group_private;
    group_name.set(other.group_name.get());
    group_description.set(other.group_description.get());
    create_time = other.create_time;
    update_time = other.update_time;
    image_desc.set(other.image_desc.get());
    apply_mode = other.apply_mode;
    if (other.owner) {
        if (!owner) {
            owner = std::make_shared<QVUser>();
        }
        owner->copyUser(*other.owner);
    }
    // Only a copy that carries the viewer's membership changes it; the record stays the same
    // object, and its observers hear of the merge.
    const std::shared_ptr<QVGroupMember> otherMembership = other.member_info.get();
    // The member_id test tells a real membership from the empty one the constructor makes, which
    // would otherwise overwrite the viewer's record.
    if (otherMembership && otherMembership->member_id) {
        std::shared_ptr<QVGroupMember> membership = member_info.get();
        if (!membership) {
            membership = std::make_shared<QVGroupMember>();
        }
        membership->copyGroupMember(*otherMembership);
        member_info.set(membership);
    }
}

std::string QVGroup::getGroup_name() {
    std::optional<std::string> name = group_name.get();
    if (!name) {
        name = std::string();
        // Reading an absent name writes through the observable's setter, so this getter cannot be
        // const.
        group_name.set(name);
    }
    return *name;
}

std::shared_ptr<QVGroup> QVGroup::cardCopy() const {
    auto card = std::make_shared<QVGroup>();
    card->id = id;
    card->group_name.set(group_name.get());
    card->icon_url.set(icon_url.get());
    card->group_description.set(group_description.get());
    // Through JSON, so the pictures keep only what the server gave them, none of this
    // device's own fields.
    std::vector<std::shared_ptr<QVMediaFile>> pictures;
    for (const auto& picture : image_desc.get()) {
        // Null entries and pictures that fail to convert back are skipped, so the card may hold
        // fewer pictures than the group.
        if (auto copy = picture ? fromJson<QVMediaFile>(toJson(*picture)) : nullptr) {
            pictures.push_back(std::move(copy));
        }
    }
    card->image_desc.set(std::move(pictures));
    card->member_count.set(member_count.get());
    card->max_member = max_member;
    card->apply_mode = apply_mode;
    card->group_type = group_type;
    if (owner) {
        // A new user with three fields, not copyUser, keeps the rest of the owner's record out of
        // the card.
        card->owner = std::make_shared<QVUser>();
        card->owner->id = owner->id;
        card->owner->nickname = owner->nickname;
        card->owner->icon_url = owner->icon_url;
    }
    return card;
}

const JsonFields<QVGroup>& QVGroup::jsonFields() {
    // Built once, on first use. Fields missing from this table, such as leaveForwardMessage, stay
    // out of the JSON.
    static const auto fields = JsonFields<QVGroup>()
                                   .required("id", &QVGroup::id)
                                   .optional("owner", &QVGroup::owner)
                                   .optional("member_info", &QVGroup::member_info)
                                   .optional("icon_url", &QVGroup::icon_url)
                                   .optional("max_member", &QVGroup::max_member)
                                   .optional("member_count", &QVGroup::member_count)
                                   .optional("group_type", &QVGroup::group_type)
                                   .optional("apply_mode", &QVGroup::apply_mode)
                                   .optional("group_private", &QVGroup::group_private)
                                   .optional("group_name", &QVGroup::group_name)
                                   .optional("description", &QVGroup::group_description)
                                   .optional("create_time", &QVGroup::create_time)
                                   .optional("update_time", &QVGroup::update_time)
                                   .optional("image_desc", &QVGroup::image_desc)
                                   .optional("group_members", &QVGroup::group_members)
                                   .optional("group_members_count", &QVGroup::group_members_count);
    return fields;
}

}  // namespace quelto
