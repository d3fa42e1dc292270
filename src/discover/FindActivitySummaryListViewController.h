#pragma once
// The discover lists of activities: every row an activity summary of one fixed height, without
// actions of its own; a tap on a row opens the activity (the base's row tap).

#include "discover/FindBaseListViewController.h"

namespace quelto {

class FindActivitySummaryListViewController : public FindBaseListViewController {
public:
    using FindBaseListViewController::FindBaseListViewController;

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;

protected:
    // Every row as high as a summary across the table and its gap.
    void didBuildTable() override;
};

}  // namespace quelto
