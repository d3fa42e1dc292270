#pragma once
// A row of the ownership transfer: the shared member row showing the user's nickname. Main
// thread only.

#include <memory>

#include "groups/GroupMemberRowCell.h"

namespace quelto {

class TransferOwnerCell : public GroupMemberRowCell {
public:
    static constexpr const char* kReuseIdentifier = "TransferOwnerCell";

    explicit TransferOwnerCell(double width) : GroupMemberRowCell(width, kReuseIdentifier) {}

    void setMember(std::shared_ptr<QVGroupMember> member);
    const std::shared_ptr<QVGroupMember>& member() const { return member_; }

private:
    void updateUI();

    std::shared_ptr<QVGroupMember> member_;
};

}  // namespace quelto
