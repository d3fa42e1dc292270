/*
 * Configures the shared home activity list for the friends-joined activities; the class adds only
 * its constructor, and the behaviour lies in the base.
 */
#include "home/FriendJoinedActivityViewController.h"

#include "feed/ActivityFriendJoinedAtomCell.h"

namespace quelto {

namespace {

// makeRow and rowHeight belong together: the height comes from the class of the cell built here,
// so change both at once.
const HomeActivityListViewController::Kind kFriendJoinedList{
    .titleKey = "HOME_PAGE_FRIEND_JOIN",
    .path = "/activity/friend/joined/",
    .relationKey = FriendJoinedActivityViewController::kRelationKey,
    .rowIdentifier = "ActivityFriendJoinedAtomCell",
    .makeRow = [](const char* identifier) -> std::shared_ptr<QVActivityTileCell> {
        return std::make_shared<ActivityFriendJoinedAtomCell>(UITableViewCellStyle::Subtitle, identifier);
    },
    .rowHeight = &ActivityFriendJoinedAtomCell::computeAvitivtyFriendJoinedAtomHeight,
};

}  // namespace

FriendJoinedActivityViewController::FriendJoinedActivityViewController()
    : HomeActivityListViewController(kFriendJoinedList) {}

}  // namespace quelto
