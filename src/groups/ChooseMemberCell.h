#pragma once
// The selectable member row of the member removal screen and its search results: a tick mark,
// the member's avatar and display name. The owner sets the marks after each setGroupMember.
// Main thread only.

#include <memory>

#include "people/QVSelectablePersonCell.h"

namespace quelto {

class QVGroupMember;

class ChooseMemberCell : public QVSelectablePersonCell {
public:
    static constexpr const char* kReuseIdentifier = "ChooseMemberCell";

    explicit ChooseMemberCell(double width) : QVSelectablePersonCell(width, kReuseIdentifier) {}

    void setGroupMember(std::shared_ptr<QVGroupMember> member);
    const std::shared_ptr<QVGroupMember>& groupMember() const { return groupMember_; }

private:
    std::shared_ptr<QVGroupMember> groupMember_;
};

}  // namespace quelto
