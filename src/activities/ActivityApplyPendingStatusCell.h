#pragma once
// The application row that the alerts list and the pending-applications page make.

#include <string>

#include "activities/ActivityApplyCell.h"

namespace quelto {

class ActivityApplyPendingStatusCell : public ActivityApplyCell {
public:
    static constexpr const char* kReuseIdentifier = "ActivityApplyPendingStatusCell";

    explicit ActivityApplyPendingStatusCell(UITableViewCellStyle style = UITableViewCellStyle::Subtitle,
                                            std::string reuseIdentifier = kReuseIdentifier)
        : ActivityApplyCell(style, std::move(reuseIdentifier)) {}
};

}  // namespace quelto
