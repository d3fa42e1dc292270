#pragma once
// The signed-in user's activity alerts, sixteen to a page, as QVActivityRemindManager holds
// them: pull-to-refresh reads the first page (which lowers the unread flag), load-more the next
// while the server names one. Applications show as application rows, approvable from the list;
// every other alert as an ActivityCell. A row opens what its alert is about: the activity's
// page, the posts of the activity, a check-in round or an application's conversation (whose
// approval this screen hears); an avatar opens the person's home page, going back to one
// already open.
//
// The rows are a copy of the manager's list taken each time the table counts them, so every
// lookup of one layout reads the same rows. An approval names the application its row showed
// and is sent only while the manager still holds it as pending. The screen follows the list's
// size on the main queue while it lives. Main thread only.

#include <memory>

#include "BaseUI-Kit/QVBaseTableViewController.h"
#include "activities/ArrpoveResultDelegate.h"
#include "activities/QVActivityRemind.h"

namespace quelto {

class QVActivityCheckIn;
class QVUser;

class ActivityRemindViewController : public QVBaseTableViewController<QVActivityRemind>,
                                     public ArrpoveResultDelegate {
public:
    void viewDidLoad() override;
    void setupKVO();

    void sendGetFirstPageDataCommand() override { sendGetActivitysCommand(); }
    void sendGetNextPageDataCommand() override { sendGetNextPageActivitysCommand(); }
    void sendGetActivitysCommand();
    void sendGetNextPageActivitysCommand();

    // Approves the application a row showed, when the manager still holds it as pending.
    void approveAction(const std::shared_ptr<QVActivityRemind>& application);
    // An application's conversation page approved it: the rows show it at once and the list
    // is read again.
    void approveSuccess() override;
    // Back to the open home page of the person, else a new one.
    void avatarAction(const std::shared_ptr<QVUser>& user);
    // The newest home page of `user` on the stack, or none.
    UIViewController* findPushTarget(const std::shared_ptr<QVUser>& user) const;

    // The alert a row shows, from the copy the table counted.
    std::shared_ptr<QVActivityRemind> remindAt(NSIndexPath indexPath) const;

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;

private:
    std::weak_ptr<ActivityRemindViewController> weakSelf();
    void pageAnswered(bool firstPage);
    void openRemind(const std::shared_ptr<QVActivityRemind>& remind);
    std::shared_ptr<UITableViewCell> applicationCell(UITableView* tableView, NSIndexPath indexPath,
                                                     const std::shared_ptr<QVActivityRemind>& remind);
    std::shared_ptr<UITableViewCell> remindCell(UITableView* tableView, const std::shared_ptr<QVActivityRemind>& remind);
    // The page of the check-in round an alert names.
    void pushCheckInRound(const std::shared_ptr<QVActivityCheckIn>& round);
};

}  // namespace quelto
