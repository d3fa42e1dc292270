#pragma once
// The people enrolled in one activity, sixteen at a time: each row the member's avatar, name and
// the time they joined, with a call button on every row for the activity's author. A row leads to
// the member's home page. A pull reloads the first page; load-more follows the answer's `next`
// (on the API's origin only). The rows change on the main thread only, right before the table
// reloads. Main thread only.

#include <memory>

#include "BaseUI-Kit/QVBaseTableViewController.h"
#include "people/QVActivityMember.h"

namespace quelto {

class MembersInActivityViewController : public QVBaseTableViewController<QVActivityMember> {
public:
    static constexpr int kPageSize = 16;
    static constexpr double kRowHeight = 54;

    // A new page of the activity's members, pushed on `navigation`.
    static void push(UINavigationController* navigation, const std::shared_ptr<QVPublishAtom>& activity);

    void setAtom(std::shared_ptr<QVPublishAtom> atom) { atom_ = std::move(atom); }
    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }

    void viewDidLoad() override;
    void setupUI() override;

    void sendGetFirstPageDataCommand() override { sendGetPublishAtomsCommand(); }
    void sendGetNextPageDataCommand() override { sendGetNextPagePublishAtomsCommand(); }
    void sendGetPublishAtomsCommand();
    void sendGetNextPagePublishAtomsCommand();
    // The table white under members, grey without.
    void reloadTableView() override;

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewWillDisplayCellForRowAtIndexPath(UITableView* tableView, UITableViewCell* cell,
                                                   NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

private:
    void sendPage(const std::string& url, bool first);

    std::shared_ptr<QVPublishAtom> atom_;
};

}  // namespace quelto
