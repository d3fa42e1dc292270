#pragma once
// The applications to one activity, for its author: the whole list in one request, read on
// opening, on every pull and after every approval, one row each (54 pt) with the approve button
// while one is pending. A row waiting for a decision opens its conversation page; any other
// opens the other person's home page.
//
// An approval names the application its row showed: it is sent only while that application
// is still listed (by id) and pending, whatever the list holds at that row by then. The rows
// change on the main thread, right before the table reloads. Main thread only.

#include <memory>

#include "BaseUI-Kit/QVBaseTableViewController.h"
#include "activities/ArrpoveResultDelegate.h"
#include "activities/QVActivityRemind.h"

namespace quelto {

class QVPublishAtom;

class ActivityApplyViewController : public QVBaseTableViewController<QVActivityRemind>,
                                    public ArrpoveResultDelegate {
public:
    static constexpr std::int64_t kPageSize = 10000;

    // A new page of the activity's applications, pushed on `navigation`.
    static void push(UINavigationController* navigation, const std::shared_ptr<QVPublishAtom>& activity);

    void setAtom(std::shared_ptr<QVPublishAtom> atom) { atom_ = std::move(atom); }
    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }

    void viewDidLoad() override;
    void setupUI() override;
    void reloadTableView() override;

    void sendGetFirstPageDataCommand() override { getApplyingList(); }
    // The whole list comes in one page: there is never a next one.
    void sendGetNextPageDataCommand() override { stopLoadMoreRefresh(); }
    void getApplyingList();

    // Approves the application a row showed, when it is still listed and pending.
    void approveAction(const std::shared_ptr<QVActivityRemind>& application);
    void approveSuccess() override;
    void commentApply(const std::shared_ptr<QVActivityRemind>& application);
    void avatarActionFromContact(const std::shared_ptr<QVActivityRemind>& application);

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

private:
    std::weak_ptr<ActivityApplyViewController> weakSelf();

    std::shared_ptr<QVPublishAtom> atom_;
};

}  // namespace quelto
