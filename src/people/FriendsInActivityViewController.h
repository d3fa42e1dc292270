#pragma once
// The user's friends who joined one activity, sixteen at a time, as friend rows; a row leads to
// the friend's home page. A pull reloads the first page and replaces the list; load-more
// follows the answer's `next` (on the API's origin only). A failure keeps the list. The rows
// change on the main thread only, right before the table reloads. Main thread only.

#include <memory>

#include "BaseUI-Kit/QVBaseTableViewController.h"
#include "people/QVFriend.h"

namespace quelto {

class QVPublishAtom;

class FriendsInActivityViewController : public QVBaseTableViewController<QVFriend> {
public:
    static constexpr std::int64_t kPageSize = 16;

    // A new list of the activity's friends, pushed on `navigation`.
    static void push(UINavigationController* navigation, const std::shared_ptr<QVPublishAtom>& activity);

    void setAtom(std::shared_ptr<QVPublishAtom> atom) { atom_ = std::move(atom); }
    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }

    void viewDidLoad() override;
    void setupUI() override;

    void sendGetFirstPageDataCommand() override { sendGetPublishAtomsCommand(); }
    void sendGetNextPageDataCommand() override { sendGetNextPagePublishAtomsCommand(); }
    void sendGetPublishAtomsCommand();
    void sendGetNextPagePublishAtomsCommand();
    // The table white under friends, grey without.
    void reloadTableView() override;

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    void tableViewWillDisplayCellForRowAtIndexPath(UITableView* tableView, UITableViewCell* cell,
                                                   NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    bool emptyDataSetShouldDisplay(UIScrollView* /*scrollView*/) override { return false; }

private:
    void sendPage(const std::string& url, bool first);

    std::shared_ptr<QVPublishAtom> atom_;
};

}  // namespace quelto
