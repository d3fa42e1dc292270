#include "chat/ShareToSearchView.h"

#include "chat/QVConversation.h"
#include "chat/SharetoViewCell.h"
#include "ui/UITableView.h"

namespace quelto {

ShareToSearchView::ShareToSearchView(CGRect frame) : QVBaseView(frame) {
    tableView_ = std::make_shared<UITableView>(bounds(), UITableViewStyle::Plain);
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->rowHeight = SharetoViewCell::kHeight;
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    addSubview(tableView_);
}

ShareToSearchView::~ShareToSearchView() = default;

void ShareToSearchView::setFrame(CGRect frame) {
    QVBaseView::setFrame(frame);
    if (tableView_) {
        tableView_->setFrame(bounds());
    }
}

void ShareToSearchView::setResultArray(std::vector<std::shared_ptr<QVConversation>> results) {
    resultArray_ = std::move(results);
    reloadTableView();
}

void ShareToSearchView::reloadTableView() { tableView_->reloadData(); }

std::size_t ShareToSearchView::tableViewNumberOfRowsInSection(UITableView*, std::size_t) { return resultArray_.size(); }

std::shared_ptr<UITableViewCell> ShareToSearchView::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                   NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<SharetoViewCell>(
        tableView->dequeueReusableCellWithIdentifier(SharetoViewCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<SharetoViewCell>(tableView->frame().size.width);
    }
    cell->setConversation(resultArray_[indexPath.row]);
    return cell;
}

void ShareToSearchView::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < resultArray_.size() && selectHandle_) {
        const std::shared_ptr<QVConversation> conversation = resultArray_[indexPath.row];
        selectHandle_(conversation);
    }
}

void ShareToSearchView::scrollViewWillBeginDragging(UIScrollView*) {
    if (dismissKeyboardHandle_) {
        dismissKeyboardHandle_();
    }
}

}  // namespace quelto
