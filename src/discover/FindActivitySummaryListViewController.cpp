/*
 * Draws the rows as activity summaries that share one reuse identifier, and fixes one row height
 * when the table is built. The base fills `atomArray`; the cell method reads the row's post from
 * it at each draw.
 */
#include "discover/FindActivitySummaryListViewController.h"

#include "feed/GuessLikeActivityAtomCell.h"

namespace quelto {

namespace {

constexpr const char* kSummaryRowIdentifier = "GuessLikeActivityAtomCell";

}  // namespace

std::shared_ptr<UITableViewCell>
FindActivitySummaryListViewController::tableViewCellForRowAtIndexPath(UITableView* table,
                                                                      NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<GuessLikeActivityAtomCell>(
        table->dequeueReusableCellWithIdentifier(kSummaryRowIdentifier));
    // Style and width are set on new cells only; a reused cell keeps them and just takes another
    // post.
    if (!cell) {
        cell = std::make_shared<GuessLikeActivityAtomCell>(UITableViewCellStyle::Subtitle,
                                                           kSummaryRowIdentifier);
        cell->selectionStyle = UITableViewCellSelectionStyle::None;
        cell->setTableWidth(table->frame().size.width);
    }
    cell->setPublicAtom(atomArray->objectAtIndex(indexPath.row));
    return cell;
}

void FindActivitySummaryListViewController::didBuildTable() {
    // The height depends on the table's width, so the table must have its frame by now.
    const double width = tableView->frame().size.width;
    tableView->rowHeight = GuessLikeActivityAtomView::computeAvitivtyAtomHeight(width) +
                           QVActivityTileCell::kGapHeight;
}

}  // namespace quelto
