#pragma once
// The followers of the signed-in official account, sixteen at a time. A pull brings the first
// page again and puts new followers at the top; load-more appends the next page (on the API's
// origin only). A follower already listed takes the page's values in place, and nobody is
// removed: one who stopped following stays until the screen opens again. The list changes on
// the main thread only, right before the table reloads. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseTableViewController.h"
#include "people/QVUser.h"

namespace quelto {

class FansViewController : public QVBaseTableViewController<QVUser> {
public:
    static constexpr std::int64_t kPageSize = 16;

    void viewDidLoad() override;
    void setupUI() override;

    void sendGetFirstPageDataCommand() override;
    void sendGetNextPageDataCommand() override;
    // Merges a page: listed followers updated in place; new ones on top (a first page, in its
    // order) or at the foot (a next page).
    void addFans(const std::vector<std::shared_ptr<QVUser>>& fans, bool firstPage);

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* scrollView) override;
    bool emptyDataSetShouldDisplay(UIScrollView* scrollView) override;

private:
    void sendPage(const std::string& url, bool first);
};

}  // namespace quelto
