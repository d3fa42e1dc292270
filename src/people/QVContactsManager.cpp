/*
 * Keeps the in-memory friend list and group-application badges in step with the user's database,
 * and publishes what screens read from them: letter sections and counters. Changes go through
 * change(), which brings them to the main thread. There the arrays are edited first, then the
 * database rows where needed, then the sections are replaced, and the counters are set last,
 * because setting one wakes its observers. Friend merges index the cached list once and update
 * that index as they go. Imports from the database only replace the lists and write nothing back.
 */
#include "people/QVContactsManager.h"

#include <algorithm>
#include <utility>

#include "chat/QVChatsManager.h"
#include "comments/LikeCommentManager.h"
#include "core/GlobalData.h"
#include "core/QVDBManager.h"
#include "core/SignInSession.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApply.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"

namespace quelto {

namespace {

// Two absent ids would compare equal as optionals, so the first test keeps records without an id
// from matching each other.
bool sameRecord(const QVFriend& a, const QVFriend& b) { return a.id && a.id == b.id; }

template <class T>
std::int64_t countOf(const QMSafeMutableArray<T>& list) {
    return static_cast<std::int64_t>(list.count());
}

}  // namespace

QVContactsManager& QVContactsManager::sharedInstance() {
    return AppContext::current().shared<QVContactsManager>();
}

// On the main thread the work has finished when this returns. Nested calls therefore run in the
// order written: insertFriend relies on addFriendsAtom having merged before it broadcasts. From
// another thread this returns before the work has run, so a caller there can't read the result
// straight away.
void QVContactsManager::change(std::function<void()> work, Session session) {
    if (session == Session::Current) {
        SignInSession().onMainThread(std::move(work));
        return;
    }
    DispatchQueue& main = DispatchQueue::main();
    if (main.isCurrent()) {
        work();
    } else {
        main.async(std::move(work));
    }
}

void QVContactsManager::complete(const Completion& completion, bool success) {
    if (completion) {
        completion(success);
    }
}

void QVContactsManager::clean() {
    // A clean belongs to no session: it is never dropped.
    change([this] {
        friendGroupsArray_.removeAllObjects();
        friendsArray_.removeAllObjects();
        // Must follow the emptying of friendsArray_, since the sections are made from a snapshot
        // of it; the counter comes after both, so its observers find the empty list.
        sortFriendsList();
        friendCount.set(0);
        chatGroupsArray_.removeAllObjects();
        groupsCount.set(0);
        pendingFriendsArray_.removeAllObjects();
        pendingFriendCount.set(0);
        pendingApplicationArray_.removeAllObjects();
        pendingApplicationCount.set(0);
        sortOfficialAccounts_.store(std::make_shared<const DeferredFriendSortSections<QVUser>>());
        officialAccountsArray_.removeAllObjects();
        officialAccountsCount.set(0);
        debugLog("people manager cleaned");
    }, Session::Any);
}

void QVContactsManager::importFriendsFromDB(const std::vector<std::shared_ptr<QVFriend>>& friends) {
    // The vector is captured by copy because posted work can run after the caller's own vector is
    // gone.
    change([this, friends] {
        replaceContents(friendsArray_, friends);
        reloadSortFriends();
    });
}

// --- The friend list ---

// The first of `records` with each record id; records without one match nothing.
QVContactsManager::RecordsByID QVContactsManager::recordsByID(const std::vector<std::shared_ptr<QVFriend>>& records) {
    RecordsByID byID;
    byID.reserve(records.size());
    for (const auto& record : records) {
        if (record && record->id) {
            // emplace leaves an existing entry alone, which is what makes the first record win.
            byID.emplace(*record->id, record);
        }
    }
    return byID;
}

// The two maps are keyed by different ids: byRecord by the friendship record's own id, byPerson by
// the id of the user in it. A record that lacks one of them is simply absent from that map.
QVContactsManager::FriendIndex QVContactsManager::indexFriends(const std::vector<std::shared_ptr<QVFriend>>& records) {
    FriendIndex index{recordsByID(records), {}};
    for (const auto& record : records) {
        if (record && record->friend_info) {
            index.byPerson.emplace(record->friend_info->id, record);
        }
    }
    return index;
}

// Tries the record id first, then the person, and appends only when neither settles it. For
// example, with record 7 of person 3 cached, an incoming record 7 is copied into the cached
// object, while an incoming record 9 of person 3 removes record 7 and its row, then is appended
// and stored itself. The record must not be null. The caller rebuilds the sections afterwards.
void QVContactsManager::mergeFriend(const std::shared_ptr<QVFriend>& record, FriendIndex& cached) {
    if (record->id) {
        if (const auto found = cached.byRecord.find(*record->id); found != cached.byRecord.end()) {
            // Callers may pass the cached object itself after editing it; there is nothing to copy
            // then, but its row is still written.
            if (found->second != record) {
                found->second->copyFriend(*record);
            }
            QVDBManager::sharedInstance().insertFriend(*found->second);
            return;
        }
        // Registered at once, so a second record with this id later in the same batch merges into
        // this one instead of being appended.
        cached.byRecord.emplace(*record->id, record);
    }
    if (record->friend_info) {
        // A record of a friendship that ended and began again, whose end this list never heard
        // of: the new record takes its place, so nobody is listed twice.
        auto [found, added] = cached.byPerson.emplace(record->friend_info->id, record);
        // Reached by a cached record without a record id that is passed in again: it is already
        // listed, so only its row is rewritten.
        if (!added && found->second == record) {
            QVDBManager::sharedInstance().insertFriend(*record);
            return;
        }
        if (!added) {
            const std::shared_ptr<QVFriend> older = std::exchange(found->second, record);
            // Compared by address, because the older record may have no id to match by. Its row is
            // deleted only if it was still in the list.
            if (removeFirst(friendsArray_, [&](const QVFriend& listed) { return &listed == older.get(); })) {
                QVDBManager::sharedInstance().removeFriend(*older);
            }
        }
    }
    friendsArray_.addObject(record);
    QVDBManager::sharedInstance().insertFriend(*record);
}

// The cached list is indexed once for the whole answer, however long.
void QVContactsManager::addFriendsAtom(std::vector<std::shared_ptr<QVFriend>> friends) {
    change([this, friends = std::move(friends)] {
        FriendIndex cached = indexFriends(friendsArray_.allObjects());
        // Going backwards, new records A, B, C are appended as C, B, A. Where two entries share an
        // id, the earlier one is merged last.
        for (auto record = friends.rbegin(); record != friends.rend(); ++record) {
            if (*record) {
                mergeFriend(*record, cached);
            }
        }
        reloadSortFriends();
    });
}

// Only prunes: with 1 and 2 cached and 2 and 3 on the server, 1 goes, 2 stays and 3 is not added.
// A cached record without an id counts as gone, and an empty server list removes everyone.
// Sections and friendCount are left as they were; a following addFriendsAtom rebuilds them.
void QVContactsManager::cleanFriends(std::vector<std::shared_ptr<QVFriend>> serverFriends) {
    change([this, serverFriends = std::move(serverFriends)] {
        const RecordsByID listed = recordsByID(serverFriends);
        std::vector<std::shared_ptr<QVFriend>> kept;
        std::vector<std::shared_ptr<QVFriend>> gone;
        for (const auto& cached : friendsArray_.allObjects()) {
            (cached->id && listed.contains(*cached->id) ? kept : gone).push_back(cached);
        }
        if (gone.empty()) {
            return;
        }
        friendsArray_.replaceAllObjects(std::move(kept));
        for (const auto& record : gone) {
            QVDBManager::sharedInstance().removeFriend(*record);
        }
    });
}

void QVContactsManager::insertFriend(std::shared_ptr<QVFriend> record) {
    if (!record) {
        return;
    }
    change([this, record] {
        addFriendsAtom({record});
        if (record->friend_info) {
            updateDataWhenFriendInfoUpdate(*record->friend_info);
        }
    });
}

// The list entry is found by record id, but the chat by friend_info. A record without an id
// therefore removes nobody from the list, yet its user's conversation is still looked up and
// removed.
void QVContactsManager::deleteFriend(std::shared_ptr<QVFriend> record) {
    if (!record) {
        return;
    }
    change([this, record] {
        if (auto removed = removeFirst(friendsArray_,
                                       [&](const QVFriend& cached) { return sameRecord(cached, *record); })) {
            // Deletes the row through the cached record that was removed, not the caller's copy,
            // which may differ in its other fields.
            QVDBManager::sharedInstance().removeFriend(*removed);
        }
        reloadSortFriends();
        if (record->friend_info) {
            QVChatsManager& chats = QVChatsManager::sharedInstance();
            chats.removeConversation(chats.getConversationIncludeUser(*record->friend_info));
        }
    });
}

void QVContactsManager::updateFriendInfoByUser(std::shared_ptr<QVUser> user) {
    if (!user) {
        return;
    }
    change([this, user] {
        if (auto record = getFriendByID(user->id)) {
            // friend_info needs no check here, since getFriendByID only returns records that have
            // one.
            record->friend_info->copyUser(*user);
            QVDBManager::sharedInstance().insertFriend(*record);
        }
        // Sent even when the user is not a friend.
        updateDataWhenFriendInfoUpdate(*user);
    });
}

void QVContactsManager::updateDataWhenFriendInfoUpdate(const QVUser& user) {
    NotificationCenter::defaultCenter().post(kFriendInfoUpdateMessage);
    QVChatsManager::sharedInstance().updateMessageAuthorAsyncWithUser(user);
    LikeCommentManager& likes = LikeCommentManager::sharedInstance();
    likes.updateLikeAtomsAuthorAsyncWithContacts();
    likes.updateCommentAtomsAuthorAsyncWithContacts();
}

std::shared_ptr<QVFriend> QVContactsManager::getFriend(std::size_t index) const {
    return friendsArray_.objectAtIndex(index);
}

std::shared_ptr<QVFriend> QVContactsManager::getFriendByID(std::int64_t userID) const {
    // Asked for by every feed row's author: the list is not copied for it.
    return friendsArray_.firstObjectPassingTest([userID](const QVFriend& record) {
        return record.friend_info && record.friend_info->id == userID;
    });
}

QVContactsManager::FriendsByID QVContactsManager::friendsByID() const {
    const std::vector<std::shared_ptr<QVFriend>> records = friendsArray_.allObjects();
    FriendsByID byID;
    byID.reserve(records.size());
    for (const auto& record : records) {
        if (record->friend_info) {
            // Keeps the first record where a user id repeats, so this agrees with getFriendByID.
            byID.emplace(record->friend_info->id, record);
        }
    }
    return byID;
}

bool QVContactsManager::checkUserIsMyFriend(const QVUser& user) const {
    return getFriendByID(user.id) != nullptr;
}

void QVContactsManager::reloadSortFriends() {
    change([this] {
        // The sections go first because friendCount's observers may read them as soon as it is
        // set.
        sortFriendsList();
        friendCount.set(countOf(friendsArray_));
    });
}

void QVContactsManager::sortFriendsList() {
    change([this] {
        // Takes a snapshot of the list and swaps it in atomically, so a reader holding the
        // previous sections can go on using them. Later changes to friendsArray_ do not show until
        // this runs again.
        sortFriends_.store(std::make_shared<const DeferredFriendSortSections<QVFriend>>(
            friendsArray_.allObjects(), [](QVFriend& record) { return record.getFriendDisplayName(); }));
    });
}

// --- Group-application badges ---

void QVContactsManager::importApplicationFromDB(
    const std::vector<std::shared_ptr<QVGroupApply>>& applications) {
    change([this, applications] {
        replaceContents(pendingApplicationArray_, applications);
        refreshPendingApplicationCount();
    });
}

// One badge stands for each group. The first application for a group stores a badge with a count
// of 1; a second counted one makes it 2 in memory while the row still says 1; one that is not
// counted leaves it at 2.
void QVContactsManager::updatePendingApplicationAtom(std::shared_ptr<QVGroupApply> apply, bool counted) {
    if (!apply || !apply->group) {
        return;
    }
    change([this, apply, counted] {
        for (const auto& badge : pendingApplicationArray_.allObjects()) {
            if (badge->group && badge->group->id == apply->group->id) {
                // Counted in memory only: the stored badge keeps the count it was stored with.
                if (counted) {
                    badge->alertCount = badge->alertCount.value_or(0) + 1;
                    refreshPendingApplicationCount();
                }
                return;
            }
        }
        // A new badge starts at 1 even when not counted, replacing whatever count the caller's
        // object carried, and it is this same object that joins the list.
        apply->alertCount = 1;
        pendingApplicationArray_.addObject(apply);
        QVDBManager::sharedInstance().insertApply(*apply);
        refreshPendingApplicationCount();
    });
}

void QVContactsManager::deletePendingApplicationAtom(std::shared_ptr<QVGroup> group) {
    if (!group) {
        return;
    }
    change([this, group] {
        if (auto removed = removeFirst(pendingApplicationArray_, [&](const QVGroupApply& badge) {
                return badge.group && badge.group->id == group->id;
            })) {
            QVDBManager::sharedInstance().deleteApply(*removed);
        }
        refreshPendingApplicationCount();
    });
}

void QVContactsManager::deletePendingApplications() {
    change([this] {
        pendingApplicationArray_.removeAllObjects();
        refreshPendingApplicationCount();
        QVDBManager::sharedInstance().clearApplication();
    });
}

// Counts badges, not applications: badges with counts of 3, 0 and none give 1.
std::int64_t QVContactsManager::getPendingApplyCount() const {
    const auto badges = pendingApplicationArray_.allObjects();
    return std::count_if(badges.begin(), badges.end(),
                         [](const auto& badge) { return badge->alertCount.value_or(0) >= 1; });
}

void QVContactsManager::refreshPendingApplicationCount() {
    pendingApplicationCount.set(getPendingApplyCount());
}

}  // namespace quelto
