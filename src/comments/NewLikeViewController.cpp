/*
 * Supplies the notice list with its like rows: each has the same fixed height, so no notice is
 * looked up for it, and a reused cell takes its row's notice before it is returned.
 */
#include "comments/NewLikeViewController.h"

#include "comments/NewLikeCell.h"

namespace quelto {

std::optional<double> NewLikeViewController::tableViewHeightForRowAtIndexPath(UITableView* /*tableView*/,
                                                                              NSIndexPath /*indexPath*/) {
    return NewLikeCell::kRowHeight;
}

std::shared_ptr<UITableViewCell> NewLikeViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                       NSIndexPath indexPath) {
    auto cell = dequeueNoticeCell<NewLikeCell>(tableView);
    cell->setLikePushMsg(noticeAt(indexPath));
    return cell;
}

}  // namespace quelto
