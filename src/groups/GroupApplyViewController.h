#pragma once
// The join applications: a group's pending applications (opened from its page, with the
// group set) or, without a group, all the signed-in user's applications and those to the
// groups they manage (opened from the group list). Each opening and each pull reloads the
// whole list from the service. A pending application of someone else can be approved from its
// row, which closes the list on success; a row opens the application's thread while it is
// pending, else the group's page (the viewer's own) or the applicant's.
//
// Threads: main thread only. The list is replaced whole on the main thread together with the
// reload, and a row approves the application it showed, never the one now at its position.

#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "groups/ArrpoveResultDelegate.h"
#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class PullToRefreshView;
class QVGroup;
class QVGroupApplication;
class UITableView;

class GroupApplyViewController : public QVViewController,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public EmptyDataSetSource,
                                 public EmptyDataSetDelegate,
                                 public ArrpoveResultDelegate {
public:
    static constexpr int kWholeListSize = 10000;

    void setGroup(std::shared_ptr<QVGroup> group) { group_ = std::move(group); }
    const std::shared_ptr<QVGroup>& group() const { return group_; }

    void viewDidLoad() override;
    void cancelAction() override;

    // The pull-to-refresh's action.
    void getApplyingList();
    // The path of the list: the group's pending applications, or all of the user's.
    std::string listPath() const;
    void approveAction(const std::shared_ptr<QVGroupApplication>& application);
    void replyToApply(const std::shared_ptr<QVGroupApplication>& application);
    void avatarActionFromContact(const std::shared_ptr<QVGroupApplication>& application);
    void approveSuccess() override;

    const std::vector<std::shared_ptr<QVGroupApplication>>& applications() const { return applications_; }
    UITableView* tableView() const { return tableView_.get(); }
    PullToRefreshView* pullToRefreshView() const { return pullToRefreshView_; }

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(UIScrollView* /*scrollView*/) override { return true; }
    // "No applications" only once an answer said so, not while the first one is awaited.
    bool emptyDataSetShouldDisplay(UIScrollView* /*scrollView*/) override { return answered_; }

private:
    std::weak_ptr<GroupApplyViewController> weakSelf();
    void setupTableView();
    void listAnswered(std::vector<std::shared_ptr<QVGroupApplication>> applications);
    void stopRefresh();
    void openApplicationGroup(const QVGroupApplication& application);

    std::shared_ptr<QVGroup> group_;
    std::vector<std::shared_ptr<QVGroupApplication>> applications_;
    bool answered_ = false;
    std::shared_ptr<UITableView> tableView_;
    PullToRefreshView* pullToRefreshView_ = nullptr;
};

}  // namespace quelto
