#pragma once
// The row of a friend request in the new-friends list: as FriendStatusCell, but the button acts
// on a request the other person sent (status 1), which the user may approve. Main thread only.

#include "people/FriendStatusCell.h"

namespace quelto {

class FriendPendingStatusCell : public FriendStatusCell {
public:
    static constexpr const char* kReuseIdentifier = "FriendPendingStatusCell";

    FriendPendingStatusCell() : FriendStatusCell(kReuseIdentifier) {}

    void updateStatusButton() override { showStatus(getFriendStatus() == kStatusAskedMe); }
};

}  // namespace quelto
