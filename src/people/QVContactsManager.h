#pragma once
// The people manager: the signed-in user's friends, requests, groups and official accounts,
// with the observable counters behind the red points. Lists are shared with the REST callback
// queue and the chat queue, so each is a lock-guarded list.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/QMSafeMutableArray.h"
#include "foundation/Observable.h"

namespace quelto {

class QVFriend;
class QVGroup;
class QVGroupApply;
class QVUser;

class QVContactsManager {
public:
    static QVContactsManager& sharedInstance();

    // Counters; every set tells the observers, on the setting thread.
    Observable<std::int64_t> friendCount{0};
    Observable<std::int64_t> pendingFriendCount{0};
    Observable<std::int64_t> groupsCount{0};
    Observable<std::int64_t> officialAccountsCount{0};
    Observable<std::int64_t> pendingApplicationCount{0};
    Observable<std::int64_t> recommendPublicAccountCount{0};

    // What the user's database holds, in its order, without merging or writing back. Each
    // replaces its list, so opening another user's database shows none of the last user's.
    void importFriendsFromDB(const std::vector<std::shared_ptr<QVFriend>>& friends);
    void importOfficialAccountsFromDB(const std::vector<std::shared_ptr<QVUser>>& accounts);
    void importChatGroupFromDB(const std::vector<std::shared_ptr<QVGroup>>& groups);
    void importApplicationFromDB(const std::vector<std::shared_ptr<QVGroupApply>>& applications);

    void setRecommendPublicAccountCount(std::int64_t count) { recommendPublicAccountCount.set(count); }

    // The first friend record whose user has this id, or null.
    std::shared_ptr<QVFriend> getFriendByID(std::int64_t userID) const;

    std::vector<std::shared_ptr<QVFriend>> friends() const { return friendsArray_.allObjects(); }
    std::vector<std::shared_ptr<QVUser>> officialAccounts() const {
        return officialAccountsArray_.allObjects();
    }
    std::vector<std::shared_ptr<QVGroup>> chatGroups() const { return chatGroupsArray_.allObjects(); }
    std::vector<std::shared_ptr<QVGroupApply>> pendingApplications() const {
        return pendingApplicationArray_.allObjects();
    }

private:
    template <class T>
    static void replaceContents(QMSafeMutableArray<T>& list,
                                const std::vector<std::shared_ptr<T>>& items);
    void refreshPendingApplicationCount();

    QMSafeMutableArray<QVFriend> friendsArray_;
    QMSafeMutableArray<QVUser> officialAccountsArray_;
    QMSafeMutableArray<QVGroup> chatGroupsArray_;
    QMSafeMutableArray<QVGroupApply> pendingApplicationArray_;
};

}  // namespace quelto
