#pragma once
// The one button of a member row: what a tap does (the action type) and the membership it acts
// on. The row sets both and the look of the type; the screen that shows the row acts on a tap.
// Main thread only.

#include <cstdint>
#include <memory>

#include "ui/UIButton.h"

namespace quelto {

class QVGroupMember;

class GroupMemberButton : public UIButton {
public:
    // A friend request, a message, make an administrator, take the role back.
    static constexpr std::int64_t kAddFriend = 1;
    static constexpr std::int64_t kSendMessage = 2;
    static constexpr std::int64_t kMakeAdmin = 3;
    static constexpr std::int64_t kRevokeAdmin = 4;

    using UIButton::UIButton;

    std::int64_t actionType() const { return actionType_; }
    void setActionType(std::int64_t actionType) { actionType_ = actionType; }
    const std::shared_ptr<QVGroupMember>& member() const { return member_; }
    void setMember(std::shared_ptr<QVGroupMember> member) { member_ = std::move(member); }

private:
    std::int64_t actionType_ = 0;
    std::shared_ptr<QVGroupMember> member_;
};

}  // namespace quelto
