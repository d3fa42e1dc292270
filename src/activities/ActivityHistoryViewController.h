#pragma once
// The signed-in user's activity history, eight to a page in the server's order, with no stored
// copy: opening pulls the first page, load-more follows the answer's `next` (on the API's
// origin only). Each row is the post cache's instance of its post, so it follows what the
// post's page changes; a post that comes again (same id, or same client uuid) is merged into it
// and stored, and the list does not grow. A row opens the post's page (a post still being sent
// only says so), its avatar the author's home page. The rows change on the main thread, right
// before the table reloads. Main thread only.

#include <memory>
#include <vector>

#include "BaseUI-Kit/QVBaseTableViewController.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"

namespace quelto {

class ActivityHistoryViewController : public QVBaseTableViewController<QVPublishAtom> {
public:
    static constexpr std::int64_t kPageSize = 8;

    ~ActivityHistoryViewController() override;

    void viewDidLoad() override;
    UIViewController* getImageBrowerContainViewController() override { return this; }

    void sendGetFirstPageDataCommand() override { sendGetPublishAtomsCommand(); }
    void sendGetNextPageDataCommand() override { sendGetNextPagePublishAtomsCommand(); }
    void sendGetPublishAtomsCommand();
    void sendGetNextPagePublishAtomsCommand();

    void clearPublishAtoms();
    // Each post, of a page asked for at `askedAt` (QVPublishAtomManger::stampNow), merges into
    // its shared instance (then stored), which keeps its row or is put at the front or the end.
    void addPublicAtoms(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms, bool atFront,
                        QVPublishAtomManger::Stamp askedAt);
    void avatarAction(const std::shared_ptr<QVPublishAtom>& atom);

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;

private:
    std::weak_ptr<ActivityHistoryViewController> weakSelf();
    void sendPage(const std::string& url, bool first);
    void acceptPage(const QVPublishAtomListResponse& answer, bool first, QVPublishAtomManger::Stamp askedAt);
};

}  // namespace quelto
