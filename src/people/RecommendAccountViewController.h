#pragma once
// The official accounts the service recommends, fetched whole, each row with a follow button.
// Opening it clears (and stores) the people manager's count of new recommendations, which
// hides the red points. It reloads on every pull, after every follow from its rows and on
// "_QV_PUBLIC_ACCOUNT_REFRESH_" (a follow answered on a home page or the more operations).
// The list changes on the main thread only, right before the table reloads. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class PullToRefreshView;
class QVUser;
class UITableView;

class RecommendAccountViewController : public QVViewController,
                                       public UITableViewDataSource,
                                       public UITableViewDelegate {
public:
    static constexpr std::int64_t kPageSize = 10000;

    void viewDidLoad() override;

    void refreshTableView();
    void getAccountsList();
    void reloadRecomendData();
    // Follows the account of that row.
    void focusAction(int row);
    void avatarActionFromContact(const std::shared_ptr<QVUser>& account);
    void cancelAction() override;

    // The table.
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    // For tests and the outline.
    const std::vector<std::shared_ptr<QVUser>>& atomArray() const { return atomArray_; }
    UITableView* tableView() const { return tableView_.get(); }
    PullToRefreshView* pullToRefreshView() const { return pullToRefreshView_; }

private:
    std::weak_ptr<RecommendAccountViewController> weakSelf();
    void setupTableView();
    void stopPullToRefreshAnimation();

    std::vector<std::shared_ptr<QVUser>> atomArray_;
    std::shared_ptr<UITableView> tableView_;
    PullToRefreshView* pullToRefreshView_ = nullptr;
};

}  // namespace quelto
