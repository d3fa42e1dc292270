/*
 * Supplies the notice list with its comment rows, their heights and the text of the empty list.
 */
#include "comments/NewCommentViewController.h"

#include "comments/NewCommentCell.h"
#include "comments/QVCommentListViewController.h"

namespace quelto {

std::shared_ptr<UITableViewCell> NewCommentViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                          NSIndexPath indexPath) {
    // The cell may have shown another row before; setting the notice lays it out anew.
    auto cell = dequeueNoticeCell<NewCommentCell>(tableView);
    cell->setCommentPushMsg(noticeAt(indexPath));
    return cell;
}

std::optional<double> NewCommentViewController::tableViewHeightForRowAtIndexPath(UITableView* /*tableView*/,
                                                                                 NSIndexPath indexPath) {
    const std::shared_ptr<QVCommentPushMsgResponse> notice = noticeAt(indexPath);
    // The height comes from the same notice the cell is given, since NewCommentCell divides its
    // row by this very formula. An index without a notice gets height 0.
    return notice ? NewCommentCell::commentCellHeight(*notice) : 0;
}

std::optional<NSAttributedString> NewCommentViewController::descriptionForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return QVCommentListViewController::shadowedText("CHAT_NO_COMMENTS_DETAIL", UIFont::systemFontOfSize(17),
                                                     UIColor::colorWithRed(0.56, 0.56, 0.58, 1));
}

}  // namespace quelto
