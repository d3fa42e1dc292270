// The chat groups and their cached members.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "core/GlobalData.h"
#include "core/QVDBManager.h"
#include "foundation/Log.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApply.h"
#include "groups/QVGroupMember.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"

namespace quelto {

namespace {

// Scans in list order and returns the stored object itself, not a copy, so a caller who changes it
// changes the cache. No match gives null. The elements must not be null, as each one is
// dereferenced for the test.
template <class T, class Match>
std::shared_ptr<T> firstMatch(const QMSafeMutableArray<T>& list, Match match) {
    for (const auto& item : list.allObjects()) {
        if (match(*item)) {
            return item;
        }
    }
    return nullptr;
}

auto hasID(std::int64_t groupID) {
    return [groupID](const QVGroup& group) { return group.id == groupID; };
}

// An absent member_id reads as 0, on both sides.
auto hasMemberID(std::optional<std::int64_t> memberID) {
    // The absent id is turned into 0 once, when the matcher is made, and each member's id is
    // treated the same way during the scan. A search for an absent id therefore finds the first
    // member whose id is absent or 0.
    return [memberID = memberID.value_or(0)](const QVGroupMember& member) {
        return member.member_id.value_or(0) == memberID;
    };
}

// Null items are skipped here because these lists come from server answers. An empty list gives an
// empty set, and for the callers that prune by it this means that nothing is kept.
template <class T, class Key>
std::unordered_set<Key> keysOf(const std::vector<std::shared_ptr<T>>& items, Key (*key)(const T&)) {
    std::unordered_set<Key> keys;
    for (const auto& item : items) {
        if (item) {
            keys.insert(key(*item));
        }
    }
    return keys;
}

// The first of `items` with each key, so that a whole list merges in one pass.
template <class T, class Key>
std::unordered_map<Key, std::shared_ptr<T>> indexOf(const std::vector<std::shared_ptr<T>>& items,
                                                    Key (*key)(const T&)) {
    std::unordered_map<Key, std::shared_ptr<T>> index;
    index.reserve(items.size());
    for (const auto& item : items) {
        // emplace leaves an existing key alone, which is what makes the first item win. Null items
        // are not filtered as in keysOf, so the list must hold none.
        index.emplace(key(*item), item);
    }
    return index;
}

std::int64_t groupKey(const QVGroup& group) {
    return group.id;
}
std::int64_t memberKey(const QVGroupMember& member) {
    return member.member_id.value_or(0);
}

// Removes the elements `doomed` picks in one pass under the list's lock; gives them back in the
// list's order.
template <class T, class Pick>
std::vector<std::shared_ptr<T>> removeWhere(QMSafeMutableArray<T>& list, Pick doomed) {
    std::vector<std::shared_ptr<T>> kept;
    std::vector<std::shared_ptr<T>> removed;
    // The lock covers both the reading and the replacing, so an element added by another thread in
    // between cannot be lost when the kept ones are written back.
    std::lock_guard hold(list);
    for (auto& item : list.allObjects()) {
        (doomed(*item) ? removed : kept).push_back(std::move(item));
    }
    // When nothing was picked, the list is not replaced, so a pass without matches leaves it
    // untouched.
    if (!removed.empty()) {
        list.replaceAllObjects(std::move(kept));
    }
    return removed;
}

// Removes the first element that matches, under the list's lock.
template <class T, class Match>
bool removeFirst(QMSafeMutableArray<T>& list, Match match) {
    // Finding the element, turning it into an index and removing it happen under one lock;
    // otherwise the index could point at another element by the time it is used.
    std::lock_guard hold(list);
    const std::size_t index = list.indexOfObject(firstMatch(list, match));
    list.removeObjectAtIndex(index);
    return index != QMSafeMutableArray<T>::NSNotFound;
}

}  // namespace

// Replaces the whole list instead of merging, so groups cached before are dropped from memory. No
// row is written back, because the groups have just come from the database.
void QVContactsManager::importChatGroupFromDB(const std::vector<std::shared_ptr<QVGroup>>& groups) {
    change([this, groups] {
        chatGroupsArray_.replaceAllObjects(groups);
        groupsCount.set(static_cast<std::int64_t>(chatGroupsArray_.count()));
    });
}

void QVContactsManager::addGroupsAtom(const std::vector<std::shared_ptr<QVGroup>>& groups) {
    change([this, groups] {
        // The index is built once and handed to each merge, which also adds new groups to it. A
        // group named twice in one answer is therefore merged into a single entry rather than
        // listed twice.
        GroupsByID cached = indexOf(chatGroupsArray_.allObjects(), groupKey);
        std::vector<std::shared_ptr<QVGroup>> arrived;
        // Backwards, each new one to the front: new groups end up first, in the server's order.
        for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
            if (*group) {
                mergeChatGroup(*group, cached, arrived);
            }
        }
        if (!arrived.empty()) {
            // Reversing the arrivals restores the server's order. With B and D cached and A, B, C
            // in the answer, the loop meets C, B, A, so arrived holds C, A; reversed and put
            // before the old list this gives A, C, B, D. B keeps its old place, since merging does
            // not move a cached group.
            std::vector<std::shared_ptr<QVGroup>> listed(arrived.rbegin(), arrived.rend());
            // Held from reading the old list until the new one is in place, so that a change made
            // between the two steps is not overwritten.
            std::lock_guard hold(chatGroupsArray_);
            const auto kept = chatGroupsArray_.allObjects();
            listed.insert(listed.end(), kept.begin(), kept.end());
            chatGroupsArray_.replaceAllObjects(std::move(listed));
        }
        // Set even when no group arrived, because a preceding cleanChatGroups may have shortened
        // the list without updating the count.
        groupsCount.set(static_cast<std::int64_t>(chatGroupsArray_.count()));
    });
}

void QVContactsManager::insertChatGroup(const std::shared_ptr<QVGroup>& group) {
    addGroupsAtom({group});
}

void QVContactsManager::mergeChatGroup(const std::shared_ptr<QVGroup>& incoming, GroupsByID& cached,
                                       std::vector<std::shared_ptr<QVGroup>>& arrived) {
    // emplace does not overwrite, so found points either at the cached group or at the one just
    // put in. The cached object keeps its identity, and whoever holds a pointer to it sees the new
    // values.
    const auto [found, added] = cached.emplace(incoming->id, incoming);
    if (added) {
        arrived.push_back(incoming);
    } else if (found->second != incoming) {
        found->second->copyGroup(*incoming);  // keeps the cached members
    }
    // The row is written from the cached object, not from the incoming one, so what is stored
    // matches the cache after the merge. It is also written when both are the same object; callers
    // that changed a cached group in place save it this way.
    QVDBManager::sharedInstance().insertGroup(*found->second);
}

void QVContactsManager::cleanChatGroups(const std::vector<std::shared_ptr<QVGroup>>& groups) {
    // The ids are gathered before the change starts, and the closure owns them. An empty list of
    // groups clears the cache and removes the row of each group that was in it.
    change([this, listed = keysOf(groups, groupKey)] {
        const auto removed = removeWhere(
            chatGroupsArray_, [&](const QVGroup& group) { return !listed.contains(group.id); });
        for (const auto& group : removed) {
            QVDBManager::sharedInstance().removeGroup(*group);
        }
    });
}

// Nothing but the id is taken from the argument, so a caller can pass a group with no other field
// set. The cached object is looked up by that id.
void QVContactsManager::deleteChatGroup(const QVGroup& group) {
    change([this, groupID = group.id] {
        if (auto removed = removeFirst(chatGroupsArray_, hasID(groupID))) {
            QVDBManager::sharedInstance().removeGroup(*removed);
            QVConversation probe;
            probe.type = 1;
            probe.toUserOrGroup = groupID;
            auto& chats = QVChatsManager::sharedInstance();
            if (auto conversation = chats.getConversation(probe)) {
                chats.removeConversation(conversation);
            }
        }
        groupsCount.set(static_cast<std::int64_t>(chatGroupsArray_.count()));
    });
}

std::shared_ptr<QVGroup> QVContactsManager::getChatGroupByID(std::int64_t groupID) const {
    return firstMatch(chatGroupsArray_, hasID(groupID));
}

std::shared_ptr<QVGroupMember> QVContactsManager::getMemberOfMeInGroup(const QVGroup& group) const {
    // The signed-in user's id is matched against the user inside each member, because member_id is
    // a different number from the user's id. A user must be signed in, as the pointer is
    // dereferenced unchecked.
    return getMemberByUserID(GlobalData::sharedInstance().user()->id, group);
}

std::shared_ptr<QVGroupMember> QVContactsManager::getMember(std::int64_t memberID,
                                                            const QVGroup& group) const {
    return firstMatch(group.group_members, hasMemberID(memberID));
}

std::shared_ptr<QVGroupMember> QVContactsManager::getMemberByUserID(std::int64_t userID,
                                                                    const QVGroup& group) const {
    return firstMatch(group.group_members, [userID](const QVGroupMember& member) {
        // A member record can lack its user; such a record is passed over rather than
        // dereferenced.
        return member.user && member.user->id == userID;
    });
}

bool QVContactsManager::upsertMember(const std::shared_ptr<QVGroupMember>& member, QVGroup& group,
                                     MembersByID& cached) {
    // An absent status reads as 0 and counts as active. A record with another status is ignored
    // altogether: it adds nothing, updates nothing and does not remove a cached member either.
    if (!member || member->status.value_or(0) != 0) {
        return false;  // only active memberships are cached
    }
    // The caller's index must describe this group's members; it is kept up to date here so that a
    // member listed twice in one batch is added once. Members without an id share the key 0 and so
    // merge into one entry.
    const auto [found, added] = cached.emplace(memberKey(*member), member);
    if (added) {
        group.group_members.addObject(member);
    } else if (found->second != member) {
        found->second->copyGroupMember(*member);
    }
    // True means that the group's row should be written, even when the member was the cached
    // object itself, since the caller may have changed its fields beforehand.
    return true;
}

void QVContactsManager::recountMembers(QVGroup& group) {
    // This is the number of members cached here. The server's own total is member_count, which
    // this does not touch; the two differ while just some pages have been loaded.
    group.group_members_count.set(static_cast<std::int64_t>(group.group_members.count()));
}

void QVContactsManager::saveMembers(QVGroup& group) {
    // Counting comes first so that the group already carries the new count when it is handed to
    // the database.
    recountMembers(group);
    QVDBManager::sharedInstance().insertGroup(group);
}

void QVContactsManager::insertMember(const std::shared_ptr<QVGroupMember>& member,
                                     const std::shared_ptr<QVGroup>& group) {
    change([member, group] {
        MembersByID cached = indexOf(group->group_members.allObjects(), memberKey);
        // A null or inactive member is turned down by upsertMember, and the row is then left
        // unwritten.
        if (upsertMember(member, *group, cached)) {
            QVDBManager::sharedInstance().insertGroup(*group);
        }
    });
}

// The row is written once for the whole list rather than once per member: the same row at the
// end, without rewriting a large group's members over and over. The cached members are indexed
// once for the whole list.
void QVContactsManager::insertMembers(const std::vector<std::shared_ptr<QVGroupMember>>& members,
                                      const std::shared_ptr<QVGroup>& group) {
    change([members, group] {
        MembersByID cached = indexOf(group->group_members.allObjects(), memberKey);
        bool changed = false;
        for (const auto& member : members) {
            // The call stands to the left of || on purpose. Written as changed ||
            // upsertMember(...), the first accepted member would short-circuit the rest, and the
            // remaining members of the list would never be merged.
            changed = upsertMember(member, *group, cached) || changed;
        }
        recountMembers(*group);
        if (changed) {
            QVDBManager::sharedInstance().insertGroup(*group);
        }
    });
}

void QVContactsManager::removeUnExistMember(
    const std::vector<std::shared_ptr<QVGroupMember>>& members, const std::shared_ptr<QVGroup>& group) {
    // Membership is judged by id alone, whatever the listed record's status says. An empty list
    // removes each cached member, so this must be given a whole list and not a page.
    change([listed = keysOf(members, memberKey), group] {
        const auto removed = removeWhere(group->group_members, [&](const QVGroupMember& member) {
            return !listed.contains(memberKey(member));
        });
        // With nothing removed, neither the count nor the row has changed, so the write is saved.
        if (!removed.empty()) {
            saveMembers(*group);
        }
    });
}

void QVContactsManager::deleteMembers(const std::vector<std::shared_ptr<QVGroupMember>>& members,
                                      const std::shared_ptr<QVGroup>& group) {
    change([members, group] {
        for (const auto& member : members) {
            if (member) {
                removeFirst(group->group_members, hasMemberID(member->member_id));
            }
        }
        // One recount and one row for the whole batch, after the last removal.
        saveMembers(*group);
    });
}

void QVContactsManager::deleteMember(const QVGroupMember& member, const std::shared_ptr<QVGroup>& group) {
    // The id is copied out because member is a reference that the closure should not depend on;
    // the group is kept alive by its shared pointer.
    change([memberID = member.member_id, group] {
        removeFirst(group->group_members, hasMemberID(memberID));
        saveMembers(*group);
    });
}

void QVContactsManager::updateMember(const std::shared_ptr<QVGroupMember>& member,
                                     const std::shared_ptr<QVGroup>& group) {
    change([member, group] {
        if (member) {
            // Keeps the list still between the search and the replacement, so the index belongs to
            // the member that was found. Unlike upsertMember, which copies fields into the cached
            // object, this puts the given object in its place.
            std::lock_guard hold(group->group_members);
            const auto cached = firstMatch(group->group_members, hasMemberID(member->member_id));
            group->group_members.replaceObjectAtIndex(group->group_members.indexOfObject(cached),
                                                      member);
        }
        saveMembers(*group);
    });
}

std::shared_ptr<QVGroupApply> QVContactsManager::getApplyedGroup(const QVGroup& group) const {
    // An application without its group is passed over. The result is null when the viewer has no
    // pending application for this group id.
    return firstMatch(pendingApplicationArray_, [&](const QVGroupApply& apply) {
        return apply.group && apply.group->id == group.id;
    });
}

}  // namespace quelto
