#pragma once
// What the new-likes and new-comments screens share: the bar with the title and the back
// button, the table with pull-to-refresh (the first page) and load-more (the next one), both
// asked of LikeCommentManager, the rows as a copy of the manager's list taken each time the
// table counts them, the empty-list placeholder once a request has answered, and where a row
// leads: the post's page on a tap, the person's home page on a tap of the avatar or the name.
//
// Opening the screen pulls the first page at once, which lowers the list's unread flag. The
// screen does not follow the flag: a notice announced while it is open shows after the next
// pull. The request handlers hold the screen weakly. Main thread only.
//
// Built for the two notice kinds, QVLikePushMsgResponse and QVCommentPushMsgResponse.

#include <memory>

#include "BaseUI-Kit/QVBaseTableViewController.h"

namespace quelto {

class QVNoticeCell;
class QVUser;

template <class Notice>
class QVNoticeListViewController : public QVBaseTableViewController<Notice> {
public:
    void viewDidLoad() override;

    // The rows: a fresh copy of the manager's list at every count.
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    // Opens the notice's post: an activity's detail page, else the post's.
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;

    // The notice a row shows, from the copy the table counted.
    std::shared_ptr<Notice> noticeAt(NSIndexPath indexPath) const;

    // The home page of `user` on the navigation stack, the newest first; none.
    UIViewController* findPushTarget(const std::shared_ptr<QVUser>& user) const;
    // Back to that page when it is on the stack, else a new one.
    void avatarAction(const std::shared_ptr<QVUser>& user);

protected:
    void sendGetFirstPageDataCommand() override;
    void sendGetNextPageDataCommand() override;

    // A row to show in `tableView`: reused when one is free, else new; its avatar taps lead here.
    template <class Cell>
    std::shared_ptr<Cell> dequeueNoticeCell(UITableView* tableView);

    // A user's home page that is not on the stack yet.
    void pushUserHomePage(const std::shared_ptr<QVUser>& user);

private:
    // After each answer, on the main thread: the placeholder may show once the list is empty,
    // the control that asked stops, and the table shows the list after a success.
    void pageAnswered(bool success, bool firstPage);
    void wireAvatarAction(QVNoticeCell& cell);
};

template <class Notice>
template <class Cell>
std::shared_ptr<Cell> QVNoticeListViewController<Notice>::dequeueNoticeCell(UITableView* tableView) {
    auto cell = std::dynamic_pointer_cast<Cell>(tableView->dequeueReusableCellWithIdentifier(Cell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<Cell>(UITableViewCellStyle::Subtitle, Cell::kReuseIdentifier);
        cell->setTableViewWidth(tableView->frame().size.width);
    }
    wireAvatarAction(*cell);
    return cell;
}

class QVLikePushMsgResponse;
class QVCommentPushMsgResponse;
extern template class QVNoticeListViewController<QVLikePushMsgResponse>;
extern template class QVNoticeListViewController<QVCommentPushMsgResponse>;

}  // namespace quelto
