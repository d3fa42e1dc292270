#pragma once
// The application row the list uses; its status button behaves as the base row's.

#include "groups/GroupApplyStatusCell.h"

namespace quelto {

class GroupApplyPendingStatusCell : public GroupApplyStatusCell {
public:
    static constexpr const char* kReuseIdentifier = "GroupApplyPendingStatusCell";

    explicit GroupApplyPendingStatusCell(double tableViewWidth) : GroupApplyStatusCell(kReuseIdentifier, tableViewWidth) {}
};

}  // namespace quelto
