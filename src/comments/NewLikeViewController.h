#pragma once
// The new-likes screen: the like notices on the signed-in user's posts, newest first as the
// server pages them (see QVNoticeListViewController). Push it on a navigation stack; opening
// it reads the first page, which lowers the like flag. Main thread only.

#include "comments/QVNoticeListViewController.h"
#include "publishing/QVLikePushMsgResponse.h"

namespace quelto {

class NewLikeViewController : public QVNoticeListViewController<QVLikePushMsgResponse> {
public:
    NewLikeViewController() = default;

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    // Every row is as high as a like's row, also in the first layout, of what the manager held
    // before the first page answers.
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
};

}  // namespace quelto
