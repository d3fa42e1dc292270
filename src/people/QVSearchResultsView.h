#pragma once
// The search results a screen lays over its list while the user searches: a table of `Cell`
// rows for its own copy of the last result list. It decides nothing: a subclass fills each row
// from its record, and the owner acts on a tap through selectHandle and is told when the list
// is dragged (to put the keyboard away). `Cell` gives kHeight, kReuseIdentifier and a
// constructor taking the table's width. Main thread only.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/UITableView.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

template <class Record, class Cell>
class QVSearchResultsView : public QVBaseView, public UITableViewDataSource, public UITableViewDelegate {
public:
    using RecordType = Record;
    using Records = std::vector<std::shared_ptr<Record>>;
    // Called with the tapped row (none when it is not on show) and its record.
    using SelectHandle = std::function<void(Cell* cell, const std::shared_ptr<Record>& record)>;

    explicit QVSearchResultsView(CGRect frame) : QVBaseView(frame) {
        // Named as one group, so what it hides says what lies over it.
        setAccessibilityContainerType(UIAccessibilityContainerType::SemanticGroup);
        setAccessibilityLabel(NSLocalizedString("SEARCH_RESULTS"));
        tableView_ = std::make_shared<UITableView>(bounds(), UITableViewStyle::Plain);
        tableView_->separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
        tableView_->setShowsVerticalScrollIndicator(false);
        tableView_->rowHeight = Cell::kHeight;
        tableView_->setDataSource(this);
        tableView_->setDelegate(this);
        addSubview(tableView_);
    }

    // The table keeps filling the view.
    void setFrame(CGRect frame) override {
        QVBaseView::setFrame(frame);
        if (tableView_) {
            tableView_->setFrame(bounds());
        }
    }

    // Keeps a copy of `results` and shows it.
    void setResultArray(Records results) {
        resultArray_ = std::move(results);
        reloadTableView();
    }
    const Records& resultArray() const { return resultArray_; }
    // Shows the rows again (their marks changed).
    void reloadTableView() { tableView_->reloadData(); }

    void setSelectHandle(SelectHandle handle) { selectHandle_ = std::move(handle); }
    const SelectHandle& selectHandle() const { return selectHandle_; }
    void setDismissKeyboardHandle(std::function<void()> handle) { dismissKeyboardHandle_ = std::move(handle); }

    UITableView* tableView() const { return tableView_.get(); }

    std::size_t tableViewNumberOfRowsInSection(UITableView*, std::size_t) override { return resultArray_.size(); }

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override {
        auto cell = std::dynamic_pointer_cast<Cell>(tableView->dequeueReusableCellWithIdentifier(Cell::kReuseIdentifier));
        if (!cell) {
            cell = std::make_shared<Cell>(tableView->frame().size.width);
        }
        showRecord(*cell, resultArray_[indexPath.row]);
        return cell;
    }

    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override {
        tableView->deselectRowAtIndexPath(indexPath, true);
        if (indexPath.row >= resultArray_.size() || !selectHandle_) {
            return;
        }
        // The handle may replace the list: it gets its own copy of the record.
        const std::shared_ptr<Record> record = resultArray_[indexPath.row];
        selectHandle_(dynamic_cast<Cell*>(tableView->cellForRowAtIndexPath(indexPath)), record);
    }

    void scrollViewWillBeginDragging(UIScrollView*) override {
        if (dismissKeyboardHandle_) {
            dismissKeyboardHandle_();
        }
    }

protected:
    // Fills a row, new or reused, with its record.
    virtual void showRecord(Cell& cell, const std::shared_ptr<Record>& record) = 0;

private:
    Records resultArray_;
    std::shared_ptr<UITableView> tableView_;
    SelectHandle selectHandle_;
    std::function<void()> dismissKeyboardHandle_;
};

}  // namespace quelto
