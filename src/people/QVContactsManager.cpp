#include "people/QVContactsManager.h"

#include <algorithm>

#include "foundation/AppContext.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApply.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"

namespace quelto {

QVContactsManager& QVContactsManager::sharedInstance() {
    return AppContext::current().shared<QVContactsManager>();
}

template <class T>
void QVContactsManager::replaceContents(QMSafeMutableArray<T>& list,
                                        const std::vector<std::shared_ptr<T>>& items) {
    std::lock_guard hold(list);
    list.removeAllObjects();
    for (const auto& item : items) {
        list.addObject(item);
    }
}

void QVContactsManager::importFriendsFromDB(const std::vector<std::shared_ptr<QVFriend>>& friends) {
    replaceContents(friendsArray_, friends);
    friendCount.set(static_cast<std::int64_t>(friendsArray_.count()));
}

void QVContactsManager::importOfficialAccountsFromDB(
    const std::vector<std::shared_ptr<QVUser>>& accounts) {
    replaceContents(officialAccountsArray_, accounts);
    officialAccountsCount.set(static_cast<std::int64_t>(officialAccountsArray_.count()));
}

void QVContactsManager::importApplicationFromDB(
    const std::vector<std::shared_ptr<QVGroupApply>>& applications) {
    replaceContents(pendingApplicationArray_, applications);
    refreshPendingApplicationCount();
}

void QVContactsManager::refreshPendingApplicationCount() {
    const auto applications = pendingApplicationArray_.allObjects();
    pendingApplicationCount.set(std::count_if(applications.begin(), applications.end(),
                                              [](const auto& apply) {
                                                  return apply->alertCount.value_or(0) >= 1;
                                              }));
}

std::shared_ptr<QVFriend> QVContactsManager::getFriendByID(std::int64_t userID) const {
    for (const auto& record : friendsArray_.allObjects()) {
        if (record->friend_info && record->friend_info->id == userID) {
            return record;
        }
    }
    return nullptr;
}

}  // namespace quelto
