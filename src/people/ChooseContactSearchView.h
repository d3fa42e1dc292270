#pragma once
// The search-result overlay a people picker lays over its list while the user searches: a
// table of friend rows (ChooseContactsCell) for its own copy of the last result list. It
// decides nothing: its owner marks each row as it is configured and acts on a tap through the
// handlers, and is told when the list is dragged (to put the keyboard away). Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class ChooseContactsCell;
class QVFriend;
class UITableView;

class ChooseContactSearchView : public QVBaseView, public UITableViewDataSource, public UITableViewDelegate {
public:
    using RowHandle = std::function<void(ChooseContactsCell* cell, const std::shared_ptr<QVFriend>& record)>;

    explicit ChooseContactSearchView(CGRect frame);
    ~ChooseContactSearchView() override;

    // The table keeps filling the view.
    void setFrame(CGRect frame) override;

    // Keeps a copy of `results` and shows it.
    void setResultArray(std::vector<std::shared_ptr<QVFriend>> results);
    const std::vector<std::shared_ptr<QVFriend>>& resultArray() const { return resultArray_; }
    // Shows the rows again (their marks changed).
    void reloadTableView();

    // Called as a row is configured, after it was given its friend.
    void setUpdateHandle(RowHandle handle) { updateHandle_ = std::move(handle); }
    // Called with the tapped row (none when it is not on show) and its friend.
    void setUpdateFriendSelectHandle(RowHandle handle) { updateFriendSelectHandle_ = std::move(handle); }
    void setDismissKeyboardHandle(std::function<void()> handle) { dismissKeyboardHandle_ = std::move(handle); }

    UITableView* tableView() const { return tableView_.get(); }

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

private:
    std::vector<std::shared_ptr<QVFriend>> resultArray_;
    std::shared_ptr<UITableView> tableView_;
    RowHandle updateHandle_;
    RowHandle updateFriendSelectHandle_;
    std::function<void()> dismissKeyboardHandle_;
};

}  // namespace quelto
