/*
 * Lets the user choose several chat groups from a list in letter sections or from search results
 * laid over it. The sections are built once as the view loads, and the search works on the same
 * group objects. selcectGroupsArray_ is the state everything follows: the row marks, the preview
 * strip and the height of the lists are derived from it, so a change to it must be followed by
 * updatePreview. Saving hands the array to chooseResultHandle_ before the screen closes.
 */
#include "groups/ChooseGroupViewController.h"

#include <algorithm>

#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVListLook.h"
#include "BaseUI-Kit/QVSaveBar.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/GroupsViewController.h"
#include "groups/QVGroup.h"
#include "people/LetterIndex.h"
#include "people/QVContactsManager.h"
#include "people/QVSearchStrip.h"
#include "ui/EmptyDataSetView.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr UIColor kGroupChooserGrey = UIColor::fromRGB(242, 242, 242);

}  // namespace

ChooseGroupViewController::ChooseGroupViewController()
    : previewStrip_(
          [](QVGroup& group, CGRect frame) {
              auto avatar = std::make_shared<QVImageView>(frame);
              avatar->setAccessibilityLabel(group.group_name.get().value_or(""));
              avatar->modifyToAvatarEffect();
              // An image view ignores touches by default, and a tap on the avatar is what takes
              // the group out of the selection.
              avatar->setUserInteractionEnabled(true);
              avatar->setImageFromURL(QVFileCache::sharedInstance().getThumbnailURLForAvtar(group.icon_url.get()),
                                      UIImage::imageNamed(GlobalData::sharedInstance().defultGroupImage));
              return avatar;
          },
          [this](const std::shared_ptr<QVGroup>& group) { removeGroupFromPreviewAction(group); }) {}

// --- Building ---

void ChooseGroupViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // A picker's search field keeps the focus through a pick and an emptied field, so the
    // next name is typed at once.
    hidingEndsEditing_ = false;
    view()->setBackgroundColor(kGroupChooserGrey);
    // Must come before the list is built: the table's data methods dereference sortGroupsArray_
    // without a check.
    sortGroupsArray_ = GroupsViewController::dataProcess(QVContactsManager::sharedInstance().chatGroups());
    saveButton_ = QVSaveBar::insert(*this, NSLocalizedString("GROUP_CHOOSE_TITLE"), NSLocalizedString("POST_PERMISSION_SAVE"),
                                    {.back = [this] { cancelAction(); },
                                     .save = [this] { saveAction(); },
                                     .titleTap = [this] { navTapAction(); }});
    insertSearchStrip(kGroupChooserGrey, NSLocalizedString("GROUP_CHOOSE_SEARCH_TIP"));
    previewStrip_.insert(view());
    insertSearchedList(ChooseGroupCell::kHeight, this, this);
    tableView_->sectionHeaderHeight = kSectionHeaderHeight;
    // An empty footer keeps a plain table from drawing separator lines below its last row.
    tableView_->setTableFooterView(std::make_shared<UIView>());
    EmptyDataSetView::attach(tableView_.get(), this, this);
    tableView_->reloadData();
    // Gives the list its first height, and lays out the strip for groups chosen before the view
    // was loaded, if there are any.
    updatePreview();
}

// Delivers the selection first and then leaves by the same path as the back button. An empty
// selection is delivered too.
void ChooseGroupViewController::saveAction() {
    if (chooseResultHandle_) {
        chooseResultHandle_(selcectGroupsArray_);
    }
    cancelAction();
}

void ChooseGroupViewController::navTapAction() {
    if (tableView_) {
        tableView_->setContentOffsetAnimated(CGPointMake(0, 0), true);
    }
}

// --- Choosing ---

bool ChooseGroupViewController::isChosen(const QVGroup& group) const {
    // Identity decides, not the group's id: a chosen group must be the same object that the
    // sections hold, or its row shows no mark.
    return std::any_of(selcectGroupsArray_.begin(), selcectGroupsArray_.end(),
                       [&](const auto& chosen) { return chosen.get() == &group; });
}

void ChooseGroupViewController::markCell(ChooseGroupCell* cell, const std::shared_ptr<QVGroup>& group) const {
    if (cell && group) {
        cell->setGroupSelected(isChosen(*group));
    }
}

// Toggles one group. The direction comes from the cell's mark and not from the array, so the cell
// must have been through markCell for this group first. Without a cell the group is added.
void ChooseGroupViewController::updateGroupSelect(const std::shared_ptr<QVGroup>& group, ChooseGroupCell* cell) {
    if (!group) {
        return;
    }
    if (cell && cell->groupSelected()) {
        cell->setGroupSelected(false);
        std::erase(selcectGroupsArray_, group);
        // The strip drops this group's avatar here; updatePreview then lays out the ones that
        // remain.
        previewStrip_.remove(*group);
    } else {
        if (cell) {
            cell->setGroupSelected(true);
        }
        selcectGroupsArray_.push_back(group);
    }
    updatePreview();
}

void ChooseGroupViewController::updatePreview() {
    // Before the view has loaded there is nothing to resize; viewDidLoad calls this again once the
    // table exists.
    if (!tableView_) {
        return;
    }
    previewStrip_.layout(selcectGroupsArray_);
    const CGSize size = view()->frame().size;
    CGRect frame = tableView_->frame();
    // The origin stays put, so the room for the strip is taken from the bottom of the list.
    // Choosing the first group shortens the list by kPreviewHeight, a second one changes nothing
    // more, and removing the last gives the height back.
    frame.size.height =
        size.height - kTitleBarHeight - kSearchStripHeight - (selcectGroupsArray_.empty() ? 0 : kPreviewHeight);
    tableView_->setFrame(frame);
    // The results cover the list, so they take the same frame and leave the strip uncovered as
    // well.
    if (ChooseGroupSearchView* results = searchResultView()) {
        results->setFrame(frame);
    }
}

// Runs when an avatar in the strip is tapped. No cell is at hand here, so the marks are brought up
// to date by reloading the tables. A group that is no longer chosen leaves the selection as it is.
void ChooseGroupViewController::removeGroupFromPreviewAction(const std::shared_ptr<QVGroup>& group) {
    const auto found = std::find(selcectGroupsArray_.begin(), selcectGroupsArray_.end(), group);
    if (found != selcectGroupsArray_.end()) {
        selcectGroupsArray_.erase(found);
        previewStrip_.remove(*group);
        updatePreview();
    }
    reloadTables();
}

// Reloading asks for the visible rows again, and each gets its mark afresh from the selection.
void ChooseGroupViewController::reloadTables() {
    tableView_->reloadData();
    if (ChooseGroupSearchView* results = searchResultView()) {
        results->reloadTableView();
    }
}

// --- Search ---

bool ChooseGroupViewController::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField,
                                                                                       NSRange range,
                                                                                       const std::string& string) {
    // The length limit applies to the search field alone; edits in another field are let through.
    return textField != searchTextField() || QVSearchStrip::acceptsEdit(*textField, range, string, kSearchMaxLength);
}

void ChooseGroupViewController::textFieldDidChange(UITextField* textField) {
    if (!textField) {
        return;
    }
    // Cut before the base class sees the change, so that the search runs on the shortened text.
    QVSearchStrip::cutToLimit(*textField, kSearchMaxLength);
    QVSearchOverlayViewController::textFieldDidChange(textField);
}

// Joins the sections into one list, keeping their order. Only the pointers are copied, so a result
// is the same object as its row in the list and isChosen recognises it in both places. Groups are
// matched by name alone, hence the empty second part of the entry.
void ChooseGroupViewController::search(const std::string& text) {
    Groups groups;
    for (const auto& section : *sortGroupsArray_) {
        groups.insert(groups.end(), section.sectionArray.begin(), section.sectionArray.end());
    }
    searchRecords(text, std::move(groups),
                  [](QVGroup& group) { return QVPeopleSearch::Entry{group.group_name.get(), std::nullopt}; });
}

void ChooseGroupViewController::prepareSearchResultView(ChooseGroupSearchView& results) {
    results.setUpdateHandle([this](ChooseGroupCell* cell, const std::shared_ptr<QVGroup>& group) { markCell(cell, group); });
    results.setSelectHandle([this](ChooseGroupCell* cell, const std::shared_ptr<QVGroup>& group) {
        // This marks the cell in the results. The list underneath has a cell of its own for the
        // same group, which gets the new mark through the reload.
        updateGroupSelect(group, cell);
        tableView_->reloadData();
    });
}

// --- The table ---

std::shared_ptr<QVGroup> ChooseGroupViewController::groupAt(NSIndexPath indexPath) const {
    return LetterIndex::recordAt(*sortGroupsArray_, indexPath);
}

std::size_t ChooseGroupViewController::numberOfSectionsInTableView(UITableView*) { return sortGroupsArray_->size(); }

std::size_t ChooseGroupViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t section) {
    return LetterIndex::rowsIn(*sortGroupsArray_, section);
}

std::shared_ptr<UITableViewCell> ChooseGroupViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                           NSIndexPath indexPath) {
    auto cell =
        std::dynamic_pointer_cast<ChooseGroupCell>(tableView->dequeueReusableCellWithIdentifier(ChooseGroupCell::kReuseIdentifier));
    // There is nothing to dequeue until rows have scrolled out of view, so the first rows are made
    // here.
    if (!cell) {
        cell = std::make_shared<ChooseGroupCell>(tableView->frame().size.width);
    }
    const auto group = groupAt(indexPath);
    cell->setGroup(group);
    // setGroup does not touch the mark, and a reused cell still carries the one from its previous
    // row, so it has to be set each time.
    markCell(cell.get(), group);
    return cell;
}

std::vector<std::string> ChooseGroupViewController::sectionIndexTitlesForTableView(UITableView*) {
    return LetterIndex::letters();
}

std::size_t ChooseGroupViewController::tableViewSectionForSectionIndexTitleAtIndex(UITableView* tableView,
                                                                                   const std::string& title, std::size_t) {
    // Looked up by letter and not by position: the index titles come from LetterIndex without
    // regard to the sections present, so the position in the index need not be a section number.
    return LetterIndex::sectionFor(*sortGroupsArray_, title, *tableView);
}

std::optional<double> ChooseGroupViewController::tableViewHeightForHeaderInSection(UITableView*, std::size_t) {
    return kSectionHeaderHeight;
}

std::shared_ptr<UIView> ChooseGroupViewController::tableViewViewForHeaderInSection(UITableView* tableView,
                                                                                   std::size_t section) {
    // A section number past the end gets an empty title instead of reading outside the array.
    return LetterIndex::headerView(section < sortGroupsArray_->size() ? (*sortGroupsArray_)[section].sectionTitle : "",
                                   tableView->frame().size.width, kSectionHeaderHeight, kGroupChooserGrey);
}

void ChooseGroupViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The table returns a cell only for a row on screen. Without one the tap changes nothing,
    // since updateGroupSelect needs the cell's mark to tell adding from removing.
    auto* cell = dynamic_cast<ChooseGroupCell*>(tableView->cellForRowAtIndexPath(indexPath));
    if (cell) {
        updateGroupSelect(groupAt(indexPath), cell);
    }
}

// Dragging the list puts the keyboard away, which otherwise stays up through a pick.
void ChooseGroupViewController::scrollViewWillBeginDragging(UIScrollView*) { view()->endEditing(true); }

// --- The empty list ---

std::shared_ptr<UIImage> ChooseGroupViewController::imageForEmptyDataSet(UIScrollView*) {
    return UIImage::imageNamed("empty_list");
}

std::optional<NSAttributedString> ChooseGroupViewController::titleForEmptyDataSet(UIScrollView*) {
    return QVListLook::emptyTitle("FRIEND_NO_GROUP", UIFont::systemFontOfSize(15), UIColor::lightGrayColor());
}

std::optional<UIColor> ChooseGroupViewController::backgroundColorForEmptyDataSet(UIScrollView*) {
    return UIColor::whiteColor();
}

}  // namespace quelto
