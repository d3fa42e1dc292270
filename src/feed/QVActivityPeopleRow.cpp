#include "feed/QVActivityPeopleRow.h"

#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

std::size_t QVActivityPeopleRow::avatarsFitting(double room, double side, double step) {
    return room < side ? 0 : static_cast<std::size_t>((room - side) / step) + 1;
}

std::vector<std::shared_ptr<QVUser>> QVActivityPeopleRow::friendsShown(const QVPublishAtom& post, std::size_t most) {
    std::vector<std::shared_ptr<QVUser>> people;
    if (!post.friends_joined) {
        return people;
    }
    for (const auto& friendRecord : *post.friends_joined) {
        if (people.size() == most) {
            break;
        }
        if (friendRecord && friendRecord->friend_info) {
            people.push_back(friendRecord->friend_info);
        }
    }
    return people;
}

std::vector<std::shared_ptr<QVUser>> QVActivityPeopleRow::membersShown(const QVPublishAtom& post, std::size_t most) {
    std::vector<std::shared_ptr<QVUser>> people;
    if (!post.users_joined) {
        return people;
    }
    for (const auto& member : *post.users_joined) {
        if (people.size() == most) {
            break;
        }
        if (member) {
            people.push_back(member);
        }
    }
    return people;
}

}  // namespace quelto
