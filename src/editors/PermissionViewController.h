#pragma once
// Who may see a post: one of the three built-in audiences, or any number of the user's own
// friend groups. The rows are the people manager's visibility groups, pulled again from the
// server each time the screen opens. A row shows as chosen when it matches an entry of the
// selection: built-in audiences by their name, friend groups by their id (the refresh makes
// new group objects, while the selection holds those that came with the post). Choosing a
// built-in audience leaves it alone in the selection; choosing a friend group drops the
// built-in ones. Save hands the selection back (an empty one is refused with a toast); the
// back button hands back nothing. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class PullToRefreshView;
class QVBtn;
class QVGroup;
class UITableView;

class PermissionViewController : public QVViewController,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public EmptyDataSetSource,
                                 public EmptyDataSetDelegate {
public:
    using Groups = std::vector<std::shared_ptr<QVGroup>>;
    using ResultHandle = std::function<void(const Groups& groups)>;

    PermissionViewController() = default;

    // A copy of the post's groups; the caller's list never changes.
    void setSelectGroupArray(const Groups& groups) { selectGroupArray_ = groups; }
    const Groups& selectGroupArray() const { return selectGroupArray_; }
    void setResultHandle(ResultHandle handle) { resultHandle_ = std::move(handle); }

    // Whether `row` and `chosen` are the same audience.
    static bool groupsMatch(const QVGroup& row, const QVGroup& chosen);
    bool getGroupSelect(const QVGroup& group) const;

    void viewDidLoad() override;
    void saveAction();

    UITableView* tableView() const { return tableView_.get(); }
    PullToRefreshView* pullToRefreshView() const { return pullToRefreshView_; }
    QVBtn* saveButton() const { return saveButton_.get(); }

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* scrollView) override;
    bool emptyDataSetShouldDisplay(UIScrollView* scrollView) override;
    bool emptyDataSetShouldAllowTouch(UIScrollView* /*scrollView*/) override { return true; }
    bool emptyDataSetShouldAllowScroll(UIScrollView* /*scrollView*/) override { return true; }

private:
    void setupNav();
    void setupTableView();
    void refreshGroups();
    std::shared_ptr<QVGroup> groupAtRow(std::size_t row) const;

    Groups selectGroupArray_;
    ResultHandle resultHandle_;
    std::shared_ptr<UITableView> tableView_;
    PullToRefreshView* pullToRefreshView_ = nullptr;
    std::shared_ptr<QVBtn> saveButton_;
};

}  // namespace quelto
