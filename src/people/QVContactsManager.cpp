#include "people/QVContactsManager.h"

#include <algorithm>

#include "foundation/AppContext.h"
#include "people/QVFriend.h"

namespace quelto {

QVContactsManager& QVContactsManager::sharedInstance() {
    return AppContext::current().shared<QVContactsManager>();
}

void QVContactsManager::importFriendsFromDB(const std::vector<std::shared_ptr<QVFriend>>& friends) {
    std::lock_guard lock(mutex_);
    friendsArray_.insert(friendsArray_.end(), friends.begin(), friends.end());
}

std::shared_ptr<QVFriend> QVContactsManager::getFriendByID(std::int64_t userID) const {
    std::lock_guard lock(mutex_);
    auto found =
        std::find_if(friendsArray_.begin(), friendsArray_.end(), [userID](const auto& record) {
            return record->friend_info && record->friend_info->id == userID;
        });
    return found == friendsArray_.end() ? nullptr : *found;
}

}  // namespace quelto
