#pragma once
// A screen that searches its list on the phone: a search strip under the title bar, and while
// the field holds text the matches (a `ResultsView`, a QVSearchResultsView) laid over the list.
// Emptying or clearing the field takes the results away (and the keyboard, unless the screen
// keeps it up for either) and drops any walk under way; the searcher goes with the screen, and with it any
// walk's delivery. Main thread only, but for the search's walk (QVPeopleSearcher).

#include <memory>
#include <string>
#include <utility>

#include "BaseUI-Kit/QVListTable.h"
#include "BaseUI-Kit/QVViewController.h"
#include "core/QVUtils.h"
#include "people/QVPeopleSearcher.h"
#include "people/QVSearchStrip.h"
#include "ui/UITableView.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"
#include "ui/UITextField.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

template <class ResultsView>
class QVSearchOverlayViewController : public QVViewController, public UITextFieldDelegate {
public:
    using Record = typename ResultsView::RecordType;
    static constexpr double kSearchStripHeight = 56;

    // Starts a search of the screen's records for `text`.
    virtual void search(const std::string& text) = 0;

    // Lays the results over the list, made once until they are hidden.
    void showSearchResultView() {
        if (!searchResultView_) {
            searchResultView_ = std::make_shared<ResultsView>(tableView_->frame());
            searchResultView_->setDismissKeyboardHandle([this] { view()->endEditing(true); });
            prepareSearchResultView(*searchResultView_);
            view()->insertSubviewAboveSubview(searchResultView_, tableView_.get());
        }
        searchResultView_->setFrame(tableView_->frame());
    }

    // Takes the results away; editing ends with them unless the screen keeps the keyboard up.
    void hideSearchResultView() {
        searcher_.cancel();
        if (searchResultView_) {
            searchResultView_->removeFromSuperview();
            searchResultView_.reset();
        }
        if (hidingEndsEditing_) {
            searchTextField_->resignFirstResponder();
        }
    }

    UITextField* searchTextField() const { return searchTextField_.get(); }
    ResultsView* searchResultView() const { return searchResultView_.get(); }

    virtual void textFieldDidChange(UITextField* textField) {
        if (!textField) {
            return;
        }
        if (textField->text().empty()) {
            hideSearchResultView();
        } else {
            search(textField->text());
        }
    }

    bool textFieldShouldClear(UITextField* textField) override {
        textField->setText("");
        hideSearchResultView();
        if (clearingEndsEditing_) {
            textField->resignFirstResponder();
        }
        return false;
    }

    bool textFieldShouldReturn(UITextField* textField) override {
        if (textField == searchTextField_.get()) {
            view()->endEditing(true);
        }
        return true;
    }

protected:
    // The strip under the title bar, across the screen.
    void insertSearchStrip(const UIColor& color, const std::string& placeholder) {
        const CGRect frame = CGRectMake(0, kTitleBarHeight, view()->frame().size.width, searchStripHeight_);
        const auto parts = QVSearchStrip::insert(view(), frame, color, placeholder, this);
        searchView_ = parts.strip;
        searchTextField_ = parts.field;
        searchTextField_->addTarget(
            this, [this](UIControl* sender) { textFieldDidChange(dynamic_cast<UITextField*>(sender)); },
            UIControlEventEditingChanged);
    }

    // The list under the strip, down to the screen's foot: plain rows `rowHeight` high with
    // lines between them and no scroll bar, answered by `source` and `delegate`.
    void insertSearchedList(double rowHeight, UITableViewDataSource* source, UITableViewDelegate* delegate) {
        tableView_ = QVListTable::insert(view(), kTitleBarHeight + searchStripHeight_, rowHeight, source, delegate);
    }

    // Walks `records` for `text`; the newest search's matches are shown over the list.
    void searchRecords(const std::string& text, typename QVPeopleSearcher<Record>::Items records,
                       const typename QVPeopleSearcher<Record>::EntryOf& entryOf) {
        searcher_.search(text, std::move(records), entryOf, showMatches());
    }
    void searchRecords(const std::string& text, std::shared_ptr<const QVPeopleSearchList<Record>> list) {
        searcher_.search(text, std::move(list), showMatches());
    }

    // Gives newly made results the screen's handlers.
    virtual void prepareSearchResultView(ResultsView& results) = 0;

    // The list the results lie over, made by the screen.
    std::shared_ptr<UITableView> tableView_;
    // The strip's height, set before it is inserted.
    double searchStripHeight_ = kSearchStripHeight;
    // Whether the keyboard goes down with the results: when the field is emptied, and when its
    // clear button empties it (a picker keeps the keyboard up for the first but not the second).
    bool hidingEndsEditing_ = true;
    bool clearingEndsEditing_ = true;

private:
    typename QVPeopleSearcher<Record>::Deliver showMatches() {
        return [this](typename QVPeopleSearcher<Record>::Items matches) {
            showSearchResultView();
            searchResultView_->setResultArray(std::move(matches));
        };
    }

    QVPeopleSearcher<Record> searcher_;
    std::shared_ptr<UIView> searchView_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<ResultsView> searchResultView_;
};

}  // namespace quelto
