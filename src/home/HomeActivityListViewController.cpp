/*
 * Fills the base feed's hooks from kind_, so this code holds nothing that tells one list from the
 * other. Row height is set once when the table is built, while cells are made as rows come up and
 * are reused after that.
 */
#include "home/HomeActivityListViewController.h"

#include "core/NetWorkCore.h"
#include "services/URLQuery.h"

namespace quelto {

void HomeActivityListViewController::viewDidLoad() {
    QVBasePublishTableViewController::viewDidLoad();
    setupNav(NSLocalizedString(kind_.titleKey));
    contentElementType = static_cast<std::uint32_t>(QVPublishAtom::kTypeActivity);
    loadStoredList();
}

std::string HomeActivityListViewController::firstPageURL() const {
    return NetWorkCore::urlWithPath(std::string(kind_.path) + "?" + URLQuery{{"page_size", kPageSize}}.text());
}

std::string HomeActivityListViewController::relationKey() const { return kind_.relationKey; }

bool HomeActivityListViewController::acceptsSentPost(const QVPublishAtom& /*atom*/) const { return false; }

std::shared_ptr<UITableViewCell> HomeActivityListViewController::tableViewCellForRowAtIndexPath(
    UITableView* table, NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<QVActivityTileCell>(table->dequeueReusableCellWithIdentifier(kind_.rowIdentifier));
    // The cast gives null both when no cell waits for reuse and when the one handed out is of
    // another type, so either case makes a new row.
    if (!cell) {
        cell = kind_.makeRow(kind_.rowIdentifier);
        cell->selectionStyle = UITableViewCellSelectionStyle::None;
        // Set only on a new cell; a reused one keeps the width it was made with.
        cell->setTableWidth(table->frame().size.width);
    }
    cell->setPublicAtom(atomArray->objectAtIndex(indexPath.row));
    return cell;
}

void HomeActivityListViewController::didBuildTable() {
    tableView->rowHeight = kind_.rowHeight(tableView->frame().size.width) + QVActivityTileCell::kGapHeight;
}

}  // namespace quelto
