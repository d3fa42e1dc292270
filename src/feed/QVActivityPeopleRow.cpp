/*
 * Picks the users for a row of avatars. avatarsFitting turns a width into a count, and
 * friendsShown and membersShown walk a joined list until they hold as many users as asked for.
 * Both share firstPeopleListed and differ in the list read and in how an entry yields its user.
 */
#include "feed/QVActivityPeopleRow.h"

#include <optional>

#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

// The users of the first `most` entries of `listed` that have one; the rest is never looked at.
template <class Entry, class UserOf>
std::vector<std::shared_ptr<QVUser>> firstPeopleListed(const std::optional<std::vector<Entry>>& listed,
                                                       std::size_t most, UserOf userOf) {
    std::vector<std::shared_ptr<QVUser>> people;
    if (!listed) {
        return people;
    }
    for (const Entry& entry : *listed) {
        // Tested before the entry is read, so a limit of 0 gives no one. Entries without a user
        // don't count towards the limit.
        if (people.size() == most) {
            break;
        }
        if (std::shared_ptr<QVUser> user = userOf(entry)) {
            people.push_back(std::move(user));
        }
    }
    return people;
}

}  // namespace

std::size_t QVActivityPeopleRow::avatarsFitting(double room, double side, double step) {
    // The first avatar plus the whole steps after it: room 100, side 30 and step 35 give 70 / 35 =
    // 2, so 3. The early 0 keeps a negative difference out of the unsigned cast. The step must be
    // above zero.
    return room < side ? 0 : static_cast<std::size_t>((room - side) / step) + 1;
}

std::vector<std::shared_ptr<QVUser>> QVActivityPeopleRow::friendsShown(const QVPublishAtom& post, std::size_t most) {
    return firstPeopleListed(post.activityDetails.get().friends_joined, most,
                             [](const std::shared_ptr<QVFriend>& record) {
                                 return record ? record->friend_info : nullptr;
                             });
}

std::vector<std::shared_ptr<QVUser>> QVActivityPeopleRow::membersShown(const QVPublishAtom& post, std::size_t most) {
    return firstPeopleListed(post.activityDetails.get().users_joined, most,
                             [](const std::shared_ptr<QVUser>& member) { return member; });
}

}  // namespace quelto
