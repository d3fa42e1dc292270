#pragma once
// What a table view asks for its rows. Every answer but the rows and cells has the platform's
// default.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/NSIndexPath.h"
#include "ui/UITableViewCell.h"

namespace quelto {

class UITableView;

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;

    virtual std::size_t numberOfSectionsInTableView(UITableView* /*tableView*/) { return 1; }
    virtual std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) = 0;
    virtual std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                            NSIndexPath indexPath) = 0;
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(UITableView* /*tableView*/,
                                                                        std::size_t /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(UITableView* /*tableView*/,
                                                                        std::size_t /*section*/) {
        return std::nullopt;
    }
    // Rows are editable (a swipe reveals their delete button) only when the data source says so.
    virtual bool tableViewCanEditRowAtIndexPath(UITableView* /*tableView*/, NSIndexPath /*indexPath*/) { return false; }
    // The delete button of an editable row was tapped; the data source deletes the row.
    virtual void tableViewCommitEditingStyleForRowAtIndexPath(UITableView* /*tableView*/,
                                                              UITableViewCellEditingStyle /*style*/,
                                                              NSIndexPath /*indexPath*/) {}
    // The titles of the index down the right edge (A to Z); none by default.
    virtual std::vector<std::string> sectionIndexTitlesForTableView(UITableView* /*tableView*/) { return {}; }
    virtual std::size_t tableViewSectionForSectionIndexTitleAtIndex(UITableView* /*tableView*/,
                                                                    const std::string& /*title*/, std::size_t index) {
        return index;
    }
};

}  // namespace quelto
