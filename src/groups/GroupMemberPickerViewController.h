/*
 * Keeps the ticked people in one vector of shared records and draws the rows, the avatar strip,
 * the list's height and the finish button from it. A tap on a row goes through updateFriendSelect
 * and a tap on an avatar through removeFriendFromPreviewAction; both change the vector first and
 * then call updatePreview. Subclasses supply the sections, the names, the locks and the request
 * through the protected virtuals. The sections are loaded during viewDidLoad, so a loadSections
 * that reads group_ needs setGroup to be called before the view loads.
 */
#pragma once
// The frame of the screens that pick people for a group change (adding friends, removing
// members): the title bar with "SETTING_FINISH" (enabled while anything is ticked), the search
// strip, the list in letter sections with the letter index, the search results laid over the
// list, and the strip of the ticked people's avatars along the foot (a tap on one unticks it).
// Locked rows (people already in the group) cannot be ticked. The finish button sends one
// request for everyone ticked; a tap while it is under way sends nothing more. Success closes
// the screen; a failure says so and keeps the ticks.
//
// `Record` is what a row shows (QVFriend or QVGroupMember), `Cell` its row (with the ticked and
// locked marks) and `ResultsView` the search results. Threads: main thread only, but for the
// search's walk (QVPeopleSearcher), whose newest result alone is shown.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVSaveBar.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "people/FriendSortSection.h"
#include "people/LetterIndex.h"
#include "people/QVPreviewStrip.h"
#include "people/QVSearchOverlayViewController.h"
#include "people/QVUser.h"
#include "ui/UIButton.h"

namespace quelto {

class QVGroup;

// Cell must offer kHeight, kReuseIdentifier, a constructor taking the width, setFriendDisable and
// setFriendSelected. ResultsView must offer setFrame, reloadTableView, setUpdateHandle and
// setSelectHandle. A type lacking one of these fails to compile once the template is instantiated.
template <class Record, class Cell, class ResultsView>
class GroupMemberPickerViewController : public QVSearchOverlayViewController<ResultsView>,
                                        public UITableViewDataSource,
                                        public UITableViewDelegate {
    using Overlay = QVSearchOverlayViewController<ResultsView>;

public:
    using Records = std::vector<std::shared_ptr<Record>>;
    using Sections = FriendSortSections<Record>;
    using Done = std::function<void(bool success)>;

    static constexpr std::size_t kSearchMaxLength = 20;
    static constexpr double kSectionHeaderHeight = 20;
    static constexpr double kPreviewHeight = QVPreviewStrip<Record>::kHeight;

    GroupMemberPickerViewController()
        : previewStrip_(
              [this](Record& record, CGRect frame) {
                  // Makes one avatar of the foot strip. A record without a user keeps the avatar
                  // view as constructed, and one without a name gets an empty accessibility label.
                  auto avatar = std::make_shared<QVAvatarView>(frame);
                  if (const QVUser* user = userOf(record)) {
                      avatar->setUser(*user);
                  }
                  avatar->setAccessibilityLabel(nameOf(record).value_or(""));
                  return avatar;
              },
              [this](const std::shared_ptr<Record>& record) {
                  removeFriendFromPreviewAction(record);
              }) {}

    void setGroup(std::shared_ptr<QVGroup> group) { group_ = std::move(group); }

    void viewDidLoad() override {
        // Calls QVViewController by name, so a viewDidLoad in the overlay class between them would
        // not run; the search strip and the list are inserted by the calls below.
        QVViewController::viewDidLoad();
        // A picker's search field keeps the focus through a pick and an emptied field, so the
        // next name is typed at once.
        this->hidingEndsEditing_ = false;
        this->view()->setBackgroundColor(QVColors::kPageGrey);
        saveBtn_ = QVSaveBar::insert(*this, NSLocalizedString(titleKey()),
                                     NSLocalizedString("SETTING_FINISH"),
                                     {.back = [this] { this->cancelAction(); },
                                      .save = [this] { saveAction(); },
                                      .titleTap = [this] { navTapAction(); }});
        saveBtn_->setTitleColor(QVColors::kLightGrey, UIControlStateHighlighted);
        // The disabled colour matters from the start, since the button is disabled until the first
        // tick.
        saveBtn_->setTitleColor(QVColors::kLightGrey, UIControlStateDisabled);
        this->insertSearchStrip(QVColors::kPageGrey, NSLocalizedString("FRIEND_LOCAL_SEARCH"));
        previewStrip_.insert(this->view());
        // This screen is both data source and delegate of the list. The lines below use tableView_
        // without a check, so they have to follow this call.
        this->insertSearchedList(Cell::kHeight, this, this);
        this->tableView_->sectionHeaderHeight = kSectionHeaderHeight;
        this->tableView_->sectionIndexColor = QVColors::kDarkGrey;
        this->tableView_->sectionIndexBackgroundColor = UIColor::clearColor();
        // An empty footer keeps a plain table from drawing separator lines for blank rows below
        // the last person.
        this->tableView_->setTableFooterView(std::make_shared<UIView>());
        // Until this assignment the list reads the empty default sections, so the reload must come
        // after it.
        sortMemberArray_ = loadSections();
        this->tableView_->reloadData();
        // Runs last because it needs both the list and the finish button: with nothing ticked it
        // gives the list its full height and disables the button.
        updatePreview();
    }

    // --- Ticking ---

    bool isTicked(const Record& record) const {
        // Compares addresses, not ids: a second object for the same person would count as not
        // ticked. The list, the search and the strip must therefore share the same record objects.
        return std::any_of(selcectFriendsArray_.begin(), selcectFriendsArray_.end(),
                           [&](const auto& ticked) { return ticked.get() == &record; });
    }

    void updateCellState(const std::shared_ptr<Record>& record, Cell* cell) const {
        // A null cell is normal here: a row that is off screen has none, and it gets its marks
        // when it is next built.
        if (!cell || !record) {
            return;
        }
        // The lock is tested first and ends the matter, so a locked row never receives a tick
        // state from here.
        if (isLocked(*record)) {
            cell->setFriendDisable(true);
            return;
        }
        // Both marks are set each time, also when false, because a recycled cell may still carry
        // the look of a locked or ticked person.
        cell->setFriendDisable(false);
        cell->setFriendSelected(isTicked(*record));
    }

    void updateFriendSelect(const std::shared_ptr<Record>& record, Cell* cell) {
        // Refusing locked records here covers the list and the search results alike, as both send
        // their taps through this method.
        if (!record || isLocked(*record)) {
            return;
        }
        if (isTicked(*record)) {
            // Unticking removes the record from the vector and its avatar from the strip; ticking
            // only appends, and the layout call in updatePreview is given the longer vector.
            std::erase(selcectFriendsArray_, record);
            previewStrip_.remove(*record);
        } else {
            selcectFriendsArray_.push_back(record);
        }
        updateCellState(record, cell);
        updatePreview();
    }

    void updatePreview() {
        // Before viewDidLoad there is no list to resize and no finish button to enable.
        if (!this->tableView_) {
            return;
        }
        previewStrip_.layout(selcectFriendsArray_);
        const CGSize size = this->view()->frame().size;
        CGRect frame = this->tableView_->frame();
        // Only the height changes, so the list stays under the search strip. The first tick makes
        // it shorter by kPreviewHeight, the second to the last change nothing, and unticking the
        // last person gives that height back.
        frame.size.height = size.height - QVViewController::kTitleBarHeight -
                            Overlay::kSearchStripHeight -
                            (selcectFriendsArray_.empty() ? 0 : kPreviewHeight);
        this->tableView_->setFrame(frame);
        // The results lie over the list and take the same frame, so their last rows are not left
        // behind the avatar strip either.
        if (ResultsView* results = this->searchResultView()) {
            results->setFrame(frame);
        }
        saveBtn_->setEnabled(!selcectFriendsArray_.empty());
    }

    void removeFriendFromPreviewAction(const std::shared_ptr<Record>& record) {
        const auto found =
            std::find(selcectFriendsArray_.begin(), selcectFriendsArray_.end(), record);
        // A record that is no longer ticked changes nothing in the vector or the strip; the rows
        // are still redrawn below.
        if (found != selcectFriendsArray_.end()) {
            selcectFriendsArray_.erase(found);
            previewStrip_.remove(*record);
            updatePreview();
        }
        // A tap on an avatar brings no cell with it, so the whole list, and the results if there
        // are any, are reloaded to drop the tick mark.
        this->tableView_->reloadData();
        if (ResultsView* results = this->searchResultView()) {
            results->reloadTableView();
        }
    }

    // --- Sending ---

    // One request for everyone ticked; nothing while one is under way.
    void saveAction() {
        // mayStartSending is asked last, so its message about the network cannot appear for an
        // empty choice or during a running request.
        if (sending_ || selcectFriendsArray_.empty() || !mayStartSending()) {
            return;
        }
        // Set before send, so that a request which answers at once finds the flag up and its
        // callback can lower it for good. Set afterwards, it would stay true and block further
        // attempts.
        sending_ = true;
        this->showWaittingView();
        // The callback holds the screen weakly: a request still under way does not keep a closed
        // screen alive, and its answer is then dropped. The failure key is fetched now, so the
        // callback need not ask the subclass for it.
        send(selcectFriendsArray_,
             [weak = std::weak_ptr<UIViewController>(this->shared_from_this()),
              failureKey = failureKey()](bool success) {
                 const auto self =
                     std::static_pointer_cast<GroupMemberPickerViewController>(weak.lock());
                 if (!self) {
                     return;
                 }
                 // The flag and the waiting view are cleared for success and failure alike; after
                 // a failure the ticks are untouched and the button can be used again.
                 self->sending_ = false;
                 self->hideWaittingView();
                 if (success) {
                     self->cancelAction();
                 } else {
                     QVUtils::showAlert(std::nullopt, NSLocalizedString(failureKey));
                 }
             });
    }

    void navTapAction() {
        if (this->tableView_) {
            this->tableView_->setContentOffsetAnimated(CGPointMake(0, 0), true);
        }
    }

    // --- Search ---

    void textFieldDidChange(UITextField* textField) override {
        if (textField) {
            // Cuts the text before the overlay handles the change, so the search never starts from
            // the part beyond the limit.
            QVSearchStrip::cutToLimit(*textField, kSearchMaxLength);
        }
        Overlay::textFieldDidChange(textField);
    }

    void search(const std::string& text) override {
        // Flattens the sections into one list of shared pointers. The walk owns that list, and its
        // matches are the same objects the ticks are compared with.
        Records records;
        for (const auto& section : *searchedSections()) {
            records.insert(records.end(), section.sectionArray.begin(), section.sectionArray.end());
        }
        this->searchRecords(text, std::move(records), [this](Record& record) {
            // Entries carry the name alone; the second field stays empty.
            return QVPeopleSearch::Entry{nameOf(record), std::nullopt};
        });
    }

    // --- For tests and the outline ---
    const Records& selcectFriendsArray() const { return selcectFriendsArray_; }
    const Sections& sections() const { return *sortMemberArray_; }
    UITableView* getTableView() const { return this->tableView_.get(); }
    UIScrollView* previewScrollView() const { return previewStrip_.scrollView(); }
    UIView* previewAvatarOf(const Record& record) const { return previewStrip_.avatarOf(record); }
    UIButton* saveButton() const { return saveBtn_.get(); }
    bool isSending() const { return sending_; }

    // --- The table ---
    std::size_t numberOfSectionsInTableView(UITableView*) override {
        return sortMemberArray_->size();
    }
    std::size_t tableViewNumberOfRowsInSection(UITableView*, std::size_t section) override {
        return LetterIndex::rowsIn(*sortMemberArray_, section);
    }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
        UITableView* tableView, NSIndexPath indexPath) override {
        // A recycled cell of another type comes out as null from the cast and is replaced by a new
        // one, like an empty queue.
        auto cell = std::dynamic_pointer_cast<Cell>(
            tableView->dequeueReusableCellWithIdentifier(Cell::kReuseIdentifier));
        if (!cell) {
            cell = std::make_shared<Cell>(tableView->frame().size.width);
        }
        const auto record = LetterIndex::recordAt(*sortMemberArray_, indexPath);
        showRecord(*cell, record);
        // The marks are set on each pass, after the record is shown, as the cell may have stood
        // for someone else before.
        updateCellState(record, cell.get());
        return cell;
    }
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) override {
        return LetterIndex::letters();
    }
    std::size_t tableViewSectionForSectionIndexTitleAtIndex(UITableView* tableView,
                                                            const std::string& title,
                                                            std::size_t) override {
        // The title alone decides the section; the position within the index is ignored.
        return LetterIndex::sectionFor(*sortMemberArray_, title, *tableView);
    }
    std::optional<double> tableViewHeightForHeaderInSection(UITableView*, std::size_t) override {
        return kSectionHeaderHeight;
    }
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView,
                                                            std::size_t section) override {
        // A section number past the end gets a header with an empty title instead of reading
        // beyond the vector.
        return LetterIndex::headerView(
            section < sortMemberArray_->size() ? (*sortMemberArray_)[section].sectionTitle : "",
            tableView->frame().size.width, kSectionHeaderHeight, headerColor());
    }
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override {
        // Takes the highlight off at once, since the tick mark is what shows the choice.
        tableView->deselectRowAtIndexPath(indexPath, true);
        // The cell may be null if the row has scrolled away; the tick still changes.
        updateFriendSelect(LetterIndex::recordAt(*sortMemberArray_, indexPath),
                           dynamic_cast<Cell*>(tableView->cellForRowAtIndexPath(indexPath)));
    }
    void scrollViewWillBeginDragging(UIScrollView*) override { this->view()->endEditing(true); }

protected:
    virtual const char* titleKey() const = 0;
    virtual const char* failureKey() const = 0;
    virtual UIColor headerColor() const = 0;
    // The sections the list shows, made once as the screen loads.
    virtual std::shared_ptr<const Sections> loadSections() = 0;
    // The sections a search walks.
    virtual std::shared_ptr<const Sections> searchedSections() const { return sortMemberArray_; }
    // Nobody is locked unless a subclass says so. The answer is asked for again at each tap and
    // each redraw, so it should be cheap.
    virtual bool isLocked(const Record& /*record*/) const { return false; }
    // Serves both the search and the accessibility label of the avatar. Without a value the label
    // is empty.
    virtual std::optional<std::string> nameOf(Record& record) const = 0;
    virtual const QVUser* userOf(const Record& record) const = 0;
    // Fills in the person only; the ticked and locked marks are put on afterwards by
    // updateCellState.
    virtual void showRecord(Cell& cell, const std::shared_ptr<Record>& record) const = 0;
    // Whether the request may start (a check of the network that says why not).
    virtual bool mayStartSending() { return true; }
    // `records` refers to the live ticks, so an implementation that needs them after returning
    // must copy them. It must call `done` on the main thread however the request ends: that call
    // alone lowers sending_, and without it the finish button stays without effect.
    virtual void send(const Records& records, Done done) = 0;

    void prepareSearchResultView(ResultsView& results) override {
        // Result rows ask this screen for their marks, so they show the same ticks as the list.
        results.setUpdateHandle([this](Cell* cell, const std::shared_ptr<Record>& record) {
            updateCellState(record, cell);
        });
        results.setSelectHandle([this](Cell* cell, const std::shared_ptr<Record>& record) {
            updateFriendSelect(record, cell);
            // The person tapped in the results may also have a row in the list underneath, whose
            // mark would otherwise be out of date.
            this->tableView_->reloadData();
        });
    }

    std::shared_ptr<QVGroup> group_;

private:
    // Starts as an empty set rather than null, because the table methods read it unchecked. For
    // the same reason loadSections must not return null.
    std::shared_ptr<const Sections> sortMemberArray_ = std::make_shared<const Sections>();
    // In the order of ticking: a new tick goes to the end, and a person unticked and ticked again
    // moves there.
    Records selcectFriendsArray_;
    QVPreviewStrip<Record> previewStrip_;
    std::shared_ptr<UIButton> saveBtn_;
    bool sending_ = false;
};

}  // namespace quelto
