#pragma once
// The activities the user's friends joined, behind the home tab's friends-joined area.

#include "home/HomeActivityListViewController.h"

namespace quelto {

class FriendJoinedActivityViewController : public HomeActivityListViewController {
public:
    static constexpr const char* kRelationKey = "HOME_PAGE_FRIEND_JOIN_ACTIVITY_RELATION_KEY";

    FriendJoinedActivityViewController();
};

}  // namespace quelto
