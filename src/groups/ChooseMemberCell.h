#pragma once
// The selectable member row of the member removal screen and its search results: a tick mark,
// the member's avatar and display name. The owner sets the marks after each setGroupMember.
// Main thread only.

#include <memory>

#include "people/QVSelectableRowCell.h"

namespace quelto {

class QVGroupMember;

class ChooseMemberCell : public QVSelectableRowCell {
public:
    static constexpr const char* kReuseIdentifier = "ChooseMemberCell";

    explicit ChooseMemberCell(double width) : QVSelectableRowCell(width, kReuseIdentifier) {}

    void setGroupMember(std::shared_ptr<QVGroupMember> member);
    const std::shared_ptr<QVGroupMember>& groupMember() const { return groupMember_; }

    void setFriendSelected(bool selected);
    bool friendSelected() const { return friendSelected_; }
    // The locked mark; taken off, the row shows its ticked mark again.
    void setFriendDisable(bool disable);
    bool friendDisable() const { return friendDisable_; }

private:
    std::shared_ptr<QVGroupMember> groupMember_;
    bool friendSelected_ = false;
    bool friendDisable_ = false;
};

}  // namespace quelto
