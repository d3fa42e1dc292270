#include "people/ChooseContactSearchView.h"

#include "foundation/Log.h"
#include "people/ChooseContactsCell.h"
#include "people/QVFriend.h"
#include "ui/UITableView.h"

namespace quelto {

ChooseContactSearchView::ChooseContactSearchView(CGRect frame) : QVBaseView(frame) {
    tableView_ = std::make_shared<UITableView>(bounds(), UITableViewStyle::Plain);
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->rowHeight = ChooseContactsCell::kHeight;
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    addSubview(tableView_);
}

ChooseContactSearchView::~ChooseContactSearchView() { debugLog("the search results go"); }

void ChooseContactSearchView::setFrame(CGRect frame) {
    QVBaseView::setFrame(frame);
    if (tableView_) {
        tableView_->setFrame(bounds());
    }
}

void ChooseContactSearchView::setResultArray(std::vector<std::shared_ptr<QVFriend>> results) {
    resultArray_ = std::move(results);
    reloadTableView();
}

void ChooseContactSearchView::reloadTableView() { tableView_->reloadData(); }

std::size_t ChooseContactSearchView::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    return resultArray_.size();
}

std::shared_ptr<UITableViewCell> ChooseContactSearchView::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                         NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<ChooseContactsCell>(
        tableView->dequeueReusableCellWithIdentifier(ChooseContactsCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<ChooseContactsCell>(tableView->frame().size.width);
    }
    const auto& record = resultArray_[indexPath.row];
    cell->setFriend(record);
    if (updateHandle_) {
        updateHandle_(cell.get(), record);
    }
    return cell;
}

void ChooseContactSearchView::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row >= resultArray_.size() || !updateFriendSelectHandle_) {
        return;
    }
    // The handle may replace the list: it gets its own copy of the friend.
    const std::shared_ptr<QVFriend> record = resultArray_[indexPath.row];
    updateFriendSelectHandle_(dynamic_cast<ChooseContactsCell*>(tableView->cellForRowAtIndexPath(indexPath)), record);
}

void ChooseContactSearchView::scrollViewWillBeginDragging(UIScrollView*) {
    if (dismissKeyboardHandle_) {
        dismissKeyboardHandle_();
    }
}

}  // namespace quelto
