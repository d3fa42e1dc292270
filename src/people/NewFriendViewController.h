#pragma once
// New friends: the friend requests the people manager holds, the ones sent to the user first
// (approved here with their button) and then the ones the user sent (shown for information).
// Each opening and each pull fetches both lists from the server; the screen redraws whenever the
// manager sets its count of incoming requests, heard on any thread and drawn on the main thread
// while the screen lives. Opening it resets no counter. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class PullToRefreshView;
class QVBtn;
class QVFriend;
class QVUser;
class UITableView;

class NewFriendViewController : public QVViewController,
                                public UITableViewDataSource,
                                public UITableViewDelegate,
                                public EmptyDataSetSource,
                                public EmptyDataSetDelegate {
public:
    void viewDidLoad() override;

    void cancelAction() override;
    void plusAction();
    // Approves the request at that row of the list shown.
    void approveAction(std::size_t index);
    void reloadTableView();
    void stopPullToRefreshAnimation();

    // The table.
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    // The empty list.
    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(UIScrollView* /*scrollView*/) override { return true; }

    const std::vector<std::shared_ptr<QVFriend>>& newFriendsArray() const { return newFriendsArray_; }
    UITableView* tableView() const { return tableView_.get(); }
    QVBtn* plusBtn() const { return plusBtn_; }
    PullToRefreshView* pullToRefreshView() const { return pullToRefreshView_; }

private:
    std::weak_ptr<NewFriendViewController> weakSelf();
    void setupNav();
    void setupTableView();
    void setupKVO();

    std::vector<std::shared_ptr<QVFriend>> newFriendsArray_;
    QVBtn* plusBtn_ = nullptr;
    std::shared_ptr<UITableView> tableView_;
    PullToRefreshView* pullToRefreshView_ = nullptr;
};

}  // namespace quelto
