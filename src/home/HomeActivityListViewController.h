#pragma once
// The base of the two full lists behind the home tab's areas (the activities friends joined,
// the activities the user may like): a feed of activities, told apart by a constant kind each
// (title, first page, relation key, row). A post the user just sent belongs to neither list,
// so neither takes one. Main thread only.

#include <memory>
#include <string>

#include "feed/QVActivityTileCell.h"
#include "feed/QVBasePublishTableViewController.h"

namespace quelto {

class HomeActivityListViewController : public QVBasePublishTableViewController {
public:
    struct Kind {
        const char* titleKey;
        const char* path;  // the first page's, without its query
        const char* relationKey;
        const char* rowIdentifier;
        // A new row, and its height in a table `tableWidth` wide.
        std::shared_ptr<QVActivityTileCell> (*makeRow)(const char* identifier);
        double (*rowHeight)(double tableWidth);
    };

    explicit HomeActivityListViewController(const Kind& kind) : kind_(kind) {}

    // The title, the kind of post, then the stored list and the table.
    void viewDidLoad() override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;

protected:
    std::string firstPageURL() const override;
    std::string relationKey() const override;
    bool acceptsSentPost(const QVPublishAtom& atom) const override;
    // Every row as high as its tile across the table and its gap.
    void didBuildTable() override;

private:
    const Kind& kind_;
};

}  // namespace quelto
