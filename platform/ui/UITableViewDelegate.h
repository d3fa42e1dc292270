#pragma once
// What a table view asks and tells its delegate. An absent height means the table's own.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "ui/NSIndexPath.h"
#include "ui/UIScrollViewDelegate.h"
#include "ui/UITableViewCell.h"

namespace quelto {

class UITableView;
class UIView;

class UITableViewDelegate : public UIScrollViewDelegate {
public:
    virtual std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* /*tableView*/, NSIndexPath /*indexPath*/) {
        return std::nullopt;
    }
    // Asked instead of the height, for every row, by a table that estimates (estimatedRowHeight).
    virtual std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(
        UITableView* /*tableView*/, NSIndexPath /*indexPath*/) {
        return std::nullopt;
    }
    virtual std::optional<double> tableViewHeightForHeaderInSection(UITableView* /*tableView*/, std::size_t /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<double> tableViewHeightForFooterInSection(UITableView* /*tableView*/, std::size_t /*section*/) {
        return std::nullopt;
    }
    virtual std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* /*tableView*/, std::size_t /*section*/) {
        return nullptr;
    }
    virtual std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView* /*tableView*/, std::size_t /*section*/) {
        return nullptr;
    }
    virtual void tableViewWillDisplayCellForRowAtIndexPath(UITableView* /*tableView*/, UITableViewCell* /*cell*/,
                                                           NSIndexPath /*indexPath*/) {}
    virtual void tableViewDidSelectRowAtIndexPath(UITableView* /*tableView*/, NSIndexPath /*indexPath*/) {}
    virtual void tableViewDidDeselectRowAtIndexPath(UITableView* /*tableView*/, NSIndexPath /*indexPath*/) {}
    virtual UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView* /*tableView*/,
                                                                              NSIndexPath /*indexPath*/) {
        return UITableViewCellEditingStyle::Delete;
    }
    // The title of the button that a swipe reveals; absent means the platform's own.
    virtual std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
        UITableView* /*tableView*/, NSIndexPath /*indexPath*/) {
        return std::nullopt;
    }
};

}  // namespace quelto
