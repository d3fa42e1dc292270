// The friend groups: the audiences a post can be shown to.

#include <algorithm>
#include <cctype>

#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/QVGroup.h"
#include "people/ContactsRequests.h"
#include "people/QVContactsManager.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

// The server's built-in groups, by their lower-case names, with the keys of their shown names.
struct BuiltInGroup {
    const char* serverName;
    const char* nameKey;
};
constexpr BuiltInGroup kBuiltInGroups[] = {
    {"friends", "POST_PERMISSION_FRIEND"},
    {"private", "POST_PERMISSION_PRIVATE"},
    {"public", "POST_PERMISSION_PUBLIC"},
};

std::string lowercased(std::string text) {
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // plain char can hold for non-ASCII bytes.
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A built-in group shows its localised name and is chosen alone.
void nameBuiltInGroup(QVGroup& group) {
    // A group without a name is looked up as an empty string, matches no entry and stays as it
    // came.
    const std::string name = lowercased(group.group_name.get().value_or(""));
    for (const BuiltInGroup& builtIn : kBuiltInGroups) {
        if (name == builtIn.serverName) {
            group.group_name.set(NSLocalizedString(builtIn.nameKey));
            // getPermissionString looks for this flag, so a post shown to a built-in group is
            // labelled with that group's name.
            group.group_private = true;
            return;
        }
    }
}

}  // namespace

void QVContactsManager::requestFriendsGroupFromServer(GroupResult result) {
    RestCall<QVGroupListResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/friend/group/")},
        .onSuccess =
            contacts::withManager(weak_from_this(),
                                  [](QVContactsManager& self, QVGroupListResponse& answer) {
                                      change([&self, groups = answer.data] {
                                          // Emptying the list first drops groups the server no
                                          // longer lists; addFriendGroupsAtom alone only adds or
                                          // replaces.
                                          self.friendGroupsArray_.removeAllObjects();
                                          self.addFriendGroupsAtom(groups);
                                      });
                                  }),
        .completion = contacts::reportSuccess(std::move(result)),
    }
        .send();
}

void QVContactsManager::addFriendGroupsAtom(const std::vector<std::shared_ptr<QVGroup>>& groups) {
    for (const auto& group : groups) {
        if (!group) {
            continue;
        }
        nameBuiltInGroup(*group);
        // The same id twice: the later one takes the first one's place.
        std::lock_guard hold(friendGroupsArray_);
        // The lock spans lookup and write, so the index still fits when it is used. Ids 5, 7, 5
        // leave two groups: the second 5 in first place, then 7.
        const std::size_t index = friendGroupsArray_.indexOfObject(getGroupByID(group->id));
        if (index == QMSafeMutableArray<QVGroup>::NSNotFound) {
            friendGroupsArray_.addObject(group);
        } else {
            friendGroupsArray_.replaceObjectAtIndex(index, group);
        }
    }
}

std::shared_ptr<QVGroup> QVContactsManager::getGroupByID(std::int64_t groupID) const {
    for (const auto& group : friendGroupsArray_.allObjects()) {
        // Entries are read without a null check, so the list must hold none; addFriendGroupsAtom
        // skips them for that reason.
        if (group->id == groupID) {
            return group;
        }
    }
    return nullptr;
}

std::string QVContactsManager::getPermissionString(const QVPublishAtom& atom) const {
    // The first private group decides, wherever it stands: a custom group followed by "private"
    // gives the localised private name. With no audience, or only custom groups, the loop finds
    // nothing and the general text below is used.
    for (const auto& group : atom.for_groups.value_or(std::vector<std::shared_ptr<QVGroup>>{})) {
        if (group && group->group_private.value_or(false)) {
            return group->group_name.get().value_or("");
        }
    }
    return NSLocalizedString("POST_PERMISSION_PART_FRIEND");
}

}  // namespace quelto
