#pragma once
// The new-comments screen: the comment notices on the signed-in user's posts, each row as high
// as its comment needs (see QVNoticeListViewController). Push it on a navigation stack;
// opening it reads the first page, which lowers the comment flag. Main thread only.

#include "comments/QVCommentPushMsgResponse.h"
#include "comments/QVNoticeListViewController.h"

namespace quelto {

class NewCommentViewController : public QVNoticeListViewController<QVCommentPushMsgResponse> {
public:
    NewCommentViewController() = default;

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    std::optional<NSAttributedString> descriptionForEmptyDataSet(UIScrollView* scrollView) override;
};

}  // namespace quelto
