#pragma once
// The people manager: the signed-in user's friends, requests, groups and official accounts.
// So far it holds only the friend list that the user models look names up in.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quelto {

class QVFriend;

class QVContactsManager {
public:
    static QVContactsManager& sharedInstance();

    // Appends records read from the user's database, in their order, without merging.
    void importFriendsFromDB(const std::vector<std::shared_ptr<QVFriend>>& friends);
    // The first friend record whose user has this id, or null.
    std::shared_ptr<QVFriend> getFriendByID(std::int64_t userID) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<QVFriend>> friendsArray_;
};

}  // namespace quelto
